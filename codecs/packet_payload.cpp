/*
 * Chooses the bytes a block carries by payload form. data_ ends up pointing into the packet,
 * scratch_ or the host's converted buffer, so the packet must outlive this object unless it was
 * converted.
 */
#include "codecs/packet_payload.h"

#include "codecs/bitstream/codec_error.h"
#include "codecs/av1_temporal_unit.h"
#include "matroskaenc/host_constants.h"
#include "matroskaenc/host_services.h"

namespace {

constexpr const char *kConversionFailedMessage =
    "H.264 payload could not be converted to length-prefixed form.";
constexpr const char *kHevcConversionFailedMessage =
    "HEVC payload could not be converted to length-prefixed form.";

} // namespace

CPacketPayload::CPacketPayload(const HostPacket &packet, EPayloadForm form, uint32_t codec_id)
    : data_(packet.data), size_(static_cast<size_t>(packet.size))
{
    if (form == EPayloadForm::av1_temporal_unit) {
        const CAv1BlockPayload unit = strip_temporal_delimiters(data_, size_, scratch_);
        data_ = unit.data;
        size_ = unit.size;
        return;
    }
    // The remaining forms, WebVTT included, keep the packet's own bytes set above.
    if (form != EPayloadForm::annex_b) {
        return;
    }
    // Passed in as the packet's size and read back as the converted size.
    int32_t size = packet.size;
    const int32_t status = host_avc_to_length_prefixed(packet.data, &converted_, &size);
    if (status < 0) {
        converted_ = nullptr; // a failed conversion hands out no buffer
    }
    if (status < 0 || converted_ == nullptr || size < 0) {
        // The destructor does not run when the constructor raises, so a buffer that came with a
        // negative size is freed here.
        if (converted_ != nullptr) {
            host_free(converted_);
        }
        converted_ = nullptr;
        refuse_codec_bytes(codec_id == HOST_CODEC_HEVC ? kHevcConversionFailedMessage
                                                       : kConversionFailedMessage);
    }
    data_ = converted_;
    size_ = static_cast<size_t>(size);
}

CPacketPayload::~CPacketPayload()
{
    if (converted_ != nullptr) {
        host_free(converted_);
    }
}
