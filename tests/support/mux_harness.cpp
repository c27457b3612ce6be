/*
 * Builds the records a muxer descriptor works on and calls its header, packet and trailer
 * callbacks as the test asks. COutput keeps one format context whose pointers lead into vectors
 * and stores it owns; relink() refreshes them whenever a stream or chapter is added. Streams,
 * chapters, options and a replacement output are meant to be in place before header(). A trailer
 * that succeeds hands the finished bytes to a check shared by the whole process. The descriptors
 * come from the linked plug-in or from a module that is loaded once and kept.
 */
#include "tests/support/mux_harness.h"

#include <dlfcn.h>

#include "matroskaenc/error_sink.h"

namespace harness {
namespace {

FinishedOutputCheck g_finished_output_check = nullptr;

} // namespace

void set_finished_output_check(FinishedOutputCheck check)
{
    g_finished_output_check = check;
}

const MuxerDescriptor *matroska()
{
    return GetMatroskaMuxer();
}

const MuxerDescriptor *webm()
{
    return GetWebmMuxer();
}

const MuxerDescriptor *loaded_descriptor(bool want_webm, std::string *error)
{
    // The static runs dlopen once and keeps its result, a failure included; the module is not
    // closed, so its descriptors stay usable. RTLD_LOCAL keeps its symbols out of the lookup for
    // libraries loaded later.
    static void *module = dlopen(MATROSKAENC_PLUGIN_PATH, RTLD_NOW | RTLD_LOCAL);
    if (module == nullptr) {
        if (error != nullptr) {
            // dlerror() hands out a message once, so a later call after the same failure gets the
            // general words instead.
            const char *why = dlerror();
            *error = why != nullptr ? why : "dlopen failed";
        }
        return nullptr;
    }
    auto get = reinterpret_cast<GetMuxerFunction>(
        dlsym(module, want_webm ? "GetWebmMuxer" : "GetMatroskaMuxer"));
    return get != nullptr ? get() : nullptr;
}

// Lives on the heap behind a unique_ptr, so the addresses of stream and codec hold while streams_
// grows. codec points into config, and the store frees the dictionary that stream.metadata refers
// to.
struct COutput::StreamStore {
    HostStream stream{};
    HostCodecContext codec{};
    std::vector<uint8_t> config;
    HostDictionary *metadata = nullptr;
    ~StreamStore()
    {
        host_stream_forget(&stream);
        host_dictionary_free(metadata);
    }
};

struct COutput::ChapterStore {
    HostChapter chapter{};
    HostDictionary *metadata = nullptr;
    ~ChapterStore() { host_dictionary_free(metadata); }
};

COutput::COutput(const MuxerDescriptor *descriptor)
    : descriptor_(descriptor), output_(host_output_open_memory())
{
    // Zeroed so that slot_value() reads null until the muxer stores something; without a
    // descriptor, 8 bytes still leave room for a pointer.
    slot_.assign(descriptor_ != nullptr ? static_cast<size_t>(descriptor_->private_size) : 8, 0);
    context_.descriptor = descriptor_;
    context_.muxer_slot = slot_.data();
    context_.output = output_;
}

COutput::~COutput()
{
    // A test that never ends the output leaves the muxer to the trailer.
    if (!trailer_called_ && slot_value() != nullptr && descriptor_ != nullptr) {
        // Runs before anything is closed or freed, because the muxer may still write through the
        // context. This goes to the descriptor directly, so the finished-output check is not
        // called.
        descriptor_->write_trailer(&context_);
    }
    host_output_close(output_);
    if (options_ != nullptr) {
        // The options are taken off the context before the dictionary behind them is freed.
        host_format_options_set(&context_, nullptr);
        host_dictionary_free(options_);
    }
}

void COutput::set_format_option(const char *key, const char *value)
{
    // The dictionary is made on first use, so an output without options registers none.
    if (options_ == nullptr) {
        options_ = host_dictionary_create();
        host_format_options_set(&context_, options_);
    }
    host_dictionary_set(options_, key, value);
}

void COutput::use_output(HostByteOutput *output)
{
    // Closes the old output at once: pointers taken from output() earlier go stale, and the new
    // one must be a different object.
    host_output_close(output_);
    output_ = output;
    context_.output = output_;
}

void COutput::relink()
{
    // push_back can move a vector's storage, so the data pointers are read again along with the
    // counts.
    context_.stream_count = static_cast<uint32_t>(stream_refs_.size());
    context_.streams = stream_refs_.data();
    context_.chapter_count = static_cast<uint32_t>(chapter_refs_.size());
    context_.chapters = chapter_refs_.data();
}

HostStream &COutput::add_stream(int32_t media_type, uint32_t codec_id)
{
    auto store = std::make_unique<StreamStore>();
    store->codec.media_type = media_type;
    store->codec.codec_id = codec_id;
    store->stream.codec = &store->codec;
    store->metadata = host_dictionary_create();
    store->stream.metadata = store->metadata;
    stream_refs_.push_back(&store->stream);
    streams_.push_back(std::move(store));
    relink();
    // Refers to the stream inside its store, not to a slot of the vector, so later additions leave
    // it valid.
    return *stream_refs_.back();
}

HostStream &COutput::add_video(uint32_t codec_id, int32_t width, int32_t height)
{
    HostStream &stream = add_stream(HOST_MEDIA_VIDEO, codec_id);
    stream.codec->width = width;
    stream.codec->height = height;
    return stream;
}

HostStream &COutput::add_audio(uint32_t codec_id, int32_t sample_rate, int32_t channels)
{
    HostStream &stream = add_stream(HOST_MEDIA_AUDIO, codec_id);
    stream.codec->sample_rate = sample_rate;
    stream.codec->channels = channels;
    return stream;
}

HostStream &COutput::add_attachment(const char *filename, const char *media_type,
                                    std::vector<uint8_t> bytes)
{
    HostStream &stream = add_stream(HOST_MEDIA_ATTACHMENT, HOST_CODEC_NONE);
    set_config(stream, std::move(bytes));
    if (filename != nullptr) {
        set_metadata(stream, "filename", filename);
    }
    if (media_type != nullptr) {
        set_metadata(stream, "mimetype", media_type);
    }
    return stream;
}

void COutput::set_config(HostStream &stream, std::vector<uint8_t> config)
{
    // The stream is found by address; one that belongs to another output changes nothing.
    for (auto &store : streams_) {
        if (&store->stream != &stream) {
            continue;
        }
        store->config = std::move(config);
        // Taken after the move, since the pointer must lead into the stored vector. An empty
        // config becomes null with size 0.
        store->codec.codec_config = store->config.empty() ? nullptr : store->config.data();
        store->codec.codec_config_size = static_cast<int32_t>(store->config.size());
    }
}

void COutput::set_metadata(HostStream &stream, const char *key, const char *value)
{
    host_dictionary_set(stream.metadata, key, value);
}

HostChapter &COutput::add_chapter(int32_t id, int32_t num, int32_t den, int64_t start,
                                  const char *title)
{
    auto store = std::make_unique<ChapterStore>();
    store->chapter = HostChapter{id, num, den, start, nullptr};
    store->metadata = host_dictionary_create();
    if (title != nullptr) {
        host_dictionary_set(store->metadata, "title", title);
    }
    store->chapter.metadata = store->metadata;
    chapter_refs_.push_back(&store->chapter);
    chapters_.push_back(std::move(store));
    relink();
    return *chapter_refs_.back();
}

int32_t COutput::header()
{
    return descriptor_->write_header(&context_);
}

int32_t COutput::packet(const CPacketSpec &wanted)
{
    HostPacket packet{};
    packet.pts = wanted.pts;
    // Pointer and size are set apart so that a test can make them disagree: four bytes with
    // null_data give a null pointer and size 4, and a set size replaces the 4. The packet borrows
    // wanted.data for the length of the call.
    packet.data = wanted.null_data || wanted.data.empty() ? nullptr : wanted.data.data();
    packet.size = wanted.size.value_or(static_cast<int32_t>(wanted.data.size()));
    packet.stream_index = wanted.stream;
    packet.flags = wanted.flags;
    packet.duration = wanted.duration;
    packet.subtitle_duration = wanted.subtitle_duration;
    return descriptor_->write_packet(&context_, &packet);
}

int32_t COutput::packet(int32_t stream, int64_t pts, std::vector<uint8_t> data, uint32_t flags,
                        int32_t duration)
{
    CPacketSpec wanted;
    wanted.stream = stream;
    wanted.pts = pts;
    wanted.data = std::move(data);
    wanted.flags = flags;
    wanted.duration = duration;
    return packet(wanted);
}

int32_t COutput::trailer()
{
    // Set before the call, so the destructor does not run the trailer again even when this one
    // fails.
    trailer_called_ = true;
    const int32_t status = descriptor_->write_trailer(&context_);
    if (status == 0 && g_finished_output_check != nullptr) {
        g_finished_output_check(bytes(), descriptor_);
    }
    return status;
}

std::vector<uint8_t> COutput::bytes() const
{
    int64_t size = 0;
    const uint8_t *data = host_output_memory_data(output_, &size);
    if (data == nullptr || size <= 0) {
        return {};
    }
    return std::vector<uint8_t>(data, data + size);
}

void *COutput::slot_value() const
{
    // Takes the first pointer-sized bytes of the private area as the reference.
    return *reinterpret_cast<void *const *>(slot_.data());
}

CSinkState sink_state()
{
    IVandrelException *sink = GetVandrelException();
    return CSinkState{sink->GetCode(), sink->GetDescription(), host_error_report_count()};
}

void reset_sink()
{
    host_error_reset();
}

} // namespace harness
