// The track entry's CodecPrivate element: the bytes the stream's codec
// builds from its configuration (codecs/).
#ifndef MATROSKAENC_HEADER_CODEC_PRIVATE_ELEMENT_H
#define MATROSKAENC_HEADER_CODEC_PRIVATE_ELEMENT_H

#include <cstdint>

#include "codecs/bitstream/codec_error.h"
#include "matroskaenc/host_records.h"

namespace libmatroska {
class KaxTrackEntry;
}

// Stores the CodecPrivate of the stream (only when there is at least one
// byte): its codec row's builder where has_codec_id, else the QuickTime,
// AVI or WAVE form, which fills a zero codec_tag from the tag tables. A
// configuration that cannot be used raises MKV_ERROR_WRITE naming the
// stream by `stream_index` and what is wrong.
void write_codec_private(HostCodecContext &codec, libmatroska::KaxTrackEntry &entry,
                         bool has_codec_id, bool quicktime, uint32_t stream_index);

// Raises what a codec found wrong with a stream's configuration as
// MKV_ERROR_WRITE: "Stream <index>: <what>".
[[noreturn]] void raise_for_stream(uint32_t stream_index, const CCodecError &error);

#endif
