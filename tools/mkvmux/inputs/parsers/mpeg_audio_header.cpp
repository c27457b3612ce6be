// MPEG-1/2/2.5 audio layers 1 to 3: a 4-byte header per frame, read by the
// codecs' reader (codecs/bitstream/mpeg_audio_header.h).
#include "tools/mkvmux/inputs/parsers/audio_frame_headers.h"

#include "codecs/bitstream/mpeg_audio_header.h"
#include "matroskaenc/host_constants.h"

bool parse_mpeg_audio_header(CByteView bytes, size_t offset, CAudioFrameHeader &header)
{
    if (!bytes.has(offset, kMpegAudioHeaderSize)) {
        return false;
    }
    CMpegAudioHeader mpeg;
    if (!read_mpeg_audio_header(bytes.data() + offset, kMpegAudioHeaderSize, mpeg)) {
        return false;
    }
    // Free-format streams give no frame length and are not read.
    if (mpeg.frame_size <= kMpegAudioHeaderSize || mpeg.emphasis == kMpegAudioEmphasisReserved) {
        return false;
    }
    header.frame_size = mpeg.frame_size;
    header.header_size = 0;
    header.samples = mpeg.samples;
    header.sample_rate = mpeg.sample_rate;
    header.channels = mpeg.channel_mode == kMpegAudioChannelModeMono ? 1 : 2;
    header.bit_rate = mpeg.bit_rate;
    // Layers 1 and 2 share the "A_MPEG/L2" identifier; layer 3 has its own.
    header.codec_id = mpeg.layer == 3 ? HOST_CODEC_MP3 : HOST_CODEC_MP2;
    header.stream_key = (mpeg.version << 4) | ((4 - mpeg.layer) << 2) | mpeg.rate_index;
    header.config_size = 0;
    return true;
}
