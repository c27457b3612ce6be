// The readers of mkvmux, one per input kind. Each takes the input as a byte
// source, reads its stream head at once (throwing CInputError when it is
// not what the reader expects) and then delivers packets on demand, moving
// the source's window on as it goes.
#ifndef MATROSKAENC_TOOLS_MKVMUX_INPUTS_INPUT_READERS_H
#define MATROSKAENC_TOOLS_MKVMUX_INPUTS_INPUT_READERS_H

#include <memory>
#include <string>
#include <vector>

#include "tools/mkvmux/inputs/frame_rate.h"
#include "tools/mkvmux/inputs/input_track.h"
#include "tools/mkvmux/inputs/byte_source.h"
#include "tools/mkvmux/media_time.h"

using CTrackList = std::vector<std::unique_ptr<CInputTrack>>;

// IVF with VP8, VP9 or AV1.
std::unique_ptr<CInputTrack> open_ivf_track(CSharedSource source);
std::unique_ptr<CInputTrack> open_h264_track(CSharedSource source, const CFrameRateOption &rate);
std::unique_ptr<CInputTrack> open_hevc_track(CSharedSource source, const CFrameRateOption &rate);
// AV1 in a low-overhead OBU stream.
std::unique_ptr<CInputTrack> open_obu_track(CSharedSource source, const CFrameRateOption &rate);
std::unique_ptr<CInputTrack> open_adts_track(CSharedSource source);
std::unique_ptr<CInputTrack> open_mpeg_audio_track(CSharedSource source);
std::unique_ptr<CInputTrack> open_ac3_track(CSharedSource source);
std::unique_ptr<CInputTrack> open_flac_track(CSharedSource source);
// One track per Vorbis or Theora stream of the file.
CTrackList open_ogg_tracks(CSharedSource source);
// Matroska or WebM: one track per track entry; the file's chapters, tags
// and attachments go into extras when it is given.
struct CInputExtras;
CTrackList open_matroska_tracks(CSharedSource source, CInputExtras *extras);
std::unique_ptr<CInputTrack> open_wav_track(CSharedSource source);
// Text in charset (empty: UTF-8, checked).
std::unique_ptr<CInputTrack> open_srt_track(CSharedSource source, const std::string &charset);
std::unique_ptr<CInputTrack> open_ssa_track(CSharedSource source, const std::string &charset);
std::unique_ptr<CInputTrack> open_webvtt_track(CSharedSource source, const std::string &charset);

#endif
