'use strict';
// A browser's checks of a file: a page served from 127.0.0.1 loads it in
// a <video> element, plays it muted, seeks to the middle and reads the
// decoded picture back; a screenshot of that frame is kept as an artefact.
// Then the page decodes the file's audio whole and measures the tone on
// every channel.
// Each file is described by a manifest entry (see manifest.js); the
// browsers are described in browsers.js.
const fs = require('fs');
const path = require('path');
const { frameMs } = require('./manifest');
const { analyse } = require('./picture');
const { decodePng } = require('./png');
const { startServer } = require('./range_server');
const { Report, ReaderUnavailable } = require('./report');

// The whole run ends by itself within this time, whatever the browser does.
const TOTAL_TIMEOUT_MS = 8 * 60 * 1000;
const PAGE_TIMEOUT_MS = 30000;
const FILE_TIMEOUT_MS = 120000;
// A decoded colour may differ from the encoded one by this much per channel.
const COLOUR_TOLERANCE = 48;
// Mean brightness below this counts as a black picture.
const BLACK_LUMA = 40;
// The frame number read back may be one frame off the expected one.
const CODE_TOLERANCE = 1;
// A file with more clusters than this is sent at THROTTLE_BYTES_PER_S, so
// that the browser cannot have read the middle by the time it seeks: it
// must find the cluster through the Cues and ask for it with a range that
// starts at most JUMP_WINDOW bytes before the cluster (the browser fetches
// whole blocks of its cache).
const JUMP_CHECK_MIN_CLUSTERS = 20;
const THROTTLE_BYTES_PER_S = 32768;
const JUMP_WINDOW = 65536;
// A decoded channel's pitch may be this far (a fraction) off the tone's.
const PITCH_TOLERANCE = 0.03;
// Names of the decoded channels, in the decoders' order.
const SPEAKERS = { 1: ['M'], 2: ['L', 'R'], 6: ['L', 'R', 'C', 'LFE', 'BL', 'BR'] };

function undecodedCodecs(browser, entry) {
  return entry.tracks.filter((t) => t.type !== 'Text' && !browser.decodes.has(t.codec_id))
    .map((t) => t.codec_id);
}

// Where the browser's timeline starts in the file's, in ms.
function timelineStartMs(browser, entry) {
  if (!browser.timelineFromFirstPacket) return 0;
  const firsts = entry.tracks.filter((t) => t.packets > 0).map((t) => t.first_ms);
  return firsts.length === 0 ? 0 : Math.min(...firsts);
}

// The frame shown at `ms`: the last one whose timestamp is not later.
function frameAt(track, ms) {
  const pts = (n) => track.first_ms + Math.floor((n * 1000) / track.fps);
  let n = Math.max(0, Math.floor(((ms - track.first_ms) * track.fps) / 1000));
  while (pts(n + 1) <= ms) n += 1;
  while (n > 0 && pts(n) > ms) n -= 1;
  return { code: Math.floor((track.first_ms * track.fps) / 1000) + n, pts: pts(n) };
}

// Without a layout (a picture other than ours) only its brightness is known.
function checkPicture(fail, what, picture, layout, expected) {
  if (picture.meanLuma < BLACK_LUMA) {
    fail(`${what} is black (mean brightness ${picture.meanLuma})`);
    return;
  }
  if (!layout) return;
  picture.bars.forEach((rgb, i) => {
    const want = layout.bar_colours[i];
    if (rgb.some((v, c) => Math.abs(v - want[c]) > COLOUR_TOLERANCE)) {
      fail(`${what}: bar ${i + 1} has colour ${JSON.stringify(rgb)}, the demo picture has`
        + ` ${JSON.stringify(want)}`);
    }
  });
  if (Math.abs(picture.code - expected.code) > CODE_TOLERANCE) {
    const from = expected.key === undefined ? '' : `, decoded from the key frame at ${expected.key} ms`;
    fail(`${what} shows frame ${picture.code}, expected frame ${expected.code}`
      + ` (timestamp ${expected.pts} ms${from})`);
  }
}

// The player page in a new tab of the browser, once its script has loaded.
async function openPlayer(browser, title, pageUrl) {
  const page = await browser.openPage(pageUrl);
  const started = Date.now();
  while (await page.evaluate('typeof window.conformanceMeasure') !== 'function') {
    if (Date.now() - started > PAGE_TIMEOUT_MS) {
      throw new ReaderUnavailable(`${title} did not load the test page ${pageUrl} within`
        + ` ${PAGE_TIMEOUT_MS} ms; page messages: ${page.messages.join(' | ') || 'none'}`);
    }
    await new Promise((resolve) => setTimeout(resolve, 100));
  }
  return page;
}

