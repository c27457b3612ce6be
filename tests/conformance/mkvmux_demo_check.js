'use strict';
// Checks the files `mkvmux --demo` writes with mediainfo and the browsers:
//   node mkvmux_demo_check.js [--no-browser] ARTEFACTS_FOLDER FILE...
// Nothing records what the demo muxed, so the readers are held to each
// other: mediainfo must recognise the container and every track and
// report no problem; Chromium and Firefox must each play the WebM file
// (and a Matroska file whose codecs they decode) with mediainfo's duration
// and picture size, seek in it and show a picture that is not black.
// Screenshots go to a folder per browser in ARTEFACTS_FOLDER.
const path = require('path');
const { runBrowserChecks } = require('./lib/browser_checks');
const { BROWSERS } = require('./lib/browsers');
const {
  mediainfoVersion, mediainfoTracks, problems, STREAM_TYPES,
} = require('./lib/mediainfo');
const { Report, ReaderUnavailable } = require('./lib/report');

// "A_AAC-2" and "A_MS/ACM / 11" are mediainfo's forms of "A_AAC" and
// "A_MS/ACM".
function matroskaCodecId(reported) {
  return reported.replace(/-\d+$/, '').replace(/ \/ [0-9A-F]+$/, '');
}

function secondsToMs(text) {
  return Math.round(Number(text) * 1000);
}

// A manifest entry (lib/manifest.js) made of what mediainfo found.
function entryFromMediainfo(file, tracks) {
  const streams = tracks.filter((t) => STREAM_TYPES.includes(t['@type']));
  const general = tracks.find((t) => t['@type'] === 'General');
  return {
    name: path.basename(file),
    path: file,
    container: general.Format,
    duration_ms: secondsToMs(general.Duration),
    clusters: [],
    tracks: streams.map((s) => {
      const first = secondsToMs(s.Delay || 0);
      const track = {
        type: s['@type'],
        codec_id: matroskaCodecId(s.CodecID || ''),
        packets: Number(s.FrameCount || 1),
        first_ms: first,
        end_ms: first + secondsToMs(s.Duration || general.Duration),
        frame_ms: 0,
      };
      if (track.type === 'Video') {
        track.width = Number(s.Width);
        track.height = Number(s.Height);
        track.fps = Number(s.FrameRate);
        track.frame_ms = Math.ceil(1000 / track.fps);
      }
      return track;
    }),
  };
}

function checkWithMediainfo(fail, file) {
  const tracks = mediainfoTracks(file);
  const general = tracks.find((t) => t['@type'] === 'General');
  if (general === undefined) {
    fail('mediainfo does not recognise the file');
    return null;
  }
  for (const problem of problems(tracks)) fail(`mediainfo reports ${problem}`);
  const container = path.extname(file) === '.webm' ? 'WebM' : 'Matroska';
  if (general.Format !== container) {
    fail(`container format: mediainfo says ${JSON.stringify(general.Format)}, expected ${container}`);
  }
  if (!(Number(general.Duration) > 0)) fail(`duration: mediainfo says ${general.Duration}`);
  const streams = tracks.filter((t) => STREAM_TYPES.includes(t['@type']));
  if (streams.length === 0) fail('mediainfo finds no track');
  streams.forEach((s, i) => {
    if (!s.Format || !s.CodecID) {
      fail(`track ${i + 1}: mediainfo recognises no format (${JSON.stringify(s)})`);
    }
    if (s['@type'] === 'Video' && !(Number(s.Width) > 0 && Number(s.FrameRate) > 0)) {
      fail(`track ${i + 1}: mediainfo finds no picture size or frame rate`);
    }
  });
  return entryFromMediainfo(file, tracks);
}

async function main(argv) {
  const browser = argv[0] !== '--no-browser';
  const [artefacts, ...files] = browser ? argv : argv.slice(1);
  if (files.length === 0) {
    console.error('usage: node mkvmux_demo_check.js [--no-browser] ARTEFACTS_FOLDER FILE...');
    return 2;
  }
  console.log(`mediainfo: ${mediainfoVersion()}`);
  const report = new Report('mediainfo');
  const entries = [];
  for (const file of files) {
    await report.file(path.basename(file), (fail) => {
      const entry = checkWithMediainfo(fail, file);
      if (entry) entries.push(entry);
    });
  }
  const mediainfoResult = report.finish();
  if (!browser) return mediainfoResult;
  let result = mediainfoResult;
  for (const reader of Object.values(BROWSERS)) {
    const browserResult = await runBrowserChecks(reader, entries,
      path.join(artefacts, reader.name), null);
    result = Math.max(result, browserResult);
  }
  return result;
}

main(process.argv.slice(2)).then((code) => process.exit(code), (e) => {
  console.error(`conformance_mkvmux_demo: ${e instanceof ReaderUnavailable ? '' : 'failed: '}${e.message}`);
  process.exit(1);
});
