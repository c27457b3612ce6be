// The bytes a packet's block carries: the packet's own, the host's
// length-prefixed form of an Annex-B packet (released when done), or an AV1
// temporal unit without its temporal delimiters.
#ifndef MATROSKAENC_CODECS_PACKET_PAYLOAD_H
#define MATROSKAENC_CODECS_PACKET_PAYLOAD_H

#include <cstddef>
#include <cstdint>
#include <vector>

#include "codecs/payload_form.h"
#include "matroskaenc/host_records.h"

class CPacketPayload {
  public:
    // Raises a CCodecError when the host cannot convert the packet, or when
    // an AV1 packet's OBUs do not fit it.
    CPacketPayload(const HostPacket &packet, EPayloadForm form, uint32_t codec_id);
    ~CPacketPayload();
    CPacketPayload(const CPacketPayload &) = delete;
    CPacketPayload &operator=(const CPacketPayload &) = delete;

    const uint8_t *data() const { return data_; }
    size_t size() const { return size_; }

  private:
    const uint8_t *data_ = nullptr;
    size_t size_ = 0;
    uint8_t *converted_ = nullptr; // the host's buffer, when there is one
    std::vector<uint8_t> scratch_; // a rearranged AV1 unit (rare: a delimiter mid-unit)
};

#endif
