/*
 * Takes one output from its header to its trailer. WriteHeader gathers the host's settings, writes
 * the head elements in file order while layout_ collects their positions, and finishes by starting
 * the packet writer. The trailer step then works from that layout, the kept head Tags and the
 * packet writer. state_ guards the order: it becomes open only as WriteHeader's last act, and
 * packets and the trailer are refused in any other state.
 */
#include "muxer/mux_context.h"

#include <cstring>
#include <utility>

#include "errors/base_exception.h"
#include "header/attachments.h"
#include "header/chapters.h"
#include "header/reserved_space.h"
#include "header/segment_header.h"
#include "header/stream_colours.h"
#include "header/track_entries.h"
#include "muxer/format_options.h"
#include "matroskaenc/host_constants.h"
#include "matroskaenc/host_services.h"
#include "matroskaenc/muxer.h"
#include "trailer/statistics_tags.h"
#include "trailer/trailer.h"

namespace {

constexpr const char *kNoHeaderMessage =
    "The header of this output was not written; it takes no packets.";
constexpr const char *kBadPointerMessage = "Bad pointer";

// The name must match exactly; a missing descriptor or name falls back to Matroska.
EDocKind doc_kind_of(const MuxerDescriptor *descriptor)
{
    const bool webm = descriptor != nullptr && descriptor->name != nullptr &&
                      std::strcmp(descriptor->name, MUXER_NAME_WEBM) == 0;
    return webm ? EDocKind::webm : EDocKind::matroska;
}

} // namespace

// Members are initialised in declaration order, and io_ is built over output_, so output_ must
// stay declared first.
CMkvMuxContext::CMkvMuxContext(HostFormatContext *format_context)
    : format_context_(format_context), output_(format_context->output), io_(output_)
{
}

void CMkvMuxContext::WriteHeader()
{
    state_ = EState::header_failed; // until it has finished
    kind_ = doc_kind_of(format_context_->descriptor);
    seekable_ = output_.can_seek();

    // Everything the host gives is read and checked before the first byte
    // is written.
    CFormatOptions format_options = read_format_options(*format_context_);
    const CAttachments attachments(*format_context_, kind_);
    // The tags are moved out of format_options here; only its other fields may be read afterwards.
    const CHostTags host_tags = read_host_tags(*format_context_, std::move(format_options.tags));
    const CStreamColours colours = read_stream_colours(*format_context_);
    CHeadOptions head_options;
    head_options.reserved_space = format_options.reserved_space;
    head_options.date_utc = format_options.date_utc;
    head_options.title = format_options.title;
    head_options.colour = has_colour(colours);
    write_file_head(io_, *format_context_, kind_, seekable_, head_options, layout_);
    CTrackTable tracks =
        write_tracks(io_, *format_context_, kind_, colours, layout_.tracks_position);
    layout_.chapters_position = write_chapters(io_, *format_context_, kind_);
    // The room for the Cues comes first, so that a reader of the file's
    // head finds them before the attachments; the Tags follow.
    write_cue_room(io_, format_options.reserved_space, layout_);
    layout_.attachments_position = attachments.write(io_);
    // The statistics are added when the trailer can come back to the Tags.
    tags_ = std::make_unique<CHeadTags>(host_tags, tracks,
                                        seekable_ ? statistics_tags_room(tracks) : 0);
    tags_->write(io_);

    CPacketWriterOptions options;
    options.clusters.segment_data_start = layout_.data_start;
    options.clusters.seekable = seekable_;
    options.clusters.lists_clusters = kind_ == EDocKind::matroska && seekable_;
    options.cue_points = format_options.cue_points;
    options.version_4_declared = layout_.doc_type_version >= kDocTypeVersion4;
    // This moves the track table away, so the Tags and their statistics room, which also need it,
    // are made earlier.
    packets_.emplace(output_, *format_context_, std::move(tracks), options);
    packets_->start();

    output_.flush();
    state_ = EState::open;
}

// The null test comes first, so a null packet is reported as a bad pointer even when the header is
// missing too. Both paths raise, which keeps WritePacket from reaching an empty packets_.
void CMkvMuxContext::refuse_packet(const HostPacket *packet) const
{
    if (packet == nullptr) {
        MKV_RAISE(MKV_ERROR_BAD_POINTER, kBadPointerMessage);
    }
    MKV_RAISE(MKV_ERROR_WRITE, kNoHeaderMessage);
}

void CMkvMuxContext::WriteTrailer()
{
    // Before the open state, packets_ and tags_ may still be empty, and both are dereferenced
    // below.
    if (state_ != EState::open) {
        MKV_RAISE(MKV_ERROR_WRITE, kNoHeaderMessage);
    }
    write_trailer_elements(io_, layout_, *packets_, *tags_, kind_, seekable_);
    output_.flush();
}
