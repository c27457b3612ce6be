/*
 * Picks the builder for a stream's CodecPrivate bytes, the codec row's or the tagged one, stores
 * what it yields in the track entry, and reports a CCodecError as an MKV_ERROR_WRITE that names
 * the stream.
 */
#include "header/codec_private_element.h"

#include <string>

#include <ebml/EbmlMaster.h>
#include <matroska/KaxSemantic.h>
#include <matroska/KaxTracks.h>

#include "codecs/codec_private.h"
#include "codecs/codec_table.h"
#include "errors/base_exception.h"
#include "header/binary_copy.h"
#include "matroskaenc/host_constants.h"

void write_codec_private(HostCodecContext &codec, libmatroska::KaxTrackEntry &entry,
                         bool has_codec_id, bool quicktime, uint32_t stream_index)
{
    CodecPrivateBytes bytes;
    try {
        const CCodecRow *row = has_codec_id ? find_codec(codec.codec_id) : nullptr;
        if (row != nullptr) {
            row->build_private(codec, bytes);
        } else {
            // Also reached with has_codec_id set, when find_codec has no row for the codec.
            build_tagged_private(codec, quicktime, bytes);
        }
    } catch (const CCodecError &error) {
        raise_for_stream(stream_index, error);
    }
    // GetChild creates a missing child, so calling it without bytes would leave an empty element.
    if (!bytes.empty()) {
        set_binary_copy(libebml::GetChild<libmatroska::KaxCodecPrivate>(entry), bytes.data(),
                        bytes.size());
    }
}

void raise_for_stream(uint32_t stream_index, const CCodecError &error)
{
    const std::string message = "Stream " + std::to_string(stream_index) + ": " + error.what();
    MKV_RAISE(MKV_ERROR_WRITE, message.c_str());
}
