// A host as one built before the format-level options existed: it defines
// the ten required host services and the error sink itself, and nothing
// else (no host_format_options), then loads the built module and writes a
// file through it. The plug-in must load, write the file as it always has
// for a host without options, and report through the sink as before.
#include <dlfcn.h>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <matroska/KaxCluster.h>
#include <matroska/KaxCues.h>
#include <matroska/KaxSeekHead.h>
#include <matroska/KaxSegment.h>
#include <matroska/KaxSemantic.h>

#include "matroskaenc/error_sink.h"
#include "matroskaenc/host_constants.h"
#include "matroskaenc/host_services.h"
#include "matroskaenc/muxer.h"
#include "tests/support/ebml_reader.h"

// The host's records of its own: a byte output in memory and a dictionary
// of one entry.
struct HostByteOutput {
    std::vector<uint8_t> bytes;
    // May lie before the end after a seek back, so that writes replace old bytes, or past the end,
    // in which case the next write fills the gap with zeros.
    size_t position = 0;
};

struct HostDictionary {
    HostMetadataTag tag;
};

namespace {

// Keeps the last error reported and a running count of reports. Strings are copied in, so the
// reporter's buffers need not outlive the call, while the pointers handed out last only until the
// next change.
class CSink final : public IVandrelException {
  public:
    virtual ~CSink() = default;
    int32_t GetCode() override { return code_; }
    const char *GetDescription() override { return description_.c_str(); }
    const char *GetLocation(int32_t *line) override
    {
        *line = line_;
        return file_.c_str();
    }
    // Null strings become empty ones, since assigning a null pointer to std::string is undefined.
    void SetError(int32_t code, const char *description, int32_t line, const char *file) override
    {
        code_ = code;
        description_ = description != nullptr ? description : "";
        line_ = line;
        file_ = file != nullptr ? file : "";
        ++reports;
    }
    // The report count is left alone, so an error that was raised and then cleared still shows up
    // in the test's check for zero reports.
    void ClearError() override
    {
        code_ = 0;
        description_.clear();
    }
    void CopyError(IVandrelException *other) override
    {
        int32_t line = 0;
        const char *file = other->GetLocation(&line);
        // Going through SetError makes a copied error count as a report too.
        SetError(other->GetCode(), other->GetDescription(), line, file);
    }
    int reports = 0;

  private:
    int32_t code_ = 0;
    std::string description_;
    int32_t line_ = 0;
    std::string file_;
};

// Has static storage, so the address given to the plug-in stays good for the whole run, and the
// test reads the very object the plug-in reports to.
CSink sink;

} // namespace

extern "C" {

// The loaded module finds this function and the services below by name in the running program.
// That takes C linkage, to keep the names unmangled, and default visibility, to keep them
// exported.
__attribute__((visibility("default"))) IVandrelException *GetVandrelException(void)
{
    return &sink;
}

__attribute__((visibility("default"))) void host_write_bytes(HostByteOutput *output,
                                                             const uint8_t *bytes, int32_t length)
{
    if (length <= 0) {
        return;
    }
    // Writes land at the current position and grow the buffer only when they pass its end. With 10
    // bytes held and position 2, writing 4 bytes leaves the size at 10 and moves the position to
    // 6.
    const size_t end = output->position + static_cast<size_t>(length);
    if (output->bytes.size() < end) {
        output->bytes.resize(end);
    }
    std::memcpy(output->bytes.data() + output->position, bytes, static_cast<size_t>(length));
    output->position = end;
}

// Written bytes are in memory at once, so there is nothing to flush.
__attribute__((visibility("default"))) void host_flush(HostByteOutput *) {}

__attribute__((visibility("default"))) int64_t host_seek(HostByteOutput *output, int64_t offset,
                                                         int32_t mode)
{
    // A mode other than the two tested below counts from the start of the output.
    int64_t base = 0;
    if (mode == HOST_SEEK_CUR) {
        base = static_cast<int64_t>(output->position);
    } else if (mode == HOST_SEEK_END) {
        base = static_cast<int64_t>(output->bytes.size());
    }
    // A target before the start fails and leaves the position as it was. With 100 bytes held, an
    // offset of -10 from the end gives 90. Targets past the end are accepted.
    if (base + offset < 0) {
        return -1;
    }
    output->position = static_cast<size_t>(base + offset);
    return base + offset;
}

__attribute__((visibility("default"))) int32_t host_codec_bits_per_sample(uint32_t codec_id)
{
    return codec_id == HOST_CODEC_PCM_S16LE ? 16 : 0;
}

__attribute__((visibility("default"))) int32_t host_sample_format_bits(int32_t)
{
    return -1;
}

__attribute__((visibility("default"))) const HostMetadataTag *
host_metadata_get(const HostDictionary *dictionary, const char *key, const HostMetadataTag *,
                  int32_t)
{
    // Keys must match exactly, including case. The last two arguments are ignored, so repeating a
    // lookup returns the same entry again.
    if (dictionary == nullptr || std::strcmp(dictionary->tag.key, key) != 0) {
        return nullptr;
    }
    return &dictionary->tag;
}

__attribute__((visibility("default"))) void host_set_stream_time_base(HostStream *, int32_t,
                                                                      int32_t, int32_t)
{
}

__attribute__((visibility("default"))) int32_t host_avc_to_length_prefixed(const uint8_t *,
                                                                           uint8_t **, int32_t *)
{
    // The output arguments stay untouched on this failure. The test sends VP8, so it does not
    // depend on the conversion.
    return -1;
}

__attribute__((visibility("default"))) int64_t
host_rescale(int64_t value, int32_t num1, int32_t den1, int32_t num2, int32_t den2)
{
    // Converts from units of num1/den1 to units of num2/den2, multiplying first to keep precision.
    // For example, 90000 in units of 1/90000 becomes 90000 * 1000 / 90000 = 1000 in units of
    // 1/1000. The division truncates toward zero, and den1 * num2 must be nonzero and fit in 32
    // bits.
    return value * num1 * den2 / (den1 * num2);
}

__attribute__((visibility("default"))) void host_free(void *buffer)
{
    std::free(buffer);
}

} // extern "C"

