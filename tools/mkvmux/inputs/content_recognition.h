// Recognising an input's kind by its first bytes, for inputs whose name
// says nothing (no or an unknown extension, a pipe).
#ifndef MATROSKAENC_TOOLS_MKVMUX_INPUTS_CONTENT_RECOGNITION_H
#define MATROSKAENC_TOOLS_MKVMUX_INPUTS_CONTENT_RECOGNITION_H

#include "tools/mkvmux/inputs/parsers/byte_view.h"

// The kind the bytes show, by the name the kind has on the command line
// (an extension of it: "ivf", "h264", "aac", "mp3", "ac3", "flac", "ogg",
// "wav", "srt", "ass", "vtt", "mkv"); nullptr when they show none.
const char *recognise_content(CByteView bytes);
// Bytes of an input's start that recognition looks at: a stream is read
// this far (or to its end) before it is recognised.
constexpr size_t kRecognitionBytes = 64 * 1024;

#endif
