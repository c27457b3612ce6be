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

constexpr int64_t kNoPreviousTime = std::numeric_limits<int64_t>::min();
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

bool is_empty_subtitle(const HostCodecContext &codec, const HostPacket &packet)
{
    return codec.media_type == HOST_MEDIA_SUBTITLE && packet.size == 0 && packet.data == nullptr;
}

bool has_cue_blocks(const CTrack &track)
{
    return track.codec != nullptr && track.codec->blocks == EBlockLayout::webvtt_cue;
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

// The block's bytes; a packet its codec cannot store is refused with the
// codec's reason.
CPacketPayload payload_of(const HostPacket &packet, const CTrack &track)
{
    try {
        return CPacketPayload(packet, track.payload_form, track.codec_id);
    } catch (const CCodecError &error) {
        MKV_RAISE(MKV_ERROR_WRITE, error.what());
    }
}

bool has_dialogue_lines(const CTrack &track)
{
    return track.codec != nullptr && track.codec->blocks == EBlockLayout::ssa_dialogue_line;
}

} // namespace

CPacketWriter::CPacketWriter(libebml::IOCallback &io, HostFormatContext &context,
                             CTrackTable tracks, const CPacketWriterOptions &options)
    : io_(io), context_(context), tracks_(std::move(tracks)),
      discard_padding_allowed_(options.clusters.seekable || options.version_4_declared),
      previous_video_times_(tracks_.size(), kNoPreviousTime), rule_(tracks_),
      clusters_(io, options.clusters),
      cues_(tracks_, options.clusters.seekable, options.cue_points), statistics_(tracks_.size()),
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

void CPacketWriter::check(const HostPacket &packet) const
{
    if (packet.stream_index < 0 || static_cast<size_t>(packet.stream_index) >= tracks_.size()) {
        MKV_RAISE(MKV_ERROR_WRITE, kBadStreamMessage);
    }
    if (packet.size < 0 || (packet.size > 0 && packet.data == nullptr)) {
        MKV_RAISE(MKV_ERROR_WRITE, kBadPayloadMessage);
    }
    if (tracks_[static_cast<size_t>(packet.stream_index)].media_type == HOST_MEDIA_ATTACHMENT) {
        MKV_RAISE(MKV_ERROR_WRITE, kAttachmentMessage);
    }
}

void CPacketWriter::write(const HostPacket &packet)
{
    check(packet);
    HostStream &stream = *context_.streams[packet.stream_index];
    const CTrack &track = tracks_[static_cast<size_t>(packet.stream_index)];
    if (is_empty_subtitle(*stream.codec, packet)) {
        return;
    }
    if (packet.pts < kMinBlockOffsetMs) {
        MKV_RAISE(MKV_ERROR_WRITE, kTooEarlyMessage);
    }
    // A cue is taken apart before anything changes: a refused one leaves
    // the output as it was.
    if (has_cue_blocks(track)) {
        prepare_cue(packet, track);
    }

    const CPacketPlacement placement{static_cast<size_t>(packet.stream_index), packet.pts,
                                     packet.size, is_key_frame(packet)};
    clusters_.count(packet.size);
    const CClusterDecision decision =
        rule_.place(placement, clusters_.timecode(), clusters_.counted_bytes());
    if (decision.opens_cluster) {
        clusters_.switch_to(decision.timecode);
    }
    starts_key_frame_cluster_ = rule_.starts_key_frame_cluster(placement, decision);
    const int32_t duration = write_routed(packet, stream, track);
    rule_.record(placement, decision, saturated_sum(packet.pts, duration));
    note_end(track, packet.pts, duration);
}

// What a reader plays of the block ends its duration after its time, less
// what the decoder drops at the track's start.
void CPacketWriter::note_end(const CTrack &track, int64_t pts, int32_t duration)
{
    const double end = static_cast<double>(saturated_sum(pts, duration)) -
                       static_cast<double>(track.codec_delay_ns) / kNsPerMs;
    played_end_ms_ = std::max(played_end_ms_, end);
}

// Writes what the packet becomes and returns the duration its end time
// takes.
int32_t CPacketWriter::write_routed(const HostPacket &packet, HostStream &stream,
                                    const CTrack &track)
{
    const HostCodecContext &codec = *stream.codec;
    if (codec.media_type == HOST_MEDIA_AUDIO) {
        return write_audio(packet, track);
    }
    if (codec.media_type == HOST_MEDIA_VIDEO) {
        CBlock block;
        block.kind = EBlockKind::group;
        block.key_frame = is_key_frame(packet);
        block.duration = static_cast<uint64_t>(non_negative(packet.duration));
        write_media_block(packet, track, block);
        return non_negative(packet.duration);
    }
    if (has_dialogue_lines(track)) {
        return write_ssa_lines(packet, stream, track);
    }
    if (has_cue_blocks(track)) {
        return write_cue(packet, track);
    }
    if (codec.media_type != HOST_MEDIA_SUBTITLE) {
        return non_negative(packet.duration);
    }
    const int32_t duration = subtitle_block_duration(track, packet);
    CBlock block;
    block.kind = EBlockKind::group;
    block.duration = static_cast<uint64_t>(duration);
    write_media_block(packet, track, block);
    return duration;
}

