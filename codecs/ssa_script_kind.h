// Which of the two script formats an SSA/ASS header is written in: SSA v4
// (ScriptType v4.00, [V4 Styles], events beginning with Marked) has the
// CodecID S_TEXT/SSA; Advanced SSA (v4.00+, [V4+ Styles], events beginning
// with Layer) and a header that says neither, or both, have S_TEXT/ASS.
#ifndef MATROSKAENC_CODECS_SSA_SCRIPT_KIND_H
#define MATROSKAENC_CODECS_SSA_SCRIPT_KIND_H

#include <cstddef>
#include <cstdint>

#include "codecs/track_fields.h"
#include "matroskaenc/host_records.h"

constexpr char kSsaCodecId[] = "S_TEXT/SSA";
constexpr char kAssCodecId[] = "S_TEXT/ASS";

// True when the script header says SSA v4 somewhere and Advanced SSA
// nowhere. Reads no byte at or after header + size.
bool is_ssa_v4_script(const uint8_t *header, size_t size);

// The CodecID of an SSA/ASS stream, from its script header.
CTrackIdentity ssa_identity(const HostStream &stream, bool webm);

#endif
