/*
 * Strips the emulation-prevention bytes from an SEI NAL unit, then walks its messages, each a
 * type, a length and a payload. Two message types are decoded into the caller's colour record; the
 * others are stepped over by their length. The walk shares one position with the value reader,
 * which advances it, so the type has to be read before the length. A message claiming more bytes
 * than remain ends the walk, and what was decoded before it stays.
 */
#include "codecs/bitstream/hdr_sei.h"

#include <vector>

#include "codecs/bitstream/big_endian.h"

namespace {

constexpr uint8_t kEmulationPrevention = 0x03;
constexpr uint8_t kExtensionByte = 0xFF;
constexpr uint8_t kTrailingBits = 0x80;

constexpr size_t kMasteringDisplaySize = 24; // 3 primaries, white point, two luminances
constexpr size_t kLightLevelSize = 4;

// The unit's payload without its emulation-prevention bytes.
std::vector<uint8_t> unescaped_payload(const uint8_t *nal, size_t size, size_t header_size)
{
    std::vector<uint8_t> payload;
    payload.reserve(size);
    unsigned zeros = 0;
    for (size_t i = header_size; i < size; ++i) {
        // 00 00 03 01 becomes 00 00 01. The zero count restarts after a dropped byte, so 00 00 03
        // 00 00 03 loses both 03 bytes.
        if (zeros >= 2 && nal[i] == kEmulationPrevention) {
            zeros = 0;
            continue;
        }
        zeros = nal[i] == 0 ? zeros + 1 : 0;
        payload.push_back(nal[i]);
    }
    return payload;
}

// The primaries are given in the order green, blue, red, as the standards
// suggest and encoders write them.
bool read_mastering_display(const uint8_t *bytes, CVideoColour &colour)
{
    uint32_t chromaticity[8];
    for (size_t i = 0; i < 8; ++i) {
        chromaticity[i] = read_be16(bytes + 2 * i);
        if (chromaticity[i] > kSeiMaxChromaticity) {
            return false;
        }
    }
    const uint32_t max = read_be32(bytes + 16);
    const uint32_t min = read_be32(bytes + 20);
    // This check and the chromaticity one come before the first write to colour, so a rejected
    // message leaves earlier values intact.
    if (min > max) {
        return false;
    }
    const auto at = [&](size_t i) { return chromaticity[i] / kSeiChromaticitiesPerUnit; };
    // Moves the third pair to the front, giving red, green, blue, then white point. A raw 34000
    // becomes 34000 / 50000 = 0.68.
    colour.mastering_primaries =
        CMasteringPrimaries{at(4), at(5), at(0), at(1), at(2), at(3), at(6), at(7)};
    colour.mastering_luminance =
        CMasteringLuminance{max / kSeiLuminancesPerCandela, min / kSeiLuminancesPerCandela};
    return true;
}

void read_light_level(const uint8_t *bytes, CVideoColour &colour)
{
    colour.max_cll = read_be16(bytes);
    colour.max_fall = read_be16(bytes + 2);
}

// A payload type or size: 0xFF bytes, each adding 255, then the last byte.
bool read_sei_value(const std::vector<uint8_t> &bytes, size_t &at, size_t &value)
{
    value = 0;
    // 300 is coded FF 2D (255 + 45), and 255 itself needs FF 00, because a last byte below 0xFF
    // must close the run.
    while (at < bytes.size() && bytes[at] == kExtensionByte) {
        value += kExtensionByte;
        ++at;
    }
    if (at >= bytes.size()) {
        return false;
    }
    value += bytes[at++];
    return true;
}

} // namespace

bool read_hdr_sei(const uint8_t *nal, size_t size, size_t header_size, CVideoColour &colour)
{
    if (nal == nullptr || size <= header_size) {
        return false;
    }
    const std::vector<uint8_t> bytes = unescaped_payload(nal, size, header_size);
    bool found = false;
    size_t at = 0;
    // The messages end at the RBSP's trailing bits.
    while (at < bytes.size() && !(at + 1 == bytes.size() && bytes[at] == kTrailingBits)) {
        size_t type = 0;
        size_t length = 0;
        if (!read_sei_value(bytes, at, type) || !read_sei_value(bytes, at, length) ||
            length > bytes.size() - at) {
            break;
        }
        const uint8_t *payload = bytes.data() + at;
        if (type == kSeiMasteringDisplayColourVolume && length >= kMasteringDisplaySize) {
            // The call stands left of the || so that it runs even when found is already true.
            found = read_mastering_display(payload, colour) || found;
        } else if (type == kSeiContentLightLevel && length >= kLightLevelSize) {
            read_light_level(payload, colour);
            found = true;
        }
        at += length;
    }
    return found;
}
