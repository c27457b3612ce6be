// mkvmux's readers over arbitrary files: the first byte picks the input
// kind (or recognition by content), the rest is the file. A reader reads
// to the end or throws CInputError and nothing else; every packet it gives
// has a size, a duration that is not negative and, for the readers that
// hand out the file's own bytes, lies inside the file; a WebVTT cue is a
// packet the plug-in takes, behind a header block it takes.
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <memory>
#include <string>

#include "fuzz/fuzz_input.h"
#include "matroskaenc/host_constants.h"
#include "codecs/bitstream/webvtt_cue.h"
#include "tools/mkvmux/inputs/input_open.h"
#include "tools/mkvmux/inputs/mapped_file.h"
#include "tools/mkvmux/report.h"

namespace {

struct CKind {
    const char *name; // --input-format; empty: by content
    bool packets_in_file;
};

constexpr CKind kKinds[] = {
    {"", false},   {"ivf", true},  {"h264", true}, {"hevc", true}, {"obu", true},
    {"aac", true}, {"mp3", true},  {"ac3", true},  {"flac", true}, {"ogg", false},
    {"wav", true}, {"srt", false}, {"ssa", false}, {"vtt", false}, {"mkv", false},
};
constexpr size_t kMaxPackets = 100000;

bool is_webvtt_cue(const CInputPacket &packet)
{
    CWebvttCue cue;
    const char *problem = nullptr;
    return split_webvtt_cue(packet.data, static_cast<size_t>(packet.size), cue, problem);
}

bool has_webvtt_signature(const HostCodecContext &codec)
{
    constexpr char kSignature[] = "WEBVTT";
    return codec.codec_config_size >= 6 &&
           std::memcmp(codec.codec_config, kSignature, sizeof kSignature - 1) == 0;
}

void read_all(CInputTrack &track, const CMappedFile &file, bool packets_in_file)
{
    const bool webvtt = track.codec().codec_id == HOST_CODEC_WEBVTT;
    FUZZ_CHECK(!webvtt || has_webvtt_signature(track.codec()));
    int64_t previous_start = INT64_MIN;
    const uint8_t *begin = file.view().data();
    const uint8_t *end = begin + file.size();
    CInputPacket packet;
    for (size_t count = 0; count < kMaxPackets && track.next_packet(packet); ++count) {
        FUZZ_CHECK(packet.size >= 0);
        FUZZ_CHECK(packet.size == 0 || packet.data != nullptr);
        FUZZ_CHECK(packet.duration_ms >= 0);
        if (packets_in_file && packet.size > 0) {
            FUZZ_CHECK(packet.data >= begin && packet.data + packet.size <= end);
        }
        FUZZ_CHECK(track.bytes_read() <= track.bytes_total());
        if (webvtt) {
            FUZZ_CHECK(is_webvtt_cue(packet));
            FUZZ_CHECK(packet.pts_ms >= previous_start && packet.duration_ms > 0);
            previous_start = packet.pts_ms;
        }
        packet = CInputPacket();
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    if (size < 1) {
        return 0;
    }
    set_warnings_quiet(true);
    const CKind &kind = kKinds[data[0] % (sizeof kKinds / sizeof kKinds[0])];
    // The file's bytes in a block of exactly their size, so that a read
    // past its end is caught.
    const fuzz::CHeapBytes bytes(data + 1, size - 1);
    auto file = std::make_shared<CMappedFile>("input", CByteView(bytes.data(), bytes.size()));
    CInputOptions options;
    options.kind = kind.name;
    try {
        CTrackList tracks = open_input(file, options);
        for (const std::unique_ptr<CInputTrack> &track : tracks) {
            read_all(*track, *file, kind.packets_in_file);
        }
    } catch (const CInputError &) {
        // Refused with a message: what a reader may do with such a file.
    }
    return 0;
}
