'use strict';
// Runs Debian's mediainfo and reads its JSON report.
const { spawnSync } = require('child_process');
const { ReaderUnavailable } = require('./report');

const RUN_TIMEOUT_MS = 60000;
const OUTPUT_LIMIT = 64 * 1024 * 1024;
// Words in a key of mediainfo's report that mean it found something wrong.
const PROBLEM_KEY = /truncat|error|conformance|warning/i;

function runMediainfo(args) {
  const run = spawnSync('mediainfo', args, {
    encoding: 'utf8', timeout: RUN_TIMEOUT_MS, maxBuffer: OUTPUT_LIMIT,
  });
  if (run.error && run.error.code === 'ENOENT') {
    throw new ReaderUnavailable('mediainfo could not be started: it is not installed '
      + '(MATROSKAENC_WITH_READERS=1 scripts/install-deps.sh installs it)');
  }
  if (run.error) throw new ReaderUnavailable(`mediainfo could not be run: ${run.error.message}`);
  if (run.status !== 0) {
    throw new Error(`mediainfo exited with status ${run.status}: ${run.stderr.trim()}`);
  }
  return run.stdout;
}

function mediainfoVersion() {
  return runMediainfo(['--Version']).trim().split('\n').pop();
}

// The tracks of mediainfo's report of a file, parsed whole.
function mediainfoTracks(file) {
  const report = JSON.parse(runMediainfo(['--ParseSpeed=1', '--Output=JSON', file]));
  return report.media ? report.media.track : [];
}

// Every key anywhere in the report that names a problem, with its value.
function problems(node, where = '', found = []) {
  if (node === null || typeof node !== 'object') return found;
  for (const [key, value] of Object.entries(node)) {
    if (PROBLEM_KEY.test(key)) found.push(`${where}${key}: ${JSON.stringify(value)}`);
    problems(value, `${where}${key}.`, found);
  }
  return found;
}

const STREAM_TYPES = ['Video', 'Audio', 'Text'];

// mediainfo's name of each codec's format.
const FORMAT_OF_CODEC = {
  V_VP8: 'VP8',
  V_VP9: 'VP9',
  V_AV1: 'AV1',
  'V_MPEGH/ISO/HEVC': 'HEVC',
  A_OPUS: 'Opus',
  'V_MPEG4/ISO/AVC': 'AVC',
  A_VORBIS: 'Vorbis',
  A_AAC: 'AAC',
  'A_MPEG/L3': 'MPEG Audio',
  A_FLAC: 'FLAC',
  'A_PCM/INT/LIT': 'PCM',
  'A_MS/ACM': 'ADPCM',
  'S_TEXT/UTF8': 'UTF-8',
  'S_TEXT/ASS': 'ASS',
  // mediainfo names WebVTT tracks by their codec IDs.
  'S_TEXT/WEBVTT': 'S_TEXT/WEBVTT',
  'D_WEBVTT/SUBTITLES': 'D_WEBVTT/SUBTITLES',
};

module.exports = {
  mediainfoVersion, mediainfoTracks, problems, FORMAT_OF_CODEC, STREAM_TYPES,
};
