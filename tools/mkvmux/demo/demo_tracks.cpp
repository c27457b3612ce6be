// The demo's tracks for each output format, and its chapters.
#include "tools/mkvmux/demo/demo_tracks.h"

#include <stdexcept>

#include "tools/mkvmux/input_error.h"

namespace {

constexpr int64_t kChapterMs = 1000;

struct CDemoTrackKind {
    // A function, not a track: nothing is encoded until make_demo_tracks() picks the row, so the
    // other format's encoders do not run.
    std::unique_ptr<CMemoryTrack> (*make)();
    const char *name;
    const char *language;
    bool webm; // a track of the WebM file, else of the Matroska file
};

// In the order of the files' tracks: video, audio, subtitles.
const CDemoTrackKind kDemoTrackKinds[] = {
    {encode_demo_vp9, "Colour bars (VP9)", "und", true},
    {encode_demo_vp8, "Colour bars (VP8)", "und", false},
    {encode_demo_h264, "Colour bars (H.264)", "und", false},
    {encode_demo_av1, "Colour bars (AV1)", "und", false},
    {encode_demo_hevc, "Colour bars (HEVC)", "und", false},
    {encode_demo_opus, "Two tones (Opus)", "und", true},
    {encode_demo_vorbis, "Two tones (Vorbis)", "und", false},
    {encode_demo_flac, "Two tones (FLAC)", "und", false},
    {encode_demo_adpcm, "Two tones (IMA ADPCM)", "und", false},
    {make_demo_srt, "Captions (text)", "eng", false},
    {make_demo_ssa, "Captions (styled)", "eng", false},
};

} // namespace

// Takes the table's rows of one format in table order: two for WebM, nine for Matroska.
std::vector<CDemoTrack> make_demo_tracks(bool webm)
{
    std::vector<CDemoTrack> tracks;
    for (const CDemoTrackKind &kind : kDemoTrackKinds) {
        if (kind.webm != webm) {
            continue;
        }
        // Any standard exception ends the whole call: the tracks made before it are destroyed with
        // the vector, and the caller gets no partial list. The message names the row, as in: demo
        // track "Colour bars (VP9)": followed by the encoder's own text.
        try {
            tracks.push_back({kind.make(), kind.name, kind.language});
        } catch (const std::exception &error) {
            throw CInputError(std::string("demo track \"") + kind.name + "\": " + error.what());
        }
    }
    return tracks;
}

std::vector<CTrackTag> demo_tags()
{
    return {{"COMMENT", "colour bars, a moving square, the frame number and a tone"}};
}

std::vector<CChapter> demo_chapters()
{
    // Starts at 0, 1000 and 2000 ms; the last lies inside the demo only while kDemoSeconds is
    // above 2.
    return {
        {0, "Opening", "demo"}, {kChapterMs, "Middle", "demo"}, {2 * kChapterMs, "Ending", "demo"}};
}
