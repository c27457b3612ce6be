#include "packets/packet_writer.h"

#include <algorithm>
#include <limits>
#include <new>
#include <string>
#include <utility>

#include "codecs/bitstream/codec_error.h"
#include "codecs/decoded_length.h"
#include "codecs/packet_payload.h"
#include "codecs/ssa_lines.h"
#include "errors/base_exception.h"
#include "errors/error_report.h"
#include "matroskaenc/host_constants.h"
#include "packets/packet_routing.h"

namespace {

constexpr double kNsPerMs = 1e6;
constexpr int64_t kNoPreviousReference = -1;

constexpr const char *kBadStreamMessage = "Packet names a stream this output does not have.";
constexpr const char *kAttachmentMessage =
    "Packet names an attachment stream; attachments take no packets.";
constexpr const char *kBadPayloadMessage = "Packet payload size is invalid.";
constexpr const char *kTooEarlyMessage =
    "Packet timestamp lies too far before the start of the output to be written.";
constexpr const char *kCueRefusedMessage = "Add Block to cues error.";

int64_t saturated_sum(int64_t a, int64_t b)
{
    int64_t sum = 0;
    if (__builtin_add_overflow(a, b, &sum)) {
        return b > 0 ? std::numeric_limits<int64_t>::max() : std::numeric_limits<int64_t>::min();
    }
    return sum;
}

bool is_key_frame(const HostPacket &packet)
{
    return (packet.flags & HOST_PACKET_FLAG_KEY) != 0;
}

int32_t non_negative(int32_t duration)
{
    return std::max(duration, 0);
}

// The duration the packet holds where its codec's packets hold one (a DVD
// subpicture), else the packet's own; a fallback when that is 0 or unknown.
int32_t subtitle_block_duration(const CTrack &track, const HostPacket &packet)
{
    int32_t duration = 0;
    if (track.codec != nullptr && track.codec->read_duration != nullptr) {
        if (!track.codec->read_duration(packet.data, packet.size, duration)) {
            duration = 0;
        }
    } else {
        duration = static_cast<int32_t>(static_cast<uint32_t>(packet.subtitle_duration));
    }
    return duration > 0 ? duration : kFallbackSubtitleDurationMs;
}

// The block's bytes in a form the track stores them in; a packet its codec
// cannot store is refused with the codec's reason.
CPacketPayload payload_of(const HostPacket &packet, const CTrack &track)
{
    try {
        return CPacketPayload(packet, track.payload_form, track.codec_id);
    } catch (const CCodecError &error) {
        MKV_RAISE(MKV_ERROR_WRITE, error.what());
    }
}

// Calls write(data, size) with the bytes the packet's block carries: the
// packet's own, for which nothing is built, or the form its track stores.
template <typename TWrite>
void with_payload(const HostPacket &packet, const CPacketTrack &track, TWrite write)
{
    if (track.payload_form == EPayloadForm::as_given) {
        write(packet.data, static_cast<size_t>(packet.size));
        return;
    }
    const CPacketPayload payload = payload_of(packet, *track.track);
    write(payload.data(), payload.size());
}

} // namespace

CPacketWriter::CPacketWriter(CHostOutput &output, HostFormatContext &context, CTrackTable tracks,
                             const CPacketWriterOptions &options)
    : output_(output), context_(context), tracks_(std::move(tracks)),
      packet_tracks_(
          packet_tracks(tracks_, {options.clusters.seekable, options.cue_points,
                                  options.clusters.seekable || options.version_4_declared})),
      track_count_(packet_tracks_.size()), rule_(tracks_.size()),
      clusters_(output, options.clusters), cues_(tracks_), statistics_(tracks_.size()),
      cues_of_text_(tracks_.size())
{
}

void CPacketWriter::start()
{
    clusters_.open_first();
}

void CPacketWriter::finish() noexcept
{
    clusters_.close();
}

// The per-packet path, defined before its one caller and inlined into it: one
// function, without calls but to the host and to copy the payload.

