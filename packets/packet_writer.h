// Everything between the header and the trailer: each packet is routed to
// the block it becomes, placed in a cluster by the cluster rule, written at
// once and, when it is a cue point, indexed; the largest end time is kept
// for the Duration.
#ifndef MATROSKAENC_PACKETS_PACKET_WRITER_H
#define MATROSKAENC_PACKETS_PACKET_WRITER_H

#include <cstdint>
#include <vector>

#include <ebml/IOCallback.h>

#include "header/track_table.h"
#include "matroskaenc/host_records.h"
#include "packets/block_writer.h"
#include "packets/cluster_writer.h"
#include "packets/cue_list.h"

class CPacketWriter {
  public:
    CPacketWriter(libebml::IOCallback &io, HostFormatContext &context, CTrackTable tracks,
                  const CClusterWriter::COptions &options);

    // Opens the first cluster; the header calls it last.
    void start();
    // Writes one packet. Raises when the packet is refused or cannot be
    // written; a refused cue point alone is reported here and the packet
    // counts as written.
    void write(const HostPacket &packet);
    // Closes the last cluster.
    void finish() noexcept;

    int64_t max_end() const { return max_end_; }
    CCueList &cues() { return cues_; }
    const CClusterWriter &clusters() const { return clusters_; }

  private:
    void check(const HostPacket &packet) const;
    int32_t write_routed(const HostPacket &packet, HostStream &stream, const CTrack &track);
    void write_media_block(const HostPacket &packet, const CTrack &track, EBlockKind kind,
                           bool key_frame, int32_t duration);
    int32_t write_ssa_lines(const HostPacket &packet, HostStream &stream, const CTrack &track);
    void index(const HostPacket &packet, const CTrack &track, bool key_frame) noexcept;
    int16_t relative_timecode(int64_t pts) const;

    libebml::IOCallback &io_;
    HostFormatContext &context_;
    CTrackTable tracks_;
    // Per stream, the time of the last video block written, which a later
    // non-key frame references.
    std::vector<int64_t> previous_video_times_;
    CClusterWriter clusters_;
    CCueList cues_;
    int64_t max_end_ = 0;
};

#endif
