'use strict';
// The browsers that play the files, and what each makes of them. They
// play every WebM file; of the Matroska files only those whose codecs they
// decode. Their <video> element shows no subtitle tracks of such files, so
// those do not keep a file from being played.
const { launchChromium } = require('./chromium');

const BROWSERS = {
  chromium: {
    name: 'chromium',
    title: 'Chromium',
    launch: launchChromium,
    // Debian's Chromium decodes these from Matroska and WebM files.
    decodes: new Set(['V_VP8', 'V_MPEG4/ISO/AVC', 'A_VORBIS', 'A_AAC', 'A_MPEG/L3', 'A_FLAC',
      'A_PCM/INT/LIT']),
    timelineFromFirstPacket: false,
    // A seek far ahead asks for the cluster with a range request.
    fetchesSeekTargetByRange: true,
  },
};

function browserNamed(name) {
  const browser = BROWSERS[name];
  if (!browser) {
    throw new Error(`no browser named ${name}; there are ${Object.keys(BROWSERS).join(', ')}`);
  }
  return browser;
}

module.exports = { BROWSERS, browserNamed };
