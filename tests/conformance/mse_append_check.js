'use strict';
// Files with a subtitle track appended to a MediaSource in 64 KiB pieces:
//   node mse_append_check.js [--browser chromium|firefox] FILES_FOLDER
// Every file of the conformance matrix with a WebVTT track (WebM and
// Matroska, with VP9 and Opus) goes through a SourceBuffer of the WebM
// byte stream: every piece must be taken, the video buffered as one range
// over the file, and the file must play to its end. Browsers expose no
// text track for in-band WebVTT; the read-back tests check the cues.
const path = require('path');
const { browserNamed } = require('./lib/browsers');
const { loadManifest } = require('./lib/manifest');
const { startServer } = require('./lib/range_server');
const { Report, ReaderUnavailable } = require('./lib/report');

const CHUNK_BYTES = 64 * 1024;
const TYPE = 'video/webm; codecs="vp9,opus"';
const RATE = 2;
const PAGE_TIMEOUT_MS = 30000;
const RUN_MARGIN_MS = 60000;
// The buffered video starts by the first frame and ends by the last one's
// end, within this much (a frame or so).
const RANGE_TOLERANCE_S = 0.05;
const END_TOLERANCE_S = 0.1;
const WEBVTT_CODECS = /^(S_TEXT\/WEBVTT|D_WEBVTT\/)/;

function check(fail, entry, obs) {
  const video = entry.tracks.find((t) => t.type === 'Video');
  if (obs.failure) fail(obs.failure);
  if (obs.appendFailure) fail(obs.appendFailure);
  if (obs.mediaError) fail(`MediaError ${obs.mediaError.code} "${obs.mediaError.message}"`);
  if (obs.appendedBytes !== entry.size) {
    fail(`${obs.appendedBytes} of ${entry.size} bytes were appended`);
  }
  if (obs.videoWidth !== video.width || obs.videoHeight !== video.height) {
    fail(`video size ${obs.videoWidth}x${obs.videoHeight}, muxed ${video.width}x${video.height}`);
  }
  const buffered = obs.buffered || [];
  const [first, end] = [video.first_ms / 1000, video.end_ms / 1000];
  if (buffered.length !== 1 || buffered[0][0] > first + RANGE_TOLERANCE_S
    || buffered[0][1] < end - RANGE_TOLERANCE_S) {
    fail(`buffered ${JSON.stringify(buffered)}, the video runs from ${first} s to ${end} s`);
  }
  if (!obs.ended || Math.abs(obs.endTime - entry.duration_ms / 1000) > END_TOLERANCE_S) {
    fail(`playing stopped at ${obs.endTime} s (ended: ${obs.ended}, stalled at`
      + ` ${obs.stalledAt}) of ${entry.duration_ms / 1000} s; events: ${obs.events.join(' ')}`);
  }
}

async function openPage(running, url) {
  const page = await running.openPage(url);
  const started = Date.now();
  while (await page.evaluate('typeof window.mseAppend') !== 'function') {
    if (Date.now() - started > PAGE_TIMEOUT_MS) {
      throw new ReaderUnavailable(`the MediaSource page did not load within ${PAGE_TIMEOUT_MS} ms;`
        + ` page messages: ${page.messages.join(' | ') || 'none'}`);
    }
    await new Promise((resolve) => setTimeout(resolve, 100));
  }
  return page;
}

async function main(argv) {
  let name = 'chromium';
  if (argv[0] === '--browser') {
    name = argv[1];
    argv = argv.slice(2);
  }
  if (argv.length !== 1) {
    console.error('usage: node mse_append_check.js [--browser chromium|firefox] FILES_FOLDER');
    return 2;
  }
  const browser = browserNamed(name);
  const entries = loadManifest(argv[0]).files
    .filter((e) => e.tracks.some((t) => WEBVTT_CODECS.test(t.codec_id)));
  if (entries.length === 0) throw new Error(`no file with a WebVTT track in ${argv[0]}`);
  const server = await startServer({
    '/page/': path.join(__dirname, 'page'), '/files/': path.resolve(argv[0]),
  });
  const running = await browser.launch();
  console.log(`${browser.name}: ${running.version}`);
  const report = new Report(`${browser.name} MediaSource`);
  try {
    const page = await openPage(running, `${server.url}/page/mse_append.html`);
    for (const entry of entries) {
      await report.file(entry.name, async (fail) => {
        const wanted = {
          url: `${server.url}/files/${encodeURIComponent(entry.name)}`,
          type: TYPE, chunkBytes: CHUNK_BYTES, rate: RATE,
        };
        const from = page.messages.length;
        const obs = await page.evaluate(`window.mseAppend(${JSON.stringify(wanted)})`,
          entry.duration_ms / RATE + RUN_MARGIN_MS);
        obs.messages = page.messages.slice(from);
        if (process.env.CONFORMANCE_VERBOSE) console.log(`      ${JSON.stringify(obs)}`);
        check(fail, entry, obs);
      });
    }
  } finally {
    await running.close();
    await server.close();
  }
  return report.finish();
}

main(process.argv.slice(2)).then((code) => process.exit(code), (e) => {
  console.error(`mse_append_check: ${e instanceof ReaderUnavailable ? '' : 'failed: '}${e.message}`);
  process.exit(1);
});
