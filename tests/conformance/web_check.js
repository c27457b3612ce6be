'use strict';
// Plays the web delivery files (tests/conformance/web/web_files.cpp) the
// way web sites play them:
//   node web_check.js --browser chromium|firefox --check CHECK FOLDER
// CHECK is one of
//   mse        each short file through a MediaSource, appended in 64 KiB
//              pieces: one buffered range covering the file, every frame
//              shown, played to its end (with a WebVTT track too, in WebM
//              and Matroska);
//   duration   each file's `duration` and where playing ends: the source's
//              length within 5 ms (Firefox's timeline counts the CodecDelay
//              in, lib/browsers.js) (a short file's duration through a
//              MediaSource is printed too: a MediaSource takes the end of
//              the last buffered frame, a padded Opus frame counted whole);
//   end_seeks  20 seeks into the last 5 s of the 10-minute video, each in
//              a fresh element: no error, and the frame of the target time;
//   first_seek the 10-minute files sent at 4 MB/s, a seek to the end made
//              at `loadedmetadata`: `seeked` within 1.5 s, having read at
//              most 2 MB.
// Each check prints what the browser did.
const path = require('path');
const { browserNamed } = require('./lib/browsers');
const { loadManifest } = require('./lib/manifest');
const { openMsePage, playThroughMse, framesNeverShown, formatRanges } = require('./lib/mse_playback');
const { startServer } = require('./lib/range_server');
const { Report, ReaderUnavailable } = require('./lib/report');

const USAGE = 'usage: node web_check.js --browser chromium|firefox --check'
  + ' mse|duration|end_seeks|first_seek FOLDER';
const PAGE_TIMEOUT_MS = 30000;
const CHECK_TIMEOUT_MS = 240000;
const MSE_CHUNK_BYTES = 64 * 1024;
const SHORT_FILE_MS = 60000;
// A buffered range may end this much before the video's last frame does
// (the audio track's end rounded to the block times).
const RANGE_TOLERANCE_S = 0.001;
const DURATION_TOLERANCE_S = 0.005;
const END_SEEKS = 20;
const END_SPAN_S = 5;
// Into each frame's time by this much, far from its neighbours.
const INTO_FRAME_S = 0.013;
const FIRST_SEEK_BYTES_PER_S = 4000000;
const FIRST_SEEK_MAX_BYTES = 2000000;
const FIRST_SEEK_MAX_MS = 1500;
// Where the first seek goes: this far before the end.
const FIRST_SEEK_BEFORE_END_S = 2.5;

const videoOf = (entry) => entry.tracks.find((t) => t.type === 'Video');
const audioOf = (entry) => entry.tracks.find((t) => t.type === 'Audio');
const frameCount = (video) => video.packets;
const isShort = (entry) => entry.duration_ms < SHORT_FILE_MS;

// A WebM byte stream of the file's video and audio; a Matroska file goes
// through it too, and a subtitle track is no codec of it (browsers pass
// over in-band WebVTT).
function mimeType(entry) {
  const codecs = { V_VP9: 'vp9', V_AV1: 'av01.0.04M.08', A_OPUS: 'opus' };
  const list = entry.tracks.filter((t) => t.type !== 'Text').map((t) => codecs[t.codec_id]);
  const kind = videoOf(entry) ? 'video' : 'audio';
  return `${kind}/webm; codecs="${list.join(', ')}"`;
}

// The frame number a video of ours shows at `seconds`.
function frameAt(video, seconds) {
  const ms = seconds * 1000;
  let n = Math.floor((ms * video.fps) / 1000);
  while (Math.floor(((n + 1) * 1000) / video.fps) <= ms) n += 1;
  while (n > 0 && Math.floor((n * 1000) / video.fps) > ms) n -= 1;
  return n;
}

async function openPage(running, server, name, ready) {
  const page = await running.openPage(`${server.url}/page/${name}`);
  const started = Date.now();
  while (await page.evaluate(`typeof ${ready}`) !== 'function') {
    if (Date.now() - started > PAGE_TIMEOUT_MS) {
      throw new ReaderUnavailable(`the page ${name} did not load within ${PAGE_TIMEOUT_MS} ms;`
        + ` page messages: ${page.messages.join(' | ') || 'none'}`);
    }
    await new Promise((resolve) => setTimeout(resolve, 100));
  }
  return page;
}

function said(messages) {
  const kept = messages.filter((m) => !/^media (info|debug):/.test(m));
  return kept.length ? `; the browser said: ${kept.slice(0, 8).join(' | ')}` : '';
}

