'use strict';
// Checks the files of mkvmux's timing conformance (see
// tests/mkvmux_timing_conformance.cmake):
//   node mkvmux_timing_check.js [--no-browser] FOLDER
// FOLDER holds timing.json and, for every stream it names, the Matroska
// file mkvmux wrote from it. mediainfo must report each file's frame rate
// as its stream's (29.970 for 30000/1001), with no delay and the stream's
// frame count. Chromium must show every frame at its own time when the
// file is read frame by frame, as the seek check reads a frame: at the
// time of frame k (k / rate s) the picture must spell k, from the first
// frame on (B-frames add no delay), none shown twice and none left out. A
// stream muxed with sound (its "audio" names the other input) must also be
// read at each frame's own time with that media time.
const fs = require('fs');
const path = require('path');
const { launchChromium } = require('./lib/chromium');
const { mediainfoVersion, mediainfoTracks, problems } = require('./lib/mediainfo');
const { startServer } = require('./lib/range_server');
const { Report, ReaderUnavailable } = require('./lib/report');

const PAGE_TIMEOUT_MS = 30000;
const READ_TIMEOUT_MS = 240000;
// Frames read beyond the stream's own: past its end the last one stays.
const EXTRA_FRAMES = 2;

function fileOf(stream) {
  return stream.name.replace(/\.h264$/, '.mkv');
}

function statedRate(stream) {
  return (stream.fps_num / stream.fps_den).toFixed(3);
}

function checkWithMediainfo(fail, file, stream) {
  const tracks = mediainfoTracks(file);
  for (const problem of problems(tracks)) fail(`mediainfo reports ${problem}`);
  const video = tracks.find((t) => t['@type'] === 'Video');
  if (!video) {
    fail('mediainfo finds no video track');
    return;
  }
  if (video.FrameRate !== statedRate(stream)) {
    fail(`frame rate: mediainfo says ${video.FrameRate}, the stream's is ${statedRate(stream)}`);
  }
  if (video.FrameRate_Mode !== 'CFR') {
    fail(`frame rate mode: mediainfo says ${video.FrameRate_Mode}, the stream's is constant`);
  }
  if (video.Delay !== undefined && Number(video.Delay) !== 0) {
    fail(`delay: mediainfo says ${video.Delay} s, the first frame is shown at 0`);
  }
  if (video.FrameCount !== String(stream.frames)) {
    fail(`frame count: mediainfo says ${video.FrameCount}, the stream has ${stream.frames}`);
  }
}

// The middle of every frame's time, from the file's start.
function frameTimes(stream) {
  const times = [];
  for (let n = 0; n < stream.frames + EXTRA_FRAMES; n += 1) {
    times.push(((n + 0.5) * stream.fps_den) / stream.fps_num);
  }
  return times;
}

// Frame k at the time of frame k, from the first: a delay at the start
// would show frame 0 more than once.
function checkOrder(fail, codes, stream) {
  const shown = codes.slice(0, stream.frames);
  const inOrder = shown.length === stream.frames && shown.every((code, n) => code === n);
  if (!inOrder) {
    fail(`frames read one after the other: ${codes.join(',')}; expected 0 to`
      + ` ${stream.frames - 1}, frame k at k / rate s, each once and in order`);
  }
}

// Into each frame's time by this much: far from its neighbours.
const INTO_FRAME_S = 0.013;
// A presented frame's media time may be this far off its own.
const FRAME_TIME_TOLERANCE_S = 0.002;

function frameStarts(stream) {
  const times = [];
  for (let n = 0; n < stream.frames; n += 1) times.push((n * stream.fps_den) / stream.fps_num);
  return times;
}

// Frame k must be the one shown from k / fps on, with that media time.
function checkFrameTimes(fail, read, stream) {
  const starts = frameStarts(stream);
  const late = [];
  starts.forEach((start, n) => {
    const time = read.frameTimes[n];
    const timeOff = time !== null && Math.abs(time - start) > FRAME_TIME_TOLERANCE_S;
    if (read.codes[n] !== n || timeOff) {
      late.push(`${start.toFixed(3)} s: frame ${read.codes[n]} (time ${time})`);
    }
  });
  if (late.length > 0) {
    fail(`${late.length} of ${starts.length} frames are not shown at their own time; at`
      + ` ${late.slice(0, 6).join(', ')}${late.length > 6 ? ', ...' : ''}`);
  }
}

async function readFrames(browser, server, name, stream, picture, times = frameTimes(stream)) {
  const page = await browser.openPage(`${server.url}/page/frames.html`);
  const started = Date.now();
  while (await page.evaluate('typeof window.conformanceFrames') !== 'function') {
    if (Date.now() - started > PAGE_TIMEOUT_MS) {
      throw new ReaderUnavailable(`chromium did not load the frame reader page within`
        + ` ${PAGE_TIMEOUT_MS} ms; page messages: ${page.messages.join(' | ') || 'none'}`);
    }
    await new Promise((resolve) => setTimeout(resolve, 100));
  }
  const wanted = { url: `${server.url}/files/${encodeURIComponent(name)}`, times, picture };
  return page.evaluate(`window.conformanceFrames(${JSON.stringify(wanted)})`, READ_TIMEOUT_MS);
}

async function main(argv) {
  const browser = argv[0] !== '--no-browser';
  const folder = browser ? argv[0] : argv[1];
  if (!folder) {
    console.error('usage: node mkvmux_timing_check.js [--no-browser] FOLDER');
    return 2;
  }
  const { picture, streams } = JSON.parse(fs.readFileSync(path.join(folder, 'timing.json'), 'utf8'));
  console.log(`mediainfo: ${mediainfoVersion()}`);
  const mediainfo = new Report('mediainfo');
  for (const stream of streams) {
    await mediainfo.file(fileOf(stream),
      (fail) => checkWithMediainfo(fail, path.join(folder, fileOf(stream)), stream));
  }
  const mediainfoResult = mediainfo.finish();
  if (!browser) return mediainfoResult;

  const server = await startServer({
    '/page/': path.join(__dirname, 'page'), '/lib/': path.join(__dirname, 'lib'), '/files/': folder,
  });
  const chromium = await launchChromium();
  console.log(`chromium: ${chromium.version}`);
  const report = new Report('chromium');
  try {
    for (const stream of streams) {
      await report.file(fileOf(stream), async (fail) => {
        const read = await readFrames(chromium, server, fileOf(stream), stream, picture);
        if (read.failure) {
          fail(read.failure);
          return;
        }
        checkOrder(fail, read.codes, stream);
        if (!stream.audio) return;
        const timed = await readFrames(chromium, server, fileOf(stream), stream, picture,
          frameStarts(stream).map((t) => t + INTO_FRAME_S));
        if (timed.failure) {
          fail(timed.failure);
          return;
        }
        console.log(`      frame k shown from k / ${stream.fps_num / stream.fps_den} s:`
          + ` first frame time ${timed.frameTimes[0]} s, codes ${timed.codes.slice(0, 8).join(',')} ...`);
        checkFrameTimes(fail, timed, stream);
      });
    }
  } finally {
    await chromium.close();
    await server.close();
  }
  return Math.max(mediainfoResult, report.finish());
}

main(process.argv.slice(2)).then((code) => process.exit(code), (e) => {
  console.error(`conformance_mkvmux_timing: ${e instanceof ReaderUnavailable ? '' : 'failed: '}${e.message}`);
  process.exit(1);
});
