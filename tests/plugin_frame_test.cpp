// The exported boundary: descriptors, the private-area lifecycle, the error
// record and the three-handler policy, and the module as a host loads it.
#include <cstdio>
#include <cstring>
#include <set>
#include <stdexcept>
#include <string>

#include <gtest/gtest.h>

#include "errors/base_exception.h"
#include "errors/error_report.h"
#include "tests/support/ebml_reader.h"
#include "tests/support/mux_harness.h"
#include "tests/support/schema_checked_outputs.h"

namespace {

// Every file these tests finish is held to the format's schema.
const harness::CSchemaCheckedOutputs kSchemaChecked;

// One expected descriptor. get holds the accessor itself, so the test loop makes the call and can
// check the result for null.
struct CDescriptorRow {
    const MuxerDescriptor *(*get)();
    const char *name, *description, *mime_type, *extensions;
    int32_t audio, video;
};

TEST(Descriptors, HoldEveryFieldOfTheirTable)
{
    const CDescriptorRow rows[] = {
        {GetMatroskaMuxer, "lib_matroska", "Matroska file format", "video/x-matroska", "mkv",
         0x15000, 13},
        {GetWebmMuxer, "webm", "WebM file format", "video/webm", "webm", 0x15005, 0x81},
    };
    for (const CDescriptorRow &row : rows) {
        const MuxerDescriptor *d = row.get();
        SCOPED_TRACE(row.name);
        // ASSERT rather than EXPECT, because every check below dereferences d.
        ASSERT_NE(d, nullptr);
        EXPECT_STREQ(d->name, row.name);
        EXPECT_STREQ(d->description, row.description);
        EXPECT_STREQ(d->mime_type, row.mime_type);
        EXPECT_STREQ(d->extensions, row.extensions);
        // The private area is one pointer wide: it is the slot that holds the muxer context
        // between callbacks.
        EXPECT_EQ(d->private_size, static_cast<int32_t>(sizeof(void *)));
        EXPECT_EQ(d->default_audio_codec, row.audio);
        EXPECT_EQ(d->default_video_codec, row.video);
        EXPECT_NE(d->write_header, nullptr);
        EXPECT_NE(d->write_packet, nullptr);
        EXPECT_NE(d->write_trailer, nullptr);
        EXPECT_EQ(d->flags, 0x440);
        for (int32_t word : d->reserved) {
            EXPECT_EQ(word, 0);
        }
    }
    // Both formats share the same three callbacks, so these have to learn the format from the
    // context they are given, not from which function was called.
    EXPECT_EQ(GetMatroskaMuxer()->write_header, GetWebmMuxer()->write_header);
    EXPECT_EQ(GetMatroskaMuxer()->write_packet, GetWebmMuxer()->write_packet);
    EXPECT_EQ(GetMatroskaMuxer()->write_trailer, GetWebmMuxer()->write_trailer);
}

TEST(Lifecycle, SlotHoldsTheContextFromHeaderToTrailer)
{
    harness::COutput out;
    EXPECT_EQ(out.slot_value(), nullptr);
    ASSERT_EQ(out.header(), 0);
    EXPECT_NE(out.slot_value(), nullptr);
    EXPECT_EQ(out.trailer(), 0);
    EXPECT_EQ(out.slot_value(), nullptr);
    // A second trailer finds the slot empty.
    EXPECT_EQ(out.trailer(), -1);
}

TEST(Lifecycle, CallbacksWithoutAContextFail)
{
    harness::COutput out;
    // No header has run, so the slot is empty: both calls must return -1 and leave the output
    // without a single byte.
    EXPECT_EQ(out.packet(0, 0, {1, 2, 3}), -1);
    EXPECT_EQ(out.trailer(), -1);
    EXPECT_TRUE(out.bytes().empty());
    const MuxerDescriptor *d = GetMatroskaMuxer();
    EXPECT_EQ(d->write_header(nullptr), -1);
    EXPECT_EQ(d->write_packet(nullptr, nullptr), -1);
    EXPECT_EQ(d->write_trailer(nullptr), -1);
    // Value-initialised, so its muxer_slot is null and the header has nowhere to store a context.
    HostFormatContext no_slot{};
    EXPECT_EQ(d->write_header(&no_slot), -1);
}

TEST(Lifecycle, FailedHeaderKeepsTheContextUntilTheTrailer)
{
    harness::COutput out;
    out.add_stream(HOST_MEDIA_DATA, HOST_CODEC_NONE);
    EXPECT_EQ(out.header(), -1);
    // The context outlives the failed header, so a host must still call the trailer to release it.
    // That trailer returns -1 but empties the slot.
    EXPECT_NE(out.slot_value(), nullptr);
    EXPECT_EQ(out.trailer(), -1);
    EXPECT_EQ(out.slot_value(), nullptr);
}

TEST(BaseException, BehavesAsTheErrorRecord)
{
    CBaseException error(7, "seven", 70, "file.cpp");
    int32_t line = 0;
    EXPECT_EQ(error.GetCode(), 7);
    EXPECT_STREQ(error.GetDescription(), "seven");
    EXPECT_STREQ(error.GetLocation(&line), "file.cpp");
    EXPECT_EQ(line, 70);

    // Copying a record onto itself must keep its contents; clearing the target before reading the
    // source would lose "seven".
    error.CopyError(&error);
    EXPECT_EQ(error.GetCode(), 7);
    EXPECT_STREQ(error.GetDescription(), "seven");

    error.ClearError();
    EXPECT_EQ(error.GetCode(), 0);
    EXPECT_STREQ(error.GetDescription(), "");
    EXPECT_STREQ(error.GetLocation(&line), "file.cpp");
    EXPECT_EQ(line, 70);

    // Null texts read back as empty strings, so the getters' results can be compared as strings
    // here.
    error.SetError(8, nullptr, 80, nullptr);
    EXPECT_STREQ(error.GetDescription(), "");
    EXPECT_STREQ(error.GetLocation(&line), "");

    CBaseException other(9, "nine", 90, "other.cpp");
    error.CopyError(&other);
    EXPECT_EQ(error.GetCode(), 9);
    EXPECT_STREQ(error.GetDescription(), "nine");
    EXPECT_STREQ(error.GetLocation(&line), "other.cpp");
    EXPECT_EQ(line, 90);
}

// One way to fail and the report it must give. raise is a plain function pointer, so the lambdas
// in the table cannot capture anything.
struct CHandlerRow {
    const char *what;
    void (*raise)();
    int32_t code;
    const char *description;
};

TEST(Handlers, ReportEveryKindOfFailureOnceAndReturnMinusOne)
{
    // One row per handler: the project's own record, a std::exception, and anything else. The
    // thrown 42 carries no text, so a fixed description is expected.
    const CHandlerRow rows[] = {
        {"record", [] { MKV_RAISE(MKV_ERROR_UNSUPPORTED, "raised"); }, MKV_ERROR_UNSUPPORTED,
         "raised"},
        {"standard", [] { throw std::length_error("too long"); }, MKV_ERROR_STD_EXCEPTION,
         "too long"},
        {"other", [] { throw 42; }, MKV_ERROR_WRITE, "Unknown exception"},
    };
    for (const CHandlerRow &row : rows) {
        SCOPED_TRACE(row.what);
        // Without a reset for each row, the second row would count two reports instead of one.
        harness::reset_sink();
        EXPECT_EQ(with_handlers([&] { row.raise(); }), -1);
        const harness::CSinkState sink = harness::sink_state();
        EXPECT_EQ(sink.code, row.code);
        EXPECT_EQ(sink.description, row.description);
        EXPECT_EQ(sink.reports, 1);
        int32_t line = 0;
        const std::string file = GetVandrelException()->GetLocation(&line);
        // Searching back from position 0 can match only at the start, so this is a prefix test: an
        // absolute path would fail it.
        EXPECT_EQ(file.rfind("matroskaenc", 0), 0u) << file;
        EXPECT_GT(line, 0);
    }
    harness::reset_sink();
    EXPECT_EQ(with_handlers([] { return 0; }), 0);
    EXPECT_EQ(harness::sink_state().reports, 0);
}

// The module as a host sees it: loaded with dlopen, exporting exactly the
// two entry points, with the host services resolved from this process.
TEST(Module, ExportsOnlyItsTwoEntryPoints)
{
    // The -D option lists the dynamic symbols, and --defined-only drops those the module merely
    // imports, such as the host services.
    const std::string command = std::string("nm -D --defined-only ") + MATROSKAENC_PLUGIN_PATH;
    FILE *pipe = popen(command.c_str(), "r");
    ASSERT_NE(pipe, nullptr);
    std::set<std::string> names;
    char line[512];
    while (std::fgets(line, sizeof line, pipe) != nullptr) {
        char type = 0;
        char name[400] = {};
        unsigned long long address = 0;
        // A defined symbol prints as address, type and name, so only lines yielding all three
        // count. The width 399 leaves room for the terminator in name[400].
        if (std::sscanf(line, "%llx %c %399s", &address, &type, name) == 3) {
            names.insert(name);
        }
    }
    // A failing nm is caught here, before its missing output could be mistaken for missing
    // exports.
    ASSERT_EQ(pclose(pipe), 0);
    // Comparing whole sets makes an extra export fail as well as a missing one. The outer
    // parentheses keep the macro from splitting its arguments at the comma inside the braces.
    EXPECT_EQ(names, (std::set<std::string>{"GetMatroskaMuxer", "GetWebmMuxer"}));
}

TEST(Module, LoadedPluginWritesCompleteFiles)
{
    for (bool webm : {false, true}) {
        std::string why;
        const MuxerDescriptor *d = harness::loaded_descriptor(webm, &why);
        ASSERT_NE(d, nullptr) << why;
        // A different address from the descriptor linked into this test shows that the loaded
        // module's own copy is being exercised.
        EXPECT_NE(d, webm ? GetWebmMuxer() : GetMatroskaMuxer());
        EXPECT_STREQ(d->name, webm ? "webm" : "lib_matroska");
        harness::COutput out(d);
        out.add_video(HOST_CODEC_VP8);
        ASSERT_EQ(out.header(), 0);
        ASSERT_EQ(out.packet(0, 0, {1, 2, 3, 4}, HOST_PACKET_FLAG_KEY, 40), 0);
        ASSERT_EQ(out.trailer(), 0);
        const readback::CFile file = readback::parse(out.bytes());
        EXPECT_TRUE(file.complete) << file.problem;
        ASSERT_NE(file.ebml_head(), nullptr);
        // The header string differs from the descriptor's name for Matroska: "matroska" in the
        // file, "lib_matroska" in the descriptor.
        EXPECT_EQ(file.ebml_head()->child(0x4282)->string_value(), webm ? "webm" : "matroska");
    }
}

} // namespace
