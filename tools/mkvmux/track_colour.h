// A video track's colour on the command line: the options that set its
// fields (ITU-T H.273 codes or their names, the range, HDR10 metadata in
// x265's syntax), and the stream metadata keys that hand it to the plug-in
// (matroskaenc/colour_metadata.h).
#ifndef MATROSKAENC_TOOLS_MKVMUX_TRACK_COLOUR_H
#define MATROSKAENC_TOOLS_MKVMUX_TRACK_COLOUR_H

#include <string>
#include <utility>
#include <vector>

#include "codecs/bitstream/colour_fields.h"

// The options, by their names without "--".
extern const char *const kColourOptions[];
extern const size_t kColourOptionCount;

// Sets the field of option (one of kColourOptions) from value; throws
// CUsageError naming the option and the value when it is not one the
// option takes.
void apply_colour_option(const std::string &option, const std::string &value, CVideoColour &colour);

// The --help lines of the options.
std::string colour_options_help();

// The colour's fields as the plug-in's stream metadata: key and value.
std::vector<std::pair<const char *, std::string>> colour_metadata(const CVideoColour &colour);

#endif
