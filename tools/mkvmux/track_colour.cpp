/*
 * Reads the colour options of a video track into a CVideoColour and writes such a colour out again
 * as metadata text. apply_colour_option picks a parser by option name: a name table or code check
 * for the H.273 fields, a bounded number for the light levels, and a small grammar for the
 * mastering display. Bad values leave through CUsageError before the field is assigned.
 * colour_metadata goes the other way and emits only the fields that are set, whether they came
 * from an option or from elsewhere.
 */
#include "tools/mkvmux/track_colour.h"

#include <charconv>
#include <cstdint>
#include <cstring>
#include <iterator>

#include "codecs/bitstream/h273_codes.h"
#include "codecs/bitstream/hdr_sei.h"
#include "matroskaenc/colour_metadata.h"
#include "tools/mkvmux/input_error.h"

namespace {

// One row of a name table. Several names may share a code ("pq" and "smpte2084" are both 16), so
// the tables are only searched from name to code.
struct CName {
    const char *name;
    uint64_t code;
};

// Names of the H.273 codes, as encoders and players spell them.
const CName kPrimariesNames[] = {
    {"bt709", 1},     {"unspecified", 2}, {"bt470m", 4},      {"bt470bg", 5},   {"smpte170m", 6},
    {"smpte240m", 7}, {"film", 8},        {"bt2020", 9},      {"smpte428", 10}, {"smpte431", 11},
    {"dci-p3", 11},   {"smpte432", 12},   {"display-p3", 12}, {"ebu3213", 22},
};
const CName kTransferNames[] = {
    {"bt709", 1},         {"unspecified", 2},   {"bt470m", 4},     {"bt470bg", 5},
    {"smpte170m", 6},     {"smpte240m", 7},     {"linear", 8},     {"log100", 9},
    {"log316", 10},       {"iec61966-2-4", 11}, {"bt1361e", 12},   {"srgb", 13},
    {"iec61966-2-1", 13}, {"bt2020-10", 14},    {"bt2020-12", 15}, {"pq", 16},
    {"smpte2084", 16},    {"smpte428", 17},     {"hlg", 18},       {"arib-std-b67", 18},
};
const CName kMatrixNames[] = {
    {"identity", 0},
    {"rgb", 0},
    {"bt709", 1},
    {"unspecified", 2},
    {"fcc", 4},
    {"bt470bg", 5},
    {"smpte170m", 6},
    {"bt601", 6},
    {"smpte240m", 7},
    {"ycgco", 8},
    {"bt2020nc", 9},
    {"bt2020", 9},
    {"bt2020c", 10},
    {"smpte2085", 11},
    {"chroma-derived-nc", 12},
    {"chroma-derived-c", 13},
    {"ictcp", 14},
};
const CName kRangeNames[] = {
    {"limited", kColourRangeBroadcast},
    {"tv", kColourRangeBroadcast},
    {"full", kColourRangeFull},
    {"pc", kColourRangeFull},
};

// The largest value accepted for both max-cll and max-fall.
constexpr uint64_t kMaxLightLevel = MKV_MAX_COLOUR_LIGHT_LEVEL;
// --mastering-display counts as the SEI does.
constexpr uint64_t kMaxChromaticity = kSeiMaxChromaticity;
// Used only in the error message; the grammar itself is in parse_mastering_display, and the two
// must be kept in step.
constexpr const char *kMasteringSyntax =
    "G(x,y)B(x,y)R(x,y)WP(x,y)L(max,min) with x and y in units of 0.00002 (0 to 50000) and "
    "the luminances in units of 0.0001 cd/m², e.g. "
    "G(8500,39850)B(6550,2300)R(35400,14600)WP(15635,16450)L(10000000,50)";

// Takes the table by reference so that its length is known at compile time; a new row then shows
// up in the error messages by itself.
template <size_t N> std::string names_of(const CName (&names)[N])
{
    std::string text;
    for (const CName &name : names) {
        text += (text.empty() ? "" : ", ") + std::string(name.name);
    }
    return text;
}

// The whole text must be a number: from_chars skips no spaces and takes no plus sign, and for
// "12x" it stops at the x, which fails the comparison with end. A number too large for 64 bits is
// reported through error.
bool parse_number(const std::string &text, uint64_t &value)
{
    const char *begin = text.data();
    const char *end = begin + text.size();
    const auto [stop, error] = std::from_chars(begin, end, value);
    return error == std::errc() && stop == end && begin != end;
}

// Tries the names first and then a number, so "pq" and "16" both give 16 for the transfer field.
// Names are compared exactly: "PQ" matches none, is no number either, and ends in the usage error.
template <size_t N>
uint64_t parse_code(const std::string &option, const std::string &value, EH273Field field,
                    const CName (&names)[N])
{
    for (const CName &name : names) {
        if (value == name.name) {
            return name.code;
        }
    }
    uint64_t code = 0;
    if (!parse_number(value, code)) {
        throw CUsageError("--" + option + " takes an ITU-T H.273 code of " +
                          h273_field_name(field) + " or one of the names " + names_of(names) +
                          ", not \"" + value + "\"");
    }
    // Only codes given as numbers are checked here. A name returns its table code directly, so a
    // row added to a table must carry a valid code.
    if (!is_h273_code(field, code)) {
        throw CUsageError("--" + option + " " + value + ": ITU-T H.273 reserves code " + value +
                          " of " + h273_field_name(field) + " (the names: " + names_of(names) +
                          ")");
    }
    return code;
}

// Zero is accepted, and the limit itself is still valid.
uint64_t parse_light_level(const std::string &option, const std::string &value)
{
    uint64_t level = 0;
    if (!parse_number(value, level) || level > kMaxLightLevel) {
        throw CUsageError("--" + option + " takes a whole number of cd/m² from 0 to " +
                          std::to_string(kMaxLightLevel) + ", not \"" + value + "\"");
    }
    return level;
}

// "NAME(a,b)" at text[at...]: the two numbers; at moves past it.
bool parse_pair(const std::string &text, size_t &at, const char *name, uint64_t &a, uint64_t &b)
{
    // For "G(8500,39850)" at 0, the comma is at 6 and the bracket at 12, so the numbers are the 4
    // characters from 2 and the 5 from 7, and at becomes 13.
    const size_t length = std::strlen(name);
    // The length is tested before the character after the name is read. Text that ends early makes
    // compare differ, so it is refused as well.
    if (text.compare(at, length, name) != 0 || at + length >= text.size() ||
        text[at + length] != '(') {
        return false;
    }
    const size_t comma = text.find(',', at + length + 1);
    const size_t close = text.find(')', at + length + 1);
    // In "G(5)B(1,2)" the first comma found belongs to the next group; it lies behind the closing
    // bracket, which gives the mistake away.
    if (comma == std::string::npos || close == std::string::npos || comma > close) {
        return false;
    }
    const std::string first = text.substr(at + length + 1, comma - at - length - 1);
    const std::string second = text.substr(comma + 1, close - comma - 1);
    // Moved before the numbers are parsed, so after false at may already have advanced; the caller
    // stops at the first false. A third number, as in "G(1,2,3)", leaves "2,3" as the second,
    // which is refused.
    at = close + 1;
    return parse_number(first, a) && parse_number(second, b);
}

// Nothing is written to colour until the whole value has been checked, so a thrown error leaves
// both mastering fields as they were.
void parse_mastering_display(const std::string &value, CVideoColour &colour)
{
    uint64_t xy[8] = {};
    uint64_t max = 0;
    uint64_t min = 0;
    size_t at = 0;
    // The groups must come in exactly this order, because each call starts where the one before it
    // stopped. The last test refuses text after the final bracket.
    bool valid =
        parse_pair(value, at, "G", xy[0], xy[1]) && parse_pair(value, at, "B", xy[2], xy[3]) &&
        parse_pair(value, at, "R", xy[4], xy[5]) && parse_pair(value, at, "WP", xy[6], xy[7]) &&
        parse_pair(value, at, "L", max, min) && at == value.size();
    for (const uint64_t coordinate : xy) {
        valid = valid && coordinate <= kMaxChromaticity;
    }
    // Bounding max is enough for both luminances, since min may not exceed it; equal values are
    // accepted.
    if (!valid || max > UINT32_MAX || min > max) {
        throw CUsageError("--mastering-display takes " + std::string(kMasteringSyntax) +
                          " (the smallest luminance not above the largest), not \"" + value + "\"");
    }
    const auto unit = [&](size_t i) {
        return static_cast<double>(xy[i]) / kSeiChromaticitiesPerUnit;
    };
    // The text gives green, blue, red and white, but red is stored first, so indexes 4 and 5 lead.
    // In units of 0.00002, a red x of 35400 becomes 0.708.
    colour.mastering_primaries =
        CMasteringPrimaries{unit(4), unit(5), unit(0), unit(1), unit(2), unit(3), unit(6), unit(7)};
    colour.mastering_luminance =
        CMasteringLuminance{static_cast<double>(max) / kSeiLuminancesPerCandela,
                            static_cast<double>(min) / kSeiLuminancesPerCandela};
}

// The shortest decimal that reads back as the same double.
std::string decimal(double value)
{
    // 32 characters hold the shortest form of any double, which needs at most 24. to_chars writes
    // no closing null, so the string is built from the range up to end.
    char text[32];
    const auto [end, error] = std::to_chars(text, text + sizeof text, value);
    return error == std::errc() ? std::string(text, end) : std::to_string(value);
}

} // namespace

