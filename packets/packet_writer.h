// Everything between the header and the trailer: each packet is routed to
// the block it becomes, placed in a cluster by the cluster rule, written at
// once and, when it is a cue point, indexed; the end of the last sound or
// picture played is kept for the Duration.
#ifndef MATROSKAENC_PACKETS_PACKET_WRITER_H
#define MATROSKAENC_PACKETS_PACKET_WRITER_H

#include <cstdint>
#include <vector>

#include <ebml/IOCallback.h>

#include "codecs/webvtt_block.h"
#include "header/track_table.h"
#include "matroskaenc/host_records.h"
#include "packets/block_writer.h"
#include "packets/cluster_rule.h"
#include "packets/cluster_writer.h"
#include "packets/cue_list.h"
#include "packets/track_statistics.h"

struct CPacketWriterOptions {
    CClusterWriter::COptions clusters;
    ECuePoints cue_points = ECuePoints::key_frames;
    // The EBML head declares DocTypeVersion 4. An output that cannot seek
    // back to raise it later writes version-4 elements into blocks only
    // then.
    bool version_4_declared = false;
};

class CPacketWriter {
  public:
    CPacketWriter(libebml::IOCallback &io, HostFormatContext &context, CTrackTable tracks,
                  const CPacketWriterOptions &options);

    // Opens the first cluster; the header calls it last.
    void start();
    // Writes one packet. Raises when the packet is refused or cannot be
    // written; a refused cue point alone is reported here and the packet
    // counts as written.
    void write(const HostPacket &packet);
    // Closes the last cluster.
    void finish() noexcept;

    // Milliseconds to the end of the last sound or picture played: each
    // block's end less its track's CodecDelay; 0 without timed content.
    double played_end_ms() const { return played_end_ms_; }
    // True when a block holds an element of DocTypeVersion 4.
    bool blocks_need_version_4() const { return blocks_need_version_4_; }
    CCueList &cues() { return cues_; }
    const CClusterWriter &clusters() const { return clusters_; }
    // The tracks, and what their blocks add up to, in stream order.
    const CTrackTable &tracks() const { return tracks_; }
    const std::vector<CTrackStatistics> &statistics() const { return statistics_; }

  private:
    void check(const HostPacket &packet) const;
    int32_t write_routed(const HostPacket &packet, HostStream &stream, const CTrack &track);
    void write_media_block(const HostPacket &packet, const CTrack &track, CBlock &block);
    int32_t write_audio(const HostPacket &packet, const CTrack &track);
    int32_t write_ssa_lines(const HostPacket &packet, HostStream &stream, const CTrack &track);
    void prepare_cue(const HostPacket &packet, const CTrack &track);
    int32_t write_cue(const HostPacket &packet, const CTrack &track);
    void index(const HostPacket &packet, const CTrack &track, bool key_frame,
               const CBlockPlace &place, uint64_t duration = 0) noexcept;
    void count(const HostPacket &packet, const CBlock &block) noexcept;
    int16_t relative_timecode(int64_t pts) const;
    void note_end(const CTrack &track, int64_t pts, int32_t duration);

    libebml::IOCallback &io_;
    HostFormatContext &context_;
    CTrackTable tracks_;
    bool discard_padding_allowed_;
    // Per stream, the time of the last video block written, which a later
    // non-key frame references.
    std::vector<int64_t> previous_video_times_;
    CClusterRule rule_;
    CClusterWriter clusters_;
    CCueList cues_;
    std::vector<CTrackStatistics> statistics_;
    CWebvttBlocks cues_of_text_; // the WebVTT cue being written
    double played_end_ms_ = 0.0;
    // The packet being written is the key frame a key-frame cluster starts with.
    bool starts_key_frame_cluster_ = false;
    bool blocks_need_version_4_ = false;
};

#endif
