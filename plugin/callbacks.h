// The descriptors' three callbacks: they create, drive and destroy the
// per-output muxer context kept in the host's private area.
#ifndef MATROSKAENC_PLUGIN_CALLBACKS_H
#define MATROSKAENC_PLUGIN_CALLBACKS_H

#include <cstdint>

#include "matroskaenc/host_records.h"

int32_t write_header(HostFormatContext *context);
int32_t write_packet(HostFormatContext *context, HostPacket *packet);
int32_t write_trailer(HostFormatContext *context);

#endif
