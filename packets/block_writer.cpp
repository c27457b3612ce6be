// write_block and add_block: one payload becomes one block in the open
// cluster; video key frames become cue points.
#include <algorithm>
#include <cstring>
#include <memory>
#include <vector>

#include <matroska/KaxBlock.h>
#include <matroska/KaxBlockData.h>
#include <matroska/KaxCluster.h>
#include <matroska/KaxSemantic.h>

#include "errors/base_exception.h"
#include "matroskaenc/host_constants.h"
#include "matroskaenc/host_services.h"
#include "packets/av1_temporal_unit.h"
#include "packets/block_blob.h"
#include "packets/cues.h"
#include "plugin/handlers.h"
#include "plugin/matroskaenc.h"

using namespace libmatroska;

namespace {

constexpr size_t kFirstClusterBlobsCapacity = 64;
constexpr int64_t kNoPreviousReference = -1;
constexpr const char *kCueRefusedMessage = "Add Block to cues error.";
constexpr const char *kConversionFailedMessage =
    "H.264 payload could not be converted to length-prefixed form.";
constexpr const char *kHevcConversionFailedMessage =
    "HEVC payload could not be converted to length-prefixed form.";
constexpr uint8_t kStartCode3[] = {0x00, 0x00, 0x01};
constexpr uint8_t kStartCode4[] = {0x00, 0x00, 0x00, 0x01};

bool begins_with(const uint8_t *bytes, int32_t size, const uint8_t *pattern, int32_t length)
{
    return size >= length && std::memcmp(bytes, pattern, static_cast<size_t>(length)) == 0;
}

// An H.264 or HEVC stream whose configuration starts with a start code
// carries Annex-B payloads, which the file stores length-prefixed.
bool carries_annex_b(const HostCodecContext &codec)
{
    if ((codec.codec_id != HOST_CODEC_H264 && codec.codec_id != HOST_CODEC_HEVC) ||
        codec.codec_config_size <= 0 || codec.codec_config == nullptr)
        return false;
    return begins_with(codec.codec_config, codec.codec_config_size, kStartCode3,
                       sizeof(kStartCode3)) ||
           begins_with(codec.codec_config, codec.codec_config_size, kStartCode4,
                       sizeof(kStartCode4));
}

// A payload the host converted; released with host_free whatever happens.
struct ConvertedPayload {
    uint8_t *bytes = nullptr;
    ~ConvertedPayload() { host_free(bytes); }
};

// A frame holding its own copy of the payload right behind it, in one
// allocation: the block that takes the frame over deletes it, and with it
// the copy. (DataBuffer::Clone would make two allocations.)
class CInlineFrame final : public DataBuffer {
  public:
    static CInlineFrame *copy_of(const uint8_t *payload, uint32_t size)
    {
        return new (size) CInlineFrame(payload, size);
    }

    static void *operator new(size_t object_size, uint32_t payload_size)
    {
        return ::operator new(object_size + payload_size);
    }
    static void operator delete(void *storage, uint32_t) { ::operator delete(storage); }
    static void operator delete(void *storage) { ::operator delete(storage); }

  private:
    CInlineFrame(const uint8_t *payload, uint32_t size)
        : DataBuffer(reinterpret_cast<binary *>(this) + sizeof(CInlineFrame), size, nullptr, false)
    {
        if (size > 0)
            std::memcpy(Buffer(), payload, size);
    }
};

// A private copy of the payload until a block takes it over.
struct FrameReleaser {
    void operator()(DataBuffer *frame) const
    {
        frame->FreeBuffer(*frame);
        delete frame;
    }
};
using OwnedFrame = std::unique_ptr<DataBuffer, FrameReleaser>;

} // namespace

bool CMkvMuxContext::is_video_stream(int32_t stream_index) const
{
    return format_context->streams[static_cast<size_t>(stream_index)]->codec->media_type ==
           HOST_MEDIA_VIDEO;
}

// A video frame that is not a key frame says so with a ReferenceBlock: the
// relative time of the track's previous frame (-1 when it has none). Without
// it, every block of a BlockGroup reads as a key frame, and players seek to
// frames they cannot decode.
void CMkvMuxContext::add_reference(KaxBlockGroup &group, int32_t stream_index, int64_t timestamp)
{
    const int64_t previous = previous_video_timestamps[static_cast<size_t>(stream_index)];
    int64_t relative = kNoPreviousReference;
    if (previous != kNoPreviousTimestamp && __builtin_sub_overflow(previous, timestamp, &relative))
        relative = kNoPreviousReference;
    GetChild<KaxReferenceBlock>(group).SetReferencedTimecode(relative);
}

