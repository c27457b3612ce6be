#include "codecs/bitstream/av1_metadata.h"

#include "codecs/bitstream/av1_obu.h"
#include "codecs/bitstream/big_endian.h"

namespace {

constexpr size_t kCllSize = 4;   // max_cll, max_fall
constexpr size_t kMdcvSize = 24; // 3 primaries and the white point, two luminances
// Chromaticities are 0.16 fixed-point numbers, the largest luminance 24.8
// and the smallest 18.14, in cd/m².
constexpr double kChromaticityScale = 65536.0;
constexpr double kLuminanceMaxScale = 256.0;
constexpr double kLuminanceMinScale = 16384.0;

// The primaries in the order red, green, blue, then the white point.
void read_mdcv(const uint8_t *bytes, CVideoColour &colour)
{
    const auto at = [&](size_t i) { return read_be16(bytes + 2 * i) / kChromaticityScale; };
    colour.mastering_primaries =
        CMasteringPrimaries{at(0), at(1), at(2), at(3), at(4), at(5), at(6), at(7)};
    const double max = read_be32(bytes + 16) / kLuminanceMaxScale;
    const double min = read_be32(bytes + 20) / kLuminanceMinScale;
    if (min <= max) {
        colour.mastering_luminance = CMasteringLuminance{max, min};
    }
}

} // namespace

bool read_av1_hdr_metadata(const uint8_t *payload, size_t size, CVideoColour &colour)
{
    size_t at = 0;
    uint64_t type = 0;
    if (payload == nullptr || !read_av1_leb128(payload, size, at, type)) {
        return false;
    }
    if (type == kAv1MetadataHdrCll && size - at >= kCllSize) {
        colour.max_cll = read_be16(payload + at);
        colour.max_fall = read_be16(payload + at + 2);
        return true;
    }
    if (type == kAv1MetadataHdrMdcv && size - at >= kMdcvSize) {
        read_mdcv(payload + at, colour);
        return true;
    }
    return false;
}