// The packet's track; a packet no track can take is refused.
[[gnu::always_inline]] inline CPacketTrack &CPacketWriter::track_of(const HostPacket &packet)
{
    // A negative index wraps around to one beyond every table.
    const auto index = static_cast<uint32_t>(packet.stream_index);
    if (index >= track_count_) {
        MKV_RAISE(MKV_ERROR_WRITE, kBadStreamMessage);
    }
    // No bytes without a buffer, and no negative size: a packet without a
    // buffer is empty from here on.
    if (packet.data == nullptr ? packet.size != 0 : packet.size < 0) {
        MKV_RAISE(MKV_ERROR_WRITE, kBadPayloadMessage);
    }
    CPacketTrack &track = packet_tracks_[index];
    if (track.route == EPacketRoute::attachment) {
        MKV_RAISE(MKV_ERROR_WRITE, kAttachmentMessage);
    }
    return track;
}

inline int16_t CPacketWriter::relative_timecode(int64_t pts) const
{
    // The cluster rule keeps every block within a 16-bit offset.
    return static_cast<int16_t>(pts - clusters_.timecode());
}

// Whether the block about to be written is a cue point, and then where it
// goes (the host is asked for the position only then).
inline bool CPacketWriter::take_place(const CPacketTrack &track, bool key_frame, int64_t pts,
                                      CBlockPlace &place)
{
    if (!cue_state_.wants(track.cue_rule, key_frame, starts_key_frame_cluster_, pts)) {
        clusters_.note_block();
        return false;
    }
    place = clusters_.place_block();
    return true;
}

// The block, which ends at `end`, joins its track's statistics: its bytes
// are all it stores of the packet (prefix, payload and a BlockAddition).
inline void CPacketWriter::count(const HostPacket &packet, int64_t end, uint64_t bytes) noexcept
{
    statistics_[static_cast<size_t>(packet.stream_index)].count(packet.pts, end, bytes);
}

// What most packets become: a SimpleBlock of `size` bytes at `data`, which
// ends at `end`.
[[gnu::always_inline]] inline void CPacketWriter::write_simple(const HostPacket &packet,
                                                               const CPacketTrack &track,
                                                               const uint8_t *data, size_t size,
                                                               int64_t end)
{
    const bool key_frame = is_key_frame(packet);
    CBlockPlace place;
    const bool cue = take_place(track, key_frame, packet.pts, place);
    write_simple_block(output_, track.number, relative_timecode(packet.pts), key_frame, data, size);
    count(packet, end, size);
    if (cue) {
        index(packet, track, place, 0);
    }
}

// A SimpleBlock; a packet that plays less than it decodes to (the padded
// last packet of an encoder) is a BlockGroup whose DiscardPadding trims it.
[[gnu::always_inline]] inline int64_t CPacketWriter::write_audio(const HostPacket &packet,
                                                                 CPacketTrack &track)
{
    const int32_t duration = non_negative(packet.duration);
    const int64_t end = saturated_sum(packet.pts, duration);
    // A packet without a duration is never trimmed.
    if (track.decoded_length != nullptr && duration > 0) {
        const int64_t discard_padding = discard_padding_ns(
            track.decoded_length, packet.data, static_cast<size_t>(packet.size), duration);
        if (discard_padding != 0) {
            write_trimmed_audio(packet, track, duration, discard_padding, end);
            return end;
        }
    }
    if (track.payload_form != EPayloadForm::as_given) {
        write_stored_audio(packet, track, end);
        return end;
    }
    write_simple(packet, track, packet.data, static_cast<size_t>(packet.size), end);
    return end;
}

// Writes what the packet becomes and returns where it ends: its time and
// the duration it takes.
[[gnu::always_inline]] inline int64_t CPacketWriter::write_routed(const HostPacket &packet,
                                                                  CPacketTrack &track)
{
    // The commonest route is tried first.
    if (track.route == EPacketRoute::audio) {
        return write_audio(packet, track);
    }
    switch (track.route) {
    case EPacketRoute::audio:
        return write_audio(packet, track);
    case EPacketRoute::video:
        return write_video(packet, track);
    case EPacketRoute::subtitle:
        return write_subtitle(packet, track);
    case EPacketRoute::ssa_lines:
        return write_ssa_lines(packet, track);
    case EPacketRoute::webvtt_cue:
        return write_cue(packet, track);
    case EPacketRoute::no_block:
    case EPacketRoute::attachment:
        break;
    }
    return saturated_sum(packet.pts, non_negative(packet.duration));
}