// A SimpleBlock; a packet that plays less than it decodes to (the padded
// last packet of an encoder) is a BlockGroup whose DiscardPadding trims it.
int32_t CPacketWriter::write_audio(const HostPacket &packet, const CTrack &track)
{
    const int32_t duration = non_negative(packet.duration);
    CBlock block;
    block.kind = EBlockKind::simple;
    block.key_frame = is_key_frame(packet);
    block.duration = static_cast<uint64_t>(duration);
    if (discard_padding_allowed_) {
        block.discard_padding =
            discard_padding_ns(track.codec != nullptr ? track.codec->decoded_length_ns : nullptr,
                               packet.data, static_cast<size_t>(packet.size), duration);
    }
    if (block.discard_padding != 0) {
        block.kind = EBlockKind::group;
        block.has_duration = false;
        blocks_need_version_4_ = true;
    }
    write_media_block(packet, track, block);
    return duration;
}

int16_t CPacketWriter::relative_timecode(int64_t pts) const
{
    // The cluster rule keeps every block within a 16-bit offset.
    return static_cast<int16_t>(pts - clusters_.timecode());
}

void CPacketWriter::write_media_block(const HostPacket &packet, const CTrack &track, CBlock &block)
{
    const CPacketPayload payload = payload_of(packet, track);
    block.track_number = track.number;
    block.timecode = relative_timecode(packet.pts);
    block.payload = payload.data();
    block.payload_size = payload.size();
    const bool key_frame = block.key_frame;

    const bool video = track.media_type == HOST_MEDIA_VIDEO;
    int64_t &previous = previous_video_times_[static_cast<size_t>(packet.stream_index)];
    // A video frame that is not a key frame says so with a ReferenceBlock:
    // the relative time of the track's previous frame (-1 when it has
    // none). Without it, every block of a BlockGroup reads as a key frame,
    // and players seek to frames they cannot decode.
    if (video && !key_frame && block.kind == EBlockKind::group) {
        block.has_reference = true;
        block.reference = kNoPreviousReference;
        if (previous != kNoPreviousTime &&
            __builtin_sub_overflow(previous, packet.pts, &block.reference)) {
            block.reference = kNoPreviousReference;
        }
    }
    const CBlockPlace place = clusters_.place_block();
    write_block(io_, block);
    count(packet, block);
    if (video) {
        previous = packet.pts;
    }
    index(packet, track, key_frame, place);
}

int32_t CPacketWriter::write_ssa_lines(const HostPacket &packet, HostStream &stream,
                                       const CTrack &track)
{
    CSsaLineReader reader(packet.data, packet.size, stream.frame_counter);
    CSsaLine line;
    while (reader.next(line)) {
        clusters_.place_block();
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
        write_block(io_, block);
        count(packet, block);
    }
    return reader.largest_duration();
}

// A cue is taken apart by its codec; a refusal names the stream.
void CPacketWriter::prepare_cue(const HostPacket &packet, const CTrack &track)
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
int32_t CPacketWriter::write_cue(const HostPacket &packet, const CTrack &track)
{
    const int32_t duration = subtitle_block_duration(track, packet);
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
    const CBlockPlace place = clusters_.place_block();
    write_block(io_, block);
    count(packet, block);
    cues_of_text_.written(packet);
    index(packet, track, true, place, block.duration);
    return duration;
}

// The block joins its track's statistics: its bytes are all it stores of
// the packet (prefix, payload and a BlockAddition).
void CPacketWriter::count(const HostPacket &packet, const CBlock &block) noexcept
{
    statistics_[static_cast<size_t>(packet.stream_index)].count(
        packet.pts, saturated_sum(packet.pts, static_cast<int64_t>(block.duration)),
        uint64_t{block.prefix_size} + block.payload_size + block.addition_size);
}

// A cue point the list has no room for loses only itself: the block is in
// the file, and the packet counts as written.
void CPacketWriter::index(const HostPacket &packet, const CTrack &track, bool key_frame,
                          const CBlockPlace &place, uint64_t duration) noexcept
{
    if (!cues_.wants(track, key_frame, packet.pts, place, starts_key_frame_cluster_)) {
        return;
    }
    try {
        try {
            cues_.add(packet.pts, track, place, duration);
        } catch (const std::bad_alloc &) {
            MKV_RAISE(MKV_ERROR_WRITE, kCueRefusedMessage);
        }
    } catch (...) {
        report_current_exception(__LINE__, __FILE__);
    }
}