function checkTiming(fail, entry, obs) {
  const tolerance = frameMs(entry);
  if (entry.duration_ms === 0) {
    // A Duration of 0 is no duration to a reader, which then has no packet
    // to measure one from: it reports the duration as not known.
    if (obs.duration !== 0 && obs.duration !== 'Infinity' && obs.duration !== 'NaN') {
      fail(`duration is ${obs.duration} s for a file without packets`);
    }
    return;
  }
  if (typeof obs.duration !== 'number'
    || Math.abs(obs.duration * 1000 - entry.duration_ms) > tolerance) {
    fail(`duration is ${obs.duration} s, we muxed ${entry.duration_ms / 1000} s`);
  }
  if (!obs.advance || obs.advance.to <= obs.advance.from) {
    fail(`currentTime did not advance while playing (${JSON.stringify(obs.advance)})`);
  }
  if (obs.seek) {
    if (Math.abs(obs.seek.currentTime - obs.seek.target) * 1000 > tolerance) {
      fail(`seeking to ${obs.seek.target} s landed at ${obs.seek.currentTime} s`);
    }
    if (obs.afterSeek && obs.afterSeek.to < obs.seek.target) {
      fail(`playing on after the seek went back to ${obs.afterSeek.to} s`);
    }
  }
}

// `startMs`: where the browser's timeline starts in the file's.
function checkVideo(fail, entry, obs, layout, startMs) {
  const track = entry.tracks.find((t) => t.type === 'Video');
  const width = track ? track.width : 0;
  const height = track ? track.height : 0;
  if (obs.videoWidth !== width || obs.videoHeight !== height) {
    fail(`video size is ${obs.videoWidth}x${obs.videoHeight}, we muxed ${width}x${height}`);
  }
  if (!track || track.packets === 0 || !obs.seek) return;
  const expected = frameAt(track, obs.seek.target * 1000 + startMs);
  const keys = track.key_frames_ms;
  if (keys) {
    // A reader that started decoding at the target frame itself would show
    // the right picture only when that frame is a key frame.
    if (keys.includes(expected.pts)) {
      fail(`the seek target ${obs.seek.target} s falls on a key frame, so seeking proves`
        + ' nothing; the conformance matrix must put it between key frames');
    }
    expected.key = keys.filter((k) => k <= expected.pts).pop();
  }
  if (obs.seek.frameTime !== null
    && Math.abs(obs.seek.frameTime * 1000 + startMs - expected.pts) > frameMs(entry)) {
    fail(`after seeking to ${obs.seek.target} s the frame shown has timestamp`
      + ` ${obs.seek.frameTime} s, expected ${(expected.pts - startMs) / 1000} s`
      + (startMs ? ` (the file's ${expected.pts / 1000} s)` : ''));
  }
  checkPicture(fail, 'the decoded frame after the seek', obs.picture, layout, expected);
  return expected;
}

// The seek to `ms` must have fetched the cluster holding it directly.
function checkJump(fail, entry, ms, requests) {
  const cluster = entry.clusters.filter((c) => c.timecode_ms <= ms).pop();
  const jumped = requests.slice(1).some((r) => r.ranged && r.first > 0
    && r.first <= cluster.position && cluster.position - r.first < JUMP_WINDOW);
  if (!jumped) {
    fail(`seeking to ${ms / 1000} s did not fetch the cluster at byte ${cluster.position}`
      + ` (timecode ${cluster.timecode_ms} ms) with a range request; the browser asked for`
      + ` ${requests.map((r) => `${r.first}-${r.last}`).join(', ')}`);
  }
}

async function screenshot(fail, run, entry, expected) {
  const track = entry.tracks.find((t) => t.type === 'Video');
  const bytes = await run.page.screenshot(track.width, track.height);
  const file = path.join(run.artefacts, `${path.parse(entry.name).name}.png`);
  fs.writeFileSync(file, bytes);
  const png = decodePng(bytes);
  checkPicture(fail, `the screenshot ${file}`,
    analyse(png.pixels, png.width, png.height, run.layout), run.layout, expected);
}

// The tone on every speaker, from the whole audio track decoded at once:
// the right channels, each with the pitch the encoder's channel for that
// speaker had.
async function checkSound(fail, run, entry, url) {
  const track = entry.tracks.find((t) => t.type === 'Audio');
  if (!track || !track.speaker_pitches_hz || track.packets === 0) return;
  const heard = await run.page.evaluate(`window.conformanceDecodeAudio(${JSON.stringify(url)})`,
    FILE_TIMEOUT_MS);
  if (heard.failure) {
    fail(`decoding the audio track whole failed: ${heard.failure}`);
    return;
  }
  if (heard.channels !== track.channels) {
    fail(`the decoded sound has ${heard.channels} channels, we muxed ${track.channels}`);
    return;
  }
  const names = SPEAKERS[heard.channels] || [];
  track.speaker_pitches_hz.forEach((want, i) => {
    const got = heard.pitches[i];
    if (want !== null && Math.abs(got - want) > want * PITCH_TOLERANCE) {
      fail(`the decoded sound plays ${got} Hz on channel ${i + 1} (${names[i] || '?'}),`
        + ` the encoder's channel for that speaker had ${want} Hz`);
    }
  });
}