void CPacketWriter::write(const HostPacket &packet)
{
    CPacketTrack &track = track_of(packet);
    if (packet.data == nullptr && track.skips_empty_packets) {
        return;
    }
    if (packet.pts < kMinBlockOffsetMs) {
        MKV_RAISE(MKV_ERROR_WRITE, kTooEarlyMessage);
    }
    // A cue is taken apart before anything changes: a refused one leaves
    // the output as it was.
    if (track.prepares_cues) {
        prepare_cue(packet, track);
    }

    const CPacketPlacement placement{packet.pts, static_cast<uint32_t>(packet.stream_index),
                                     is_key_frame(packet), track.opens_clusters, track.continuous};
    clusters_.count(packet.size);
    const CClusterDecision decision = rule_.place(placement, clusters_.counted_bytes());
    if (decision.opens_cluster) {
        clusters_.switch_to(decision.timecode);
        rule_.opened(decision.timecode);
        cue_state_.cluster_opened();
    }
    starts_key_frame_cluster_ = decision.starts_key_frame_cluster;
    const int64_t end = write_routed(packet, track);
    rule_.record(placement, decision, end);
    track.played_end = std::max(track.played_end, end);
}

// An audio packet whose track stores another form of its bytes.
void CPacketWriter::write_stored_audio(const HostPacket &packet, CPacketTrack &track, int64_t end)
{
    const CPacketPayload payload = payload_of(packet, *track.track);
    write_simple(packet, track, payload.data(), payload.size(), end);
}

// A BlockGroup with the DiscardPadding that trims the packet's sound.
void CPacketWriter::write_trimmed_audio(const HostPacket &packet, CPacketTrack &track,
                                        int32_t duration, int64_t discard_padding, int64_t end)
{
    CBlock block;
    block.kind = EBlockKind::group;
    block.track_number = track.number;
    block.timecode = relative_timecode(packet.pts);
    block.duration = static_cast<uint64_t>(duration);
    block.has_duration = false;
    block.discard_padding = discard_padding;
    blocks_need_version_4_ = true;
    const bool key_frame = is_key_frame(packet);
    with_payload(packet, track, [&](const uint8_t *data, size_t size) {
        block.payload = data;
        block.payload_size = size;
        write_placed(packet, track, block, key_frame, end, 0);
    });
}

// What a reader plays of a block ends its duration after its time, less
// what the decoder drops at the track's start.
double CPacketWriter::played_end_ms() const
{
    double played_end = 0.0;
    for (const CPacketTrack &track : packet_tracks_) {
        if (track.played_end == kNoTime) {
            continue;
        }
        const double end = static_cast<double>(track.played_end) -
                           static_cast<double>(track.track->codec_delay_ns) / kNsPerMs;
        played_end = std::max(played_end, end);
    }
    return played_end;
}

int64_t CPacketWriter::write_video(const HostPacket &packet, CPacketTrack &track)
{
    const int32_t duration = non_negative(packet.duration);
    const int64_t end = saturated_sum(packet.pts, duration);
    CBlock block;
    block.kind = EBlockKind::group;
    block.track_number = track.number;
    block.timecode = relative_timecode(packet.pts);
    block.duration = static_cast<uint64_t>(duration);
    const bool key_frame = is_key_frame(packet);
    // A video frame that is not a key frame says so with a ReferenceBlock:
    // the relative time of the track's previous frame (-1 when it has
    // none). Without it, every block of a BlockGroup reads as a key frame,
    // and players seek to frames they cannot decode.
    if (!key_frame) {
        block.has_reference = true;
        block.reference = kNoPreviousReference;
        if (track.last_video_time != kNoTime &&
            __builtin_sub_overflow(track.last_video_time, packet.pts, &block.reference)) {
            block.reference = kNoPreviousReference;
        }
    }
    with_payload(packet, track, [&](const uint8_t *data, size_t size) {
        block.payload = data;
        block.payload_size = size;
        write_placed(packet, track, block, key_frame, end, 0);
        track.last_video_time = packet.pts;
    });
    return end;
}

