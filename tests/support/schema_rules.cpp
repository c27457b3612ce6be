/*
 * Holds a static table with a row for each element and answers lookups on it by ID and by place.
 * Small constexpr builders make the value rules of the rows. The named IDs serve both as a
 * master's own ID and as the parent column of its children, which is what ties the flat rows into
 * a tree. rule_of finds a row through an index built on its first call, and rule_for starts from
 * that row and then tests the parent. Nothing here judges a file: a caller reads the row it gets
 * and applies it.
 */
#include "tests/support/schema_rules.h"

#include <initializer_list>
#include <iterator>
#include <unordered_map>

namespace schema {
namespace {

// The kind alone says everything, so low, high and the value list keep their defaults. It serves
// integers and binaries alike: PixelWidth may not be 0, and SegmentUUID, a binary of 16 bytes,
// must have at least one bit set.
constexpr CValueRule not_zero()
{
    // Needs no initializer, because each member of CValueRule has a default one. Without those
    // defaults this would leave members uninitialized, which a constexpr function may not do
    // before C++20.
    CValueRule rule;
    rule.kind = ERange::not_zero;
    return rule;
}

// Both ends belong to the range, so equal ends pin a value: EBMLMaxIDLength has between(4, 4),
// which only 4 meets. The bounds are doubles, exact for integers up to 2^53, and a larger limit
// may be rounded. The upper bound of BlockAddIDValue, 1.8446744073709552e19, is 2^64, one more
// than the largest uint64_t, so only its lower bound of 2 can exclude a value.
constexpr CValueRule between(double low, double high)
{
    CValueRule rule;
    rule.kind = ERange::between;
    rule.low = low;
    rule.high = high;
    return rule;
}

// Flags are coded as unsigned integers, so the type alone would admit 2 or 255; this narrows them
// to 0 and 1.
constexpr CValueRule flag()
{
    return between(0, 1);
}

// The bound itself is excluded: with above(0) a Duration of 0 breaks the rule and 0.5 keeps it.
// high stays 0 and is no upper limit for this kind.
constexpr CValueRule above(double low)
{
    CValueRule rule;
    rule.kind = ERange::above;
    rule.low = low;
    return rule;
}

// Differs from above() only at the bound, which is allowed here: LuminanceMin may be exactly 0,
// while SamplingFrequency, which uses above(0), may not.
constexpr CValueRule at_least(double low)
{
    CValueRule rule;
    rule.kind = ERange::at_least;
    rule.low = low;
    return rule;
}

// The floating counterpart of between(), with a kind of its own because between is defined for
// integers. Pick the builder by the type column of the row: chromaticities are V::floating and use
// this one.
constexpr CValueRule float_between(double low, double high)
{
    CValueRule rule;
    rule.kind = ERange::float_between;
    rule.low = low;
    rule.high = high;
    return rule;
}

// Takes at most kMostValues (16) values, since the rule stores them in a fixed array; the longest
// list in use, kPrimaries, has 14. A longer list in a constexpr constant would not compile,
// because the write past the array is no constant expression. Raise kMostValues before adding such
// a list.
constexpr CValueRule one_of(std::initializer_list<uint64_t> values)
{
    CValueRule rule;
    rule.kind = ERange::one_of;
    for (uint64_t value : values) {
        // value_count is the next free slot and, after the loop, the number of values. For {0, 1,
        // 2} it ends at 3, and the 13 slots left stay 0. Those zeros are not allowed values, so a
        // reader must stop at value_count: TrackType's list has no 0, though its unused slots do.
        rule.values[rule.value_count++] = value;
    }
    return rule;
}

// Fills the value column of rows that have to set a later one. The rows are initialized by
// position, so CRC-32 can give its length of 4 only after naming some value rule.
constexpr CValueRule kAnyValue{};

// Masters that others stand in.
constexpr uint32_t kEbml = 0x1A45DFA3;
// IDs are written as they stand in a file, with the EBML length marker kept in the leading bits.
// 0x4281 starts with the bits 01, which marks a two-byte ID, and 0xAE starts with a 1 bit, which
// marks a one-byte ID. An ID with its marker stripped would match no row.
constexpr uint32_t kDocTypeExtension = 0x4281;
// Segment and Cluster are the two rows with kUnknownSize; in other elements an unknown size is not
// allowed.
constexpr uint32_t kSegment = 0x18538067;
// The one row with limits written out, {0, 2}: a Segment may do without a SeekHead or have up to
// two. One that is present needs at least one Seek.
constexpr uint32_t kSeekHead = 0x114D9B74;
constexpr uint32_t kSeek = 0x4DBB;
constexpr uint32_t kInfo = 0x1549A966;
constexpr uint32_t kCluster = 0x1F43B675;
// A BlockGroup holds exactly one Block, whereas SimpleBlock stands directly in the Cluster and any
// number of times. Both are plain binaries to this table, which says nothing of the header inside
// their payload.
constexpr uint32_t kBlockGroup = 0xA0;
constexpr uint32_t kBlockAdditions = 0x75A1;
constexpr uint32_t kBlockMore = 0xA6;
// Optional in the Segment, but a Tracks that is present must hold at least one TrackEntry.
// Minimums count within the parent, so a file without Tracks breaks no TrackEntry rule.
constexpr uint32_t kTracks = 0x1654AE6B;
constexpr uint32_t kTrackEntry = 0xAE;
// Neither this row nor those of its children carry W, so WebM keeps no part of the mapping.
constexpr uint32_t kBlockAdditionMapping = 0x41E4;
constexpr uint32_t kVideo = 0xE0;
// The rows below Colour repeat the minimum version of 4, because a row takes nothing over from its
// parent's row. A new child needs its own version and its own W flag; left out, the version would
// default to 1.
constexpr uint32_t kColour = 0x55B0;
constexpr uint32_t kMastering = 0x55D0;
constexpr uint32_t kProjection = 0x7670;
constexpr uint32_t kAudio = 0xE1;
// Every level below needs at least one entry: a CuePoint in Cues, a CueTrackPositions in each
// CuePoint. An empty Cues therefore breaks the rules, while leaving it out does not.
constexpr uint32_t kCues = 0x1C53BB6B;
constexpr uint32_t kCuePoint = 0xBB;
constexpr uint32_t kCueTrackPositions = 0xB7;
constexpr uint32_t kCueReference = 0xDB;
// No row of this subtree has W, so attachments belong to Matroska files alone.
constexpr uint32_t kAttachments = 0x1941A469;
constexpr uint32_t kAttachedFile = 0x61A7;
constexpr uint32_t kChapters = 0x1043A770;
constexpr uint32_t kEditionEntry = 0x45B9;
// Its parent column names EditionEntry; nesting in another ChapterAtom comes from kRecursive, as a
// row has room for just one parent.
constexpr uint32_t kChapterAtom = 0xB6;
constexpr uint32_t kChapterTrack = 0x8F;
constexpr uint32_t kChapterDisplay = 0x80;
// May occur any number of times in a Segment, unlike Tracks, Cues, Chapters and Attachments, which
// may occur once at most.
constexpr uint32_t kTags = 0x1254C367;
constexpr uint32_t kTag = 0x7373;
// Mandatory and without D, so each Tag must write a Targets, even one with no children: its
// TargetTypeValue has a default and the other children are optional.
constexpr uint32_t kTargets = 0x63C0;
// Recursive like ChapterAtom. Children of a nested SimpleTag need no extra rows, since their
// parent's ID is the same at any depth.
constexpr uint32_t kSimpleTag = 0x67C8;

using V = EValue;
constexpr unsigned W = kWebm;
// Decides what a missing mandatory element means. FlagLacing is kOnce with W | D and may be left
// out; TrackNumber is kOnce with W alone and must be written.
constexpr unsigned D = kDefault;
// Holds the place of the length column in rows that go on to give versions: "kNone, 1, 3" reads as
// any length, from version 1 to version 3.
constexpr int kNone = kAnyLength;

// TrackType: video, audio, complex, logo, subtitle, buttons, control, metadata.
constexpr CValueRule kTrackTypes = one_of({1, 2, 3, 16, 17, 18, 32, 33});
// FlagInterlaced: undetermined, interlaced, progressive.
constexpr CValueRule kInterlacing = one_of({0, 1, 2});
// TargetTypeValue: the seven levels of a tag's target.
constexpr CValueRule kTargetLevels = one_of({10, 20, 30, 40, 50, 60, 70});
// Colour primaries: the codes of ITU-T H.273 the format takes.
constexpr CValueRule kPrimaries = one_of({0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 22});
// Bounds roll as well as yaw, both from -180 to 180 inclusive.
constexpr double kMostYaw = 180;
// Pitch has half the span of yaw, from -90 to 90 inclusive.
constexpr double kMostPitch = 90;

// Row by row: ID, name, parent, type, occurrences, flags, then where they
// apply the value's rule, an exact binary length, the first and the last
// version of the format that have the element, and a text form. An
// element whose ID the table lacks may stand nowhere.
const CElementRule kRules[] = {
    // The EBML head.
    {kEbml, "EBML", kTopLevel, V::master, kOnce, W},
    {0x4286, "EBMLVersion", kEbml, V::uinteger, kOnce, W | D, not_zero()},
    {0x42F7, "EBMLReadVersion", kEbml, V::uinteger, kOnce, W | D, between(1, 1)},
    {0x42F2, "EBMLMaxIDLength", kEbml, V::uinteger, kOnce, W | D, between(4, 4)},
    {0x42F3, "EBMLMaxSizeLength", kEbml, V::uinteger, kOnce, W | D, between(1, 8)},
    {0x4282, "DocType", kEbml, V::string, kOnce, W, kAnyValue, kNone, 1, kNoMaxVersion,
     EText::doc_type},
    {0x4287, "DocTypeVersion", kEbml, V::uinteger, kOnce, W | D, not_zero()},
    {0x4285, "DocTypeReadVersion", kEbml, V::uinteger, kOnce, W | D, not_zero()},
    {kDocTypeExtension, "DocTypeExtension", kEbml, V::master, kAny, W},
    {0x4283, "DocTypeExtensionName", kDocTypeExtension, V::string, kOnce, W},
    {0x4284, "DocTypeExtensionVersion", kDocTypeExtension, V::uinteger, kOnce, W, not_zero()},
    // EBML's global elements, in any master.
    {0xEC, "Void", kAnyMaster, V::binary, kAny, W},
    {0xBF, "CRC-32", kAnyMaster, V::binary, kOptional, W, kAnyValue, 4},

    {kSegment, "Segment", kTopLevel, V::master, kOnce, W | kUnknownSize},
    {kSeekHead, "SeekHead", kSegment, V::master, {0, 2}, W},
    {kSeek, "Seek", kSeekHead, V::master, kSome, W},
    {0x53AB, "SeekID", kSeek, V::binary, kOnce, W, kAnyValue, 4},
    {0x53AC, "SeekPosition", kSeek, V::uinteger, kOnce, W},

    {kInfo, "Info", kSegment, V::master, kOnce, W},
    {0x73A4, "SegmentUUID", kInfo, V::binary, kOptional, 0, not_zero(), 16},
    {0x7384, "SegmentFilename", kInfo, V::utf8, kOptional, 0},
    {0x3CB923, "PrevUUID", kInfo, V::binary, kOptional, 0, kAnyValue, 16},
    {0x3C83AB, "PrevFilename", kInfo, V::utf8, kOptional, 0},
    {0x3EB923, "NextUUID", kInfo, V::binary, kOptional, 0, kAnyValue, 16},
    {0x3E83BB, "NextFilename", kInfo, V::utf8, kOptional, 0},
    {0x4444, "SegmentFamily", kInfo, V::binary, kAny, 0, kAnyValue, 16},
    {0x2AD7B1, "TimestampScale", kInfo, V::uinteger, kOnce, W | D, not_zero()},
    {0x4489, "Duration", kInfo, V::floating, kOptional, W, above(0)},
    {0x4461, "DateUTC", kInfo, V::date, kOptional, W},
    {0x7BA9, "Title", kInfo, V::utf8, kOptional, W},
    {0x4D80, "MuxingApp", kInfo, V::utf8, kOnce, W},
    {0x5741, "WritingApp", kInfo, V::utf8, kOnce, W},

    {kCluster, "Cluster", kSegment, V::master, kAny, W | kUnknownSize},
    {0xE7, "Timestamp", kCluster, V::uinteger, kOnce, W},
    {0xA7, "Position", kCluster, V::uinteger, kOptional, 0, kAnyValue, kNone, 1, 4},
    {0xAB, "PrevSize", kCluster, V::uinteger, kOptional, W},
    {0xA3, "SimpleBlock", kCluster, V::binary, kAny, W, kAnyValue, kNone, 2},
    {kBlockGroup, "BlockGroup", kCluster, V::master, kAny, W},
    {0xA1, "Block", kBlockGroup, V::binary, kOnce, W},
    {kBlockAdditions, "BlockAdditions", kBlockGroup, V::master, kOptional, W},
    {kBlockMore, "BlockMore", kBlockAdditions, V::master, kSome, W},
    {0xA5, "BlockAdditional", kBlockMore, V::binary, kOnce, W},
    {0xEE, "BlockAddID", kBlockMore, V::uinteger, kOnce, W | D, not_zero()},
    {0x9B, "BlockDuration", kBlockGroup, V::uinteger, kOptional, W},
    {0xFA, "ReferencePriority", kBlockGroup, V::uinteger, kOnce, D},
    {0xFB, "ReferenceBlock", kBlockGroup, V::sinteger, kAny, W},
    {0xA4, "CodecState", kBlockGroup, V::binary, kOptional, 0, kAnyValue, kNone, 2},
    {0x75A2, "DiscardPadding", kBlockGroup, V::sinteger, kOptional, W, kAnyValue, kNone, 4},

    {kTracks, "Tracks", kSegment, V::master, kOptional, W},
    {kTrackEntry, "TrackEntry", kTracks, V::master, kSome, W},
    {0xD7, "TrackNumber", kTrackEntry, V::uinteger, kOnce, W, not_zero()},
    {0x73C5, "TrackUID", kTrackEntry, V::uinteger, kOnce, W, not_zero()},
    {0x83, "TrackType", kTrackEntry, V::uinteger, kOnce, W, kTrackTypes},
    {0xB9, "FlagEnabled", kTrackEntry, V::uinteger, kOnce, W | D, flag(), kNone, 2},
    {0x88, "FlagDefault", kTrackEntry, V::uinteger, kOnce, W | D, flag()},
    {0x55AA, "FlagForced", kTrackEntry, V::uinteger, kOnce, W | D, flag()},
    {0x55AB, "FlagHearingImpaired", kTrackEntry, V::uinteger, kOptional, 0, flag(), kNone, 4},
    {0x55AC, "FlagVisualImpaired", kTrackEntry, V::uinteger, kOptional, 0, flag(), kNone, 4},
    {0x55AD, "FlagTextDescriptions", kTrackEntry, V::uinteger, kOptional, 0, flag(), kNone, 4},
    {0x55AE, "FlagOriginal", kTrackEntry, V::uinteger, kOptional, 0, flag(), kNone, 4},
    {0x55AF, "FlagCommentary", kTrackEntry, V::uinteger, kOptional, 0, flag(), kNone, 4},
    {0x9C, "FlagLacing", kTrackEntry, V::uinteger, kOnce, W | D, flag()},
    // Kept from the format's first drafts; in no version of it.
    {0x6DE7, "MinCache", kTrackEntry, V::uinteger, kOnce, D, kAnyValue, kNone, 0, 0},
    {0x6DF8, "MaxCache", kTrackEntry, V::uinteger, kOptional, 0, kAnyValue, kNone, 0, 0},
    {0x23E383, "DefaultDuration", kTrackEntry, V::uinteger, kOptional, W, not_zero()},
    {0x234E7A, "DefaultDecodedFieldDuration", kTrackEntry, V::uinteger, kOptional, 0, not_zero(),
     kNone, 4},
    {0x23314F, "TrackTimestampScale", kTrackEntry, V::floating, kOnce, D, above(0), kNone, 1, 3},
    {0x55EE, "MaxBlockAdditionID", kTrackEntry, V::uinteger, kOnce, D},
    {kBlockAdditionMapping, "BlockAdditionMapping", kTrackEntry, V::master, kAny, 0, kAnyValue,
     kNone, 4},
    {0x41F0, "BlockAddIDValue", kBlockAdditionMapping, V::uinteger, kOptional, 0,
     between(2, 1.8446744073709552e19), kNone, 4},
    {0x41A4, "BlockAddIDName", kBlockAdditionMapping, V::string, kOptional, 0, kAnyValue, kNone, 4},
    {0x41E7, "BlockAddIDType", kBlockAdditionMapping, V::uinteger, kOnce, D, kAnyValue, kNone, 4},
    {0x41ED, "BlockAddIDExtraData", kBlockAdditionMapping, V::binary, kOptional, 0, kAnyValue,
     kNone, 4},
    {0x536E, "Name", kTrackEntry, V::utf8, kOptional, W},
    {0x22B59C, "Language", kTrackEntry, V::string, kOnce, W | D, kAnyValue, kNone, 1, kNoMaxVersion,
     EText::iso639_2},
    {0x22B59D, "LanguageBCP47", kTrackEntry, V::string, kOptional, 0, kAnyValue, kNone, 4,
     kNoMaxVersion, EText::bcp47},
    {0x86, "CodecID", kTrackEntry, V::string, kOnce, W},
    {0x63A2, "CodecPrivate", kTrackEntry, V::binary, kOptional, W},
    {0x258688, "CodecName", kTrackEntry, V::utf8, kOptional, W},
    {0x7446, "AttachmentLink", kTrackEntry, V::uinteger, kOptional, 0, not_zero(), kNone, 1, 3},
    {0xAA, "CodecDecodeAll", kTrackEntry, V::uinteger, kOnce, D, flag(), kNone, 1, 0},
    {0x56AA, "CodecDelay", kTrackEntry, V::uinteger, kOnce, W | D, kAnyValue, kNone, 4},
    {0x56BB, "SeekPreRoll", kTrackEntry, V::uinteger, kOnce, W | D, kAnyValue, kNone, 4},

    {kVideo, "Video", kTrackEntry, V::master, kOptional, W},
    {0x9A, "FlagInterlaced", kVideo, V::uinteger, kOnce, W | D, kInterlacing, kNone, 2},
    {0x9D, "FieldOrder", kVideo, V::uinteger, kOnce, D, one_of({0, 1, 2, 6, 9, 14}), kNone, 4},
    {0x53B8, "StereoMode", kVideo, V::uinteger, kOnce, W | D, between(0, 14), kNone, 3},
    {0x53C0, "AlphaMode", kVideo, V::uinteger, kOnce, W | D, flag(), kNone, 3},
    {0xB0, "PixelWidth", kVideo, V::uinteger, kOnce, W, not_zero()},
    {0xBA, "PixelHeight", kVideo, V::uinteger, kOnce, W, not_zero()},
    {0x54AA, "PixelCropBottom", kVideo, V::uinteger, kOnce, W | D},
    {0x54BB, "PixelCropTop", kVideo, V::uinteger, kOnce, W | D},
    {0x54CC, "PixelCropLeft", kVideo, V::uinteger, kOnce, W | D},
    {0x54DD, "PixelCropRight", kVideo, V::uinteger, kOnce, W | D},
    {0x54B0, "DisplayWidth", kVideo, V::uinteger, kOptional, W, not_zero()},
    {0x54BA, "DisplayHeight", kVideo, V::uinteger, kOptional, W, not_zero()},
    {0x54B2, "DisplayUnit", kVideo, V::uinteger, kOnce, W | D, between(0, 4)},
    {0x2EB524, "UncompressedFourCC", kVideo, V::binary, kOptional, 0, kAnyValue, 4},
    {kColour, "Colour", kVideo, V::master, kOptional, W, kAnyValue, kNone, 4},
    {0x55B1, "MatrixCoefficients", kColour, V::uinteger, kOnce, W | D, between(0, 14), kNone, 4},
    {0x55B2, "BitsPerChannel", kColour, V::uinteger, kOnce, W | D, kAnyValue, kNone, 4},
    {0x55B3, "ChromaSubsamplingHorz", kColour, V::uinteger, kOptional, W, kAnyValue, kNone, 4},
    {0x55B4, "ChromaSubsamplingVert", kColour, V::uinteger, kOptional, W, kAnyValue, kNone, 4},
    {0x55B5, "CbSubsamplingHorz", kColour, V::uinteger, kOptional, W, kAnyValue, kNone, 4},
    {0x55B6, "CbSubsamplingVert", kColour, V::uinteger, kOptional, W, kAnyValue, kNone, 4},
    {0x55B7, "ChromaSitingHorz", kColour, V::uinteger, kOnce, W | D, between(0, 2), kNone, 4},
    {0x55B8, "ChromaSitingVert", kColour, V::uinteger, kOnce, W | D, between(0, 2), kNone, 4},
    {0x55B9, "Range", kColour, V::uinteger, kOnce, W | D, between(0, 3), kNone, 4},
    {0x55BA, "TransferCharacteristics", kColour, V::uinteger, kOnce, W | D, between(0, 18), kNone,
     4},
    {0x55BB, "Primaries", kColour, V::uinteger, kOnce, W | D, kPrimaries, kNone, 4},
    {0x55BC, "MaxCLL", kColour, V::uinteger, kOptional, W, kAnyValue, kNone, 4},
    {0x55BD, "MaxFALL", kColour, V::uinteger, kOptional, W, kAnyValue, kNone, 4},
    {kMastering, "MasteringMetadata", kColour, V::master, kOptional, W, kAnyValue, kNone, 4},
    {0x55D1, "PrimaryRChromaticityX", kMastering, V::floating, kOptional, W, float_between(0, 1),
     kNone, 4},
    {0x55D2, "PrimaryRChromaticityY", kMastering, V::floating, kOptional, W, float_between(0, 1),
     kNone, 4},
    {0x55D3, "PrimaryGChromaticityX", kMastering, V::floating, kOptional, W, float_between(0, 1),
     kNone, 4},
    {0x55D4, "PrimaryGChromaticityY", kMastering, V::floating, kOptional, W, float_between(0, 1),
     kNone, 4},
    {0x55D5, "PrimaryBChromaticityX", kMastering, V::floating, kOptional, W, float_between(0, 1),
     kNone, 4},
    {0x55D6, "PrimaryBChromaticityY", kMastering, V::floating, kOptional, W, float_between(0, 1),
     kNone, 4},
    {0x55D7, "WhitePointChromaticityX", kMastering, V::floating, kOptional, W, float_between(0, 1),
     kNone, 4},
    {0x55D8, "WhitePointChromaticityY", kMastering, V::floating, kOptional, W, float_between(0, 1),
     kNone, 4},
    {0x55D9, "LuminanceMax", kMastering, V::floating, kOptional, W, at_least(0), kNone, 4},
    {0x55DA, "LuminanceMin", kMastering, V::floating, kOptional, W, at_least(0), kNone, 4},
    {kProjection, "Projection", kVideo, V::master, kOptional, W, kAnyValue, kNone, 4},
    {0x7671, "ProjectionType", kProjection, V::uinteger, kOnce, W | D, between(0, 3), kNone, 4},
    {0x7672, "ProjectionPrivate", kProjection, V::binary, kOptional, W, kAnyValue, kNone, 4},
    {0x7673, "ProjectionPoseYaw", kProjection, V::floating, kOnce, W | D,
     float_between(-kMostYaw, kMostYaw), kNone, 4},
    {0x7674, "ProjectionPosePitch", kProjection, V::floating, kOnce, W | D,
     float_between(-kMostPitch, kMostPitch), kNone, 4},
    {0x7675, "ProjectionPoseRoll", kProjection, V::floating, kOnce, W | D,
     float_between(-kMostYaw, kMostYaw), kNone, 4},

    {kAudio, "Audio", kTrackEntry, V::master, kOptional, W},
    {0xB5, "SamplingFrequency", kAudio, V::floating, kOnce, W | D, above(0)},
    {0x78B5, "OutputSamplingFrequency", kAudio, V::floating, kOptional, W, above(0)},
    {0x9F, "Channels", kAudio, V::uinteger, kOnce, W | D, not_zero()},
    {0x6264, "BitDepth", kAudio, V::uinteger, kOptional, W, not_zero()},
    {0x52F1, "Emphasis", kAudio, V::uinteger, kOnce, D, kAnyValue, kNone, 5},

    {kCues, "Cues", kSegment, V::master, kOptional, W},
    {kCuePoint, "CuePoint", kCues, V::master, kSome, W},
    {0xB3, "CueTime", kCuePoint, V::uinteger, kOnce, W},
    {kCueTrackPositions, "CueTrackPositions", kCuePoint, V::master, kSome, W},
    {0xF7, "CueTrack", kCueTrackPositions, V::uinteger, kOnce, W, not_zero()},
    {0xF1, "CueClusterPosition", kCueTrackPositions, V::uinteger, kOnce, W},
    {0xF0, "CueRelativePosition", kCueTrackPositions, V::uinteger, kOptional, W, kAnyValue, kNone,
     4},
    {0xB2, "CueDuration", kCueTrackPositions, V::uinteger, kOptional, W, kAnyValue, kNone, 4},
    {0x5378, "CueBlockNumber", kCueTrackPositions, V::uinteger, kOptional, W, not_zero()},
    {0xEA, "CueCodecState", kCueTrackPositions, V::uinteger, kOnce, D, kAnyValue, kNone, 2},
    {kCueReference, "CueReference", kCueTrackPositions, V::master, kAny, 0, kAnyValue, kNone, 2},
    {0x96, "CueRefTime", kCueReference, V::uinteger, kOnce, 0, kAnyValue, kNone, 2},

    {kAttachments, "Attachments", kSegment, V::master, kOptional, 0},
    {kAttachedFile, "AttachedFile", kAttachments, V::master, kSome, 0},
    {0x467E, "FileDescription", kAttachedFile, V::utf8, kOptional, 0},
    {0x466E, "FileName", kAttachedFile, V::utf8, kOnce, 0},
    {0x4660, "FileMediaType", kAttachedFile, V::string, kOnce, 0},
    {0x465C, "FileData", kAttachedFile, V::binary, kOnce, 0},
    {0x46AE, "FileUID", kAttachedFile, V::uinteger, kOnce, 0, not_zero()},

    {kChapters, "Chapters", kSegment, V::master, kOptional, W},
    {kEditionEntry, "EditionEntry", kChapters, V::master, kSome, W},
    {0x45BC, "EditionUID", kEditionEntry, V::uinteger, kOptional, 0, not_zero()},
    {0x45BD, "EditionFlagHidden", kEditionEntry, V::uinteger, kOnce, D, flag()},
    {0x45DB, "EditionFlagDefault", kEditionEntry, V::uinteger, kOnce, D, flag()},
    {0x45DD, "EditionFlagOrdered", kEditionEntry, V::uinteger, kOnce, D, flag()},
    {kChapterAtom, "ChapterAtom", kEditionEntry, V::master, kSome, W | kRecursive},
    {0x73C4, "ChapterUID", kChapterAtom, V::uinteger, kOnce, W, not_zero()},
    {0x5654, "ChapterStringUID", kChapterAtom, V::utf8, kOptional, W, kAnyValue, kNone, 3},
    {0x91, "ChapterTimeStart", kChapterAtom, V::uinteger, kOnce, W},
    {0x92, "ChapterTimeEnd", kChapterAtom, V::uinteger, kOptional, W},
    {0x98, "ChapterFlagHidden", kChapterAtom, V::uinteger, kOnce, D, flag()},
    {0x4598, "ChapterFlagEnabled", kChapterAtom, V::uinteger, kOnce, D, flag()},
    {0x6E67, "ChapterSegmentUUID", kChapterAtom, V::binary, kOptional, 0, kAnyValue, 16},
    {0x6EBC, "ChapterSegmentEditionUID", kChapterAtom, V::uinteger, kOptional, 0, not_zero()},
    {0x63C3, "ChapterPhysicalEquiv", kChapterAtom, V::uinteger, kOptional, 0},
    {kChapterTrack, "ChapterTrack", kChapterAtom, V::master, kOptional, 0},
    {0x89, "ChapterTrackUID", kChapterTrack, V::uinteger, kSome, 0, not_zero()},
    {kChapterDisplay, "ChapterDisplay", kChapterAtom, V::master, kAny, W},
    {0x85, "ChapString", kChapterDisplay, V::utf8, kOnce, W},
    {0x437C, "ChapLanguage", kChapterDisplay, V::string, kSome, W | D, kAnyValue, kNone, 1,
     kNoMaxVersion, EText::iso639_2},
    {0x437D, "ChapLanguageBCP47", kChapterDisplay, V::string, kAny, 0, kAnyValue, kNone, 4,
     kNoMaxVersion, EText::bcp47},
    {0x437E, "ChapCountry", kChapterDisplay, V::string, kAny, W},

    {kTags, "Tags", kSegment, V::master, kAny, W},
    {kTag, "Tag", kTags, V::master, kSome, W},
    {kTargets, "Targets", kTag, V::master, kOnce, W},
    {0x68CA, "TargetTypeValue", kTargets, V::uinteger, kOnce, W | D, kTargetLevels},
    {0x63CA, "TargetType", kTargets, V::string, kOptional, W},
    {0x63C5, "TagTrackUID", kTargets, V::uinteger, kAny, W | D},
    {0x63C9, "TagEditionUID", kTargets, V::uinteger, kAny, D},
    {0x63C4, "TagChapterUID", kTargets, V::uinteger, kAny, D},
    {0x63C6, "TagAttachmentUID", kTargets, V::uinteger, kAny, D},
    {kSimpleTag, "SimpleTag", kTag, V::master, kSome, W | kRecursive},
    {0x45A3, "TagName", kSimpleTag, V::utf8, kOnce, W},
    {0x447A, "TagLanguage", kSimpleTag, V::string, kOnce, W | D, kAnyValue, kNone, 1, kNoMaxVersion,
     EText::iso639_2},
    {0x447B, "TagLanguageBCP47", kSimpleTag, V::string, kOptional, 0, kAnyValue, kNone, 4,
     kNoMaxVersion, EText::bcp47},
    {0x4484, "TagDefault", kSimpleTag, V::uinteger, kOnce, W | D, flag()},
    {0x4485, "TagBinary", kSimpleTag, V::binary, kOptional, W},
    {0x4487, "TagString", kSimpleTag, V::utf8, kOptional, W},
};

} // namespace

// With rules_end this is the way to walk every row, as kRules itself is local to this file. Rows
// come in table order, so a new row must go below its parent's row to keep the order the header
// promises.
const CElementRule *rules_begin()
{
    return std::begin(kRules);
}

// Points one past the last row: it ends a loop and must not be dereferenced.
const CElementRule *rules_end()
{
    return std::end(kRules);
}

// Ignores where the element stands, so a caller can tell an ID the table lacks from a known
// element in the wrong place; rule_for returns nullptr for both.
const CElementRule *rule_of(uint32_t id)
{
    // Built once, on the first call, and only read afterwards. C++11 makes this initialization
    // thread-safe, so concurrent first calls wait for one finished index.
    static const std::unordered_map<uint32_t, const CElementRule *> by_id = [] {
        std::unordered_map<uint32_t, const CElementRule *> index;
        // Must loop by reference: the index stores the address of each row, and a copy made by the
        // loop would be gone after its turn. The rows have static storage, so the pointers handed
        // out stay valid while the program runs.
        for (const CElementRule &rule : kRules) {
            // emplace keeps the first entry for a key. A second row with the same ID would still
            // show up in a walk over the table but never be found here, so each ID may have one
            // row only.
            index.emplace(rule.id, &rule);
        }
        return index;
    }();
    const auto found = by_id.find(id);
    return found != by_id.end() ? found->second : nullptr;
}

// An element fits if its row names this parent, if it is recursive and the parent is its own kind,
// or if it is global and not at the top level. TrackNumber (0xD7) is found under TrackEntry
// (0xAE), but under Segment the result is nullptr. The parent ID itself is not looked up, so the
// caller must pass the ID of a real master or kTopLevel.
const CElementRule *rule_for(uint32_t id, uint32_t parent)
{
    const CElementRule *rule = rule_of(id);
    if (rule == nullptr) {
        return nullptr;
    }
    // Covers direct nesting only: a ChapterAtom (0xB6) with parent 0xB6 passes, while one inside a
    // ChapterDisplay (0x80) does not.
    const bool inside_itself = (rule->flags & kRecursive) != 0 && parent == id;
    // kTopLevel is 0 and kAnyMaster is 1, neither of which can be a real ID, as a one-byte EBML ID
    // is at least 0x80. Void thus passes in a Cluster, but beside the Segment it is refused.
    const bool global = rule->parent == kAnyMaster && parent != kTopLevel;
    // The conditional binds looser than ||, so any one of the three tests is enough to return the
    // rule.
    return rule->parent == parent || inside_itself || global ? rule : nullptr;
}

} // namespace schema
