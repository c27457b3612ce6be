// A Matroska track entry's codec as the plug-in takes it: the host codec
// identifier, the codec parameters and the configuration in a form the
// plug-in accepts. Every codec the plug-in writes maps back to what it was
// written from (CodecPrivate is a form each of them takes as it is; PCM by
// its BitDepth; A_MS/ACM by its format tag); any other CodecID the plug-in
// knows passes through with its CodecPrivate as it is, as long as the
// plug-in writes that same CodecID again.
#ifndef MATROSKAENC_TOOLS_MKVMUX_INPUTS_MATROSKA_CODEC_H
#define MATROSKAENC_TOOLS_MKVMUX_INPUTS_MATROSKA_CODEC_H

#include <string>
#include <vector>

#include "matroskaenc/host_records.h"
#include "tools/mkvmux/inputs/matroska_head.h"

struct CMatroskaCodec {
    HostCodecContext codec{}; // codec_config not set
    std::vector<uint8_t> config;
    std::string description; // "VP9 320x240", "Opus 48000 Hz 2 ch"
    // The blocks hold "ReadOrder,Layer,Style,..." and become the Dialogue
    // lines the plug-in takes.
    bool ssa_blocks = false;
    // WebVTT: Matroska's blocks hold the cue text with timestamps relative to
    // the block and a BlockAdditional of settings, identifier and NOTE
    // blocks; WebM's hold identifier, settings and text. Either becomes the
    // cue packet the plug-in takes.
    enum class EWebvtt { none, matroska, webm } webvtt = EWebvtt::none;
    std::string webvtt_kind; // of D_WEBVTT/<KIND>, lower case
};

// The codec of an entry; false with `why` set (a sentence fragment such as
// "CodecID V_FOO is none the plug-in can write") when it cannot be carried.
bool matroska_codec(const CMatroskaTrackEntry &entry, CMatroskaCodec &codec, std::string &why);

// "video", "audio", "subtitles" or "type N", for listings and messages.
std::string matroska_track_type_name(uint64_t type);

#endif
