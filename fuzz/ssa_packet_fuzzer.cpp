// write_ssa_packet through a whole mux: one SSA/ASS stream in a Matroska
// output takes up to eight packets of arbitrary bytes. Every call succeeds,
// the file reads back complete, and its blocks carry the read orders 0, 1,
// 2, ... in file order, as many as the stream counted, each followed by a
// layer and a comma.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "fuzz/fuzz_host.h"
#include "fuzz/fuzz_input.h"
#include "matroskaenc/host_constants.h"

namespace {

constexpr int kMostPackets = 8;

// "<read order>,<layer>," at the front of a block: the read order, or -1
// when the prefix is not there.
int64_t read_order_of(const std::vector<uint8_t> &frame)
{
    const std::string text(frame.begin(), frame.end());
    const size_t first_comma = text.find(',');
    if (first_comma == std::string::npos || first_comma == 0) {
        return -1;
    }
    const size_t second_comma = text.find(',', first_comma + 1);
    if (second_comma == std::string::npos || second_comma == first_comma + 1) {
        return -1;
    }
    for (size_t i = 0; i < first_comma; ++i) {
        if (text[i] < '0' || text[i] > '9') {
            return -1;
        }
    }
    return std::strtoll(text.c_str(), nullptr, 10);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    fuzz::CFuzzInput input(data, size);
    harness::COutput out(harness::matroska());
    HostStream &stream = out.add_stream(HOST_MEDIA_SUBTITLE, HOST_CODEC_SSA);
    FUZZ_CHECK(fuzz::call_header(out) == 0);

    for (int i = 0; i < kMostPackets && !input.empty(); ++i) {
        HostPacket packet{};
        packet.pts = input.u16();
        const size_t length = input.u16() % (input.remaining() + 1);
        const fuzz::CHeapBytes payload = input.bytes(length);
        packet.data = payload.size() > 0 ? payload.data() : nullptr;
        packet.size = static_cast<int32_t>(payload.size());
        FUZZ_CHECK(fuzz::call_packet(out, packet) == 0);
    }
    const int64_t lines = stream.frame_counter;
    FUZZ_CHECK(fuzz::call_trailer(out) == 0);

    const readback::CFile file = readback::parse(out.bytes());
    FUZZ_CHECK(file.complete);
    const std::vector<fuzz::CReadBlock> blocks = fuzz::blocks_of(file);
    FUZZ_CHECK(static_cast<int64_t>(blocks.size()) == lines);
    for (size_t i = 0; i < blocks.size(); ++i) {
        FUZZ_CHECK(blocks[i].track == 1);
        FUZZ_CHECK(read_order_of(blocks[i].frame) == static_cast<int64_t>(i));
    }
    return 0;
}
