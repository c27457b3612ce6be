/*
 * Walks a temporal unit OBU by OBU to drop its temporal delimiters. The result is a view, into the
 * input or into scratch, so it holds only while those bytes stay unchanged.
 */
#include "codecs/av1_temporal_unit.h"

#include "codecs/bitstream/av1_obu.h"

namespace {

constexpr const char *kPacketName = "AV1 packet";

} // namespace

CAv1BlockPayload strip_temporal_delimiters(const uint8_t *bytes, size_t size,
                                           std::vector<uint8_t> &scratch)
{
    size_t at = 0;
    while (at < size) {
        const CAv1Obu obu = read_av1_obu(bytes, size, at, kPacketName);
        if (obu.type != kAv1ObuTemporalDelimiter) {
            break;
        }
        at += obu.total_size;
    }
    const size_t first_kept = at;
    bool copying = false;
    while (at < size) {
        const CAv1Obu obu = read_av1_obu(bytes, size, at, kPacketName);
        if (obu.type == kAv1ObuTemporalDelimiter && !copying) {
            // Replaces what an earlier call left in scratch. With a delimiter of 2 bytes, an OBU
            // of 10, a delimiter of 2 and an OBU of 5, bytes 2 to 11 are assigned here and 14 to
            // 18 appended later.
            scratch.assign(bytes + first_kept, bytes + at);
            copying = true;
        } else if (obu.type != kAv1ObuTemporalDelimiter && copying) {
            scratch.insert(scratch.end(), bytes + at, bytes + at + obu.total_size);
        }
        at += obu.total_size;
    }
    if (copying) {
        return {scratch.data(), scratch.size()};
    }
    return {bytes + first_kept, size - first_kept};
}
