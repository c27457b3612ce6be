#include "plugin/callbacks.h"

#include <new>

#include "plugin/handlers.h"
#include "plugin/matroskaenc.h"

namespace {

// The word of the host's private area that holds the context reference.
CMkvMuxContext **slot_of(HostFormatContext *context)
{
    if (context == nullptr || context->muxer_slot == nullptr)
        return nullptr;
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
    if (slot == nullptr)
        return kStatusFailed;
    *slot = nullptr;
    // A context that cannot be created is a failure like any other: reported
    // once, the slot left empty.
    const int32_t created = with_handlers([&] { *slot = new CMkvMuxContext(context); });
    if (created != 0)
        return created;
    return (*slot)->WriteHeader();
}

int32_t write_packet(HostFormatContext *context, HostPacket *packet)
{
    CMkvMuxContext *muxer = context_in_slot(context);
    if (muxer == nullptr)
        return kStatusFailed;
    return muxer->WritePacket(packet);
}

int32_t write_trailer(HostFormatContext *context)
{
    CMkvMuxContext **slot = slot_of(context);
    if (slot == nullptr || *slot == nullptr)
        return kStatusFailed;
    const int32_t result = (*slot)->WriteTrailer();
    delete *slot;
    *slot = nullptr;
    return result;
}
