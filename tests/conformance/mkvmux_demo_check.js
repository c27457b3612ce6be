'use strict';
// Checks the files `mkvmux --demo` writes with mediainfo and the browsers:
//   node mkvmux_demo_check.js [--no-browser] [--picture FILES_FOLDER] ARTEFACTS_FOLDER FILE...
// mediainfo must find in each file the tracks the demo muxes into it (below):
// their codecs, profiles, picture sizes and frame rates, channels, sampling
// rates and durations, and report no problem. Chromium and Firefox must each
// play the WebM file (and a Matroska file whose codecs they decode) with
// mediainfo's duration and picture size, seek in it and show the frame of
// the seek target, and play the tone on every channel. The demo shows the
// conformance files' picture: --picture names the folder of the manifest
// that describes it (without it only a picture that is not black is asked
// for). Screenshots go to a folder per browser in ARTEFACTS_FOLDER.
const path = require('path');
const { runBrowserChecks } = require('./lib/browser_checks');
const { BROWSERS } = require('./lib/browsers');
const { loadManifest } = require('./lib/manifest');
const {
  mediainfoVersion, mediainfoTracks, problems, FORMAT_OF_CODEC, STREAM_TYPES,
} = require('./lib/mediainfo');
const { Report, ReaderUnavailable } = require('./lib/report');

const USAGE = 'usage: node mkvmux_demo_check.js [--no-browser] [--picture FILES_FOLDER]'
  + ' ARTEFACTS_FOLDER FILE...';

// What the demo muxes: 3 s of the synthetic picture, 320x240 at 25 fps, and
// of the synthetic tone, 48 kHz stereo (440 Hz on the left, 550 Hz on the
// right), through each encoder; by container.
const DEMO_MS = 3000;
const PICTURE = { width: 320, height: 240, fps: 25 };
const TONE = { sampling_rate: 48000, channels: 2, speaker_pitches_hz: [440, 550] };
const video = (codecId, profile) => ({ type: 'Video', codec_id: codecId, profile, ...PICTURE });
const audio = (codecId) => ({ type: 'Audio', codec_id: codecId, ...TONE });
const text = (codecId) => ({ type: 'Text', codec_id: codecId });
const DEMO_TRACKS = {
  WebM: [video('V_VP9', '0'), audio('A_OPUS')],
  Matroska: [
    video('V_VP8'), video('V_MPEG4/ISO/AVC', 'High'), video('V_AV1', 'Main'),
    video('V_MPEGH/ISO/HEVC', 'Main'), audio('A_VORBIS'), audio('A_FLAC'), audio('A_MS/ACM'),
    text('S_TEXT/UTF8'), text('S_TEXT/ASS'),
  ],
};
// A duration may be off by one frame of the picture.
const TOLERANCE_MS = Math.ceil(1000 / PICTURE.fps);

// "A_AAC-2" and "A_MS/ACM / 11" are mediainfo's forms of "A_AAC" and
// "A_MS/ACM".
function matroskaCodecId(reported) {
  return reported.replace(/-\d+$/, '').replace(/ \/ [0-9A-F]+$/, '');
}

function secondsToMs(text) {
  return Math.round(Number(text) * 1000);
}

// A manifest entry (lib/manifest.js) made of what mediainfo found, with
// the tone's pitches the demo muxed.
function entryFromMediainfo(file, tracks, expected) {
  const streams = tracks.filter((t) => STREAM_TYPES.includes(t['@type']));
  const general = tracks.find((t) => t['@type'] === 'General');
  return {
    name: path.basename(file),
    path: file,
    container: general.Format,
    duration_ms: secondsToMs(general.Duration),
    clusters: [],
    tracks: streams.map((s, i) => {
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
      if (track.type === 'Audio') {
        track.channels = Number(s.Channels);
        const muxed = expected[i];
        if (muxed && muxed.speaker_pitches_hz) track.speaker_pitches_hz = muxed.speaker_pitches_hz;
      }
      return track;
    }),
  };
}