const char *const kColourOptions[] = {"colour-primaries", "transfer", "matrix",           "range",
                                      "max-cll",          "max-fall", "mastering-display"};
// The header declares the array without a bound, so other files can't take its size and need this
// count.
const size_t kColourOptionCount = std::size(kColourOptions);

// An option that matches no branch leaves colour untouched without an error. A name added to
// kColourOptions therefore needs a branch here too, and a line in colour_options_help.
void apply_colour_option(const std::string &option, const std::string &value, CVideoColour &colour)
{
    if (option == "colour-primaries") {
        colour.primaries = parse_code(option, value, EH273Field::primaries, kPrimariesNames);
    } else if (option == "transfer") {
        colour.transfer_characteristics =
            parse_code(option, value, EH273Field::transfer, kTransferNames);
    } else if (option == "matrix") {
        colour.matrix_coefficients = parse_code(option, value, EH273Field::matrix, kMatrixNames);
    } else if (option == "range") {
        // Unlike the H.273 fields, the range takes names only; a number is refused. The return on
        // a match skips the throw behind the loop.
        for (const CName &name : kRangeNames) {
            if (value == name.name) {
                colour.range = name.code;
                return;
            }
        }
        throw CUsageError("--range is limited (tv) or full (pc), not \"" + value + "\"");
    } else if (option == "max-cll") {
        colour.max_cll = parse_light_level(option, value);
    } else if (option == "max-fall") {
        colour.max_fall = parse_light_level(option, value);
    } else if (option == "mastering-display") {
        parse_mastering_display(value, colour);
    }
}

