/*
 * Times libmatroska alone on a run of small packets. The timed loop asks the cluster rule about
 * each packet before adding it; when the rule says so, the current cluster is rendered to a
 * discarding output, destroyed and replaced by one at the rule's new timecode, and the packet goes
 * into that. The block count runs the same rule without the library, so both see the same cluster
 * boundaries for the same payload size and packet count.
 */
#include "bench/library_floor.h"

#include <algorithm>
#include <memory>
#include <stdexcept>

#include <matroska/KaxBlock.h>
#include <matroska/KaxCluster.h>
#include <matroska/KaxCues.h>
#include <matroska/KaxSegment.h>
#include <matroska/KaxSemantic.h>
#include <matroska/KaxTracks.h>

#include "bench/discard_io_callback.h"
#include "bench/measure.h"
#include "bench/packet_plans.h"
#include "packets/packet_routing.h"

using namespace libmatroska;

namespace bench {

namespace {

// Timecodes count milliseconds, as in the plug-in's clusters.
constexpr int64 kTimecodeScale = 1;
constexpr uint64 kTrackNumber = 1;

// The plug-in's rule for closing a cluster before a packet.
class CClusterRule {
  public:
    // Whether the packet opens a new cluster; then the cluster's timecode.
    bool opens_cluster(int64_t pts, int32_t size)
    {
        // The size is added before the test, so the cluster closes ahead of the packet that takes
        // the count past the limit.
        bytes_ += size;
        const int64_t offset = pts - timecode_;
        if (bytes_ <= kClusterByteLimit && offset <= kClusterTimeSpanMs &&
            offset >= kMinBlockOffsetMs) {
            return false;
        }
        bytes_ = 0;
        // A negative pts gives timecode 0, because the timecode is cast to unsigned when the
        // cluster is made.
        timecode_ = std::max<int64_t>(pts, 0);
        return true;
    }
    int64_t timecode() const { return timecode_; }

  private:
    int64_t bytes_ = 0;
    int64_t timecode_ = 0;
};

// One cluster's blocks, built, rendered and torn down as the library's
// ownership rules ask: the rendered cluster lists the blocks, which are taken
// out of its list from the back before the cluster and the blobs go.
class CFloorCluster {
  public:
    CFloorCluster(KaxSegment &segment, int64_t timecode) : cluster_(new KaxCluster)
    {
        cluster_->SetParent(segment);
        cluster_->SetPreviousTimecode(static_cast<uint64>(timecode), kTimecodeScale);
        cluster_->InitTimecode(static_cast<uint64>(timecode), kTimecodeScale);
    }
    ~CFloorCluster()
    {
        std::vector<EbmlElement *> &children = cluster_->GetElementList();
        // Going from the back keeps the indexes still to be visited valid. The blocks belong to
        // the blobs, so one left in the list would be destroyed twice.
        for (size_t i = children.size(); i > 0; --i) {
            if (EbmlId(*children[i - 1]) == EBML_ID(KaxSimpleBlock)) {
                cluster_->Remove(i - 1);
            }
        }
        delete cluster_;
        for (KaxBlockBlob *blob : blobs_) {
            delete blob;
        }
    }
    CFloorCluster(const CFloorCluster &) = delete;
    CFloorCluster &operator=(const CFloorCluster &) = delete;

    void add(const KaxTrackEntry &track, int64_t pts, const uint8_t *payload, uint32 size)
    {
        auto blob = std::make_unique<KaxBlockBlob>(BLOCK_BLOB_ALWAYS_SIMPLE);
        blob->SetParent(*cluster_);
        // The packet's bytes are the caller's: the frame keeps a copy.
        auto *frame = new DataBuffer(const_cast<binary *>(payload), size, nullptr, true);
        blob->AddFrameAuto(track, static_cast<uint64>(pts), *frame, LACING_AUTO);
        // The conversion needs a blob that holds a simple block, which the mode given to its
        // constructor ensures once a frame is in.
        KaxSimpleBlock &block = *blob;
        block.SetKeyframe(true);
        block.SetDiscardable(false);
        cluster_->AddBlockBlob(blob.get());
        // From here the destructor frees the blob; until now the unique_ptr did so if a library
        // call threw.
        blobs_.push_back(blob.release());
    }

    void render(libebml::IOCallback &output, KaxCues &cues)
    {
        cluster_->Render(output, cues, false);
    }

  private:
    KaxCluster *cluster_;
    std::vector<KaxBlockBlob *> blobs_;
};

} // namespace

double library_small_seconds(const std::vector<uint8_t> &payload, int64_t packets)
{
    KaxSegment segment;
    KaxTracks tracks;
    auto &track = GetChild<KaxTrackEntry>(tracks);
    GetChild<KaxTrackNumber>(track).SetValue(kTrackNumber);
    track.SetGlobalTimecodeScale(kTimecodeScale);
    KaxCues cues;
    cues.SetGlobalTimecodeScale(kTimecodeScale);
    CDiscardIOCallback output;
    const auto size = static_cast<uint32>(payload.size());

    // The track and cue set-up stays out of the time; building, rendering and freeing clusters are
    // in it.
    const double start = seconds_now();
    CClusterRule rule;
    // Timecode 0 matches the rule's own starting value.
    auto cluster = std::make_unique<CFloorCluster>(segment, 0);
    for (int64_t i = 0; i < packets; ++i) {
        const int64_t pts = small_packet_pts(i);
        if (rule.opens_cluster(pts, static_cast<int32_t>(size))) {
            cluster->render(output, cues);
            cluster = std::make_unique<CFloorCluster>(segment, rule.timecode());
        }
        cluster->add(track, pts, payload.data(), size);
    }
    // The last cluster is still open when the packets run out, so it is rendered here.
    cluster->render(output, cues);
    // Freed before the clock is read, so that its tear-down counts like that of the earlier
    // clusters.
    cluster.reset();
    const double seconds = seconds_now() - start;
    // Block and cluster headers come on top of the payload, so a smaller output means that packets
    // were lost.
    if (output.size() < static_cast<uint64>(packets) * size) {
        throw std::runtime_error("the library floor wrote less than its payload");
    }
    return seconds;
}

int64_t small_blocks_per_cluster(int32_t payload_size, int64_t packets)
{
    CClusterRule rule;
    int64_t largest = 0;
    int64_t blocks = 0;
    for (int64_t i = 0; i < packets; ++i) {
        if (rule.opens_cluster(small_packet_pts(i), payload_size)) {
            blocks = 0;
        }
        // The packet that opens a cluster counts as its first block. Clusters of 3, 5 and 2 blocks
        // give 5; no packets give 0.
        largest = std::max(largest, ++blocks);
    }
    return largest;
}

} // namespace bench
