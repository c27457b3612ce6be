'use strict';
// Checks every file of the conformance matrix with mediainfo:
//   node mediainfo_check.js FILES_FOLDER
// mediainfo parses each file whole (--ParseSpeed=1) and reports it as JSON;
// what it finds is compared with what the generator muxed.
const fs = require('fs');
const { loadManifest, frameMs } = require('./lib/manifest');
const {
  mediainfoVersion, mediainfoTracks, problems, FORMAT_OF_CODEC, STREAM_TYPES,
} = require('./lib/mediainfo');
const { Report } = require('./lib/report');

const READER = 'mediainfo';

// mediainfo names languages with their two-letter codes where one exists
// and leaves "und" out.
const TWO_LETTER_LANGUAGE = {
  eng: 'en', ger: 'de', fre: 'fr', jpn: 'ja', ita: 'it', spa: 'es', por: 'pt',
};
function expectedCodecId(track) {
  if (track.codec_id === 'A_AAC') return `A_AAC-${track.aac_object_type}`;
  if (track.codec_id === 'A_MS/ACM') {
    return `A_MS/ACM / ${track.wave_format_tag.toString(16).toUpperCase()}`;
  }
  return track.codec_id;
}

function seconds(ms) {
  return (ms / 1000).toFixed(3);
}

function checkField(fail, what, reported, expected) {
  if (reported !== expected) {
    fail(`${what}: mediainfo says ${JSON.stringify(reported)}, we muxed ${JSON.stringify(expected)}`);
  }
}

function checkGeneral(fail, entry, general) {
  checkField(fail, 'container format', general.Format, entry.container);
  checkField(fail, 'container version', general.Format_Version, String(entry.doc_type_version));
  checkField(fail, 'file size', general.FileSize, String(entry.size));
  const tolerance = frameMs(entry);
  if (entry.duration_ms === 0) {
    if (general.Duration !== undefined && Number(general.Duration) !== 0) {
      fail(`duration: mediainfo says ${general.Duration} s, the file holds no packets`);
    }
  } else if (general.Duration === undefined) {
    fail(`duration: mediainfo reports none, we muxed ${seconds(entry.duration_ms)} s`);
  } else if (Math.abs(Number(general.Duration) * 1000 - entry.duration_ms) > tolerance) {
    fail(`duration: mediainfo says ${general.Duration} s, we muxed ${seconds(entry.duration_ms)} s`
      + ` (one frame: ${tolerance} ms)`);
  }
  for (const [kind, count] of [['Video', 'VideoCount'], ['Audio', 'AudioCount'],
    ['Text', 'TextCount']]) {
    const muxed = entry.tracks.filter((t) => t.type === kind).length;
    checkField(fail, `${kind.toLowerCase()} track count`, general[count],
      muxed === 0 ? undefined : String(muxed));
  }
}

// A track's duration as mediainfo gives it: measured from its first block
// (video) or, where it cannot measure, up to the end of the segment.
function checkTrackTiming(fail, what, track, reported, tolerance) {
  if (track.packets === 0) return;
  if (reported.Duration !== undefined) {
    const ms = Number(reported.Duration) * 1000;
    const span = track.end_ms - track.first_ms;
    if (Math.abs(ms - span) > tolerance && Math.abs(ms - track.end_ms) > tolerance) {
      fail(`${what} duration: mediainfo says ${reported.Duration} s, we muxed`
        + ` ${seconds(span)} s from ${seconds(track.first_ms)} s`);
    }
  }
  if (reported.Delay !== undefined
    && Math.abs(Number(reported.Delay) * 1000 - track.first_ms) > tolerance) {
    fail(`${what} start: mediainfo says ${reported.Delay} s, the first packet is at`
      + ` ${seconds(track.first_ms)} s`);
  }
  if (track.type === 'Video') {
    checkField(fail, `${what} frame count`, reported.FrameCount, String(track.packets));
  }
}

