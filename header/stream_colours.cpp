/*
 * Builds one colour per stream by laying the host's keys over what the codec configuration states,
 * with the result's index equal to the stream's index.
 */
#include "header/stream_colours.h"

#include "codecs/bitstream/codec_error.h"
#include "codecs/codec_table.h"
#include "header/colour_keys.h"
#include "header/track_entries.h"
#include "matroskaenc/host_constants.h"

namespace {

std::optional<CVideoColour> configuration_colour(const HostCodecContext &codec)
{
    const CCodecRow *row = find_codec(codec.codec_id);
    if (codec.media_type != HOST_MEDIA_VIDEO || row == nullptr || row->read_colour == nullptr) {
        return std::nullopt;
    }
    // Only the reader's CCodecError is absorbed here; what read_colour_keys raises is outside this
    // try and reaches the caller.
    try {
        return row->read_colour(codec);
    } catch (const CCodecError &) {
        return std::nullopt;
    }
}

} // namespace

CStreamColours read_stream_colours(const HostFormatContext &context)
{
    CStreamColours colours;
    if (context.streams == nullptr || context.stream_count > kMaxTrackCount) {
        return colours;
    }
    colours.reserve(context.stream_count);
    for (uint32_t i = 0; i < context.stream_count; ++i) {
        const HostStream *stream = context.streams[i];
        if (stream == nullptr || stream->codec == nullptr) {
            // An empty entry holds the stream's place; skipping it would shift the colours of the
            // streams after it.
            colours.emplace_back();
            continue;
        }
        colours.push_back(
            overlaid(configuration_colour(*stream->codec), read_colour_keys(*stream, i)));
    }
    return colours;
}

bool has_colour(const CStreamColours &colours)
{
    for (const std::optional<CVideoColour> &colour : colours) {
        // An entry may be present yet empty, and that does not count as a colour.
        if (colour && !colour->empty()) {
            return true;
        }
    }
    return false;
}
