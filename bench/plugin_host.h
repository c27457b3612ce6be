// The benchmark's host side: the plug-in module loaded with dlopen, and the
// host records of one output whose streams the cases describe.
#ifndef MATROSKAENC_BENCH_PLUGIN_HOST_H
#define MATROSKAENC_BENCH_PLUGIN_HOST_H

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "host/stand_in_host.h"
#include "matroskaenc/muxer.h"

namespace bench {

// The Matroska descriptor of the module at path; throws std::runtime_error
// when the module or its entry point cannot be loaded.
const MuxerDescriptor *load_matroska_descriptor(const std::string &path);
// Its WebM descriptor, likewise.
const MuxerDescriptor *load_webm_descriptor(const std::string &path);

// One stream as a case describes it.
struct CStreamSpec {
    int32_t media_type = 0;
    uint32_t codec_id = 0;
    int32_t width = 0;
    int32_t height = 0;
    int32_t sample_rate = 0;
    int32_t channels = 0;
    std::vector<uint8_t> config;
};

// The host records of one output, handed to the descriptor's callbacks.
// Every callback failure throws std::runtime_error with the plug-in's report.
class CBenchOutput {
  public:
    CBenchOutput(const MuxerDescriptor *descriptor, HostByteOutput *output,
                 const std::vector<CStreamSpec> &streams);
    ~CBenchOutput();
    CBenchOutput(const CBenchOutput &) = delete;
    CBenchOutput &operator=(const CBenchOutput &) = delete;

    void header();
    void packet(HostPacket &packet);
    void trailer();

  private:
    struct CStreamStore;
    const MuxerDescriptor *descriptor_;
    HostFormatContext context_{};
    std::vector<std::unique_ptr<CStreamStore>> streams_;
    std::vector<HostStream *> stream_refs_;
    std::vector<uint8_t> slot_;
    bool trailer_written_ = false;
};

} // namespace bench

#endif
