/*
 * matroskaenc: the stream metadata keys of a video stream's colour.
 *
 * The plug-in writes a video track's Colour element (Matroska and WebM)
 * from what the stream's configuration states: the AV1 sequence header's
 * color_config and the HDR metadata OBUs of an AV1 configuration record,
 * an H.264 or HEVC SPS's bit depth, chroma format and VUI (range, colour
 * description, chroma location) and the mastering display colour volume
 * and content light level SEI of an Annex-B configuration or an HEVC
 * record's arrays, a VP9 VP codec configuration record's bit depth, chroma
 * subsampling, range and colour description. A stream that states none of
 * its own (only its codec's defaults) gets no Colour element.
 *
 * Each key below gives its field or overrides what the configuration
 * states; a key of any video stream gives a Colour element, of a stream
 * of another media type it is refused. Values are decimal unless said
 * otherwise. A value that is not of the key's form, or a code ITU-T H.273
 * reserves, fails write_header with a report naming the stream, the key
 * and the value, before anything is written. A file with a Colour element
 * declares DocTypeVersion 4.
 */
#ifndef MATROSKAENC_COLOUR_METADATA_H
#define MATROSKAENC_COLOUR_METADATA_H

/* ITU-T H.273 ColourPrimaries: 1 BT.709, 2 unspecified, 4 BT.470 M, 5 BT.470
 * B/G, 6 SMPTE 170M, 7 SMPTE 240M, 8 film, 9 BT.2020, 10 SMPTE ST 428-1,
 * 11 SMPTE RP 431-2 (DCI-P3), 12 SMPTE EG 432-1 (Display P3), 22 EBU
 * Tech. 3213-E. */
#define MKV_METADATA_COLOUR_PRIMARIES "colour_primaries"
/* TransferCharacteristics: 1 BT.709, 2 unspecified, 4 to 18, among them
 * 13 sRGB, 14 and 15 BT.2020, 16 SMPTE ST 2084 (PQ), 18 ARIB STD-B67
 * (HLG). */
#define MKV_METADATA_COLOUR_TRANSFER "colour_transfer"
/* MatrixCoefficients: 0 identity (RGB), 1 BT.709, 2 unspecified, 4 to 14,
 * among them 6 SMPTE 170M (BT.601), 9 BT.2020 non-constant luminance,
 * 14 ICtCp. */
#define MKV_METADATA_COLOUR_MATRIX "colour_matrix"
/* "limited" (broadcast range, Range 1) or "full" (Range 2). */
#define MKV_METADATA_COLOUR_RANGE "colour_range"
#define MKV_COLOUR_RANGE_LIMITED "limited"
#define MKV_COLOUR_RANGE_FULL "full"
/* BitsPerChannel: 1 to 16. */
#define MKV_METADATA_COLOUR_BITS_PER_CHANNEL "colour_bits_per_channel"
#define MKV_MAX_COLOUR_BITS_PER_CHANNEL 16
/* ChromaSubsamplingHorz and ChromaSubsamplingVert: the chroma samples left
 * out for each one kept, 0 to 8 (4:2:0: 1 and 1; 4:2:2: 1 and 0). */
#define MKV_METADATA_COLOUR_CHROMA_SUBSAMPLING_HORZ "colour_chroma_subsampling_horz"
#define MKV_METADATA_COLOUR_CHROMA_SUBSAMPLING_VERT "colour_chroma_subsampling_vert"
#define MKV_MAX_COLOUR_CHROMA_SUBSAMPLING 8
/* ChromaSitingHorz: 1 left collocated, 2 half; ChromaSitingVert: 1 top
 * collocated, 2 half (0: unspecified). */
#define MKV_METADATA_COLOUR_CHROMA_SITING_HORZ "colour_chroma_siting_horz"
#define MKV_METADATA_COLOUR_CHROMA_SITING_VERT "colour_chroma_siting_vert"
/* MaxCLL and MaxFALL in cd/m^2, 0 to 65535. */
#define MKV_METADATA_COLOUR_MAX_CLL "colour_max_cll"
#define MKV_METADATA_COLOUR_MAX_FALL "colour_max_fall"
#define MKV_MAX_COLOUR_LIGHT_LEVEL 65535
/* The mastering display's CIE 1931 chromaticities, eight decimals from 0
 * to 1 separated by commas: red x, red y, green x, green y, blue x, blue y,
 * white point x, white point y; BT.2020 primaries and a D65 white point:
 * "0.708,0.292,0.17,0.797,0.131,0.046,0.3127,0.329". */
#define MKV_METADATA_COLOUR_MASTERING_PRIMARIES "colour_mastering_primaries"
/* Its luminance in cd/m^2, the largest then the smallest, separated by a
 * comma, 0 <= smallest <= largest: "1000,0.0001". */
#define MKV_METADATA_COLOUR_MASTERING_LUMINANCE "colour_mastering_luminance"

#endif
