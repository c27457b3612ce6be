// The whole plug-in as a host drives it. The input chooses the descriptor,
// up to 8 streams (media type, attachments among them, codec identifier
// from a list of interesting ones or any number, every codec field,
// configuration bytes, metadata, tags, colour keys), up to 8 chapters, the
// file's title
// and tags, whether the byte output starts failing, and up to 64
// packets (stream index, in range or not, pts, payload of up to 64 KiB or an
// invalid one, flags, durations), and whether an allocation fails during
// the callbacks (which one, and whether the failure lasts to the end of its
// callback or of the output); then it calls the three callbacks.
//
// Invariants: no crash and no leak (the sanitizers), no exception leaves a
// callback and each returns 0 or -1, the slot is empty after the trailer,
// and when the header and the trailer succeeded on an output that took
// every byte, the file reads back complete with one block per accepted
// packet, on its stream's track, at the packet's time.
#include <algorithm>
#include <cstddef>
#include <iterator>
#include <new>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <utility>
#include <vector>

#include "fuzz/fuzz_host.h"
#include "fuzz/fuzz_input.h"
#include "host/stand_in_host.h"
#include "matroskaenc/colour_metadata.h"
#include "matroskaenc/format_options.h"
#include "matroskaenc/host_constants.h"
#include "matroskaenc/metadata_keys.h"

// ---------------------------------------------------------------------------
// Allocation faults: operator new counts the allocations made while a
// callback runs and fails the chosen ones.
// ---------------------------------------------------------------------------
namespace {

enum class EFaultSpan { none, once, to_end_of_call, to_end_of_output };
constexpr uint8_t kFaultSpanCount = 4;
// One input in this many has an allocation fail.
constexpr uint8_t kFaultOneIn = 4;

struct CFaults {
    EFaultSpan span = EFaultSpan::none;
    int64_t fail_at = 0; // counted from 1 over all callbacks of the output
    int64_t counted = 0;
    bool armed = false;     // inside a callback
    bool failed = false;    // the first failure happened
    bool call_over = false; // the callback of the first failure returned
};
CFaults g_faults;

bool allocation_fails()
{
    if (!g_faults.armed || g_faults.span == EFaultSpan::none) {
        return false;
    }
    ++g_faults.counted;
    if (g_faults.counted < g_faults.fail_at) {
        return false;
    }
    if (g_faults.counted == g_faults.fail_at) {
        g_faults.failed = true;
        return true;
    }
    switch (g_faults.span) {
    case EFaultSpan::to_end_of_call:
        return !g_faults.call_over;
    case EFaultSpan::to_end_of_output:
        return true;
    default:
        return false;
    }
}

void *allocate(std::size_t size)
{
    if (allocation_fails()) {
        throw std::bad_alloc();
    }
    void *block = std::malloc(size == 0 ? 1 : size);
    if (block == nullptr) {
        throw std::bad_alloc();
    }
    return block;
}

// Runs one callback with the faults armed.
template <typename Call> int32_t with_faults(Call &&call)
{
    g_faults.armed = true;
    const int32_t status = call();
    g_faults.armed = false;
    if (g_faults.failed) {
        g_faults.call_over = true;
    }
    return status;
}

} // namespace

void *operator new(std::size_t size)
{
    return allocate(size);
}
void *operator new[](std::size_t size)
{
    return allocate(size);
}
void *operator new(std::size_t size, const std::nothrow_t &) noexcept
{
    return allocation_fails() ? nullptr : std::malloc(size == 0 ? 1 : size);
}
void *operator new[](std::size_t size, const std::nothrow_t &) noexcept
{
    return allocation_fails() ? nullptr : std::malloc(size == 0 ? 1 : size);
}
void operator delete(void *block) noexcept
{
    std::free(block);
}
void operator delete[](void *block) noexcept
{
    std::free(block);
}
void operator delete(void *block, std::size_t) noexcept
{
    std::free(block);
}
void operator delete[](void *block, std::size_t) noexcept
{
    std::free(block);
}

// What libebml and libmatroska lose when an allocation fails inside their
// constructors is theirs; the plug-in's own leaks stay reported.
extern "C" __attribute__((visibility("default"), used)) const char *__lsan_default_suppressions()
{
    return "leak:libebml.so\nleak:libmatroska.so\n";
}

