// A WebVTT packet taken apart (host_constants.h gives its form): the NOTE
// blocks in front of the cue, the identifier and settings lines and the
// cue text, each a span of the packet's bytes.
#ifndef MATROSKAENC_CODECS_BITSTREAM_WEBVTT_CUE_H
#define MATROSKAENC_CODECS_BITSTREAM_WEBVTT_CUE_H

#include <cstddef>
#include <cstdint>

struct CByteSpan {
    const uint8_t *data = nullptr;
    size_t size = 0;

    bool empty() const { return size == 0; }
};

struct CWebvttCue {
    // The NOTE blocks, each line ending in LF, one blank line between two
    // blocks (none after the last).
    CByteSpan comments;
    CByteSpan identifier; // without its line end
    CByteSpan settings;   // without its line end
    CByteSpan text;       // without line ends after its last line
    // Identifier LF settings LF text: the packet without its NOTE blocks.
    CByteSpan block;
};

// Takes `size` bytes apart; on a packet of another form returns false and
// points `problem` at a constant text saying what is wrong.
bool split_webvtt_cue(const uint8_t *data, size_t size, CWebvttCue &cue, const char *&problem);

#endif
