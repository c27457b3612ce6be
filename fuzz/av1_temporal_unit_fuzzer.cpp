// strip_temporal_delimiters over arbitrary packets: the result is the
// packet's OBUs other than temporal delimiters, in their order; without a
// delimiter after another OBU it points into the packet and nothing is
// copied; a packet whose OBUs do not fit is raised.
#include <cstddef>
#include <cstdint>
#include <vector>

#include "codecs/bitstream/codec_error.h"
#include "fuzz/fuzz_input.h"
#include "codecs/bitstream/av1_obu.h"
#include "codecs/av1_temporal_unit.h"

namespace {

struct CWalk {
    std::vector<uint8_t> kept; // every OBU but delimiters, in order
    bool delimiter_after_other = false;
};

CWalk walk(const uint8_t *bytes, size_t size)
{
    CWalk result;
    bool other_seen = false;
    for (size_t at = 0; at < size;) {
        const CAv1Obu obu = read_av1_obu(bytes, size, at, "packet");
        if (obu.type == kAv1ObuTemporalDelimiter) {
            result.delimiter_after_other |= other_seen;
        } else {
            other_seen = true;
            result.kept.insert(result.kept.end(), bytes + at, bytes + at + obu.total_size);
        }
        at += obu.total_size;
    }
    return result;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const fuzz::CHeapBytes packet(data, size);
    std::vector<uint8_t> scratch;
    CAv1BlockPayload payload{};
    try {
        payload = strip_temporal_delimiters(packet.data(), packet.size(), scratch);
    } catch (const CCodecError &) {
        bool walked = true;
        try {
            walk(packet.data(), packet.size());
        } catch (const CCodecError &) {
            walked = false;
        }
        FUZZ_CHECK(!walked);
        return 0;
    }
    const CWalk expected = walk(packet.data(), packet.size());
    FUZZ_CHECK(std::vector<uint8_t>(payload.data, payload.data + payload.size) == expected.kept);
    if (!expected.delimiter_after_other) {
        FUZZ_CHECK(payload.data == packet.data() + (size - payload.size));
        FUZZ_CHECK(scratch.capacity() == 0);
    }
    return 0;
}
