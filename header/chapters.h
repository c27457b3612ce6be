// The host's chapters as one edition of chapter atoms.
#ifndef MATROSKAENC_HEADER_CHAPTERS_H
#define MATROSKAENC_HEADER_CHAPTERS_H

#include <cstdint>
#include <optional>

#include <ebml/IOCallback.h>

#include "matroskaenc/host_records.h"

// Writes the Chapters element at the output's position and returns where it
// starts; nothing (and no position) when the host has no chapters.
std::optional<uint64_t> write_chapters(libebml::IOCallback &io, const HostFormatContext &context);

#endif
