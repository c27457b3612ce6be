/*
 * Splits a WebVTT packet into NOTE blocks, identifier line, settings line and cue text, without
 * copying: the spans point into the caller's bytes and are valid only as long as those are.
 * split_webvtt_cue moves one position forward through the packet, checking each part before
 * stepping past it. On failure cue may already hold the comments, so it is to be used only after a
 * true result.
 */
#include "codecs/bitstream/webvtt_cue.h"

#include <cstring>

namespace {

constexpr uint8_t kLineFeed = '\n';
constexpr uint8_t kCarriageReturn = '\r';
constexpr char kNote[] = "NOTE";
constexpr size_t kNoteSize = sizeof(kNote) - 1;
constexpr char kArrow[] = "-->";
constexpr size_t kArrowSize = sizeof(kArrow) - 1;
constexpr uint8_t kBlankLine[] = {kLineFeed, kLineFeed};

constexpr const char *kNoLinesProblem =
    "a WebVTT packet holds the cue identifier line, the settings line and the cue text, "
    "each line ending in LF.";
constexpr const char *kOpenNoteProblem = "a NOTE block in a WebVTT packet ends with a blank line.";
constexpr const char *kArrowProblem =
    "a WebVTT cue identifier, its settings and NOTE blocks cannot hold \"-->\".";
constexpr const char *kBlankLineProblem = "a WebVTT cue text cannot hold a blank line.";

// The first position of the `size` bytes of `needle` in [begin, end), or
// nullptr.
const uint8_t *find(const uint8_t *begin, const uint8_t *end, const void *needle, size_t size)
{
    const auto *bytes = static_cast<const uint8_t *>(needle);
    // The condition keeps the memchr length below from wrapping, as at least `size` bytes remain.
    // With 5 bytes left and a needle of 3, the first byte is looked for in 3 positions. The needle
    // must not be empty.
    for (const uint8_t *at = begin; static_cast<size_t>(end - at) >= size; ++at) {
        // Only where the whole needle still fits.
        at = static_cast<const uint8_t *>(
            std::memchr(at, bytes[0], static_cast<size_t>(end - at) - size + 1));
        if (at == nullptr) {
            return nullptr;
        }
        if (std::memcmp(at, bytes, size) == 0) {
            return at;
        }
    }
    return nullptr;
}

bool holds_arrow(const uint8_t *begin, const uint8_t *end)
{
    return find(begin, end, kArrow, kArrowSize) != nullptr;
}

// "NOTE" alone on its line or followed by a space or a tab.
bool starts_note(const uint8_t *at, const uint8_t *end)
{
    // The length is tested before memcmp so that a short tail is not read past its end. "NOTES"
    // fails the check of the next byte and so counts as an identifier.
    if (static_cast<size_t>(end - at) < kNoteSize || std::memcmp(at, kNote, kNoteSize) != 0) {
        return false;
    }
    if (static_cast<size_t>(end - at) == kNoteSize) {
        return true;
    }
    const uint8_t next = at[kNoteSize];
    return next == ' ' || next == '\t' || next == kLineFeed || next == kCarriageReturn;
}

CByteSpan span(const uint8_t *begin, const uint8_t *end)
{
    return CByteSpan{begin, static_cast<size_t>(end - begin)};
}

} // namespace

bool split_webvtt_cue(const uint8_t *data, size_t size, CWebvttCue &cue, const char *&problem)
{
    // Set in advance for the plain `return false` exits below, where a line end is missing. Other
    // refusals overwrite it, and success clears it.
    problem = kNoLinesProblem;
    if (data == nullptr || size == 0) {
        return false;
    }
    const uint8_t *const end = data + size;

    // NOTE blocks, each up to the blank line after it.
    const uint8_t *at = data;
    while (starts_note(at, end)) {
        const uint8_t *blank = find(at, end, kBlankLine, sizeof kBlankLine);
        if (blank == nullptr) {
            problem = kOpenNoteProblem;
            return false;
        }
        if (holds_arrow(at, blank)) {
            problem = kArrowProblem;
            return false;
        }
        // Steps over both line feeds, so that `at` is on the next NOTE block or on the identifier
        // line. For "NOTE a" and a blank line, `at` becomes 8 and the comments are the first 7
        // bytes, with one LF.
        at = blank + sizeof kBlankLine;
    }
    // The blank line after the last block is no part of the comments.
    cue.comments = at > data ? span(data, at - 1) : CByteSpan{};

    const auto *identifier_end =
        static_cast<const uint8_t *>(std::memchr(at, kLineFeed, static_cast<size_t>(end - at)));
    if (identifier_end == nullptr) {
        return false;
    }
    const uint8_t *settings = identifier_end + 1;
    const auto *settings_end = static_cast<const uint8_t *>(
        std::memchr(settings, kLineFeed, static_cast<size_t>(end - settings)));
    if (settings_end == nullptr) {
        return false;
    }
    // One search covers both lines: the arrow has no LF in it, so it cannot match across the line
    // end.
    if (holds_arrow(at, settings_end)) {
        problem = kArrowProblem;
        return false;
    }

    const uint8_t *text = settings_end + 1;
    const uint8_t *text_end = end;
    // Trailing line ends are dropped before the blank line test, so a packet may end in several of
    // them. A text of line ends alone becomes empty and is accepted.
    while (text_end > text && (text_end[-1] == kLineFeed || text_end[-1] == kCarriageReturn)) {
        --text_end;
    }
    // An LF at the very start makes a blank line together with the LF of the settings line, which
    // lies outside the range that find searches.
    if ((text < text_end && *text == kLineFeed) ||
        find(text, text_end, kBlankLine, sizeof kBlankLine) != nullptr) {
        problem = kBlankLineProblem;
        return false;
    }
    cue.identifier = span(at, identifier_end);
    cue.settings = span(settings, settings_end);
    cue.text = span(text, text_end);
    cue.block = span(at, text_end);
    problem = nullptr;
    return true;
}