namespace {

constexpr uint32_t kMostStreams = 8;
constexpr uint32_t kMostChapters = 8;
constexpr int kMostPackets = 64;
constexpr size_t kLargestPayload = 64 * 1024;
constexpr size_t kLongestConfig = 4096;
constexpr size_t kLongestLanguage = 12;
constexpr size_t kLongestText = 40;
// One output in this many fails its writes from a write among the first
// kLatestFirstFailingWrite on.
constexpr uint8_t kFailingOutputOneIn = 8;
constexpr uint16_t kLatestFirstFailingWrite = 512;
// HostStream.track_flags: 0 (not given), enabled, disabled, enabled.
constexpr uint8_t kTrackFlagValues = 4;
// A stream's colour keys: up to this many, each of the list.
constexpr uint8_t kMostColourKeys = 4;
constexpr const char *kColourKeys[] = {MKV_METADATA_COLOUR_PRIMARIES,
                                       MKV_METADATA_COLOUR_TRANSFER,
                                       MKV_METADATA_COLOUR_MATRIX,
                                       MKV_METADATA_COLOUR_RANGE,
                                       MKV_METADATA_COLOUR_BITS_PER_CHANNEL,
                                       MKV_METADATA_COLOUR_CHROMA_SUBSAMPLING_HORZ,
                                       MKV_METADATA_COLOUR_CHROMA_SUBSAMPLING_VERT,
                                       MKV_METADATA_COLOUR_CHROMA_SITING_HORZ,
                                       MKV_METADATA_COLOUR_CHROMA_SITING_VERT,
                                       MKV_METADATA_COLOUR_MAX_CLL,
                                       MKV_METADATA_COLOUR_MAX_FALL,
                                       MKV_METADATA_COLOUR_MASTERING_PRIMARIES,
                                       MKV_METADATA_COLOUR_MASTERING_LUMINANCE};
// Stream-index selectors from this one on name a stream the output lacks.
constexpr uint8_t kFirstOutOfRangeSelector = 0xF0;

// How the next pts follows the previous one.
enum class EPtsStep { small, forward, any, same };
constexpr uint8_t kPtsStepCount = 4;

// What the packet's payload is.
enum class EPayloadKind { input_bytes, more_input_bytes, run, none, size_without_data };
constexpr uint8_t kPayloadKindCount = 5;

// Host codec identifiers worth trying: every one the plug-in names, others
// from the codec tables, and numbers it knows nothing of.
constexpr uint32_t kCodecIds[] = {HOST_CODEC_NONE,
                                  HOST_CODEC_MPEG1VIDEO,
                                  HOST_CODEC_MPEG2VIDEO,
                                  HOST_CODEC_H263,
                                  HOST_CODEC_MJPEG,
                                  HOST_CODEC_MJPEGB,
                                  HOST_CODEC_MPEG4,
                                  HOST_CODEC_RAWVIDEO,
                                  HOST_CODEC_MSMPEG4V3,
                                  HOST_CODEC_SVQ1,
                                  HOST_CODEC_SVQ3,
                                  HOST_CODEC_H264,
                                  HOST_CODEC_THEORA,
                                  HOST_CODEC_CINEPAK,
                                  HOST_CODEC_VP8,
                                  HOST_CODEC_PCM_S16LE,
                                  HOST_CODEC_PCM_S16BE,
                                  HOST_CODEC_PCM_U8,
                                  HOST_CODEC_PCM_MULAW,
                                  HOST_CODEC_PCM_ALAW,
                                  HOST_CODEC_PCM_S32LE,
                                  HOST_CODEC_PCM_S32BE,
                                  HOST_CODEC_PCM_S24LE,
                                  HOST_CODEC_PCM_S24BE,
                                  HOST_CODEC_PCM_F32LE,
                                  HOST_CODEC_PCM_F64LE,
                                  HOST_CODEC_ADPCM_IMA_WAV,
                                  HOST_CODEC_ADPCM_MS,
                                  HOST_CODEC_ADPCM_G726,
                                  HOST_CODEC_ADPCM_YAMAHA,
                                  HOST_CODEC_MP2,
                                  HOST_CODEC_MP3,
                                  HOST_CODEC_AAC,
                                  HOST_CODEC_AC3,
                                  HOST_CODEC_DTS,
                                  HOST_CODEC_VORBIS,
                                  HOST_CODEC_ADPCM_WMA1,
                                  HOST_CODEC_FLAC,
                                  HOST_CODEC_GSM_MS,
                                  HOST_CODEC_DVD_SUBTITLE,
                                  HOST_CODEC_TEXT,
                                  HOST_CODEC_SSA,
                                  HOST_CODEC_VP9,
                                  HOST_CODEC_AV1,
                                  HOST_CODEC_HEVC,
                                  HOST_CODEC_OPUS,
                                  HOST_CODEC_WEBVTT,
                                  4u,
                                  25u,
                                  57u,
                                  122u,
                                  86059u,
                                  94214u,
                                  77824u,
                                  3u,
                                  99u,
                                  65538u,
                                  94209u,
                                  94211u,
                                  94213u,
                                  0x7FFFFFFFu,
                                  0xFFFFFFFFu};

constexpr int32_t kMediaTypes[] = {HOST_MEDIA_VIDEO, HOST_MEDIA_AUDIO,      HOST_MEDIA_SUBTITLE,
                                   HOST_MEDIA_VIDEO, HOST_MEDIA_AUDIO,      HOST_MEDIA_SUBTITLE,
                                   HOST_MEDIA_DATA,  HOST_MEDIA_ATTACHMENT, -1};

// MATROSKAENC_FUZZ_TRACE=1 in the environment lists what each call returned,
// for looking into a finding or a seed.
bool tracing()
{
    static const bool enabled = std::getenv("MATROSKAENC_FUZZ_TRACE") != nullptr;
    return enabled;
}

void trace(const char *what, int64_t value, int32_t status)
{
    if (tracing()) {
        std::fprintf(stderr, "%s %lld -> %d\n", what, static_cast<long long>(value), status);
    }
}

// The plug-in's two descriptors and copies a host might hand over instead,
// whose names differ.
const MuxerDescriptor *descriptor_for(fuzz::CFuzzInput &input)
{
    static const MuxerDescriptor longer_name = [] {
        MuxerDescriptor copy = *harness::webm();
        copy.name = "webm2";
        return copy;
    }();
    static const MuxerDescriptor no_name = [] {
        MuxerDescriptor copy = *harness::webm();
        copy.name = nullptr;
        return copy;
    }();
    static const MuxerDescriptor *const kDescriptors[] = {
        harness::matroska(), harness::matroska(), harness::matroska(), harness::webm(),
        harness::webm(),     harness::webm(),     &longer_name,        &no_name};
    return input.pick(kDescriptors);
}

bool is_webm_output(const MuxerDescriptor *descriptor)
{
    return descriptor == harness::webm();
}

void add_stream(fuzz::CFuzzInput &input, harness::COutput &out, bool webm)
{
    const int32_t media_type = input.pick(kMediaTypes);
    uint32_t codec_id = input.flag() ? input.pick(kCodecIds) : input.u32();
    // WebM takes few codecs; most WebM streams should be of them.
    if (webm && input.flag()) {
        codec_id = media_type == HOST_MEDIA_AUDIO      ? HOST_CODEC_VORBIS
                   : media_type == HOST_MEDIA_SUBTITLE ? HOST_CODEC_WEBVTT
                                                       : HOST_CODEC_VP8;
    }
    HostStream &stream = out.add_stream(media_type, codec_id);
    HostCodecContext &codec = *stream.codec;
    codec.width = input.int32();
    codec.height = input.int32();
    codec.sample_rate = input.int32();
    codec.channels = input.int32();
    codec.sample_format = input.int32();
    codec.frame_size = input.int32();
    codec.bit_rate = input.int32();
    codec.coding_flags = input.u32();
    codec.codec_tag = input.flag() ? input.u32() : 0;
    codec.block_align = input.int32();
    codec.coded_bit_depth = input.int32();
    stream.track_flags = input.byte() % kTrackFlagValues;
    stream.pixel_aspect_num = input.int32();
    stream.pixel_aspect_den = input.int32();

    const fuzz::CHeapBytes config = input.bytes(input.u16() % (kLongestConfig + 1));
    if (config.size() > 0) {
        out.set_config(stream, std::vector<uint8_t>(config.data(), config.data() + config.size()));
    }
    const uint8_t metadata = input.byte();
    if ((metadata & 1) != 0) {
        out.set_metadata(stream, MKV_METADATA_LANGUAGE, input.text(kLongestLanguage).c_str());
    }
    if ((metadata & 2) != 0) {
        out.set_metadata(stream, MKV_METADATA_DESCRIPTION, input.text(kLongestText).c_str());
    }
    // A track's tags; an attachment's name and media type.
    if ((metadata & 4) != 0) {
        out.set_metadata(stream, MKV_TAG_KEY_PREFIX "1", input.text(kLongestText).c_str());
    }
    if ((metadata & 8) != 0) {
        out.set_metadata(stream, MKV_TAG_KEY_PREFIX "2", input.text(kLongestText).c_str());
    }
    if ((metadata & 16) != 0) {
        out.set_metadata(stream, MKV_METADATA_FILENAME, input.text(kLongestText).c_str());
    }
    if ((metadata & 32) != 0) {
        out.set_metadata(stream, MKV_METADATA_MIMETYPE, input.text(kLongestText).c_str());
    }
    if ((metadata & 64) != 0) {
        const uint8_t count = input.byte() % (kMostColourKeys + 1);
        for (uint8_t i = 0; i < count; ++i) {
            const char *key = kColourKeys[input.byte() % std::size(kColourKeys)];
            out.set_metadata(stream, key, input.text(kLongestText).c_str());
        }
    }
}

// The file's title and tags, as format-level options.
void add_format_options(fuzz::CFuzzInput &input, harness::COutput &out)
{
    const uint8_t options = input.byte();
    if ((options & 1) != 0) {
        out.set_format_option(MKV_OPTION_TITLE, input.text(kLongestText).c_str());
    }
    if ((options & 2) != 0) {
        out.set_format_option(MKV_TAG_KEY_PREFIX "1", input.text(kLongestText).c_str());
    }
    if ((options & 4) != 0) {
        out.set_format_option(MKV_TAG_KEY_PREFIX "2", input.text(kLongestText).c_str());
    }
}

void add_chapter(fuzz::CFuzzInput &input, harness::COutput &out)
{
    const int32_t id = input.int32();
    const int32_t num = input.int32();
    const int32_t den = input.int32();
    const int64_t start = input.int64();
    const bool titled = input.flag();
    const std::string title = titled ? input.text(kLongestText) : std::string();
    out.add_chapter(id, num, den, start, titled ? title.c_str() : nullptr);
}

int32_t stream_index_of(fuzz::CFuzzInput &input, uint32_t stream_count)
{
    const uint8_t choice = input.byte();
    if (choice < kFirstOutOfRangeSelector && stream_count > 0) {
        return static_cast<int32_t>(choice % stream_count);
    }
    const int32_t out_of_range[] = {-1, static_cast<int32_t>(stream_count),
                                    static_cast<int32_t>(stream_count) + 1, INT32_MAX, INT32_MIN};
    return out_of_range[choice % (sizeof out_of_range / sizeof out_of_range[0])];
}

int64_t wrapped_sum(int64_t a, int64_t b)
{
    return static_cast<int64_t>(static_cast<uint64_t>(a) + static_cast<uint64_t>(b));
}

int64_t pts_after(fuzz::CFuzzInput &input, int64_t previous)
{
    switch (static_cast<EPtsStep>(input.byte() % kPtsStepCount)) {
    case EPtsStep::small:
        return wrapped_sum(previous, static_cast<int8_t>(input.byte()));
    case EPtsStep::forward:
        return wrapped_sum(previous, input.u16());
    case EPtsStep::any:
        return input.int64();
    case EPtsStep::same:
        break;
    }
    return previous;
}

// A packet the host hands over, with the payload it points into.
struct CFuzzPacket {
    HostPacket packet{};
    fuzz::CHeapBytes payload;
};

CFuzzPacket next_packet(fuzz::CFuzzInput &input, uint32_t stream_count, int64_t previous_pts)
{
    CFuzzPacket next;
    HostPacket &packet = next.packet;
    packet.stream_index = stream_index_of(input, stream_count);
    packet.pts = pts_after(input, previous_pts);
    packet.flags = input.flag() ? HOST_PACKET_FLAG_KEY : input.u32();
    packet.duration = input.int32();
    packet.subtitle_duration = input.int64();
    switch (static_cast<EPayloadKind>(input.byte() % kPayloadKindCount)) {
    case EPayloadKind::input_bytes:
    case EPayloadKind::more_input_bytes:
        next.payload = input.bytes(input.u16() % (kLargestPayload + 1));
        break;
    case EPayloadKind::run: {
        const size_t size = input.u16() % (kLargestPayload + 1);
        next.payload = fuzz::CHeapBytes(size, input.byte());
        break;
    }
    case EPayloadKind::none:
        return next;
    case EPayloadKind::size_without_data:
        packet.size = input.flag() ? input.int32() : 1;
        packet.data = nullptr;
        return next;
    }
    packet.data = next.payload.size() > 0 ? next.payload.data() : nullptr;
    packet.size = static_cast<int32_t>(next.payload.size());
    return next;
}

// What a packet the plug-in accepted must have left in the file.
struct CExpectedBlock {
    uint64_t track;
    int64_t time;
    bool operator<(const CExpectedBlock &other) const
    {
        return std::make_pair(track, time) < std::make_pair(other.track, other.time);
    }
    bool operator==(const CExpectedBlock &other) const
    {
        return track == other.track && time == other.time;
    }
};

// Accepted packets that make exactly one block: all but SSA/ASS (one block
// per line) and empty subtitle packets (none).
bool makes_one_block(const HostCodecContext &codec, const HostPacket &packet)
{
    if (codec.codec_id == HOST_CODEC_SSA && codec.media_type == HOST_MEDIA_SUBTITLE) {
        return false;
    }
    return !(codec.media_type == HOST_MEDIA_SUBTITLE && packet.size == 0 && packet.data == nullptr);
}

void check_file(const harness::COutput &out, std::vector<CExpectedBlock> expected,
                const std::vector<bool> &ssa_tracks)
{
    const readback::CFile file = readback::parse(out.bytes());
    if (!file.complete) {
        std::fprintf(stderr, "%s\n", readback::dump(file).c_str());
        FUZZ_CHECK(file.complete);
    }
    std::vector<CExpectedBlock> found;
    for (const fuzz::CReadBlock &block : fuzz::blocks_of(file)) {
        FUZZ_CHECK(block.track >= 1 && block.track <= ssa_tracks.size());
        if (!ssa_tracks[block.track - 1]) {
            found.push_back({block.track, block.time});
        }
    }
    std::sort(expected.begin(), expected.end());
    std::sort(found.begin(), found.end());
    FUZZ_CHECK(found == expected);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    fuzz::CFuzzInput input(data, size);
    const MuxerDescriptor *descriptor = descriptor_for(input);
    harness::COutput out(descriptor);
    const bool webm = is_webm_output(descriptor);

    if (input.byte() % kFailingOutputOneIn == 0) {
        host_output_fail_writes_after(out.output(), 1 + input.u16() % kLatestFirstFailingWrite);
    }
    g_faults = CFaults{};
    if (input.byte() % kFaultOneIn == 0) {
        g_faults.span = static_cast<EFaultSpan>(1 + input.byte() % (kFaultSpanCount - 1));
        g_faults.fail_at = 1 + input.u16();
    }

    const uint32_t stream_count = input.byte() % (kMostStreams + 1);
    for (uint32_t i = 0; i < stream_count; ++i) {
        add_stream(input, out, webm);
    }
    const uint32_t chapter_count = input.byte() % (kMostChapters + 1);
    for (uint32_t i = 0; i < chapter_count; ++i) {
        add_chapter(input, out);
    }
    add_format_options(input, out);

    std::vector<bool> ssa_tracks;
    for (uint32_t i = 0; i < stream_count; ++i) {
        const HostCodecContext &codec = *out.context().streams[i]->codec;
        ssa_tracks.push_back(codec.codec_id == HOST_CODEC_SSA &&
                             codec.media_type == HOST_MEDIA_SUBTITLE);
    }

    const int32_t header = with_faults([&] { return fuzz::call_header(out); });
    trace("write_header streams", stream_count, header);
    std::vector<CExpectedBlock> expected;
    int64_t pts = 0;
    for (int i = 0; i < kMostPackets && !input.empty(); ++i) {
        CFuzzPacket next = next_packet(input, stream_count, pts);
        pts = next.packet.pts;
        const int32_t status = with_faults([&] { return fuzz::call_packet(out, next.packet); });
        trace("write_packet pts", pts, status);
        if (header != 0) {
            FUZZ_CHECK(status == -1);
        }
        if (status != 0) {
            continue;
        }
        const HostPacket &packet = next.packet;
        const HostCodecContext &codec = *out.context().streams[packet.stream_index]->codec;
        if (makes_one_block(codec, packet)) {
            expected.push_back({static_cast<uint64_t>(packet.stream_index) + 1, packet.pts});
        }
    }

    const int32_t trailer = with_faults([&] { return fuzz::call_trailer(out); });
    trace("write_trailer expected blocks", static_cast<int64_t>(expected.size()), trailer);
    FUZZ_CHECK(out.slot_value() == nullptr);
    if (header != 0) {
        FUZZ_CHECK(trailer == -1);
    }
    // The trailer allocates nothing: once the header is written, it finishes.
    if (header == 0) {
        FUZZ_CHECK(trailer == 0);
    }
    // A host that goes on after the end finds the output closed.
    HostPacket late{};
    FUZZ_CHECK(fuzz::call_packet(out, late) == -1);
    FUZZ_CHECK(fuzz::call_trailer(out) == -1);

    if (header == 0 && trailer == 0 && host_output_error(out.output()) == 0) {
        check_file(out, std::move(expected), ssa_tracks);
    }
    g_faults = CFaults{};
    return 0;
}
