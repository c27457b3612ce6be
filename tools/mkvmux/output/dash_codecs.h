// The RFC 6381 "codecs" value a DASH manifest gives a WebM track: "vp8",
// "vp09.PP.LL.DD" (profile, level, bit depth), "av01.P.LLT.DD" (profile,
// level, tier, bit depth), "opus", "vorbis".
#ifndef MATROSKAENC_TOOLS_MKVMUX_OUTPUT_DASH_CODECS_H
#define MATROSKAENC_TOOLS_MKVMUX_OUTPUT_DASH_CODECS_H

#include <cstdint>
#include <string>
#include <vector>

// What decides a VP9 stream's level: its picture, frames per second and
// bits per second.
struct CVideoLoad {
    uint64_t width = 0;
    uint64_t height = 0;
    double frames_per_second = 0;
    double bits_per_second = 0;
};

// The VP9 level (10 for 1, 11 for 1.1, ... 62) whose limits the stream
// keeps to: the lowest of picture size, breadth, luma sample rate and
// average bit rate; 62 beyond them all.
int vp9_level(const CVideoLoad &load);

// The value for a track of CodecID `codec_id` whose CodecPrivate is
// `codec_private` (a VP9 feature list, an AV1 codec configuration record);
// throws CInputError for a CodecID WebM does not carry.
std::string dash_codecs(const std::string &codec_id, const std::vector<uint8_t> &codec_private,
                        const CVideoLoad &load);

#endif