std::string colour_options_help()
{
    return "  --colour-primaries P  colour primaries of a video track: an ITU-T H.273 code\n"
           "                        or bt709, bt470bg, smpte170m, bt2020, dci-p3,\n"
           "                        display-p3, ...\n"
           "  --transfer T          transfer characteristics: a code or bt709, srgb,\n"
           "                        bt2020-10, pq (smpte2084), hlg (arib-std-b67), ...\n"
           "  --matrix M            matrix coefficients: a code or identity (rgb), bt709,\n"
           "                        bt601 (smpte170m), bt2020nc (bt2020), ictcp, ...\n"
           "  --range R             limited (tv) or full (pc)\n"
           "  --max-cll N           maximum content light level, cd/m²\n"
           "  --max-fall N          maximum frame-average light level, cd/m²\n"
           "  --mastering-display G(x,y)B(x,y)R(x,y)WP(x,y)L(max,min)\n"
           "                        the mastering display's primaries and white point in\n"
           "                        units of 0.00002 and its luminance in units of 0.0001\n"
           "                        cd/m², as x265's --master-display takes them\n"
           "                        (by default a track's colour is what its stream states)\n";
}

std::vector<std::pair<const char *, std::string>> colour_metadata(const CVideoColour &colour)
{
    std::vector<std::pair<const char *, std::string>> keys;
    // Tests whether the field is set, not whether it is zero: matrix code 0 (identity) is a real
    // value and is written as "0".
    const auto add = [&](const char *key, const std::optional<uint64_t> &value) {
        if (value) {
            keys.emplace_back(key, std::to_string(*value));
        }
    };
    add(MKV_METADATA_COLOUR_PRIMARIES, colour.primaries);
    add(MKV_METADATA_COLOUR_TRANSFER, colour.transfer_characteristics);
    add(MKV_METADATA_COLOUR_MATRIX, colour.matrix_coefficients);
    // The range is written as a word, not a number, and any set value other than full becomes
    // limited.
    if (colour.range) {
        keys.emplace_back(MKV_METADATA_COLOUR_RANGE, *colour.range == kColourRangeFull
                                                         ? MKV_COLOUR_RANGE_FULL
                                                         : MKV_COLOUR_RANGE_LIMITED);
    }
    add(MKV_METADATA_COLOUR_BITS_PER_CHANNEL, colour.bits_per_channel);
    add(MKV_METADATA_COLOUR_CHROMA_SUBSAMPLING_HORZ, colour.chroma_subsampling_horz);
    add(MKV_METADATA_COLOUR_CHROMA_SUBSAMPLING_VERT, colour.chroma_subsampling_vert);
    add(MKV_METADATA_COLOUR_CHROMA_SITING_HORZ, colour.chroma_siting_horz);
    add(MKV_METADATA_COLOUR_CHROMA_SITING_VERT, colour.chroma_siting_vert);
    add(MKV_METADATA_COLOUR_MAX_CLL, colour.max_cll);
    add(MKV_METADATA_COLOUR_MAX_FALL, colour.max_fall);
    if (const auto &p = colour.mastering_primaries) {
        std::string text;
        // Eight decimals joined by commas, in the order red, green, blue, white, x before y; this
        // is not the order in which --mastering-display takes them.
        for (const double value : {p->red_x, p->red_y, p->green_x, p->green_y, p->blue_x, p->blue_y,
                                   p->white_x, p->white_y}) {
            text += (text.empty() ? "" : ",") + decimal(value);
        }
        keys.emplace_back(MKV_METADATA_COLOUR_MASTERING_PRIMARIES, text);
    }
    // The largest comes first: L(10000000,50), in units of 0.0001, becomes "1000,0.005".
    if (const auto &l = colour.mastering_luminance) {
        keys.emplace_back(MKV_METADATA_COLOUR_MASTERING_LUMINANCE,
                          decimal(l->max) + "," + decimal(l->min));
    }
    return keys;
}