namespace {

using readback::id_of;
using namespace libmatroska;

const MuxerDescriptor *load_matroska_muxer()
{
    // RTLD_NOW binds the module's functions during loading, so a required service this host lacks
    // makes dlopen fail here and not at a later call. The module is never closed, because the
    // returned descriptor and its functions live inside it.
    void *module = dlopen(MATROSKAENC_PLUGIN_PATH, RTLD_NOW | RTLD_LOCAL);
    if (module == nullptr) {
        return nullptr;
    }
    const auto get = reinterpret_cast<GetMuxerFunction>(dlsym(module, "GetMatroskaMuxer"));
    return get != nullptr ? get() : nullptr;
}

TEST(HostWithoutFormatOptions, LoadsThePlugInAndWritesACompleteFile)
{
    // Asked before the plug-in is loaded, so the answer concerns this program and the libraries it
    // started with. If one of them supplied the service, the test would no longer stand for a host
    // without it.
    ASSERT_EQ(dlsym(RTLD_DEFAULT, "host_format_options"), nullptr)
        << "this host must not define the optional service";
    const MuxerDescriptor *descriptor = load_matroska_muxer();
    ASSERT_NE(descriptor, nullptr) << dlerror();

    HostByteOutput output;
    HostCodecContext video{};
    video.media_type = HOST_MEDIA_VIDEO;
    video.codec_id = HOST_CODEC_VP8;
    video.width = 64;
    video.height = 48;
    HostDictionary language{{"language", "ger"}};
    HostStream stream{};
    stream.codec = &video;
    stream.metadata = &language;
    HostStream *streams[] = {&stream};
    // The slot, like the other locals the context points to, must outlive the trailer call, as all
    // three muxer calls receive the same context.
    void *slot = nullptr;
    HostFormatContext context{};
    context.descriptor = descriptor;
    context.muxer_slot = &slot;
    context.output = &output;
    context.stream_count = 1;
    context.streams = streams;

    ASSERT_EQ(descriptor->write_header(&context), 0) << sink.GetDescription();
    const uint8_t frame[] = {0x10, 0x02, 0x00, 0x9D, 0x01, 0x2A};
    // Sends 75 frames, from 0 to 2960 ms, with key frames at 0, 1000 and 2000. The three clusters
    // expected below match these three key frames.
    for (int64_t pts = 0; pts < 3000; pts += 40) {
        HostPacket packet{};
        packet.pts = pts;
        packet.data = frame;
        packet.size = sizeof frame;
        packet.flags = pts % 1000 == 0 ? HOST_PACKET_FLAG_KEY : 0;
        packet.duration = 40;
        ASSERT_EQ(descriptor->write_packet(&context, &packet), 0) << sink.GetDescription();
    }
    ASSERT_EQ(descriptor->write_trailer(&context), 0) << sink.GetDescription();
    EXPECT_EQ(sink.reports, 0);

    const readback::CFile file = readback::parse(output.bytes);
    ASSERT_TRUE(file.complete) << file.problem;
    const readback::CElement *segment = file.segment();
    ASSERT_NE(segment, nullptr);
    // The default reserved space, with the Cues in front of the clusters.
    ASSERT_GE(segment->children.size(), 3u);
    EXPECT_EQ(segment->children[0].id, id_of<KaxSeekHead>());
    EXPECT_EQ(segment->children[1].id, id_of<KaxCues>());
    // Measured from the start of the Segment's data, so the size of the EBML head does not matter:
    // whatever stands before the Info must take up exactly 4099 bytes.
    EXPECT_EQ(segment->child(id_of<KaxInfo>())->position - file.segment_data_start(), 4099u);
    EXPECT_EQ(segment->children_with(id_of<KaxCluster>()).size(), 3u);
    // The language set in the host's dictionary has to arrive in the track entry, which shows that
    // host_metadata_get was reached across the module boundary.
    EXPECT_EQ(segment->find({id_of<KaxTracks>(), id_of<KaxTrackEntry>(), id_of<KaxTrackLanguage>()})
                  ->string_value(),
              "ger");

    // A failure still reaches this host's sink.
    slot = nullptr;
    // A fresh output and an empty slot keep the second attempt apart from the file already
    // written.
    HostByteOutput second;
    context.output = &second;
    // The stream holds a pointer to this record, so changing it here changes what the next
    // write_header call sees.
    video.codec_id = 0xDEAD;
    video.media_type = 7;
    EXPECT_EQ(descriptor->write_header(&context), -1);
    // The count was zero after the good file, so exactly one report must come from the failed
    // header.
    EXPECT_EQ(sink.reports, 1);
    // A trailer after a failed header has to return an error as well.
    EXPECT_EQ(descriptor->write_trailer(&context), -1);
}

} // namespace
