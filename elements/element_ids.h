// IDs of the elements the plug-in encodes itself (clusters, blocks, cues,
// seek heads, tags, attachments, the Void and the segment's patched
// fields), as they are written: the marker bits of the ID's length
// included.
#ifndef MATROSKAENC_ELEMENTS_ELEMENT_IDS_H
#define MATROSKAENC_ELEMENTS_ELEMENT_IDS_H

#include <cstdint>

// id_length derives an ID's written length from its value, so the marker bits must stay in these
// constants: 0xEC is written as one byte, 0x4DBB as two and 0x18538067 as four.
constexpr uint32_t kIdVoid = 0xEC;
constexpr uint32_t kIdSegment = 0x18538067;
constexpr uint32_t kIdSeekHead = 0x114D9B74;
constexpr uint32_t kIdSeek = 0x4DBB;
constexpr uint32_t kIdSeekId = 0x53AB;
// Counted from the first byte of the Segment's data, not from the start of the file.
constexpr uint32_t kIdSeekPosition = 0x53AC;
constexpr uint32_t kIdInfo = 0x1549A966;
constexpr uint32_t kIdDuration = 0x4489;
constexpr uint32_t kIdTracks = 0x1654AE6B;
constexpr uint32_t kIdChapters = 0x1043A770;
constexpr uint32_t kIdCluster = 0x1F43B675;
// Block timecodes are signed 16-bit offsets from this value, which limits how much time one
// cluster can span.
constexpr uint32_t kIdClusterTimecode = 0xE7;
constexpr uint32_t kIdSimpleBlock = 0xA3;
constexpr uint32_t kIdBlockGroup = 0xA0;
constexpr uint32_t kIdBlock = 0xA1;
constexpr uint32_t kIdBlockDuration = 0x9B;
// A signed time relative to its own block. A BlockGroup has no key frame flag, so a frame counts
// as a key frame when this element is absent.
constexpr uint32_t kIdReferenceBlock = 0xFB;
constexpr uint32_t kIdDiscardPadding = 0x75A2;
constexpr uint32_t kIdBlockAdditions = 0x75A1;
constexpr uint32_t kIdBlockMore = 0xA6;
constexpr uint32_t kIdBlockAddId = 0xEE;
constexpr uint32_t kIdBlockAdditional = 0xA5;
constexpr uint32_t kIdCues = 0x1C53BB6B;
constexpr uint32_t kIdCuePoint = 0xBB;
constexpr uint32_t kIdCueTime = 0xB3;
constexpr uint32_t kIdCueTrackPositions = 0xB7;
constexpr uint32_t kIdCueTrack = 0xF7;
constexpr uint32_t kIdCueClusterPosition = 0xF1;
// Counted from the first byte of the cluster's data, whereas kIdCueClusterPosition counts from the
// Segment's data.
constexpr uint32_t kIdCueRelativePosition = 0xF0;
constexpr uint32_t kIdCueDuration = 0xB2;
constexpr uint32_t kIdTags = 0x1254C367;
constexpr uint32_t kIdTag = 0x7373;
constexpr uint32_t kIdTargets = 0x63C0;
constexpr uint32_t kIdTargetTypeValue = 0x68CA;
constexpr uint32_t kIdTagTrackUid = 0x63C5;
constexpr uint32_t kIdSimpleTag = 0x67C8;
constexpr uint32_t kIdTagName = 0x45A3;
constexpr uint32_t kIdTagString = 0x4487;
constexpr uint32_t kIdAttachments = 0x1941A469;
constexpr uint32_t kIdAttachedFile = 0x61A7;
constexpr uint32_t kIdFileDescription = 0x467E;
constexpr uint32_t kIdFileName = 0x466E;
constexpr uint32_t kIdFileMediaType = 0x4660;
constexpr uint32_t kIdFileData = 0x465C;
constexpr uint32_t kIdFileUid = 0x46AE;

#endif
