// Everything between the header and the trailer: each packet is routed to
// the block it becomes, placed in a cluster by the cluster rule, written at
// once and, when it is a cue point, indexed; the end of the last sound or
// picture played is kept for the Duration.
//
// Each block reaches the host's output before its write_packet returns (a
// host that dies leaves a file that reads up to its last block), so there
// is no buffer across packets: a block is gathered into one write, or two
// and more for a payload too large to be worth a copy.
#ifndef MATROSKAENC_PACKETS_PACKET_WRITER_H
#define MATROSKAENC_PACKETS_PACKET_WRITER_H

#include <cstdint>
#include <vector>

#include "codecs/webvtt_block.h"
#include "header/track_table.h"
#include "matroskaenc/host_records.h"
#include "muxer/host_output.h"
#include "packets/block_writer.h"
#include "packets/cluster_rule.h"
#include "packets/cluster_writer.h"
#include "packets/cue_list.h"
#include "packets/cue_rule.h"
#include "packets/packet_track.h"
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
    CPacketWriter(CHostOutput &output, HostFormatContext &context, CTrackTable tracks,
                  const CPacketWriterOptions &options);
    CPacketWriter(const CPacketWriter &) = delete;
    CPacketWriter &operator=(const CPacketWriter &) = delete;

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
    double played_end_ms() const;
    // True when a block holds an element of DocTypeVersion 4.
    bool blocks_need_version_4() const { return blocks_need_version_4_; }
    CCueList &cues() { return cues_; }
    const CClusterWriter &clusters() const { return clusters_; }
    // The tracks, and what their blocks add up to, in stream order.
    const CTrackTable &tracks() const { return tracks_; }
    const std::vector<CTrackStatistics> &statistics() const { return statistics_; }

  private:
    CPacketTrack &track_of(const HostPacket &packet);
    // Each route writes what the packet becomes and returns where it ends.
    int64_t write_routed(const HostPacket &packet, CPacketTrack &track);
    int64_t write_audio(const HostPacket &packet, CPacketTrack &track);
    void write_simple(const HostPacket &packet, const CPacketTrack &track, const uint8_t *data,
                      size_t size, int64_t end);
    void write_stored_audio(const HostPacket &packet, CPacketTrack &track, int64_t end);
    void write_trimmed_audio(const HostPacket &packet, CPacketTrack &track, int32_t duration,
                             int64_t discard_padding, int64_t end);
    int64_t write_video(const HostPacket &packet, CPacketTrack &track);
    int64_t write_subtitle(const HostPacket &packet, CPacketTrack &track);
    int64_t write_ssa_lines(const HostPacket &packet, const CPacketTrack &track);
    void prepare_cue(const HostPacket &packet, const CPacketTrack &track);
    int64_t write_cue(const HostPacket &packet, CPacketTrack &track);
    void write_placed(const HostPacket &packet, const CPacketTrack &track, const CBlock &block,
                      bool key_frame, int64_t end, uint64_t cue_duration);
    bool take_place(const CPacketTrack &track, bool key_frame, int64_t pts, CBlockPlace &place);
    void index(const HostPacket &packet, const CPacketTrack &track, const CBlockPlace &place,
               uint64_t duration) noexcept;
    void count(const HostPacket &packet, int64_t end, uint64_t bytes) noexcept;
    int16_t relative_timecode(int64_t pts) const;

    CHostOutput &output_;
    HostFormatContext &context_;
    CTrackTable tracks_;
    std::vector<CPacketTrack> packet_tracks_; // one per entry of tracks_
    size_t track_count_;
    CClusterRule rule_;
    CClusterWriter clusters_;
    CCueList cues_;
    CCueState cue_state_;
    std::vector<CTrackStatistics> statistics_;
    CWebvttBlocks cues_of_text_; // the WebVTT cue being written
    // The packet being written is the key frame a key-frame cluster starts with.
    bool starts_key_frame_cluster_ = false;
    bool blocks_need_version_4_ = false;
};

#endif
