// A track whose packets are held in memory: the demo's encoders fill one.
#ifndef MATROSKAENC_TOOLS_MKVMUX_INPUTS_MEMORY_TRACK_H
#define MATROSKAENC_TOOLS_MKVMUX_INPUTS_MEMORY_TRACK_H

#include <memory>
#include <string>
#include <vector>

#include "tools/mkvmux/inputs/input_track.h"

class CMemoryTrack : public CInputTrack {
  public:
    CMemoryTrack(const HostCodecContext &codec, std::vector<uint8_t> config,
                 std::string description);

    void add_packet(const uint8_t *data, size_t size, int64_t pts_ms, int64_t duration_ms,
                    bool key);
    size_t packet_count() const { return packets_.size(); }
    // A copy that reads the packets again from the first.
    std::unique_ptr<CMemoryTrack> from_start() const;

    bool next_packet(CInputPacket &packet) override;
    uint64_t bytes_read() const override { return read_; }
    uint64_t bytes_total() const override { return total_; }

  private:
    struct CStoredPacket {
        std::vector<uint8_t> data;
        int64_t pts_ms;
        int64_t duration_ms;
        bool key;
    };
    std::vector<CStoredPacket> packets_;
    size_t next_ = 0;
    uint64_t read_ = 0;
    uint64_t total_ = 0;
};

#endif
