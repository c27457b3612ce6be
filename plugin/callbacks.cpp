#include "plugin/callbacks.h"

#include <memory>

#include "errors/base_exception.h"
#include "errors/error_report.h"
#include "muxer/mux_context.h"

namespace {

constexpr const char *kSlotTakenMessage =
    "write_header was called for an output that already has a muxer context; the first one is "
    "kept.";

// The word of the host's private area that holds the context reference.
CMkvMuxContext **slot_of(HostFormatContext *context)
{
    if (context == nullptr || context->muxer_slot == nullptr) {
        return nullptr;
    }
    return static_cast<CMkvMuxContext **>(context->muxer_slot);
}

CMkvMuxContext *context_in_slot(HostFormatContext *context)
{
    CMkvMuxContext **slot = slot_of(context);
    return slot != nullptr ? *slot : nullptr;
}

} // namespace

int32_t write_header(HostFormatContext *context)
{
    CMkvMuxContext **slot = slot_of(context);
    if (slot == nullptr) {
        return kStatusFailed;
    }
    return with_handlers([&] {
        if (*slot != nullptr) {
            MKV_RAISE(MKV_ERROR_WRITE, kSlotTakenMessage);
        }
        // The context joins the slot before the header is written: after a
        // failed header, write_trailer releases it.
        *slot = new CMkvMuxContext(context);
        (*slot)->WriteHeader();
    });
}

int32_t write_packet(HostFormatContext *context, HostPacket *packet)
{
    CMkvMuxContext *muxer = context_in_slot(context);
    if (muxer == nullptr) {
        return kStatusFailed;
    }
    return with_handlers([&] { muxer->WritePacket(packet); });
}

int32_t write_trailer(HostFormatContext *context)
{
    CMkvMuxContext **slot = slot_of(context);
    if (slot == nullptr || *slot == nullptr) {
        return kStatusFailed;
    }
    const std::unique_ptr<CMkvMuxContext> muxer(*slot);
    *slot = nullptr;
    // After a failed header the host keeps that failure's report: the
    // trailer only releases the context.
    if (muxer->header_failed()) {
        return kStatusFailed;
    }
    return with_handlers([&] { muxer->WriteTrailer(); });
}
