// The host's chapters as one edition of chapter atoms. WebM keeps the
// subset its players read: no edition UID or flags, no chapter flags.
#ifndef MATROSKAENC_HEADER_CHAPTERS_H
#define MATROSKAENC_HEADER_CHAPTERS_H

#include <cstdint>
#include <optional>

#include <ebml/IOCallback.h>

#include "header/doc_kind.h"
#include "matroskaenc/host_records.h"

// Writes the Chapters element at the output's position and returns where it
// starts; nothing (and no position) when the host has no chapters.
std::optional<uint64_t> write_chapters(libebml::IOCallback &io, const HostFormatContext &context,
                                       EDocKind kind);

// The EditionUID of an output written at `seconds` (the clock's low 32 bits):
// the first draw of a linear congruential generator seeded with them, below
// 32768 and never 0.
uint64_t edition_uid_for(uint32_t seconds);

#endif
