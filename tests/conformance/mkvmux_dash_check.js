'use strict';
// A presentation of `mkvmux --dash` played by two DASH players from npm:
//   node mkvmux_dash_check.js PRESENTATION LONG DASH_JSON NODE_MODULES
// dash.js and shaka-player (NODE_MODULES, installed from package-lock.json)
// play PRESENTATION/manifest.mpd in Chromium and in Firefox, served over
// HTTP with Range support, several runs each: every run plays from the
// start, seeks to three points while playing (switching the video
// rendition after the first), and plays to the end. A run must never
// stall; after each seek the frame shown must be the one at the seek
// target; the player's text track must have the side-car WebVTT cue of the
// moment active, with its times; the video must end at the manifest's
// duration. LONG/manifest.mpd (a long video, whose files hold many cue
// points) must start, show the right frame after a seek near its end and
// play to its end in each.
const fs = require('fs');
const path = require('path');
const { BROWSERS } = require('./lib/browsers');
const { startServer } = require('./lib/range_server');
const { Report, ReaderUnavailable } = require('./lib/report');

const PLAYERS = ['dashjs', 'shaka'];
const RUNS = 3;
// For a closer look at one case: CONFORMANCE_DASH_ONLY=chromium:dashjs:20
// plays only that browser and player, that many runs.
const ONLY = (process.env.CONFORMANCE_DASH_ONLY || '').split(':');
// Points inside the second, third and fourth cue, moved a little per run.
const SEEKS = [2.8, 5.3, 7.5];
const SEEK_STEP_S = 0.04;
const PAGE_TIMEOUT_MS = 60000;
const RUN_TIMEOUT_MS = 90000;
const CUE_TIME_TOLERANCE_S = 0.01;
const END_TOLERANCE_S = 0.1;
const LONG_SEEK_BEFORE_END_S = 4;

function manifestDuration(mpd) {
  const m = /mediaPresentationDuration="PT([\d.]+)S"/.exec(mpd);
  if (!m) throw new Error('the manifest has no mediaPresentationDuration in seconds');
  return Number(m[1]);
}

async function openPage(browser, url) {
  const page = await browser.openPage(url);
  const started = Date.now();
  while (await page.evaluate('typeof window.dashCheck') !== 'function') {
    if (Date.now() - started > PAGE_TIMEOUT_MS) {
      throw new ReaderUnavailable(`the player page did not load within ${PAGE_TIMEOUT_MS} ms;`
        + ` page messages: ${page.messages.join(' | ') || 'none'}`);
    }
    await new Promise((resolve) => setTimeout(resolve, 100));
  }
  return page;
}

function expectedCue(cues, time) {
  return cues.find((c) => c.start_ms / 1000 <= time && time < c.end_ms / 1000);
}

function checkCues(fail, description, observed) {
  for (const { time, active } of observed) {
    const cue = expectedCue(description.cues, time);
    const texts = active.map((c) => c.text);
    if (!cue) {
      if (active.length > 0) fail(`at ${time.toFixed(3)} s no cue should show, shown: ${texts.join(' | ')}`);
      continue;
    }
    const text = cue.text.replace(/<[^>]*>/g, '');
    const shown = active.find((c) => c.text === text);
    if (!shown) {
      fail(`at ${time.toFixed(3)} s the cue "${text}" should show; shown: ${texts.join(' | ') || 'none'}`);
    } else if (Math.abs(shown.start - cue.start_ms / 1000) > CUE_TIME_TOLERANCE_S
      || Math.abs(shown.end - cue.end_ms / 1000) > CUE_TIME_TOLERANCE_S) {
      fail(`cue "${text}" shows from ${shown.start} to ${shown.end} s, muxed`
        + ` ${cue.start_ms / 1000} to ${cue.end_ms / 1000} s`);
    }
  }
}

function checkFrames(fail, description, obs) {
  const { fps } = description;
  for (const frame of obs.frames) {
    const atTarget = Math.abs(frame.code - frame.target * fps) <= 1;
    const atTime = frame.mediaTime === null || Math.abs(frame.code - frame.mediaTime * fps) <= 1;
    if (!atTarget || !atTime) {
      fail(`after the seek to ${frame.target} s the picture shows frame ${frame.code}`
        + ` (frame time ${frame.mediaTime}), expected frame ${Math.round(frame.target * fps)}`);
    }
  }
  const heights = new Set(description.renditions.map((r) => r.height));
  if (obs.switchedTo !== null && obs.lastHeight !== obs.switchedTo) {
    fail(`switched to the ${obs.switchedTo}-line rendition, but the end showed ${obs.lastHeight} lines`);
  }
  for (const frame of obs.frames) {
    if (!heights.has(frame.height)) fail(`a frame of ${frame.height} lines, muxed ${[...heights].join(', ')}`);
  }
}

