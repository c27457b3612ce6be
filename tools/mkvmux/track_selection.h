// Which tracks of an input are muxed: --track N[,M...] (numbers as
// mkvmux --list shows them, from 1, in the order given) and --no-video,
// --no-audio, --no-subtitles.
#ifndef MATROSKAENC_TOOLS_MKVMUX_TRACK_SELECTION_H
#define MATROSKAENC_TOOLS_MKVMUX_TRACK_SELECTION_H

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

struct CTrackChoice {
    std::vector<size_t> numbers; // empty: every track
    bool no_video = false;
    bool no_audio = false;
    bool no_subtitles = false;

    bool any() const { return !numbers.empty() || no_video || no_audio || no_subtitles; }
};

// Reads "N" or "N,M,..." (each from 1, none twice); false for anything
// else.
bool parse_track_numbers(const std::string &text, std::vector<size_t> &numbers);

// The indexes of the selected tracks among tracks of these media types
// (HOST_MEDIA_*), in the order --track gives or else the input's. Throws
// CUsageError naming the input for a number it does not have and when
// nothing is left.
std::vector<size_t> select_tracks(const CTrackChoice &choice,
                                  const std::vector<int32_t> &media_types,
                                  const std::string &input);

#endif
