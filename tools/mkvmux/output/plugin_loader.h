// Loading libmatroskaenc.so: from --plugin PATH, else beside the program
// (or one folder up, where a build tree keeps it), else from the library
// folder of the tree the program is installed in (P/lib for P/bin/mkvmux),
// else from the library folder configured for installing.
#ifndef MATROSKAENC_TOOLS_MKVMUX_OUTPUT_PLUGIN_LOADER_H
#define MATROSKAENC_TOOLS_MKVMUX_OUTPUT_PLUGIN_LOADER_H

#include <string>
#include <vector>

#include "matroskaenc/muxer.h"

struct CPlugin {
    std::string path;
    const MuxerDescriptor *matroska = nullptr;
    const MuxerDescriptor *webm = nullptr;
};

// The places tried, in order, when no path is given.
std::vector<std::string> plugin_candidates();
// Loads the plug-in (RTLD_NOW | RTLD_LOCAL) and looks up both exports;
// throws CInputError listing what was tried. The library stays loaded for
// the life of the process.
CPlugin load_plugin(const std::string &explicit_path);

#endif
