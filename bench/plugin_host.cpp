/*
 * Loads the plug-in module and plays the host for one output. A descriptor found by entry point
 * name supplies the callbacks; CBenchOutput builds the records they receive and turns a nonzero
 * result into an exception. Callers use header, then packet, then trailer, and keep the descriptor
 * and output alive until the object is gone.
 */
#include "bench/plugin_host.h"

#include <dlfcn.h>
#include <stdexcept>

#include "matroskaenc/error_sink.h"

namespace bench {

namespace {

[[noreturn]] void raise_plugin_failure(const char *step)
{
    IVandrelException *sink = GetVandrelException();
    throw std::runtime_error(std::string(step) + " failed: " + std::to_string(sink->GetCode()) +
                             " " + sink->GetDescription());
}

const MuxerDescriptor *load_descriptor(const std::string &path, const char *entry, const char *kind)
{
    // RTLD_NOW makes unresolved symbols fail here and not in the middle of a timed run. The handle
    // is never closed, so the module stays mapped while its descriptor is in use.
    void *module = dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
    if (module == nullptr) {
        const char *why = dlerror();
        throw std::runtime_error("cannot load " + path + ": " + (why != nullptr ? why : "?"));
    }
    auto get = reinterpret_cast<GetMuxerFunction>(dlsym(module, entry));
    // A missing entry point and one that returns null lead to the same error.
    const MuxerDescriptor *descriptor = get != nullptr ? get() : nullptr;
    if (descriptor == nullptr) {
        throw std::runtime_error(path + " has no " + kind + " descriptor");
    }
    return descriptor;
}

} // namespace

const MuxerDescriptor *load_matroska_descriptor(const std::string &path)
{
    return load_descriptor(path, "GetMatroskaMuxer", "Matroska");
}

const MuxerDescriptor *load_webm_descriptor(const std::string &path)
{
    return load_descriptor(path, "GetWebmMuxer", "WebM");
}

// Owns what one HostStream points to. Each store is allocated separately, so these addresses hold
// when streams_ grows.
struct CBenchOutput::CStreamStore {
    HostStream stream{};
    HostCodecContext codec{};
    std::vector<uint8_t> config;
    HostDictionary *metadata = nullptr;
    ~CStreamStore()
    {
        host_stream_forget(&stream);
        host_dictionary_free(metadata);
    }
};

CBenchOutput::CBenchOutput(const MuxerDescriptor *descriptor, HostByteOutput *output,
                           const std::vector<CStreamSpec> &streams)
    : descriptor_(descriptor), slot_(static_cast<size_t>(descriptor->private_size), 0)
{
    for (const CStreamSpec &wanted : streams) {
        auto store = std::make_unique<CStreamStore>();
        store->codec.media_type = wanted.media_type;
        store->codec.codec_id = wanted.codec_id;
        store->codec.width = wanted.width;
        store->codec.height = wanted.height;
        store->codec.sample_rate = wanted.sample_rate;
        store->codec.channels = wanted.channels;
        store->config = wanted.config;
        if (!store->config.empty()) {
            // Points into the store's own copy, so the caller's specs may be temporaries.
            store->codec.codec_config = store->config.data();
            store->codec.codec_config_size = static_cast<int32_t>(store->config.size());
        }
        store->stream.codec = &store->codec;
        store->metadata = host_dictionary_create();
        store->stream.metadata = store->metadata;
        stream_refs_.push_back(&store->stream);
        streams_.push_back(std::move(store));
    }
    // The pointers are taken after the loop because push_back can move the array of stream_refs_.
    context_.descriptor = descriptor_;
    context_.muxer_slot = slot_.data();
    context_.output = output;
    context_.stream_count = static_cast<uint32_t>(stream_refs_.size());
    context_.streams = stream_refs_.data();
}

CBenchOutput::~CBenchOutput()
{
    // An output abandoned after a failure still releases the muxer.
    if (!trailer_written_) {
        // The result is ignored, since an exception thrown from a destructor would end the
        // program.
        descriptor_->write_trailer(&context_);
    }
}

void CBenchOutput::header()
{
    if (descriptor_->write_header(&context_) != 0) {
        raise_plugin_failure("write_header");
    }
}

void CBenchOutput::packet(HostPacket &packet)
{
    if (descriptor_->write_packet(&context_, &packet) != 0) {
        raise_plugin_failure("write_packet");
    }
}

void CBenchOutput::trailer()
{
    // Set before the call, so that a failing trailer is not written again by the destructor.
    trailer_written_ = true;
    if (descriptor_->write_trailer(&context_) != 0) {
        raise_plugin_failure("write_trailer");
    }
}

} // namespace bench
