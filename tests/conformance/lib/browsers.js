'use strict';
// The browsers that play the files, and what each makes of them. Both
// play every WebM file; of the Matroska files only those whose codecs they
// decode. Their <video> element shows no subtitle tracks of such files, so
// those do not keep a file from being played.
const { launchChromium } = require('./chromium');
const { launchFirefox } = require('./firefox');

const BROWSERS = {
  chromium: {
    name: 'chromium',
    title: 'Chromium',
    launch: launchChromium,
    // Debian's Chromium decodes these from Matroska and WebM files; it
    // says it cannot play HEVC.
    decodes: new Set(['V_VP8', 'V_VP9', 'V_AV1', 'V_MPEG4/ISO/AVC', 'A_VORBIS', 'A_OPUS', 'A_AAC',
      'A_MPEG/L3', 'A_FLAC', 'A_PCM/INT/LIT']),
    timelineFromFirstPacket: false,
    // A seek far ahead asks for the cluster with a range request.
    fetchesSeekTargetByRange: true,
    // Its timeline is the blocks' less the track's CodecDelay: Opus audio
    // of a 6.000 s source ends at 6.000 s.
    timelineCountsCodecDelay: false,
  },
  firefox: {
    name: 'firefox',
    title: 'Firefox',
    launch: launchFirefox,
    // Debian's Firefox ESR, without the system's H.264 and AAC decoders.
    decodes: new Set(['V_VP8', 'V_VP9', 'V_AV1', 'A_VORBIS', 'A_OPUS']),
    // Firefox starts a file's timeline at its first packet: in a file
    // whose packets start at 6 s, currentTime 0 shows the frame of 6 s.
    timelineFromFirstPacket: true,
    // Its demuxer finds the cluster through the Cues, but its media cache
    // reads on to it rather than asking for it with a range request (it
    // asks for one only when the Cues lie some megabytes ahead), so the
    // requests after a seek show nothing about the Cues.
    fetchesSeekTargetByRange: false,
    // Its timeline is the blocks' own: it drops an Opus track's pre-skip
    // from the decoded sound but moves no time by it, so the sound of a
    // 6.000 s source ends at 6.000 s plus the CodecDelay (measured: 6.006 s
    // for a pre-skip of 312 samples).
    timelineCountsCodecDelay: true,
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
