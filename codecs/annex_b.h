// Annex-B byte streams: NAL units behind start codes. A stream whose
// configuration begins with a start code sends its packets in that form.
#ifndef MATROSKAENC_CODECS_ANNEX_B_H
#define MATROSKAENC_CODECS_ANNEX_B_H

#include <cstdint>
#include <cstring>

constexpr uint8_t kStartCode3[] = {0x00, 0x00, 0x01};
constexpr uint8_t kStartCode4[] = {0x00, 0x00, 0x00, 0x01};

// True when the size bytes at `bytes` begin with a 3- or 4-byte start code;
// never reads past them.
inline bool starts_with_start_code(const uint8_t *bytes, int32_t size)
{
    if (bytes == nullptr) {
        return false;
    }
    const auto begins_with = [&](const uint8_t *code, int32_t length) {
        return size >= length && std::memcmp(bytes, code, static_cast<size_t>(length)) == 0;
    };
    return begins_with(kStartCode3, sizeof kStartCode3) ||
           begins_with(kStartCode4, sizeof kStartCode4);
}

#endif
