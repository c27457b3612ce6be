/*
 * Turns the payload of a Colour element into a CVideoColour, setting a field only once its value
 * has passed a check. matroska_colour walks the children and hands the known ones to helpers for
 * coded values, bounded numbers, the range and the nested mastering metadata. A child that fails
 * its check does not stop the walk. take_code and take_number warn about what they leave out,
 * while take_range and take_mastering leave it out silently.
 */
#include "tools/mkvmux/inputs/matroska_colour.h"

#include <string>

#include "codecs/bitstream/h273_codes.h"
#include "tools/mkvmux/inputs/parsers/ebml_walker.h"
#include "tools/mkvmux/inputs/parsers/matroska_ids.h"
#include "tools/mkvmux/report.h"

namespace {

constexpr size_t kChromaticities = 8;
constexpr uint64_t kMostBitsPerChannel = 16;
constexpr uint64_t kMostSubsampling = 8;
constexpr uint64_t kMostLightLevel = 0xFFFF;

void leave_out(const char *element, const std::string &value)
{
    report_warning("the Colour element's " + std::string(element) + " " + value +
                   " is not a value the format allows: left out");
}

// into is written on success only: an undecodable or undefined code leaves it empty, or holding
// the value of an earlier duplicate.
void take_code(CByteView data, EH273Field field, const char *element, std::optional<uint64_t> &into)
{
    uint64_t value = 0;
    if (!ebml_uint(data, value) || !is_h273_code(field, value)) {
        leave_out(element, std::to_string(value));
        return;
    }
    into = value;
}

// The bound itself is accepted: with most at 16, a 16 is stored, and a 17 is reported and left
// out.
void take_number(CByteView data, uint64_t most, const char *element, std::optional<uint64_t> &into)
{
    uint64_t value = 0;
    if (!ebml_uint(data, value) || value > most) {
        leave_out(element, std::to_string(value));
        return;
    }
    into = value;
}

// Range 0 (unspecified) and 3 (derived) are no colour keys: left out.
void take_range(CByteView data, CVideoColour &colour)
{
    uint64_t value = 0;
    if (ebml_uint(data, value) && (value == kColourRangeBroadcast || value == kColourRangeFull)) {
        colour.range = value;
    }
}

// Collects the values first and sets the two results after the walk, since the children may come
// in any order and each result needs its whole set. Seven chromaticities out of eight set no
// primaries, but the luminances can still be taken, and the other way round.
void take_mastering(CByteView payload, uint64_t offset, CVideoColour &colour)
{
    double chromaticity[kChromaticities] = {};
    bool found[kChromaticities] = {};
    double luminance[2] = {};
    bool has_luminance[2] = {};
    CEbmlChildren children(payload, offset);
    CEbmlElement child;
    CByteView data;
    while (children.next(child, data)) {
        double value = 0.0;
        if (!ebml_float(data, value)) {
            continue;
        }
        if (child.id >= mkv::kPrimaryRChromaticityX && child.id <= mkv::kWhitePointChromaticityY) {
            // Relies on the eight IDs being consecutive: the distance from the first one is the
            // array index, up to 7 for kWhitePointChromaticityY.
            const size_t i = child.id - mkv::kPrimaryRChromaticityX;
            // Assigned, not or-ed, so of duplicates the last readable one decides, both for the
            // value and for whether it counts as found. A NaN fails the comparison.
            found[i] = value >= 0.0 && value <= 1.0;
            chromaticity[i] = value;
        } else if (child.id == mkv::kLuminanceMax || child.id == mkv::kLuminanceMin) {
            const size_t i = child.id == mkv::kLuminanceMax ? 0 : 1;
            has_luminance[i] = value >= 0.0;
            luminance[i] = value;
        }
    }
    bool all = true;
    for (const bool one : found) {
        all = all && one;
    }
    if (all) {
        const double *c = chromaticity;
        colour.mastering_primaries =
            CMasteringPrimaries{c[0], c[1], c[2], c[3], c[4], c[5], c[6], c[7]};
    }
    // Equal luminances pass. A maximum of 1000 with a minimum of 0.01 is kept; with a minimum of
    // 1200, neither is.
    if (has_luminance[0] && has_luminance[1] && luminance[1] <= luminance[0]) {
        colour.mastering_luminance = CMasteringLuminance{luminance[0], luminance[1]};
    }
}

} // namespace

CVideoColour matroska_colour(const std::vector<uint8_t> &payload)
{
    CVideoColour colour;
    const CByteView bytes(payload.data(), payload.size());
    CEbmlChildren children(bytes, 0);
    CEbmlElement child;
    CByteView data;
    while (children.next(child, data)) {
        switch (child.id) {
        case mkv::kMatrixCoefficients:
            take_code(data, EH273Field::matrix, "MatrixCoefficients", colour.matrix_coefficients);
            break;
        case mkv::kTransferCharacteristics:
            take_code(data, EH273Field::transfer, "TransferCharacteristics",
                      colour.transfer_characteristics);
            break;
        case mkv::kPrimaries:
            take_code(data, EH273Field::primaries, "Primaries", colour.primaries);
            break;
        case mkv::kBitsPerChannel: {
            uint64_t bits = 0;
            // 0 says the bit depth is not given.
            if (ebml_uint(data, bits) && bits > 0) {
                // Decodes the same bytes again, now for the upper bound; the first read only sorts
                // out 0 and unreadable data, which are dropped without a warning.
                take_number(data, kMostBitsPerChannel, "BitsPerChannel", colour.bits_per_channel);
            }
            break;
        }
        case mkv::kChromaSubsamplingHorz:
            take_number(data, kMostSubsampling, "ChromaSubsamplingHorz",
                        colour.chroma_subsampling_horz);
            break;
        case mkv::kChromaSubsamplingVert:
            take_number(data, kMostSubsampling, "ChromaSubsamplingVert",
                        colour.chroma_subsampling_vert);
            break;
        case mkv::kChromaSitingHorz:
            take_number(data, kChromaSitingHalf, "ChromaSitingHorz", colour.chroma_siting_horz);
            break;
        case mkv::kChromaSitingVert:
            take_number(data, kChromaSitingHalf, "ChromaSitingVert", colour.chroma_siting_vert);
            break;
        case mkv::kRange:
            take_range(data, colour);
            break;
        case mkv::kMaxCll:
            take_number(data, kMostLightLevel, "MaxCLL", colour.max_cll);
            break;
        case mkv::kMaxFall:
            take_number(data, kMostLightLevel, "MaxFALL", colour.max_fall);
            break;
        case mkv::kMasteringMetadata:
            take_mastering(data, child.data_offset(), colour);
            break;
        default:
            break;
        }
    }
    return colour;
}