async function checkMse(fail, ctx, entry) {
  const video = videoOf(entry);
  const page = await openMsePage(ctx.running, ctx.server.url);
  const obs = await playThroughMse(page, {
    url: ctx.urlOf(entry), type: mimeType(entry), chunkBytes: MSE_CHUNK_BYTES, hasVideo: true,
    play: true, rate: 1, picture: ctx.picture, frameCount: frameCount(video), fps: video.fps,
  }, entry.duration_ms / 1000);
  const missing = framesNeverShown(obs, frameCount(video));
  console.log(`      ${obs.appends} appends of ${obs.fileBytes} bytes; buffered`
    + ` ${formatRanges(obs.sourceBuffered)}; ${obs.frames.length} frames presented while playing,`
    + ` ${obs.seekedFrames.length} looked for by seeking; never shown: ${missing.join(',') || 'none'};`
    + ` playing ended at ${obs.endTime} s${obs.ended ? '' : ' (not "ended")'}`);
  const failure = obs.failure || obs.appendFailure || obs.playFailure || obs.seekFailure;
  if (failure) fail(`${failure}${said(obs.messages)}`);
  if (obs.mediaError) fail(`MediaError ${obs.mediaError.code} "${obs.mediaError.message}"`);
  const ranges = obs.sourceBuffered || [];
  const videoEnd = video.end_ms / 1000;
  if (ranges.length !== 1 || ranges[0][0] > video.first_ms / 1000
    || ranges[0][1] < videoEnd - RANGE_TOLERANCE_S) {
    fail(`buffered ${formatRanges(ranges)}: not one range covering the video`
      + ` [${video.first_ms / 1000}, ${videoEnd}]${said(obs.messages)}`);
  }
  if (missing.length > 0) fail(`frames never shown: ${missing.join(',')}`);
  if (!obs.failure && !obs.ended) fail(`playing stopped at ${obs.endTime} s, before the end`);
}

async function mseDuration(ctx, entry) {
  if (!isShort(entry)) return 'not measured';
  const mse = await playThroughMse(await openMsePage(ctx.running, ctx.server.url), {
    url: ctx.urlOf(entry), type: mimeType(entry), chunkBytes: MSE_CHUNK_BYTES, play: false,
  }, 0);
  const failure = mse.failure || mse.appendFailure;
  return failure ? `failed: ${failure}` : `${mse.duration} s (buffered`
    + ` ${formatRanges(mse.sourceBuffered)})`;
}

// Where playing a file of ours ends on the browser's timeline, in s.
function playedEnd(ctx, entry) {
  const delays = entry.tracks.map((t) => t.codec_delay_ms || 0);
  const shift = ctx.browser.timelineCountsCodecDelay ? Math.max(0, ...delays) : 0;
  return (entry.source_ms + shift) / 1000;
}

