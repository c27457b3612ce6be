'use strict';
// Starts Debian's Firefox ESR headless with a fresh profile and no network
// besides 127.0.0.1, and drives it over WebDriver BiDi with puppeteer-core
// (installed from package-lock.json by the conformance_node_packages test).
// The browser object it gives is the one lib/chromium.js gives.
const fs = require('fs');
const net = require('net');
const os = require('os');
const path = require('path');
const { findExecutable } = require('./executables');
const { ReaderUnavailable } = require('./report');

// Names a Firefox to use instead of the one on PATH.
const SETTING = 'CONFORMANCE_FIREFOX';
const START_TIMEOUT_MS = 60000;
const COMMAND_TIMEOUT_MS = 30000;
const EXIT_TIMEOUT_MS = 5000;
const INSTALL_HINT = 'MATROSKAENC_WITH_READERS=1 scripts/install-deps.sh installs it';

function loadPuppeteer() {
  try {
    return require('puppeteer-core');
  } catch (e) {
    throw new ReaderUnavailable('firefox could not be started: the Node package puppeteer-core'
      + ' is not installed (the conformance_node_packages test installs it from'
      + ` tests/conformance/package-lock.json; NODE_PATH=${process.env.NODE_PATH || ''}):`
      + ` ${e.message.split('\n')[0]}`);
  }
}

function findFirefox() {
  let found;
  try {
    found = findExecutable(['firefox-esr', 'firefox'], SETTING);
  } catch (e) {
    throw new ReaderUnavailable(`firefox could not be started: ${e.message}`);
  }
  if (!found) {
    throw new ReaderUnavailable('firefox could not be started: it is not installed'
      + ` (${INSTALL_HINT}, or ${SETTING} names one)`);
  }
  return found;
}

// A proxy on 127.0.0.1 that drops every connection: Firefox sends every
// request for another host there, so nothing leaves the machine.
function startRefusingProxy() {
  const server = net.createServer((socket) => socket.destroy());
  return new Promise((resolve, reject) => {
    server.on('error', reject);
    server.listen(0, '127.0.0.1', () => resolve({
      port: server.address().port,
      close: () => new Promise((done) => server.close(() => done())),
    }));
  });
}

function preferences(proxyPort) {
  const proxy = {};
  for (const scheme of ['http', 'ssl']) {
    proxy[`network.proxy.${scheme}`] = '127.0.0.1';
    proxy[`network.proxy.${scheme}_port`] = proxyPort;
  }
  return {
    ...proxy,
    'network.proxy.type': 1, // manual; 127.0.0.1 itself is never proxied
    'network.proxy.share_proxy_settings': false,
    'network.trr.mode': 5, // no DNS over HTTPS
    'network.dns.disablePrefetch': true,
    'network.predictor.enabled': false,
    'network.connectivity-service.enabled': false,
    'network.captive-portal-service.enabled': false,
    'browser.safebrowsing.malware.enabled': false,
    'browser.safebrowsing.phishing.enabled': false,
    'browser.safebrowsing.downloads.enabled': false,
    'app.normandy.enabled': false,
    'toolkit.telemetry.enabled': false,
    // Muted media starts by itself, as in a page a user opened.
    'media.autoplay.default': 0,
  };
}

// Rejects when `promise` has not settled within timeoutMs.
function within(what, timeoutMs, promise) {
  let timer;
  const late = new Promise((resolve, reject) => {
    timer = setTimeout(() => reject(new Error(`${what}: no answer from the browser within`
      + ` ${timeoutMs} ms`)), timeoutMs);
  });
  return Promise.race([promise, late]).finally(() => clearTimeout(timer));
}

// A tab showing `url` (see launchChromium for what it offers).
async function openTab(browser, url) {
  const page = await browser.newPage();
  page.setDefaultTimeout(COMMAND_TIMEOUT_MS);
  const messages = [];
  page.on('console', (message) => messages.push(message.text()));
  page.on('pageerror', (error) => messages.push(`exception: ${error.message}`));
  await page.goto(url, { waitUntil: 'load', timeout: COMMAND_TIMEOUT_MS });
  return {
    messages,
    evaluate: (expression, timeoutMs = COMMAND_TIMEOUT_MS) => within('evaluating in the page',
      timeoutMs, page.evaluate(expression)).catch((e) => {
      throw new Error(`the page failed: ${e.message}`);
    }),
    screenshot: async (width, height) => Buffer.from(await within('taking a screenshot',
      COMMAND_TIMEOUT_MS, page.screenshot({ type: 'png', clip: { x: 0, y: 0, width, height } }))),
  };
}

// Resolves to a browser as launchChromium's.
async function launchFirefox() {
  const puppeteer = loadPuppeteer();
  const executable = findFirefox();
  const profile = fs.mkdtempSync(path.join(os.tmpdir(), 'conformance-firefox-'));
  const removeProfile = () => fs.rmSync(profile, { recursive: true, force: true });
  const proxy = await startRefusingProxy();
  let browser;
  try {
    browser = await puppeteer.launch({
      browser: 'firefox',
      executablePath: executable,
      headless: true,
      userDataDir: profile,
      extraPrefsFirefox: preferences(proxy.port),
      env: { ...process.env, MOZ_CRASHREPORTER_DISABLE: '1' },
      timeout: START_TIMEOUT_MS,
      protocolTimeout: START_TIMEOUT_MS,
      handleSIGINT: false,
      handleSIGTERM: false,
      handleSIGHUP: false,
    });
  } catch (e) {
    await proxy.close();
    removeProfile();
    const said = e.message.replace(/\s*TROUBLESHOOTING:[^]*$/, '').trim();
    throw new ReaderUnavailable(`firefox could not be started (${executable}): ${said}`);
  }
  const child = browser.process();
  const version = await browser.version();
  const close = async () => {
    if (child && child.exitCode === null && child.signalCode === null) {
      const timer = setTimeout(() => child.kill('SIGKILL'), EXIT_TIMEOUT_MS);
      await browser.close().catch(() => child.kill('SIGKILL'));
      clearTimeout(timer);
    }
    await proxy.close();
    removeProfile();
  };
  return {
    version,
    openPage: (url) => openTab(browser, url),
    close,
    kill: () => {
      if (child) child.kill('SIGKILL');
      removeProfile();
    },
  };
}

module.exports = { launchFirefox };