function checkField(fail, what, reported, expected) {
  if (reported !== expected) {
    fail(`${what}: mediainfo says ${JSON.stringify(reported)}, the demo muxes`
      + ` ${JSON.stringify(expected)}`);
  }
}

function checkDuration(fail, what, reported) {
  if (!(Math.abs(Number(reported) * 1000 - DEMO_MS) <= TOLERANCE_MS)) {
    fail(`${what}: mediainfo says ${reported} s, the demo lasts ${DEMO_MS / 1000} s`
      + ` (one frame: ${TOLERANCE_MS} ms)`);
  }
}

function checkTrack(fail, index, track, reported) {
  const what = `track ${index + 1} (${track.codec_id})`;
  checkField(fail, `${what} type`, reported['@type'], track.type);
  checkField(fail, `${what} codec ID`, matroskaCodecId(reported.CodecID || ''), track.codec_id);
  checkField(fail, `${what} format`, reported.Format, FORMAT_OF_CODEC[track.codec_id]);
  if (track.profile !== undefined) {
    checkField(fail, `${what} profile`, reported.Format_Profile, track.profile);
  }
  if (track.type === 'Video') {
    checkField(fail, `${what} width`, reported.Width, String(track.width));
    checkField(fail, `${what} height`, reported.Height, String(track.height));
    checkField(fail, `${what} frame rate`, reported.FrameRate, track.fps.toFixed(3));
  }
  if (track.type === 'Audio') {
    checkField(fail, `${what} sampling rate`, reported.SamplingRate, String(track.sampling_rate));
    checkField(fail, `${what} channels`, reported.Channels, String(track.channels));
  }
  if (track.type !== 'Text') checkDuration(fail, `${what} duration`, reported.Duration);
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
  checkField(fail, 'container format', general.Format, container);
  checkDuration(fail, 'duration', general.Duration);
  const expected = DEMO_TRACKS[container];
  const streams = tracks.filter((t) => STREAM_TYPES.includes(t['@type']));
  if (streams.length !== expected.length) {
    fail(`mediainfo finds ${streams.length} tracks, the demo muxes ${expected.length}:`
      + ` ${expected.map((t) => t.codec_id).join(', ')}`);
  }
  expected.forEach((track, i) => {
    const reported = streams.find((s) => s.ID === String(i + 1));
    if (reported === undefined) {
      fail(`track ${i + 1} (${track.codec_id}): mediainfo reports no such track`);
    } else {
      checkTrack(fail, i, track, reported);
    }
  });
  return entryFromMediainfo(file, tracks, expected);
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
  const [artefacts, ...files] = rest;
  return files.length === 0 ? null : { ...options, artefacts, files };
}

async function main(argv) {
  const run = parseArguments(argv);
  if (run === null) {
    console.error(USAGE);
    return 2;
  }
  console.log(`mediainfo: ${mediainfoVersion()}`);
  const report = new Report('mediainfo');
  const entries = [];
  for (const file of run.files) {
    await report.file(path.basename(file), (fail) => {
      const entry = checkWithMediainfo(fail, file);
      if (entry) entries.push(entry);
    });
  }
  const mediainfoResult = report.finish();
  if (!run.browser) return mediainfoResult;
  const layout = run.picture === null ? null : loadManifest(run.picture).picture;
  let result = mediainfoResult;
  for (const reader of Object.values(BROWSERS)) {
    const browserResult = await runBrowserChecks(reader, entries,
      path.join(run.artefacts, reader.name), layout);
    result = Math.max(result, browserResult);
  }
  return result;
}

main(process.argv.slice(2)).then((code) => process.exit(code), (e) => {
  console.error(`conformance_mkvmux_demo: ${e instanceof ReaderUnavailable ? '' : 'failed: '}${e.message}`);
  process.exit(1);
});
