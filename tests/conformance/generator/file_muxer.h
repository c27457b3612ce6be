// Writes one planned file through the built plug-in module, the way a host
// would: streams and chapters first, then every packet in time order, then
// the end.
#ifndef MATROSKAENC_TESTS_CONFORMANCE_GENERATOR_FILE_MUXER_H
#define MATROSKAENC_TESTS_CONFORMANCE_GENERATOR_FILE_MUXER_H

#include <cstdint>
#include <vector>

#include "tests/conformance/generator/file_plan.h"

namespace conformance {

// A Cluster element as our read-back parser finds it in the written bytes.
struct CClusterPlace {
    uint64_t position; // offset of its ID in the file
    uint64_t timecode_ms;
};

struct CMuxedFile {
    std::vector<uint8_t> bytes;
    int64_t duration_ms = 0; // the latest packet end handed to the muxer
    std::vector<CClusterPlace> clusters;
};

// Throws std::runtime_error naming the file and the step when the plug-in
// refuses it.
CMuxedFile mux_file(const CFilePlan &plan);

} // namespace conformance

#endif
