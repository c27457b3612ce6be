'use strict';
// Starts Debian's Chromium headless with a fresh profile and no network
// besides 127.0.0.1, and drives it over its DevTools pipe.
const { spawn } = require('child_process');
const fs = require('fs');
const os = require('os');
const path = require('path');
const { CdpPipe } = require('./cdp_pipe');
const { findExecutable } = require('./executables');
const { ReaderUnavailable } = require('./report');

const START_TIMEOUT_MS = 30000;
const EXIT_TIMEOUT_MS = 5000;
const STDERR_KEPT = 4000;
const COMMAND_TIMEOUT_MS = 30000;

function findChromium() {
  const found = findExecutable(['chromium', 'chromium-browser']);
  if (!found) {
    throw new ReaderUnavailable('chromium could not be started: it is not installed '
      + '(MATROSKAENC_WITH_READERS=1 scripts/install-deps.sh installs it)');
  }
  return found;
}

function chromiumFlags(userDataDir) {
  const flags = [
    '--headless', '--disable-gpu', '--disable-quic', '--no-first-run',
    '--disable-background-networking', '--disable-component-update', '--disable-sync',
    '--disable-extensions', '--disable-default-apps', '--no-default-browser-check',
    '--disable-dev-shm-usage', '--password-store=basic',
    // Every host name but the local server's address fails to resolve.
    '--host-resolver-rules=MAP * ~NOTFOUND, EXCLUDE 127.0.0.1',
    `--user-data-dir=${userDataDir}`, '--remote-debugging-pipe', 'about:blank',
  ];
  if (typeof process.getuid === 'function' && process.getuid() === 0) {
    flags.unshift('--no-sandbox'); // the sandbox cannot start as root
  }
  return flags;
}

// A tab showing `url`, driven over the browser's pipe (see openPage).
async function openTab(cdp, url) {
  const { targetId } = await cdp.send('Target.createTarget', { url: 'about:blank' });
  const { sessionId } = await cdp.send('Target.attachToTarget', { targetId, flatten: true });
  const messages = [];
  cdp.onEvent((message) => {
    if (message.sessionId !== sessionId) return;
    if (message.method === 'Runtime.consoleAPICalled') {
      messages.push(message.params.args.map((a) => a.value).join(' '));
    } else if (message.method === 'Runtime.exceptionThrown') {
      messages.push(`exception: ${message.params.exceptionDetails.text}`);
    } else if (message.method === 'Media.playerMessagesLogged') {
      // The media pipeline's own log (what chrome://media-internals shows).
      for (const m of message.params.messages) messages.push(`media ${m.level}: ${m.message}`);
    } else if (message.method === 'Media.playerErrorsRaised') {
      for (const e of message.params.errors) {
        messages.push(`media error: ${e.errorType} ${e.code}${e.data ? ` ${JSON.stringify(e.data)}` : ''}`);
      }
    }
  });
  const send = (method, params = {}, timeoutMs = COMMAND_TIMEOUT_MS) => cdp.send(method, params,
    { sessionId, timeoutMs });
  await send('Runtime.enable');
  await send('Page.enable');
  await send('Media.enable');
  await send('Page.navigate', { url });
  return {
    messages,
    async evaluate(expression, timeoutMs = COMMAND_TIMEOUT_MS) {
      const { result, exceptionDetails } = await send('Runtime.evaluate', {
        expression, awaitPromise: true, returnByValue: true,
      }, timeoutMs);
      if (exceptionDetails) {
        throw new Error(`the page failed: ${exceptionDetails.exception
          ? exceptionDetails.exception.description : exceptionDetails.text}`);
      }
      return result.value;
    },
    async screenshot(width, height) {
      const { data } = await send('Page.captureScreenshot', {
        format: 'png', clip: { x: 0, y: 0, width, height, scale: 1 },
      });
      return Buffer.from(data, 'base64');
    },
  };
}

// Resolves to a browser: { version, openPage(url), close(), kill() }.
// openPage resolves to a page: { evaluate(expression, timeoutMs) (awaits a
// promise, gives its value), screenshot(width, height) (PNG bytes of the
// top left corner), messages (what the page logged) }.
async function launchChromium() {
  const executable = findChromium();
  const userDataDir = fs.mkdtempSync(path.join(os.tmpdir(), 'conformance-chromium-'));
  const child = spawn(executable, chromiumFlags(userDataDir), {
    stdio: ['ignore', 'ignore', 'pipe', 'pipe', 'pipe'],
  });
  let stderr = '';
  child.stderr.setEncoding('utf8');
  child.stderr.on('data', (chunk) => {
    stderr = (stderr + chunk).slice(-STDERR_KEPT);
  });
  const exited = new Promise((resolve) => child.on('exit', (code, signal) => resolve({ code, signal })));
  const startFailure = new Promise((resolve) => child.on('error', resolve));
  const cdp = new CdpPipe(child.stdio[3], child.stdio[4]);

  const removeProfile = () => fs.rmSync(userDataDir, { recursive: true, force: true });
  const close = async () => {
    if (child.exitCode === null && child.signalCode === null) {
      cdp.send('Browser.close', {}, { timeoutMs: EXIT_TIMEOUT_MS }).catch(() => {});
      const timer = setTimeout(() => child.kill('SIGKILL'), EXIT_TIMEOUT_MS);
      await exited;
      clearTimeout(timer);
    }
    cdp.close('the browser was closed');
    removeProfile();
  };

  const started = cdp.send('Browser.getVersion', {}, { timeoutMs: START_TIMEOUT_MS });
  const outcome = await Promise.race([
    started.then((version) => ({ version })),
    startFailure.then((error) => ({ error: error.message })),
    exited.then(({ code, signal }) => ({ error: `it exited (${signal || `status ${code}`})` })),
  ]).catch((e) => ({ error: e.message }));
  if (outcome.error) {
    await close();
    throw new ReaderUnavailable(`chromium could not be started (${executable}): ${outcome.error}`
      + (stderr ? `\n--- chromium's messages ---\n${stderr.trim()}` : ''));
  }
  return {
    version: outcome.version.product,
    openPage: (url) => openTab(cdp, url),
    close,
    // Ends the browser at once (the run is being abandoned).
    kill: () => {
      child.kill('SIGKILL');
      removeProfile();
    },
  };
}

module.exports = { launchChromium };
