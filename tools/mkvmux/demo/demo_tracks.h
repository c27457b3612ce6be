// The built-in demo: a few seconds of the synthetic picture (colour bars, a
// moving square and the frame number, 320x240 at 25 fps) and tone (a pitch
// per channel, 48 kHz stereo), encoded with real encoders. WebM gets VP9
// and Opus; Matroska VP8, H.264 (Annex-B), AV1, HEVC (Annex-B), Vorbis,
// FLAC, IMA ADPCM, an SRT-style text track, an SSA/ASS track and chapters.
// Both carry a title and a tag of the whole file.
#ifndef MATROSKAENC_TOOLS_MKVMUX_DEMO_DEMO_TRACKS_H
#define MATROSKAENC_TOOLS_MKVMUX_DEMO_DEMO_TRACKS_H

#include <memory>
#include <string>
#include <vector>

#include "tools/mkvmux/chapter_list.h"
#include "tools/mkvmux/inputs/memory_track.h"

constexpr int kDemoWidth = 320;
constexpr int kDemoHeight = 240;
constexpr int kDemoFrameRate = 25;
constexpr int kDemoSeconds = 3;
constexpr int kDemoFrames = kDemoFrameRate * kDemoSeconds;
constexpr int kDemoSampleRate = 48000;
constexpr int kDemoChannels = 2;
constexpr int kDemoSamples = kDemoSampleRate * kDemoSeconds;

struct CDemoTrack {
    std::unique_ptr<CMemoryTrack> track;
    std::string name;
    std::string language;
};

// Encodes the demo's tracks for WebM or Matroska; throws CInputError when
// an encoder fails.
std::vector<CDemoTrack> make_demo_tracks(bool webm);
std::vector<CChapter> demo_chapters();
constexpr const char *kDemoTitle = "matroskaenc demo";
std::vector<CTrackTag> demo_tags();

// Each a complete track of the demo, encoded from the synthetic sources.
std::unique_ptr<CMemoryTrack> encode_demo_vp8();
std::unique_ptr<CMemoryTrack> encode_demo_vp9();
std::unique_ptr<CMemoryTrack> encode_demo_h264();
std::unique_ptr<CMemoryTrack> encode_demo_av1();
std::unique_ptr<CMemoryTrack> encode_demo_hevc();
std::unique_ptr<CMemoryTrack> encode_demo_vorbis();
std::unique_ptr<CMemoryTrack> encode_demo_opus();
std::unique_ptr<CMemoryTrack> encode_demo_flac();
std::unique_ptr<CMemoryTrack> encode_demo_adpcm();
std::unique_ptr<CMemoryTrack> make_demo_srt();
std::unique_ptr<CMemoryTrack> make_demo_ssa();

#endif
