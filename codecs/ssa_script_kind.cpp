/*
 * Scans a script header line by line for signs of each format and picks the CodecID from what it
 * finds. is_ssa_v4_script cuts the header at line feeds, trims each line, notes whether it lies in
 * the events section and passes it to weigh, which raises flags in one shared CEvidence and does
 * not lower them. The verdict waits for the last line, so a contrary sign late in the header still
 * counts.
 */
#include "codecs/ssa_script_kind.h"

#include <cstring>

namespace {

// A line of the header without its line end and the white space around it.
struct CHeaderLine {
    // Points into the caller's header, so a line is valid only as long as those bytes are.
    const uint8_t *begin = nullptr;
    size_t length = 0;
};

bool is_blank(uint8_t byte)
{
    return byte == ' ' || byte == '\t' || byte == '\r' || byte == '\n';
}

CHeaderLine trimmed(const uint8_t *begin, const uint8_t *end)
{
    while (begin != end && is_blank(*begin)) {
        ++begin;
    }
    // Testing against begin stops an all-blank line here with length 0.
    while (end != begin && is_blank(end[-1])) {
        --end;
    }
    return {begin, static_cast<size_t>(end - begin)};
}

uint8_t lower(uint8_t byte)
{
    return byte >= 'A' && byte <= 'Z' ? static_cast<uint8_t>(byte - 'A' + 'a') : byte;
}

// The line begins with `text` (lower case), in any case.
bool begins_with(const CHeaderLine &line, const char *text)
{
    const size_t length = std::strlen(text);
    if (line.length < length) {
        return false;
    }
    for (size_t i = 0; i < length; ++i) {
        if (lower(line.begin[i]) != static_cast<uint8_t>(text[i])) {
            return false;
        }
    }
    return true;
}

// The line is `text` (lower case), in any case.
bool is(const CHeaderLine &line, const char *text)
{
    // The length test keeps "v4.00+" from passing as "v4.00", which begins_with alone would
    // accept.
    return line.length == std::strlen(text) && begins_with(line, text);
}

// The value after "Key:", trimmed.
CHeaderLine value_after(const CHeaderLine &line, size_t key_length)
{
    return trimmed(line.begin + key_length, line.begin + line.length);
}

// What one line of the header says of the format.
struct CEvidence {
    bool ssa = false;
    bool ass = false;
};

void weigh(const CHeaderLine &line, bool in_events, CEvidence &evidence)
{
    if (is(line, "[v4 styles]")) {
        evidence.ssa = true;
    }
    if (is(line, "[v4+ styles]")) {
        evidence.ass = true;
    }
    if (begins_with(line, "scripttype:")) {
        const CHeaderLine value = value_after(line, std::strlen("scripttype:"));
        evidence.ssa = evidence.ssa || is(value, "v4.00");
        evidence.ass = evidence.ass || is(value, "v4.00+");
    }
    // The style sections have Format lines too, so one counts only within the events: "Format:
    // Marked, Start" there speaks for SSA.
    if (in_events && begins_with(line, "format:")) {
        const CHeaderLine fields = value_after(line, std::strlen("format:"));
        evidence.ssa = evidence.ssa || begins_with(fields, "marked");
        evidence.ass = evidence.ass || begins_with(fields, "layer");
    }
}

} // namespace

bool is_ssa_v4_script(const uint8_t *header, size_t size)
{
    if (header == nullptr) {
        return false;
    }
    CEvidence evidence;
    bool in_events = false;
    const uint8_t *end = header + size;
    for (const uint8_t *pos = header; pos != end;) {
        const void *line_feed = std::memchr(pos, '\n', static_cast<size_t>(end - pos));
        const uint8_t *line_end =
            line_feed != nullptr ? static_cast<const uint8_t *>(line_feed) : end;
        const CHeaderLine line = trimmed(pos, line_end);
        // Every section heading updates the flag, so the next one after the events ends them.
        if (line.length > 0 && line.begin[0] == '[') {
            in_events = is(line, "[events]");
        }
        weigh(line, in_events, evidence);
        pos = line_feed != nullptr ? line_end + 1 : end;
    }
    return evidence.ssa && !evidence.ass;
}

CTrackIdentity ssa_identity(const HostStream &stream, bool)
{
    const HostCodecContext &codec = *stream.codec;
    // A negative size counts as empty; cast directly, it would become a huge length.
    const size_t size =
        codec.codec_config_size > 0 ? static_cast<size_t>(codec.codec_config_size) : 0;
    CTrackIdentity identity;
    identity.codec_id = is_ssa_v4_script(codec.codec_config, size) ? kSsaCodecId : kAssCodecId;
    return identity;
}
