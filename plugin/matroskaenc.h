// The per-output muxer context: every element object that is written now and
// finished later, the byte-output adapter and the counters that decide
// cluster boundaries and the final duration.
#ifndef MATROSKAENC_PLUGIN_MATROSKAENC_H
#define MATROSKAENC_PLUGIN_MATROSKAENC_H

#include <cstdint>
#include <memory>
#include <vector>

#include "matroskaenc/host_records.h"

namespace libebml {
class EbmlVoid;
}
namespace libmatroska {
class KaxSegment;
class KaxSeekHead;
class KaxCluster;
class KaxTrackEntry;
class KaxBlockGroup;
} // namespace libmatroska

class CFFByteIOCallback;
class CMkvCues;
class CMkvBlockBlob;

// Output kinds (doc_kind).
constexpr int32_t kDocKindMatroska = 1;
constexpr int32_t kDocKindWebm = 2;

// previous_video_timestamps of a stream without video blocks yet.
constexpr int64_t kNoPreviousTimestamp = INT64_MIN;

// What a packet becomes (block_kind).
constexpr int32_t kBlockKindGroup = 0;  // BlockGroup with a Block and a BlockDuration
constexpr int32_t kBlockKindSimple = 2; // SimpleBlock

class CMkvMuxContext {
  public:
    explicit CMkvMuxContext(HostFormatContext *format_context);
    ~CMkvMuxContext();
    CMkvMuxContext(const CMkvMuxContext &) = delete;
    CMkvMuxContext &operator=(const CMkvMuxContext &) = delete;

    // The three methods the callbacks call; each reports its own failures
    // and returns 0 or a negative status.
    int32_t WriteHeader();
    int32_t WritePacket(HostPacket *packet);
    int32_t WriteTrailer();

    // Header writing.
    int32_t write_tracks();
    int32_t write_chapters();

    // Packet writing.
    void open_next_cluster();
    // 0 when the block was written (also when only its cue point was
    // refused), -1 after a reported failure that lost the block.
    int32_t write_block(const HostPacket &packet, int32_t block_kind, bool key_flag,
                        int32_t block_duration);
    void add_block(int32_t block_kind, const uint8_t *payload, uint32_t payload_size, bool key_flag,
                   int32_t block_duration, int32_t stream_index, int64_t timestamp,
                   bool cue_candidate);
    int32_t write_ssa_packet(const HostPacket &packet);
    bool is_video_stream(int32_t stream_index) const;
    void add_reference(libmatroska::KaxBlockGroup &group, int32_t stream_index, int64_t timestamp);

    // Fields, in the order the design lists them.
    HostFormatContext *format_context = nullptr;
    std::unique_ptr<CFFByteIOCallback> io;
    libmatroska::KaxSegment *segment = nullptr;
    libmatroska::KaxSeekHead *seek_head = nullptr;
    libmatroska::KaxSeekHead *cluster_seek_head = nullptr;
    bool has_cluster_seek_head = false;
    libmatroska::KaxCluster *cluster = nullptr;
    CMkvCues *cues = nullptr;
    libebml::EbmlVoid *seek_head_placeholder = nullptr;
    int64_t max_end = 0;
    int64_t cluster_bytes = 0;
    int64_t cluster_timecode = 0;
    std::vector<libmatroska::KaxTrackEntry *> track_entries;
    bool first_cluster_pending = false;
    int32_t doc_kind = 0;

    // The wrappers of the blocks added to the open cluster; released with it.
    std::vector<CMkvBlockBlob *> cluster_blobs;
    // Per stream, the timestamp of the last video block written, which a
    // later non-key frame references.
    std::vector<int64_t> previous_video_timestamps;
    // True once WriteHeader has finished: packets and the trailer need it.
    bool header_complete = false;

  private:
    void release_rendered_cluster();
    void release_cluster();
    void release_elements();
    void finish_file();
};

#endif
