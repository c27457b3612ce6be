/*
 * Keeps packets in buffers of its own and hands them out in the order they were added, counting
 * the bytes handed out towards the bytes stored.
 */
#include "tools/mkvmux/inputs/memory_track.h"

CMemoryTrack::CMemoryTrack(const HostCodecContext &codec, std::vector<uint8_t> config,
                           std::string description)
{
    codec_ = codec;
    set_config(std::move(config));
    description_ = std::move(description);
}

void CMemoryTrack::add_packet(const uint8_t *data, size_t size, int64_t pts_ms, int64_t duration_ms,
                              bool key)
{
    packets_.push_back(
        CStoredPacket{std::vector<uint8_t>(data, data + size), pts_ms, duration_ms, key});
    total_ += size;
}

bool CMemoryTrack::next_packet(CInputPacket &packet)
{
    if (next_ >= packets_.size()) {
        return false;
    }
    const CStoredPacket &stored = packets_[next_++];
    // The packet only borrows the stored bytes: its data pointer is good while this track lives.
    packet.data = stored.data.data();
    packet.size = static_cast<int32_t>(stored.data.size());
    packet.pts_ms = stored.pts_ms;
    packet.duration_ms = stored.duration_ms;
    packet.key = stored.key;
    read_ += stored.data.size();
    return true;
}

std::unique_ptr<CMemoryTrack> CMemoryTrack::from_start() const
{
    // Without a configuration the pointer is null and the range is empty. The copy's next_ and
    // read_ keep their initial zeros.
    const uint8_t *config = codec_.codec_config;
    auto copy = std::make_unique<CMemoryTrack>(
        codec_, std::vector<uint8_t>(config, config + (config ? codec_.codec_config_size : 0)),
        description_);
    copy->packets_ = packets_;
    copy->total_ = total_;
    return copy;
}
