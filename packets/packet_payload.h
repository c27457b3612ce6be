// The bytes a packet's block carries: the packet's own, or the host's
// length-prefixed form of an Annex-B packet, released when done.
#ifndef MATROSKAENC_PACKETS_PACKET_PAYLOAD_H
#define MATROSKAENC_PACKETS_PACKET_PAYLOAD_H

#include <cstddef>
#include <cstdint>

#include "header/track_table.h"
#include "matroskaenc/host_records.h"

class CPacketPayload {
  public:
    // Raises when the host cannot convert the packet.
    CPacketPayload(const HostPacket &packet, EPayloadForm form);
    ~CPacketPayload();
    CPacketPayload(const CPacketPayload &) = delete;
    CPacketPayload &operator=(const CPacketPayload &) = delete;

    const uint8_t *data() const { return data_; }
    size_t size() const { return size_; }

  private:
    const uint8_t *data_ = nullptr;
    size_t size_ = 0;
    uint8_t *converted_ = nullptr; // the host's buffer, when there is one
};

#endif
