// The manifest the readers' checks work from: for every written file, what
// was muxed into it.
#ifndef MATROSKAENC_TESTS_CONFORMANCE_GENERATOR_MANIFEST_H
#define MATROSKAENC_TESTS_CONFORMANCE_GENERATOR_MANIFEST_H

#include <string>
#include <vector>

#include "tests/conformance/generator/file_muxer.h"
#include "tests/conformance/generator/file_plan.h"

namespace conformance {

struct CWrittenFile {
    const CFilePlan *plan;
    CMuxedFile muxed;
};

std::string manifest_json(const std::vector<CWrittenFile> &files);

} // namespace conformance

#endif
