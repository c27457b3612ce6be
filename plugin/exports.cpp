// The library's two exports and the constant descriptors they return.
#include "matroskaenc/muxer.h"

#include "matroskaenc/host_constants.h"
#include "plugin/callbacks.h"

namespace {

// One pointer of private space per output: slot_of in plugin/callbacks.cpp treats it as a
// CMkvMuxContext pointer, which write_header fills and write_trailer clears.
constexpr int32_t kPrivateSize = static_cast<int32_t>(sizeof(void *));
constexpr int32_t kDescriptorFlags = MUXER_FLAG_GLOBAL_HEADER | MUXER_FLAG_VARIABLE_FPS;

// Both descriptors share the same three callbacks, so the function called does not tell the
// callbacks which format was chosen.
const MuxerDescriptor kMatroskaDescriptor = {
    MUXER_NAME_MATROSKA,
    "Matroska file format",
    "video/x-matroska",
    "mkv",
    kPrivateSize,
    static_cast<int32_t>(HOST_CODEC_MP2),
    static_cast<int32_t>(HOST_CODEC_MPEG4),
    write_header,
    write_packet,
    write_trailer,
    kDescriptorFlags,
    {0, 0, 0, 0, 0, 0},
};

const MuxerDescriptor kWebmDescriptor = {
    MUXER_NAME_WEBM,
    "WebM file format",
    "video/webm",
    "webm",
    kPrivateSize,
    static_cast<int32_t>(HOST_CODEC_VORBIS),
    static_cast<int32_t>(HOST_CODEC_VP8),
    write_header,
    write_packet,
    write_trailer,
    kDescriptorFlags,
    {0, 0, 0, 0, 0, 0},
};

} // namespace

// The descriptor has static storage: repeated calls give the same pointer, and the caller must not
// free it.
extern "C" MATROSKAENC_API const MuxerDescriptor *GetMatroskaMuxer(void)
{
    return &kMatroskaDescriptor;
}

extern "C" MATROSKAENC_API const MuxerDescriptor *GetWebmMuxer(void)
{
    return &kWebmDescriptor;
}