int64_t CPacketWriter::write_subtitle(const HostPacket &packet, CPacketTrack &track)
{
    const int32_t duration = subtitle_block_duration(*track.track, packet);
    const int64_t end = saturated_sum(packet.pts, duration);
    CBlock block;
    block.kind = EBlockKind::group;
    block.track_number = track.number;
    block.timecode = relative_timecode(packet.pts);
    block.duration = static_cast<uint64_t>(duration);
    with_payload(packet, track, [&](const uint8_t *data, size_t size) {
        block.payload = data;
        block.payload_size = size;
        write_placed(packet, track, block, false, end, 0);
    });
    return end;
}

// Writes the block, which ends at `end`, counts it and indexes it when it
// is a cue point (with `cue_duration`, 0 for none).
void CPacketWriter::write_placed(const HostPacket &packet, const CPacketTrack &track,
                                 const CBlock &block, bool key_frame, int64_t end,
                                 uint64_t cue_duration)
{
    CBlockPlace place;
    const bool cue = take_place(track, key_frame, packet.pts, place);
    write_block(output_, block);
    count(packet, end, uint64_t{block.prefix_size} + block.payload_size + block.addition_size);
    if (cue) {
        index(packet, track, place, cue_duration);
    }
}

int64_t CPacketWriter::write_ssa_lines(const HostPacket &packet, const CPacketTrack &track)
{
    HostStream &stream = *context_.streams[packet.stream_index];
    CSsaLineReader reader(packet.data, packet.size, stream.frame_counter);
    CSsaLine line;
    while (reader.next(line)) {
        clusters_.note_block();
        CBlock block;
        block.kind = EBlockKind::group;
        block.track_number = track.number;
        block.timecode = relative_timecode(packet.pts);
        // BlockDuration is unsigned: a line that ends before it starts shows
        // for no time rather than for an enormous one.
        block.duration = static_cast<uint64_t>(non_negative(line.duration));
        block.prefix = line.prefix;
        block.prefix_size = line.prefix_size;
        block.payload = line.text;
        block.payload_size = line.text_size;
        write_block(output_, block);
        count(packet, saturated_sum(packet.pts, static_cast<int64_t>(block.duration)),
              uint64_t{block.prefix_size} + block.payload_size);
    }
    return saturated_sum(packet.pts, reader.largest_duration());
}

// A cue is taken apart by its codec; a refusal names the stream.
void CPacketWriter::prepare_cue(const HostPacket &packet, const CPacketTrack &track)
{
    try {
        cues_of_text_.prepare(packet, track.payload_form);
    } catch (const CCodecError &error) {
        const std::string message =
            "Stream " + std::to_string(packet.stream_index) + ": " + error.what();
        MKV_RAISE(MKV_ERROR_WRITE, message.c_str());
    }
}

// The cue prepared before the packet was placed: a BlockGroup with its
// duration, indexed with it.
int64_t CPacketWriter::write_cue(const HostPacket &packet, CPacketTrack &track)
{
    const int32_t duration = subtitle_block_duration(*track.track, packet);
    const int64_t end = saturated_sum(packet.pts, duration);
    CBlock block;
    block.kind = EBlockKind::group;
    block.track_number = track.number;
    block.timecode = relative_timecode(packet.pts);
    block.duration = static_cast<uint64_t>(duration);
    const CCueBlockContent content = cues_of_text_.content();
    block.payload = content.payload.data;
    block.payload_size = content.payload.size;
    block.addition_id = content.addition_id;
    block.addition = content.addition.data;
    block.addition_size = content.addition.size;
    write_placed(packet, track, block, true, end, block.duration);
    cues_of_text_.written(packet);
    return end;
}

// A cue point the list has no room for loses only itself: the block is in
// the file, and the packet counts as written.
void CPacketWriter::index(const HostPacket &packet, const CPacketTrack &track,
                          const CBlockPlace &place, uint64_t duration) noexcept
{
    try {
        try {
            cues_.add(packet.pts, *track.track, place, duration);
            cue_state_.indexed(track.cue_rule);
        } catch (const std::bad_alloc &) {
            MKV_RAISE(MKV_ERROR_WRITE, kCueRefusedMessage);
        }
    } catch (...) {
        report_current_exception(__LINE__, __FILE__);
    }
}
