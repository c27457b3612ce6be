// The one failure of the codec readers and configuration builders: bytes
// that do not hold what they must. The message names the structure and the
// fault ("HEVC SPS is truncated."); whoever knows the stream or the input
// the bytes came from puts that in front when it reports it.
#ifndef MATROSKAENC_CODECS_BITSTREAM_CODEC_ERROR_H
#define MATROSKAENC_CODECS_BITSTREAM_CODEC_ERROR_H

#include <stdexcept>
#include <string>

class CCodecError : public std::runtime_error {
  public:
    explicit CCodecError(const std::string &message) : std::runtime_error(message) {}
};

[[noreturn]] inline void refuse_codec_bytes(const std::string &message)
{
    throw CCodecError(message);
}

#endif
