// One file of the conformance matrix: what goes into it (streams, their
// host parameters and packets, chapters) and what a reader must find in it.
#ifndef MATROSKAENC_TESTS_CONFORMANCE_GENERATOR_FILE_PLAN_H
#define MATROSKAENC_TESTS_CONFORMANCE_GENERATOR_FILE_PLAN_H

#include <cstdint>
#include <string>
#include <vector>

#include "tools/synthetic_media/encoded_stream.h"

namespace conformance {

struct CTrackPlan {
    // Host side.
    int32_t media_type = 0;
    uint32_t codec_id = 0;
    std::string language; // empty: no "language" entry
    std::string name;     // empty: no "description" entry
    int width = 0;
    int height = 0;
    int sample_rate = 0;
    int channels = 0;
    int bit_rate = 0;
    int block_align = 0;
    int frame_size = 0;
    int sample_format = 0;                  // HOST_SAMPLE_FORMAT_* of the decoded samples
    synthetic_media::CEncodedStream stream; // for subtitles duration_ms is the subtitle duration
    // Reader side.
    std::string matroska_codec_id;
    int fps = 0;             // frames per second of a video showing the demo picture
    int bit_depth = 0;       // bits per sample a reader must report, 0: not checked
    int wave_format_tag = 0; // the WAVE format tag of an "A_MS/ACM" track
    int aac_object_type = 0; // the MPEG-4 audio object type of an AAC track
    std::string profile;     // the codec profile a reader must report; empty: none
    // The tone's pitch on each speaker of the decoded sound, in the order
    // L R C LFE BL BR (as a decoder outputs them); 0: not checked there.
    // Empty: the track holds no tone.
    std::vector<double> speaker_pitches_hz;
};

struct CChapterPlan {
    int64_t start_ms;
    std::string title;
};

struct CFilePlan {
    std::string name;
    bool webm = false;
    std::vector<CTrackPlan> tracks;
    std::vector<CChapterPlan> chapters;
    bool with_packets = true;
    int min_clusters = 0; // the file is meant to hold more clusters than this
    // The length of the source the streams were encoded from, which a
    // player must report as the file's; 0: not stated.
    int64_t source_ms = 0;
};

// Every file of the matrix, encoded.
std::vector<CFilePlan> conformance_matrix();

} // namespace conformance

#endif
