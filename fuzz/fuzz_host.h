// What the whole-mux fuzz targets share: the plug-in's callbacks called as
// a host calls them, with the invariants every call must keep, and the
// blocks of a written file as the independent reader sees them.
#ifndef MATROSKAENC_FUZZ_FUZZ_HOST_H
#define MATROSKAENC_FUZZ_FUZZ_HOST_H

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <exception>
#include <vector>

#include <matroska/KaxBlock.h>
#include <matroska/KaxCluster.h>
#include <matroska/KaxSegment.h>
#include <matroska/KaxSemantic.h>

#include "fuzz/fuzz_input.h"
#include "tests/support/ebml_reader.h"
#include "tests/support/mux_harness.h"

namespace fuzz {

// Runs one callback: no exception may leave it, and it returns 0 or -1.
template <typename Call> int32_t guarded(const char *name, Call &&call)
{
    int32_t status = 0;
    try {
        status = call();
    } catch (...) {
        std::fprintf(stderr, "an exception left %s\n", name);
        std::abort();
    }
    if (status != 0 && status != -1) {
        std::fprintf(stderr, "%s returned %d\n", name, status);
        std::abort();
    }
    return status;
}

inline int32_t call_header(harness::COutput &out)
{
    return guarded("write_header", [&] { return out.descriptor()->write_header(&out.context()); });
}

inline int32_t call_packet(harness::COutput &out, HostPacket &packet)
{
    return guarded("write_packet",
                   [&] { return out.descriptor()->write_packet(&out.context(), &packet); });
}

inline int32_t call_trailer(harness::COutput &out)
{
    return guarded("write_trailer",
                   [&] { return out.descriptor()->write_trailer(&out.context()); });
}

// One block of the file: its track, its absolute time and its frame bytes.
struct CReadBlock {
    uint64_t track;
    int64_t time;
    std::vector<uint8_t> frame;
};

// Every SimpleBlock and BlockGroup of every cluster, in file order.
inline std::vector<CReadBlock> blocks_of(const readback::CFile &file)
{
    using namespace libmatroska;
    std::vector<CReadBlock> blocks;
    const readback::CElement *segment = file.segment();
    if (segment == nullptr) {
        return blocks;
    }
    for (const readback::CElement *cluster :
         segment->children_with(readback::id_of<KaxCluster>())) {
        const readback::CElement *timecode = cluster->child(readback::id_of<KaxClusterTimecode>());
        FUZZ_CHECK(timecode != nullptr);
        const uint64_t cluster_time = timecode->uint_value();
        for (const readback::CElement &child : cluster->children) {
            const readback::CElement *block = nullptr;
            if (child.id == readback::id_of<KaxSimpleBlock>()) {
                block = &child;
            } else if (child.id == readback::id_of<KaxBlockGroup>()) {
                block = child.child(readback::id_of<KaxBlock>());
            }
            if (block == nullptr) {
                continue;
            }
            readback::CBlockView view = readback::decode_block(*block);
            const uint64_t time = cluster_time + static_cast<uint64_t>(int64_t{view.timecode});
            blocks.push_back({view.track, static_cast<int64_t>(time), std::move(view.frame)});
        }
    }
    return blocks;
}

} // namespace fuzz

#endif
