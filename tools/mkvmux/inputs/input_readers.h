// The readers of mkvmux, one per input kind. Each takes the mapped input
// file, reads its stream head at once (throwing CInputError when it is not
// what the reader expects) and then delivers packets on demand.
#ifndef MKVMUX_INPUT_READERS_H
#define MKVMUX_INPUT_READERS_H

#include <memory>
#include <vector>

#include "tools/mkvmux/inputs/frame_rate.h"
#include "tools/mkvmux/inputs/input_track.h"
#include "tools/mkvmux/inputs/mapped_file.h"
#include "tools/mkvmux/media_time.h"

using CTrackList = std::vector<std::unique_ptr<CInputTrack>>;
using CSharedFile = std::shared_ptr<const CMappedFile>;

// IVF with VP8, VP9 or AV1.
std::unique_ptr<CInputTrack> open_ivf_track(CSharedFile file);
std::unique_ptr<CInputTrack> open_h264_track(CSharedFile file, const CFrameRateOption &rate);
std::unique_ptr<CInputTrack> open_hevc_track(CSharedFile file, const CFrameRateOption &rate);
// AV1 in a low-overhead OBU stream.
std::unique_ptr<CInputTrack> open_obu_track(CSharedFile file, const CFrameRateOption &rate);
std::unique_ptr<CInputTrack> open_adts_track(CSharedFile file);
std::unique_ptr<CInputTrack> open_mpeg_audio_track(CSharedFile file);
std::unique_ptr<CInputTrack> open_ac3_track(CSharedFile file);
std::unique_ptr<CInputTrack> open_flac_track(CSharedFile file);
// One track per Vorbis or Theora stream of the file.
CTrackList open_ogg_tracks(CSharedFile file);
// Matroska or WebM: one track per track entry; the file's chapters, tags
// and attachments go into extras when it is given.
struct CInputExtras;
CTrackList open_matroska_tracks(CSharedFile file, CInputExtras *extras);
std::unique_ptr<CInputTrack> open_wav_track(CSharedFile file);
std::unique_ptr<CInputTrack> open_srt_track(CSharedFile file);
std::unique_ptr<CInputTrack> open_ssa_track(CSharedFile file);

#endif
