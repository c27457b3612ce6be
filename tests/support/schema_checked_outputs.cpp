/*
 * Hooks the schema check into the test harness: the constructor registers a callback, the
 * destructor unregisters it by passing nullptr.
 */
#include "tests/support/schema_checked_outputs.h"

#include <vector>

#include <gtest/gtest.h>

#include "tests/support/mux_harness.h"
#include "tests/support/schema_check.h"

namespace harness {
namespace {

// A finished file in memory breaks no rule of the schema.
void expect_schema_kept(const std::vector<uint8_t> &bytes, const MuxerDescriptor *descriptor)
{
    // Empty bytes pass without a check, as there is no file to parse.
    if (bytes.empty()) {
        return;
    }
    const std::vector<schema::CFault> faults = schema::check(bytes);
    const char *name = descriptor != nullptr && descriptor->name != nullptr ? descriptor->name : "";
    // EXPECT rather than ASSERT: the test is marked failed but runs on.
    EXPECT_TRUE(faults.empty()) << "the finished " << name << " file breaks the schema:\n"
                                << schema::describe(faults);
}

} // namespace

CSchemaCheckedOutputs::CSchemaCheckedOutputs()
{
    set_finished_output_check(expect_schema_kept);
}

CSchemaCheckedOutputs::~CSchemaCheckedOutputs()
{
    set_finished_output_check(nullptr);
}

} // namespace harness