function checkTrack(fail, entry, index, track, reported) {
  const what = `track ${index + 1}`;
  if (reported === undefined) {
    fail(`${what} (${track.type} ${track.codec_id}): mediainfo reports no such track`);
    return;
  }
  checkField(fail, `${what} type`, reported['@type'], track.type);
  checkField(fail, `${what} codec ID`, reported.CodecID, expectedCodecId(track));
  checkField(fail, `${what} format`, reported.Format, FORMAT_OF_CODEC[track.codec_id]);
  if (track.profile !== undefined) {
    checkField(fail, `${what} profile`, reported.Format_Profile, track.profile);
  }
  const language = track.language === 'und' ? undefined
    : (TWO_LETTER_LANGUAGE[track.language] || track.language);
  checkField(fail, `${what} language`, reported.Language, language);
  checkField(fail, `${what} name`, reported.Title, track.name === null ? undefined : track.name);
  if (track.type === 'Video') {
    checkField(fail, `${what} width`, reported.Width, String(track.width));
    checkField(fail, `${what} height`, reported.Height, String(track.height));
  }
  if (track.type === 'Audio') {
    checkField(fail, `${what} sampling rate`, reported.SamplingRate, String(track.sampling_rate));
    checkField(fail, `${what} channels`, reported.Channels, String(track.channels));
    if (track.bit_depth !== undefined) {
      checkField(fail, `${what} bit depth`, reported.BitDepth, String(track.bit_depth));
    }
  }
  checkTrackTiming(fail, what, track, reported, frameMs(entry));
}

function checkChapters(fail, entry, menus) {
  if (entry.chapters.length === 0) {
    if (menus.length > 0) fail('chapters: mediainfo reports a menu, we muxed no chapters');
    return;
  }
  if (menus.length !== 1) {
    fail(`chapters: mediainfo reports ${menus.length} menus, we muxed one edition`);
    return;
  }
  const reported = Object.entries(menus[0].extra || {});
  const expected = entry.chapters.map((c) => {
    const t = new Date(c.start_ms).toISOString(); // 1970-01-01THH:MM:SS.mmmZ
    return [`_${t.slice(11, 13)}_${t.slice(14, 16)}_${t.slice(17, 19)}_${t.slice(20, 23)}`,
      `en:${c.title}`];
  });
  checkField(fail, 'chapters', JSON.stringify(reported), JSON.stringify(expected));
}

function checkFile(fail, entry) {
  const tracks = mediainfoTracks(entry.path);
  const general = tracks.find((t) => t['@type'] === 'General');
  if (general === undefined) {
    fail('mediainfo does not recognise the file');
    return;
  }
  for (const problem of problems(tracks)) fail(`mediainfo reports ${problem}`);
  checkGeneral(fail, entry, general);
  const streams = tracks.filter((t) => STREAM_TYPES.includes(t['@type']));
  if (streams.length !== entry.tracks.length) {
    fail(`mediainfo reports ${streams.length} tracks, we muxed ${entry.tracks.length}`);
  }
  entry.tracks.forEach((track, i) => {
    checkTrack(fail, entry, i, track, streams.find((s) => s.ID === String(i + 1)));
  });
  checkChapters(fail, entry, tracks.filter((t) => t['@type'] === 'Menu'));
}

async function main(argv) {
  if (argv.length !== 1) {
    console.error('usage: node mediainfo_check.js FILES_FOLDER');
    return 2;
  }
  const manifest = loadManifest(argv[0]);
  console.log(`mediainfo: ${mediainfoVersion()}`);
  const report = new Report(READER);
  for (const entry of manifest.files) {
    if (!fs.existsSync(entry.path)) throw new Error(`${entry.path} is missing`);
    await report.file(entry.name, (fail) => checkFile(fail, entry));
  }
  return report.finish();
}

main(process.argv.slice(2)).then((code) => process.exit(code), (e) => {
  console.error(`conformance_mediainfo: ${e.message}`);
  process.exit(1);
});
