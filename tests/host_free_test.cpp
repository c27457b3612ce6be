// host_free is for the buffers host_avc_to_length_prefixed hands out: the
// plug-in calls it once for each of them and never otherwise (a host's
// release function need not accept NULL). Both services are seen through a
// seam that passes them on to the stand-in host.
#include <dlfcn.h>

#include <cstdint>
#include <vector>

#include <gtest/gtest.h>

#include "matroskaenc/host_constants.h"
#include "tests/support/ebml_reader.h"
#include "tests/support/mux_harness.h"
#include "tests/support/schema_checked_outputs.h"

namespace {

// Every file these tests finish is held to the format's schema.
const harness::CSchemaCheckedOutputs kSchemaChecked;

int g_conversions = 0;   // buffers handed out
int g_releases = 0;      // host_free calls with a buffer
int g_null_releases = 0; // host_free calls with NULL

template <typename Function> Function next_definition(const char *name)
{
    return reinterpret_cast<Function>(dlsym(RTLD_NEXT, name));
}

} // namespace

extern "C" int32_t host_avc_to_length_prefixed(const uint8_t *in, uint8_t **out, int32_t *size)
{
    using Conversion = int32_t (*)(const uint8_t *, uint8_t **, int32_t *);
    static const auto stand_in = next_definition<Conversion>("host_avc_to_length_prefixed");
    const int32_t status = stand_in(in, out, size);
    if (status >= 0 && *out != nullptr) {
        ++g_conversions;
    }
    return status;
}

extern "C" void host_free(void *buffer)
{
    using Release = void (*)(void *);
    static const auto stand_in = next_definition<Release>("host_free");
    ++(buffer != nullptr ? g_releases : g_null_releases);
    stand_in(buffer);
}

namespace {

TEST(HostFree, OnlyForTheBuffersConversionsHandedOut)
{
    g_conversions = g_releases = g_null_releases = 0;
    harness::COutput output;
    HostStream &annex_b = output.add_video(HOST_CODEC_H264);
    output.set_config(annex_b, readback::unhex("00 00 00 01 67 64 00 1F AC D9 40"
                                               "00 00 00 01 68 EE 3C 80"));
    output.add_video(HOST_CODEC_VP8);
    output.add_audio(HOST_CODEC_MP3);
    ASSERT_EQ(output.header(), 0);
    for (int64_t pts = 0; pts < 2000; pts += 40) {
        ASSERT_EQ(output.packet(0, pts, readback::unhex("00 00 00 01 65 88 84"), 1, 40), 0);
        ASSERT_EQ(output.packet(1, pts, {0x10, 0x02, 0x00}, 1, 40), 0);
        ASSERT_EQ(output.packet(2, pts, {0xFF, 0xFB, 0x90}, 1, 40), 0);
    }
    // A packet the host cannot convert hands out no buffer to give back.
    EXPECT_EQ(output.packet(0, 2000, readback::unhex("65 88 84"), 1, 40), -1);
    ASSERT_EQ(output.trailer(), 0);

    EXPECT_EQ(g_conversions, 1 + 50); // the configuration, then every converted packet
    EXPECT_EQ(g_releases, g_conversions);
    EXPECT_EQ(g_null_releases, 0);
}

} // namespace
