// The end-to-end mode: mkvmux muxing about 1 GiB of generated input files
// against cat copying the same files into the same folder, in the same run;
// and mkvmux reading the video through a pipe (a streamed input) into a
// stream output;
// then the Matroska file of those inputs remuxed to Matroska and to WebM
// against cat + fsync of it, with mkvmux's peak memory.
#ifndef MATROSKAENC_BENCH_MKVMUX_MODE_H
#define MATROSKAENC_BENCH_MKVMUX_MODE_H

#include <cstdint>
#include <string>

#include "bench/json_writer.h"

namespace bench {

struct CMkvmuxSettings {
    std::string mkvmux_path; // the program to time
    std::string parent_dir;  // where the working folder is made
    int64_t input_bytes = 0; // total size of the generated inputs
    int runs = 0;
    bool keep_files = false;
    bool mux = true;   // the inputs muxed, against cat
    bool remux = true; // a Matroska file remuxed, against cat + fsync
};

// Generates the inputs, times both commands `runs` times each, removes the
// files (unless asked to keep them) and returns the figures.
CJsonObject run_mkvmux_mode(const CMkvmuxSettings &settings);

} // namespace bench

#endif
