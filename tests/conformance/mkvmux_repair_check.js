'use strict';
// Checks the recordings that mkvmux repaired after their host was killed
// (tests/mkvmux_cut_recording_test.cpp writes them and their manifest):
//   node mkvmux_repair_check.js [--no-browser] [--picture FILES_FOLDER] ARTEFACTS_FOLDER FOLDER
// mediainfo must read each file as WebM with VP9 and Opus, report no
// problem and count as many video frames as the manifest says (every
// packet handed over before the kill). Chromium and Firefox must each play
// it for its duration, seek in it and show the frame of the seek target,
// and play the tone on both channels. --picture names the folder of the
// conformance files' manifest, which describes the picture.
const path = require('path');
const { runBrowserChecks } = require('./lib/browser_checks');
const { BROWSERS } = require('./lib/browsers');
const { loadManifest } = require('./lib/manifest');
const { mediainfoVersion, mediainfoTracks, problems } = require('./lib/mediainfo');
const { Report, ReaderUnavailable } = require('./lib/report');

const USAGE = 'usage: node mkvmux_repair_check.js [--no-browser] [--picture FILES_FOLDER]'
  + ' ARTEFACTS_FOLDER FOLDER';

function checkWithMediainfo(fail, entry) {
  const tracks = mediainfoTracks(entry.path);
  const general = tracks.find((t) => t['@type'] === 'General');
  if (general === undefined) {
    fail('mediainfo does not recognise the file');
    return;
  }
  for (const problem of problems(tracks)) fail(`mediainfo reports ${problem}`);
  if (general.Format !== 'WebM') fail(`mediainfo reads it as ${general.Format}, not WebM`);
  const video = tracks.find((t) => t['@type'] === 'Video');
  const audio = tracks.find((t) => t['@type'] === 'Audio');
  const muxed = entry.tracks.find((t) => t.type === 'Video');
  if (video === undefined || video.Format !== 'VP9') fail('mediainfo finds no VP9 video track');
  if (audio === undefined || audio.Format !== 'Opus') fail('mediainfo finds no Opus audio track');
  if (video !== undefined && Number(video.FrameCount) !== muxed.packets) {
    fail(`mediainfo counts ${video.FrameCount} video frames, the repaired file holds`
      + ` ${muxed.packets}`);
  }
  const frame = 1000 / muxed.fps;
  if (!(Math.abs(Number(general.Duration) * 1000 - entry.duration_ms) <= frame)) {
    fail(`mediainfo says ${general.Duration} s, the repaired file lasts`
      + ` ${entry.duration_ms / 1000} s`);
  }
}

function parseArguments(argv) {
  const options = { browser: true, picture: null };
  let rest = argv;
  for (;;) {
    if (rest[0] === '--no-browser') {
      options.browser = false;
      rest = rest.slice(1);
    } else if (rest[0] === '--picture' && rest.length > 1) {
      options.picture = rest[1];
      rest = rest.slice(2);
    } else {
      break;
    }
  }
  return rest.length === 2 ? { ...options, artefacts: rest[0], folder: rest[1] } : null;
}

async function main(argv) {
  const run = parseArguments(argv);
  if (run === null) {
    console.error(USAGE);
    return 2;
  }
  const { files } = loadManifest(run.folder);
  if (files.length === 0) throw new Error(`${run.folder}: the manifest lists no file`);
  console.log(`mediainfo: ${mediainfoVersion()}`);
  const report = new Report('mediainfo');
  for (const entry of files) {
    await report.file(entry.name, (fail) => checkWithMediainfo(fail, entry));
  }
  let result = report.finish();
  if (!run.browser) return result;
  const layout = run.picture === null ? null : loadManifest(run.picture).picture;
  for (const reader of Object.values(BROWSERS)) {
    const browserResult = await runBrowserChecks(reader, files,
      path.join(run.artefacts, reader.name), layout);
    result = Math.max(result, browserResult);
  }
  return result;
}

main(process.argv.slice(2)).then((code) => process.exit(code), (e) => {
  console.error(`conformance_mkvmux_repair: ${e instanceof ReaderUnavailable ? '' : 'failed: '}${e.message}`);
  process.exit(1);
});
