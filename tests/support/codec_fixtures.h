// Codec configurations worked out by hand, shared by the builder tests and
// the tests that mux them: OpusHeads, an AV1 sequence header, HEVC
// parameter sets, and the records built from them.
#ifndef MATROSKAENC_TESTS_SUPPORT_CODEC_FIXTURES_H
#define MATROSKAENC_TESTS_SUPPORT_CODEC_FIXTURES_H

#include <cstdint>

#include "tests/support/builder_check.h"

namespace codec_fixtures {

using builder_check::Bytes;
using builder_check::cat;

inline const Bytes kOpusMagic = {'O', 'p', 'u', 's', 'H', 'e', 'a', 'd'};

// Stereo, family 0: version 1, 2 channels, pre-skip 312 (38 01), input rate
// 48000 (80 BB 00 00), gain 0, family 0.
inline const Bytes kOpusStereoHead =
    cat({kOpusMagic, {0x01, 0x02, 0x38, 0x01, 0x80, 0xBB, 0x00, 0x00, 0x00, 0x00, 0x00}});

// 5.1, family 1: 6 channels, pre-skip 3840 (00 0F), input rate 44100
// (44 AC 00 00), gain +1 dB (256 in Q7.8: 00 01), 4 streams of which 2
// coupled, channels in Vorbis order: L C R Ls Rs LFE -> 0 4 1 2 3 5.
inline const Bytes kOpusSurroundHead =
    cat({kOpusMagic,
         {0x01, 0x06, 0x00, 0x0F, 0x44, 0xAC, 0x00, 0x00, 0x00, 0x01, 0x01},
         {0x04, 0x02},
         {0x00, 0x04, 0x01, 0x02, 0x03, 0x05}});

// Bytes from a string of '0' and '1' (anything else separates fields),
// closed with the trailing one bit and zeros to the next byte.
inline Bytes with_trailing_bits(const char *fields)
{
    Bytes bytes;
    unsigned count = 0;
    const auto put = [&](bool bit) {
        if (count % 8 == 0) {
            bytes.push_back(0);
        }
        if (bit) {
            bytes.back() = static_cast<uint8_t>(bytes.back() | 0x80 >> count % 8);
        }
        ++count;
    };
    for (const char *c = fields; *c != '\0'; ++c) {
        if (*c == '0' || *c == '1') {
            put(*c == '1');
        }
    }
    put(true);
    return bytes;
}

// AV1 sequence header payload: main profile, 1920x1080, level 4.0 (8),
// main tier, 8-bit 4:2:0.
inline const Bytes kAv1MainPayload = with_trailing_bits(
    "000 0 0"       // seq_profile 0, still_picture, reduced_still_picture_header
    " 0 0 00000"    // timing_info_present, initial_display_delay_present, one operating point
    " 000000000000" // operating_point_idc[0]
    " 01000 0"      // seq_level_idx[0] 8, seq_tier[0]
    " 1010 1010"    // frame width and height bits: 11 each
    " 11101111111 10000110111" // max_frame_width_minus_1 1919, max_frame_height_minus_1 1079
    " 0 0 1 1"      // frame_id_numbers_present, 128x128 superblocks, filter intra, intra edge
    " 1 1 1 1 1"    // interintra, masked compound, warped motion, dual filter, order hint
    " 1 1"          // jnt_comp, ref_frame_mvs
    " 1 1 110"      // choose screen content tools, choose integer mv, order_hint_bits_minus_1
    " 0 1 1"        // superres, cdef, restoration
    " 0 0 0 0 00 0" // high_bitdepth, mono_chrome, no colour description, color_range,
                    // chroma_sample_position 0, separate_uv_delta_q
    " 0");          // film_grain_params_present

// A Sequence Header OBU (type 1, with its size field) around a payload.
inline Bytes av1_sequence_header_obu(const Bytes &payload)
{
    return cat({{0x0A, static_cast<uint8_t>(payload.size())}, payload});
}

inline const Bytes kAv1TemporalDelimiter = {0x12, 0x00};
// Marker and version, profile 0 and level 8, 4:2:0 (subsampling x and y), 0.
inline const Bytes kAv1MainRecordHeader = {0x81, 0x08, 0x0C, 0x00};
inline const Bytes kAv1MainRecord =
    cat({kAv1MainRecordHeader, av1_sequence_header_obu(kAv1MainPayload)});

// HEVC Main profile, level 3.1 (93), 1280x720, 4:2:0, 8-bit, one temporal
// layer. The general profile_tier_level is 01 | 60 00 00 00 (compatible
// with Main and Main 10) | 90 00 00 00 00 00 (progressive, frame only) |
// 5D; every run of two zeros before a byte up to 03 carries an
// emulation-prevention 03.
inline const Bytes kHevcVps = {0x40, 0x01, 0x0C, 0x01, 0xFF, 0xFF, 0x01, 0x60,
                               0x00, 0x00, 0x03, 0x00, 0x90, 0x00, 0x00, 0x03,
                               0x00, 0x00, 0x03, 0x00, 0x5D, 0x97, 0x02, 0x40};
// 42 01 header; 01: VPS 0, sps_max_sub_layers_minus1 0, temporal id nesting;
// the profile_tier_level; then SPS 0, chroma_format_idc 1, 1280x720, no
// conformance window, bit depths 8 and 8 (A0 02 80 80 2D 16 ...), and the
// rest of a complete SPS without VUI.
inline const Bytes kHevcSps = {0x42, 0x01, 0x01, 0x01, 0x60, 0x00, 0x00, 0x03, 0x00, 0x90,
                               0x00, 0x00, 0x03, 0x00, 0x00, 0x03, 0x00, 0x5D, 0xA0, 0x02,
                               0x80, 0x80, 0x2D, 0x16, 0x59, 0x79, 0x24, 0x49, 0xAC, 0x80};
inline const Bytes kHevcPps = {0x44, 0x01, 0xC0, 0x71, 0x81, 0x12};
inline const Bytes kStartCode4 = {0x00, 0x00, 0x00, 0x01};
inline const Bytes kStartCode3 = {0x00, 0x00, 0x01};
inline const Bytes kHevcAnnexB =
    cat({kStartCode4, kHevcVps, kStartCode4, kHevcSps, kStartCode4, kHevcPps});

// The record's 23 fixed bytes for kHevcSps: version 1; profile space 0,
// main tier, profile 1; compatibility and constraint flags and level as in
// the SPS; min_spatial_segmentation_idc 0 and parallelism 0 (not given);
// chroma format 1; bit depths 8 and 8; no average frame rate; constant
// frame rate 0, one temporal layer, nested, 4-byte lengths; then the
// number of arrays.
inline Bytes hevc_main_header(uint8_t arrays)
{
    return {0x01, 0x01, 0x60, 0x00, 0x00, 0x00, 0x90, 0x00, 0x00, 0x00, 0x00,  0x00,
            0x5D, 0xF0, 0x00, 0xFC, 0xFD, 0xF8, 0xF8, 0x00, 0x00, 0x0F, arrays};
}

// One array: completeness 0 and the type, the count, each unit behind its length.
inline Bytes hevc_array(uint8_t type, std::initializer_list<Bytes> units)
{
    Bytes array = {type, 0x00, static_cast<uint8_t>(units.size())};
    for (const Bytes &unit : units) {
        const Bytes length = {static_cast<uint8_t>(unit.size() >> 8),
                              static_cast<uint8_t>(unit.size())};
        array = cat({array, length, unit});
    }
    return array;
}

inline const Bytes kHevcMainArrays =
    cat({hevc_array(0x20, {kHevcVps}), hevc_array(0x21, {kHevcSps}), hevc_array(0x22, {kHevcPps})});
inline const Bytes kHevcMainRecord = cat({hevc_main_header(3), kHevcMainArrays});

} // namespace codec_fixtures

#endif
