/*
 * Reads a stream's colour metadata strings into a CVideoColour. read_colour_keys first looks for a
 * known key: without one it returns nothing, and a key on a stream that is not video raises an
 * error. H.273 codes and bounded numbers are then read through tables that pair a key with the
 * member it fills, while range and mastering data have readers of their own. An absent key leaves
 * its field unset, and a value that fails its check raises MKV_ERROR_WRITE, so a partly read
 * colour is not returned.
 */
#include "header/colour_keys.h"

#include <charconv>
#include <cmath>
#include <cstring>
#include <string>
#include <vector>

#include "codecs/bitstream/h273_codes.h"
#include "errors/base_exception.h"
#include "header/stream_metadata.h"
#include "matroskaenc/colour_metadata.h"
#include "matroskaenc/host_constants.h"

namespace {

using CField = std::optional<uint64_t> CVideoColour::*;

// A key of an H.273 code.
struct CCodeKey {
    const char *key;
    EH273Field field;
    // Pointer to the CVideoColour member that receives the code, so one reader serves all rows.
    CField member;
};
constexpr CCodeKey kCodeKeys[] = {
    {MKV_METADATA_COLOUR_PRIMARIES, EH273Field::primaries, &CVideoColour::primaries},
    {MKV_METADATA_COLOUR_TRANSFER, EH273Field::transfer, &CVideoColour::transfer_characteristics},
    {MKV_METADATA_COLOUR_MATRIX, EH273Field::matrix, &CVideoColour::matrix_coefficients},
};

// A key of a whole number within bounds.
struct CNumberKey {
    const char *key;
    // Both bounds are inclusive.
    uint64_t least;
    uint64_t most;
    CField member;
};
constexpr CNumberKey kNumberKeys[] = {
    {MKV_METADATA_COLOUR_BITS_PER_CHANNEL, 1, MKV_MAX_COLOUR_BITS_PER_CHANNEL,
     &CVideoColour::bits_per_channel},
    {MKV_METADATA_COLOUR_CHROMA_SUBSAMPLING_HORZ, 0, MKV_MAX_COLOUR_CHROMA_SUBSAMPLING,
     &CVideoColour::chroma_subsampling_horz},
    {MKV_METADATA_COLOUR_CHROMA_SUBSAMPLING_VERT, 0, MKV_MAX_COLOUR_CHROMA_SUBSAMPLING,
     &CVideoColour::chroma_subsampling_vert},
    {MKV_METADATA_COLOUR_CHROMA_SITING_HORZ, 0, kChromaSitingHalf,
     &CVideoColour::chroma_siting_horz},
    {MKV_METADATA_COLOUR_CHROMA_SITING_VERT, 0, kChromaSitingHalf,
     &CVideoColour::chroma_siting_vert},
    {MKV_METADATA_COLOUR_MAX_CLL, 0, MKV_MAX_COLOUR_LIGHT_LEVEL, &CVideoColour::max_cll},
    {MKV_METADATA_COLOUR_MAX_FALL, 0, MKV_MAX_COLOUR_LIGHT_LEVEL, &CVideoColour::max_fall},
};

// Keys with a reader of their own. They are listed for first_colour_key: a key left out here would
// go unnoticed on a stream that has no other colour key.
constexpr const char *kOtherKeys[] = {MKV_METADATA_COLOUR_RANGE,
                                      MKV_METADATA_COLOUR_MASTERING_PRIMARIES,
                                      MKV_METADATA_COLOUR_MASTERING_LUMINANCE};

// An x and a y for red, green, blue and the white point: 4 * 2 = 8.
constexpr size_t kChromaticityCount = 8;
constexpr size_t kLuminanceCount = 2;

// The text in wanted completes "must be ...". For example, stream 2 with bounds 0 and 5 reports:
// Stream 2: metadata "key" must be a whole number from 0 to 5, not "9".
[[noreturn]] void refuse(uint32_t index, const char *key, const char *value,
                         const std::string &wanted)
{
    const std::string message = "Stream " + std::to_string(index) + ": metadata \"" + key +
                                "\" must be " + wanted + ", not \"" + value + "\".";
    MKV_RAISE(MKV_ERROR_WRITE, message.c_str());
}

// from_chars takes no leading space or plus sign, no minus sign for an unsigned type, and reports
// overflow as an error. Comparing stop with end refuses trailing text: "12" gives 12, while "12a",
// "+12" and "" return false.
bool parse_whole(const char *value, uint64_t &number)
{
    const char *end = value + std::strlen(value);
    const auto [stop, error] = std::from_chars(value, end, number);
    return error == std::errc() && stop == end && value != end;
}

// Decimals separated by commas, as many as `values` holds room for.
bool parse_decimals(const char *value, std::vector<double> &values, size_t count)
{
    const char *at = value;
    const char *end = value + std::strlen(value);
    values.clear();
    // A comma is required between numbers but not after the last. With count 2, "1000,0.01"
    // succeeds, "1000" fails at the missing comma, and "1000,0.01," fails the final test because
    // text is left over.
    while (values.size() < count) {
        double number = 0.0;
        const auto [stop, error] = std::from_chars(at, end, number);
        // from_chars also accepts "inf" and "nan", which would slip through or confuse the
        // callers' range tests.
        if (error != std::errc() || stop == at || !std::isfinite(number)) {
            return false;
        }
        values.push_back(number);
        at = stop;
        if (values.size() < count) {
            if (at == end || *at != ',') {
                return false;
            }
            ++at;
        }
    }
    return at == end;
}

void read_code(const HostStream &stream, uint32_t index, const CCodeKey &key, CVideoColour &colour)
{
    const char *value = metadata_value(stream, key.key);
    if (value == nullptr) {
        return;
    }
    uint64_t code = 0;
    const std::string field = h273_field_name(key.field);
    if (!parse_whole(value, code)) {
        refuse(index, key.key, value, "a decimal ITU-T H.273 code of " + field);
    }
    // A number that parses but is no usable code gets a message of its own, so the host can tell a
    // typing error from a reserved code.
    if (!is_h273_code(key.field, code)) {
        const std::string message = "Stream " + std::to_string(index) + ": metadata \"" + key.key +
                                    "\" is \"" + value + "\", a code ITU-T H.273 reserves for " +
                                    field + ".";
        MKV_RAISE(MKV_ERROR_WRITE, message.c_str());
    }
    colour.*key.member = code;
}

void read_number(const HostStream &stream, uint32_t index, const CNumberKey &key,
                 CVideoColour &colour)
{
    const char *value = metadata_value(stream, key.key);
    if (value == nullptr) {
        return;
    }
    uint64_t number = 0;
    if (!parse_whole(value, number) || number < key.least || number > key.most) {
        refuse(index, key.key, value,
               "a whole number from " + std::to_string(key.least) + " to " +
                   std::to_string(key.most));
    }
    colour.*key.member = number;
}

void read_range(const HostStream &stream, uint32_t index, CVideoColour &colour)
{
    const char *value = metadata_value(stream, MKV_METADATA_COLOUR_RANGE);
    if (value == nullptr) {
        return;
    }
    // The comparison is exact, so a different letter case is refused.
    if (std::strcmp(value, MKV_COLOUR_RANGE_LIMITED) == 0) {
        colour.range = kColourRangeBroadcast;
    } else if (std::strcmp(value, MKV_COLOUR_RANGE_FULL) == 0) {
        colour.range = kColourRangeFull;
    } else {
        refuse(index, MKV_METADATA_COLOUR_RANGE, value,
               "\"" MKV_COLOUR_RANGE_LIMITED "\" or \"" MKV_COLOUR_RANGE_FULL "\"");
    }
}

void read_mastering_primaries(const HostStream &stream, uint32_t index, CVideoColour &colour)
{
    const char *key = MKV_METADATA_COLOUR_MASTERING_PRIMARIES;
    const char *value = metadata_value(stream, key);
    if (value == nullptr) {
        return;
    }
    std::vector<double> xy;
    bool valid = parse_decimals(value, xy, kChromaticityCount);
    // After a failed parse xy holds just the numbers read before the failure. The loop can turn
    // valid to false but not back to true, so that failure survives.
    for (const double coordinate : xy) {
        valid = valid && coordinate >= 0.0 && coordinate <= 1.0;
    }
    if (!valid) {
        refuse(index, key, value,
               "eight chromaticities from 0 to 1 separated by commas (red x, red y, green x, "
               "green y, blue x, blue y, white point x, white point y)");
    }
    // refuse does not return, so xy holds exactly eight values here.
    colour.mastering_primaries =
        CMasteringPrimaries{xy[0], xy[1], xy[2], xy[3], xy[4], xy[5], xy[6], xy[7]};
}

void read_mastering_luminance(const HostStream &stream, uint32_t index, CVideoColour &colour)
{
    const char *key = MKV_METADATA_COLOUR_MASTERING_LUMINANCE;
    const char *value = metadata_value(stream, key);
    if (value == nullptr) {
        return;
    }
    std::vector<double> luminance;
    // The parse must come first in this condition: luminance[1] exists only once it has succeeded.
    // The largest value is given first, so "1000,0.005" passes and "0.005,1000" is refused; equal
    // values pass.
    if (!parse_decimals(value, luminance, kLuminanceCount) || luminance[1] < 0.0 ||
        luminance[1] > luminance[0]) {
        refuse(index, key, value,
               "the largest and the smallest luminance in cd/m² separated by a comma, the "
               "smallest from 0 to the largest");
    }
    colour.mastering_luminance = CMasteringLuminance{luminance[0], luminance[1]};
}

// The first colour key the stream has, or nullptr.
const char *first_colour_key(const HostStream &stream)
{
    // The search follows the tables, not the order of the host's metadata, so with several keys
    // present the one reported is the first in table order.
    for (const CCodeKey &key : kCodeKeys) {
        if (metadata_value(stream, key.key) != nullptr) {
            return key.key;
        }
    }
    for (const CNumberKey &key : kNumberKeys) {
        if (metadata_value(stream, key.key) != nullptr) {
            return key.key;
        }
    }
    for (const char *key : kOtherKeys) {
        if (metadata_value(stream, key) != nullptr) {
            return key;
        }
    }
    return nullptr;
}

} // namespace

std::optional<CVideoColour> read_colour_keys(const HostStream &stream, uint32_t index)
{
    const char *first = first_colour_key(stream);
    if (first == nullptr) {
        return std::nullopt;
    }
    // Checked before any value is read, so a malformed colour value on an audio stream is reported
    // as a key on the wrong kind of stream.
    if (stream.codec->media_type != HOST_MEDIA_VIDEO) {
        const std::string message = "Stream " + std::to_string(index) + ": metadata \"" + first +
                                    "\" describes a video stream's colour; this stream is not "
                                    "video.";
        MKV_RAISE(MKV_ERROR_WRITE, message.c_str());
    }
    CVideoColour colour;
    // The first value refused ends the reading, so a host with several bad values learns of them
    // one at a time.
    for (const CCodeKey &key : kCodeKeys) {
        read_code(stream, index, key, colour);
    }
    for (const CNumberKey &key : kNumberKeys) {
        read_number(stream, index, key, colour);
    }
    read_range(stream, index, colour);
    read_mastering_primaries(stream, index, colour);
    read_mastering_luminance(stream, index, colour);
    return colour;
}