function checkRun(fail, description, duration, obs) {
  if (obs.failure) fail(obs.failure);
  for (const error of obs.errors) fail(error);
  if (obs.failure) return;
  if (description.cues.length > 0 && obs.textTracks < 1) fail('the player offers no text track');
  if (Math.abs(obs.duration - duration) > END_TOLERANCE_S) {
    fail(`the video lasts ${obs.duration} s, the manifest says ${duration} s`);
  }
  if (obs.endedAt < duration - END_TOLERANCE_S) fail(`ended at ${obs.endedAt} s of ${duration} s`);
  checkFrames(fail, description, obs);
  checkCues(fail, description, obs.cues);
}

async function playLong(report, browser, server, description, player) {
  const { long } = description;
  const duration = manifestDuration(fs.readFileSync(path.join(server.long, 'manifest.mpd'), 'utf8'));
  await report.file(`${player} long`, async (fail) => {
    const page = await openPage(browser, `${server.url}/page/dash_player.html`);
    const wanted = {
      player,
      manifest: `${server.url}/long/manifest.mpd`,
      seeks: [long.seconds - LONG_SEEK_BEFORE_END_S],
      firstCueAt: 0.3,
      picture: description.picture,
      switchRendition: false,
    };
    const obs = await page.evaluate(`window.dashCheck(${JSON.stringify(wanted)})`, RUN_TIMEOUT_MS);
    console.log(`      ${JSON.stringify({ frames: obs.frames, endedAt: obs.endedAt })}`);
    checkRun(fail, { ...description, cues: [], renditions: [long] }, duration, obs);
  });
}

async function playRuns(browser, server, description, duration) {
  const report = new Report(browser.name);
  const runs = Number(ONLY[2]) || RUNS;
  for (const player of PLAYERS.filter((p) => !ONLY[1] || p === ONLY[1])) {
    for (let run = 0; run < runs; run += 1) {
      await report.file(`${player} run ${run + 1}`, async (fail) => {
        const page = await openPage(browser, `${server.url}/page/dash_player.html`);
        const wanted = {
          player,
          manifest: `${server.url}/dash/manifest.mpd`,
          seeks: SEEKS.map((s) => Number((s + (run % RUNS) * SEEK_STEP_S).toFixed(3))),
          firstCueAt: description.cues[0].start_ms / 1000 + 0.3,
          picture: description.picture,
          switchRendition: true,
        };
        const obs = await page.evaluate(`window.dashCheck(${JSON.stringify(wanted)})`, RUN_TIMEOUT_MS);
        console.log(`      ${JSON.stringify({ frames: obs.frames, switchedTo: obs.switchedTo, endedAt: obs.endedAt })}`);
        checkRun(fail, description, duration, obs);
        if (obs.failure || obs.errors.length > 0) {
          console.log(`      page messages: ${page.messages.slice(-20).join(' | ')}`);
        }
      });
    }
    await playLong(report, browser, server, description, player);
  }
  return report.finish();
}

async function main([presentation, long, descriptionFile, nodeModules]) {
  if (!presentation || !long || !descriptionFile || !nodeModules) {
    console.error('usage: node mkvmux_dash_check.js PRESENTATION LONG DASH_JSON NODE_MODULES');
    return 2;
  }
  const description = JSON.parse(fs.readFileSync(descriptionFile, 'utf8'));
  const duration = manifestDuration(fs.readFileSync(path.join(presentation, 'manifest.mpd'), 'utf8'));
  for (const dist of ['dashjs/dist/modern/umd/dash.all.min.js', 'shaka-player/dist/shaka-player.compiled.js']) {
    if (!fs.existsSync(path.join(nodeModules, dist))) {
      throw new ReaderUnavailable(`${dist} is not in ${nodeModules} (the conformance_node_packages`
        + ' test installs it from tests/conformance/package-lock.json)');
    }
  }
  const server = await startServer({
    '/page/': path.join(__dirname, 'page'),
    '/lib/': path.join(__dirname, 'lib'),
    '/dash/': presentation,
    '/long/': long,
    '/players/dashjs/': path.join(nodeModules, 'dashjs/dist/modern/umd'),
    '/players/shaka/': path.join(nodeModules, 'shaka-player/dist'),
  });
  server.long = long;
  let result = 0;
  try {
    for (const kind of ['chromium', 'firefox'].filter((k) => !ONLY[0] || k === ONLY[0])) {
      const browser = await BROWSERS[kind].launch();
      console.log(`${kind}: ${browser.version}`);
      try {
        result = Math.max(result, await playRuns({ ...browser, name: kind }, server, description, duration));
      } finally {
        await browser.close();
      }
    }
  } finally {
    await server.close();
  }
  return result;
}

main(process.argv.slice(2)).then((code) => process.exit(code), (e) => {
  console.error(`conformance_mkvmux_dash: ${e instanceof ReaderUnavailable ? '' : 'failed: '}${e.message}`);
  process.exit(1);
});