void CMkvMuxContext::add_block(int32_t block_kind, const uint8_t *payload, uint32_t payload_size,
                               bool key_flag, int32_t block_duration, int32_t stream_index,
                               int64_t timestamp, bool cue_candidate)
{
    const KaxTrackEntry &track = *track_entries[static_cast<size_t>(stream_index)];
    const uint64 timecode = static_cast<uint64>(timestamp);
    std::unique_ptr<CMkvBlockBlob> blob;

    if (block_kind == kBlockKindGroup) {
        blob = std::make_unique<CMkvBlockBlob>(BLOCK_BLOB_NO_SIMPLE);
        auto *group = new KaxBlockGroup;
        blob->attach(group);
        OwnedFrame copy(CInlineFrame::copy_of(payload, payload_size));
        group->SetParent(*cluster);
        group->AddFrame(track, timecode, *copy, LACING_AUTO);
        copy.release();
        GetChild<KaxBlockDuration>(*group).SetValue(
            static_cast<uint64>(static_cast<int64_t>(block_duration)));
        if (!key_flag && is_video_stream(stream_index))
            add_reference(*group, stream_index, timestamp);
    } else {
        blob = std::make_unique<CMkvBlockBlob>(BLOCK_BLOB_ALWAYS_SIMPLE);
        auto *simple = new KaxSimpleBlock;
        blob->attach(simple);
        OwnedFrame copy(CInlineFrame::copy_of(payload, payload_size));
        simple->SetParent(*cluster);
        simple->SetDiscardable(false);
        simple->SetKeyframe(key_flag);
        simple->AddFrame(track, timecode, *copy, LACING_AUTO, false);
        copy.release();
    }

    // Room for the wrapper before the cluster lists the block, so that the
    // push_back below cannot throw; grown geometrically, since a cluster of
    // small packets holds tens of thousands of blocks.
    if (cluster_blobs.size() == cluster_blobs.capacity())
        cluster_blobs.reserve(std::max(kFirstClusterBlobsCapacity, 2 * cluster_blobs.capacity()));
    cluster->AddBlockBlob(blob.get());
    CMkvBlockBlob *added = blob.release();
    cluster_blobs.push_back(added);

    if (is_video_stream(stream_index))
        previous_video_timestamps[static_cast<size_t>(stream_index)] = timestamp;

    if (cue_candidate && !cues->AddBlockBlob(*added))
        MKV_RAISE(MKV_ERROR_WRITE, kCueRefusedMessage);
}

int32_t CMkvMuxContext::write_block(const HostPacket &packet, int32_t block_kind, bool key_flag,
                                    int32_t block_duration)
{
    bool block_added = false;
    const int32_t status = with_handlers([&]() {
        const HostCodecContext &codec =
            *format_context->streams[static_cast<size_t>(packet.stream_index)]->codec;
        const uint8_t *payload = packet.data;
        int32_t payload_size = packet.size;
        ConvertedPayload converted;
        std::vector<uint8_t> av1_copy; // used only when a delimiter follows another OBU
        if (codec.codec_id == HOST_CODEC_AV1) {
            const Av1BlockPayload unit =
                strip_temporal_delimiters(packet.data, static_cast<size_t>(packet.size), av1_copy);
            payload = unit.data;
            payload_size = static_cast<int32_t>(unit.size);
        } else if (carries_annex_b(codec)) {
            if (host_avc_to_length_prefixed(packet.data, &converted.bytes, &payload_size) < 0 ||
                converted.bytes == nullptr || payload_size < 0)
                MKV_RAISE(MKV_ERROR_WRITE, codec.codec_id == HOST_CODEC_HEVC
                                               ? kHevcConversionFailedMessage
                                               : kConversionFailedMessage);
            payload = converted.bytes;
        }
        // A CueTime is unsigned: a key frame before time 0 cannot be indexed
        // (its time would be written as a huge unsigned value).
        const bool cue_candidate =
            codec.media_type == HOST_MEDIA_VIDEO && key_flag && packet.pts >= 0;
        const size_t blobs_before = cluster_blobs.size();
        try {
            add_block(block_kind, payload, static_cast<uint32_t>(payload_size), key_flag,
                      block_duration, packet.stream_index, packet.pts, cue_candidate);
        } catch (...) {
            block_added = cluster_blobs.size() > blobs_before;
            throw;
        }
        block_added = true;
    });
    // A refused cue point loses only the cue point: the block is written.
    return status == 0 || block_added ? 0 : kStatusFailed;
}
