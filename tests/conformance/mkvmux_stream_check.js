'use strict';
// A streamed WebM file played as it is written:
//   node mkvmux_stream_check.js MKVMUX PLUGIN
// runs `mkvmux --format webm --demo -` (a WebM file on standard output) for each request
// of a page in Chromium and hands its output on as it comes (slowed down,
// so that the browser gets it in many pieces); the page appends every
// piece to a MediaSource and plays. The video must play while it is still
// arriving, then to its end, with the demo's picture size and duration.
const { spawn } = require('child_process');
const fs = require('fs');
const http = require('http');
const path = require('path');
const { launchChromium } = require('./lib/chromium');
const { throttle } = require('./lib/range_server');
const { Report, ReaderUnavailable } = require('./lib/report');

const TYPE = 'video/webm; codecs="vp9, opus"';
const BYTES_PER_S = 64 * 1024;
const DEMO = { width: 320, height: 240, seconds: 3 };
const DURATION_TOLERANCE_S = 0.1;
const PAGE_TIMEOUT_MS = 60000;
const PAGES = path.join(__dirname, 'page');

function serve(mkvmux, plugin, runs) {
  const server = http.createServer((req, res) => {
    const url = new URL(req.url, 'http://127.0.0.1');
    if (url.pathname === '/stream') {
      const child = spawn(mkvmux, ['--quiet', '--plugin', plugin, '--format', 'webm', '--demo', '-'],
        { stdio: ['ignore', 'pipe', 'pipe'] });
      const run = { stderr: '', status: null };
      runs.push(run);
      child.stderr.on('data', (chunk) => { run.stderr += chunk; });
      child.on('exit', (code, signal) => { run.status = signal || code; });
      res.writeHead(200, { 'Content-Type': 'video/webm', 'Cache-Control': 'no-store' });
      child.stdout.pipe(throttle(BYTES_PER_S)).pipe(res);
      res.on('close', () => child.kill());
      return;
    }
    const name = url.pathname.replace(/^\/page\//, '');
    if (name.includes('/') || !fs.existsSync(path.join(PAGES, name))) {
      res.writeHead(404).end();
      return;
    }
    const type = name.endsWith('.js') ? 'text/javascript' : 'text/html';
    res.writeHead(200, { 'Content-Type': `${type}; charset=utf-8` });
    fs.createReadStream(path.join(PAGES, name)).pipe(res);
  });
  return new Promise((resolve) => {
    server.listen(0, '127.0.0.1', () => resolve({
      url: `http://127.0.0.1:${server.address().port}`,
      close: () => new Promise((done) => { server.closeAllConnections(); server.close(done); }),
    }));
  });
}

function check(fail, observed, runs) {
  const run = runs[0];
  if (!run) {
    fail('the page never asked for the stream');
    return;
  }
  if (run.status !== 0) fail(`mkvmux ended with ${run.status}: ${run.stderr.trim()}`);
  if (observed.chunks < 4) fail(`the file arrived in ${observed.chunks} pieces, not as a stream`);
  if (!observed.playedWhileStreaming) fail('the video did not start playing before its end arrived');
  if (observed.videoWidth !== DEMO.width || observed.videoHeight !== DEMO.height) {
    fail(`video size ${observed.videoWidth}x${observed.videoHeight}, muxed ${DEMO.width}x${DEMO.height}`);
  }
  if (Math.abs(observed.duration - DEMO.seconds) > DURATION_TOLERANCE_S) {
    fail(`duration ${observed.duration} s, muxed ${DEMO.seconds} s`);
  }
  if (observed.buffered.length !== 1) {
    fail(`buffered ranges ${JSON.stringify(observed.buffered)}: a gap in the stream`);
  }
}

async function main([mkvmux, plugin]) {
  if (!mkvmux || !plugin) {
    console.error('usage: node mkvmux_stream_check.js MKVMUX PLUGIN');
    return 2;
  }
  const runs = [];
  const server = await serve(mkvmux, plugin, runs);
  const browser = await launchChromium();
  console.log(`browser: ${browser.version}`);
  const report = new Report('chromium');
  try {
    await report.file('mkvmux --format webm --demo - (through MediaSource)', async (fail) => {
      const page = await browser.openPage(`${server.url}/page/stream_player.html`);
      const started = Date.now();
      while (await page.evaluate('typeof window.streamCheck', PAGE_TIMEOUT_MS) !== 'function') {
        if (Date.now() - started > PAGE_TIMEOUT_MS) throw new Error('the page did not load');
        await new Promise((resolve) => setTimeout(resolve, 100));
      }
      const observed = await page.evaluate(
        `window.streamCheck('/stream', ${JSON.stringify(TYPE)})`, PAGE_TIMEOUT_MS);
      console.log(`      ${JSON.stringify(observed)}`);
      check(fail, observed, runs);
    });
  } finally {
    await browser.close();
    await server.close();
  }
  return report.finish();
}

main(process.argv.slice(2)).then((code) => process.exit(code), (e) => {
  console.error(`conformance_mkvmux_stream: ${e instanceof ReaderUnavailable ? '' : 'failed: '}${e.message}`);
  process.exit(1);
});