async function checkDuration(fail, ctx, entry) {
  const want = entry.source_ms / 1000;
  const wantEnd = playedEnd(ctx, entry);
  const page = await openPage(ctx.running, ctx.server, 'seeking.html', 'window.conformanceEnd');
  const end = await page.evaluate(`window.conformanceEnd(${JSON.stringify({
    url: ctx.urlOf(entry), lastS: 1 })})`, CHECK_TIMEOUT_MS);
  console.log(`      source ${want} s: duration ${end.duration} s, playing ended at`
    + ` ${end.endTime} s${wantEnd === want ? '' : ` (the source's end is at ${wantEnd} s on`
    + ` ${ctx.browser.title}'s timeline, which counts the CodecDelay)`}; through a MediaSource the duration is ${await mseDuration(ctx, entry)}`);
  if (end.failure) {
    fail(`playing to the end: ${end.failure}${said(page.messages)}`);
    return;
  }
  const near = (s, w) => typeof s === 'number' && Math.abs(s - w) <= DURATION_TOLERANCE_S;
  if (!near(end.duration, want)) fail(`duration is ${end.duration} s for a ${want} s source`);
  if (!near(end.endTime, wantEnd)) {
    fail(`playing ended at ${end.endTime} s for a ${want} s source, whose end is at ${wantEnd} s`);
  }
}

async function checkEndSeeks(fail, ctx, entry) {
  const video = videoOf(entry);
  const end = entry.source_ms / 1000;
  const step = END_SPAN_S / END_SEEKS;
  const times = [];
  for (let i = 0; i < END_SEEKS; i += 1) {
    const n = frameAt(video, end - END_SPAN_S + i * step);
    times.push(Math.floor((n * 1000) / video.fps) / 1000 + INTO_FRAME_S);
  }
  const page = await openPage(ctx.running, ctx.server, 'seeking.html', 'window.conformanceSeeks');
  const results = await page.evaluate(`window.conformanceSeeks(${JSON.stringify({
    url: ctx.urlOf(entry), times, hasVideo: true, picture: ctx.picture })})`, CHECK_TIMEOUT_MS);
  let wrong = 0;
  for (const r of results) {
    const want = frameAt(video, r.target);
    if (r.failure) {
      fail(`seeking to ${r.target} s: ${r.failure}`);
      wrong += 1;
    } else if (r.code !== want) {
      fail(`after seeking to ${r.target} s frame ${r.code} is shown (time ${r.frameTime} s),`
        + ` expected frame ${want}`);
      wrong += 1;
    }
  }
  console.log(`      ${results.length} seeks into [${end - END_SPAN_S}, ${end}] s:`
    + ` ${results.length - wrong} showed the right frame${wrong ? `, ${wrong} failed` : ''}`
    + `${wrong ? said(page.messages) : ''}`);
}

async function checkFirstSeek(fail, ctx, entry) {
  const video = videoOf(entry);
  const urlPath = ctx.pathOf(entry);
  const target = entry.source_ms / 1000 - FIRST_SEEK_BEFORE_END_S
    + (video ? INTO_FRAME_S : 0);
  const page = await openPage(ctx.running, ctx.server, 'seeking.html',
    'window.conformanceFirstSeek');
  const log = ctx.server.requests.log;
  const from = log.length;
  ctx.server.throttled.set(urlPath, FIRST_SEEK_BYTES_PER_S);
  let result;
  try {
    result = await page.evaluate(`window.conformanceFirstSeek(${JSON.stringify({
      url: ctx.urlOf(entry), target, hasVideo: Boolean(video), picture: ctx.picture })})`,
    CHECK_TIMEOUT_MS);
  } finally {
    ctx.server.throttled.delete(urlPath);
  }
  const requests = log.slice(from).filter((r) => r.path === urlPath);
  const read = requests.reduce((sum, r) => sum + r.sent, 0);
  console.log(`      seek to ${target} s at loadedmetadata: seeked after ${result.seekMs} ms,`
    + ` ${read} bytes of ${entry.size} read in ${requests.length} requests`
    + ` (${requests.map((r) => `${r.first}-${r.ranged ? r.last : ''}: ${r.sent}`).join(', ')})`);
  if (result.failure) {
    fail(`${result.failure}${said(page.messages)}`);
    return;
  }
  if (result.seekMs > FIRST_SEEK_MAX_MS) {
    fail(`"seeked" came ${result.seekMs} ms after the seek, more than ${FIRST_SEEK_MAX_MS} ms`);
  }
  if (read > FIRST_SEEK_MAX_BYTES) {
    fail(`${read} bytes were read for the seek, more than ${FIRST_SEEK_MAX_BYTES}`);
  }
  if (video && result.code !== frameAt(video, target)) {
    fail(`frame ${result.code} is shown at ${target} s, expected frame ${frameAt(video, target)}`);
  }
}

const CHECKS = {
  mse: { run: checkMse, takes: (e) => isShort(e) && videoOf(e) && audioOf(e) },
  duration: { run: checkDuration, takes: (e) => e.source_ms > 0 },
  end_seeks: { run: checkEndSeeks, takes: (e) => !isShort(e) && videoOf(e) },
  first_seek: { run: checkFirstSeek, takes: (e) => !isShort(e) },
};

function parseArguments(argv) {
  const options = {};
  const rest = [];
  for (let i = 0; i < argv.length; i += 1) {
    if (argv[i] === '--browser' || argv[i] === '--check') {
      options[argv[i].slice(2)] = argv[i + 1];
      i += 1;
    } else {
      rest.push(argv[i]);
    }
  }
  if (rest.length !== 1 || !options.browser || !CHECKS[options.check]) return null;
  return { ...options, folder: rest[0] };
}

let label = 'web_check';

async function main(argv) {
  const options = parseArguments(argv);
  if (!options) {
    console.error(USAGE);
    return 2;
  }
  const browser = browserNamed(options.browser);
  label = `web_check (${options.check}, ${browser.name})`;
  const manifest = loadManifest(options.folder);
  const check = CHECKS[options.check];
  const server = await startServer({
    '/page/': path.join(__dirname, 'page'), '/lib/': path.join(__dirname, 'lib'),
    '/files/': options.folder,
  });
  const running = await browser.launch();
  console.log(`${browser.name}: ${running.version}`);
  const pathOf = (entry) => `/files/${encodeURIComponent(entry.name)}`;
  const ctx = {
    browser, running, server, picture: manifest.picture, pathOf,
    urlOf: (entry) => `${server.url}${pathOf(entry)}`,
  };
  const report = new Report(`${browser.name}, ${options.check}`);
  try {
    for (const entry of manifest.files.filter(check.takes)) {
      await report.file(entry.name, (fail) => check.run(fail, ctx, entry));
    }
  } finally {
    await running.close();
    await server.close();
  }
  return report.finish();
}

main(process.argv.slice(2)).then((code) => process.exit(code), (e) => {
  console.error(`${label}: ${e instanceof ReaderUnavailable ? '' : 'failed: '}${e.message}`);
  process.exit(1);
});
