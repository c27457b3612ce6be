// An in-process host for tests: it owns the host records of one output,
// drives a descriptor's callbacks and keeps the output in memory.
#ifndef MATROSKAENC_TESTS_SUPPORT_MUX_HARNESS_H
#define MATROSKAENC_TESTS_SUPPORT_MUX_HARNESS_H

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "host/stand_in_host.h"
#include "matroskaenc/host_constants.h"
#include "matroskaenc/host_records.h"
#include "matroskaenc/muxer.h"

namespace harness {

// The descriptors of the plug-in linked into the test.
const MuxerDescriptor *matroska();
const MuxerDescriptor *webm();
// The descriptors of the built module, loaded with dlopen (nullptr when it
// cannot be loaded; error() says why).
const MuxerDescriptor *loaded_descriptor(bool webm, std::string *error = nullptr);

struct CPacketSpec {
    int32_t stream = 0;
    int64_t pts = 0;
    std::vector<uint8_t> data;
    uint32_t flags = 0;
    int32_t duration = 0;
    int64_t subtitle_duration = 0;
    bool null_data = false;      // data pointer NULL (size from data.size())
    std::optional<int32_t> size; // size handed over instead of data.size()
};

class COutput {
  public:
    explicit COutput(const MuxerDescriptor *descriptor = matroska());
    ~COutput();
    COutput(const COutput &) = delete;
    COutput &operator=(const COutput &) = delete;

    // Adds a stream; the returned references stay valid for the Output's life.
    HostStream &add_stream(int32_t media_type, uint32_t codec_id);
    HostStream &add_video(uint32_t codec_id, int32_t width = 320, int32_t height = 240);
    HostStream &add_audio(uint32_t codec_id, int32_t sample_rate = 48000, int32_t channels = 2);
    // An attachment stream holding `bytes`, named by its metadata; a null
    // media type leaves the key out.
    HostStream &add_attachment(const char *filename, const char *media_type,
                               std::vector<uint8_t> bytes);
    void set_config(HostStream &stream, std::vector<uint8_t> config);
    void set_metadata(HostStream &stream, const char *key, const char *value);
    HostChapter &add_chapter(int32_t id, int32_t num, int32_t den, int64_t start,
                             const char *title);
    // Sets a format-level option the output's host service hands over.
    void set_format_option(const char *key, const char *value);

    int32_t header();
    int32_t packet(const CPacketSpec &wanted);
    int32_t packet(int32_t stream, int64_t pts, std::vector<uint8_t> data, uint32_t flags = 0,
                   int32_t duration = 0);
    int32_t trailer();

    // Replaces the memory output (before the header) by `output`, which the
    // Output then owns.
    void use_output(HostByteOutput *output);

    std::vector<uint8_t> bytes() const;
    HostFormatContext &context() { return context_; }
    HostByteOutput *output() { return output_; }
    const MuxerDescriptor *descriptor() const { return descriptor_; }
    // The muxer reference the plug-in keeps in the private area.
    void *slot_value() const;

  private:
    struct StreamStore;
    struct ChapterStore;
    const MuxerDescriptor *descriptor_;
    HostByteOutput *output_;
    HostFormatContext context_{};
    std::vector<std::unique_ptr<StreamStore>> streams_;
    std::vector<std::unique_ptr<ChapterStore>> chapters_;
    std::vector<HostStream *> stream_refs_;
    std::vector<HostChapter *> chapter_refs_;
    std::vector<uint8_t> slot_;
    HostDictionary *options_ = nullptr;
    bool trailer_called_ = false;
    void relink();
};

// Called with the bytes of every output whose trailer succeeded (empty
// when the output is not in memory); nullptr: none. What a test binary
// holds its files to (tests/support/schema_checked_outputs.h).
using FinishedOutputCheck = void (*)(const std::vector<uint8_t> &bytes,
                                     const MuxerDescriptor *descriptor);
void set_finished_output_check(FinishedOutputCheck check);

// The last error this thread's sink holds.
struct CSinkState {
    int32_t code;
    std::string description;
    int32_t reports;
};
CSinkState sink_state();
void reset_sink();

} // namespace harness

#endif