// run: { browser (from browsers.js), page, server, artefacts, layout }.
async function checkFile(fail, run, entry) {
  const { server } = run;
  const urlPath = `/files/${encodeURIComponent(entry.name)}`;
  const video = entry.tracks.find((t) => t.type === 'Video');
  const span = video && video.packets > 0
    ? [video.first_ms, video.end_ms] : [0, entry.duration_ms];
  const startMs = timelineStartMs(run.browser, entry);
  const wanted = {
    url: `${server.url}${urlPath}`,
    hasVideo: Boolean(video && video.packets > 0),
    playable: entry.duration_ms > 0,
    seekTo: Math.max(0, (span[0] + span[1]) / 2 - startMs) / 1000,
    picture: run.layout,
  };
  const jumpCheck = run.browser.fetchesSeekTargetByRange
    && entry.clusters.length > JUMP_CHECK_MIN_CLUSTERS;
  if (jumpCheck) server.throttled.set(urlPath, THROTTLE_BYTES_PER_S);
  const requestsBefore = server.requests.log.length;
  const obs = await run.page.evaluate(`window.conformanceMeasure(${JSON.stringify(wanted)})`,
    FILE_TIMEOUT_MS);
  server.throttled.delete(urlPath);
  const said = () => `events: ${obs.events.join(' ')}`;
  const requests = server.requests.log.slice(requestsBefore).filter((r) => r.path === urlPath);
  if (process.env.CONFORMANCE_VERBOSE) console.log(JSON.stringify({ ...obs, requests }));
  if (obs.failure) {
    fail(`${obs.failure} (${said()})`);
    return;
  }
  if (obs.mediaError) {
    fail(`MediaError ${obs.mediaError.code} "${obs.mediaError.message}" (${said()})`);
  }
  checkTiming(fail, entry, obs);
  if (jumpCheck && obs.seek) checkJump(fail, entry, obs.seek.target * 1000 + startMs, requests);
  const expected = checkVideo(fail, entry, obs, run.layout, startMs);
  if (expected) await screenshot(fail, run, entry, expected);
  await checkSound(fail, run, entry, wanted.url);
}

// Plays every entry (with its file at entry.path) in `browser` (one of
// browsers.js) and prints the outcome; resolves to the exit code.
// `layout`: the manifest's picture entry, or null when the videos show
// some other picture.
async function runBrowserChecks(browser, entries, artefacts, layout) {
  fs.mkdirSync(artefacts, { recursive: true });
  const folders = [...new Set(entries.map((e) => path.dirname(e.path)))];
  if (folders.length > 1) throw new Error(`the files lie in several folders: ${folders}`);
  const server = await startServer({
    '/page/': path.join(__dirname, '..', 'page'), '/lib/': __dirname, '/files/': folders[0],
  });
  let running = null;
  const abandon = (why) => {
    console.error(`${browser.name}: ${why}`);
    if (running) running.kill();
    process.exit(1);
  };
  const watchdog = setTimeout(() => abandon(`not finished within ${TOTAL_TIMEOUT_MS / 1000} s,`
    + ' giving up'), TOTAL_TIMEOUT_MS);
  const onSignal = (signal) => abandon(`stopped by ${signal}`);
  process.once('SIGTERM', onSignal);
  process.once('SIGINT', onSignal);
  try {
    running = await browser.launch();
    console.log(`${browser.name}: ${running.version}`);
    const page = await openPlayer(running, browser.name, `${server.url}/page/player.html`);
    const run = { browser, page, server, artefacts, layout };
    const report = new Report(browser.name);
    for (const entry of entries) {
      const undecoded = undecodedCodecs(browser, entry);
      if (undecoded.length > 0 && entry.container !== 'WebM') {
        console.log(`skip  ${entry.name}: ${browser.title} does not decode`
          + ` ${undecoded.join(', ')}`);
        continue;
      }
      await report.file(entry.name, (fail) => checkFile(fail, run, entry));
    }
    console.log(`screenshots: ${artefacts}`);
    return report.finish();
  } finally {
    clearTimeout(watchdog);
    process.removeListener('SIGTERM', onSignal);
    process.removeListener('SIGINT', onSignal);
    if (running) await running.close();
    await server.close();
  }
}

module.exports = { runBrowserChecks };
