/*
 * Tells a tag frame from an audio frame and picks up the encoder delay and padding when they are
 * given. The search narrows step by step: a VBRI tag at its fixed place, a Xing or Info tag behind
 * the side information, then the encoder's own tag behind the optional Xing fields. A step that
 * fails returns what the earlier ones established.
 */
#include "tools/mkvmux/inputs/parsers/mp3_info_frame.h"

namespace {

constexpr size_t kHeaderSize = 4;
constexpr size_t kCrcSize = 2;
constexpr uint32_t kVersion1 = 3;
constexpr uint32_t kChannelModeMono = 3;
// Side information of a layer 3 frame: [MPEG-1][mono].
constexpr size_t kSideInfoSize[2][2] = {{17, 9}, {32, 17}};
constexpr size_t kVbriOffset = kHeaderSize + 32;
constexpr size_t kTagSize = 4;
constexpr size_t kFlagsSize = 4;
enum : uint32_t { kHasFrames = 0x1, kHasBytes = 0x2, kHasToc = 0x4, kHasQuality = 0x8 };
constexpr size_t kFieldSize = 4;
constexpr size_t kTocSize = 100;
constexpr size_t kEncoderNameSize = 9;
constexpr size_t kGapFieldAt = 21; // in the LAME tag
const char *const kLameTagNames[] = {"LAME", "Lavf", "Lavc"};

// Where the Xing/Info tag of the frame lies.
size_t xing_offset(CByteView frame)
{
    const uint32_t version = (frame.u8(1) >> 3) & 0x03;
    const bool crc = (frame.u8(1) & 0x01) == 0;
    const bool mono = (frame.u8(3) >> 6) == kChannelModeMono;
    // The tag begins where the audio data otherwise would. MPEG-1 stereo without a CRC gives 4 +
    // 32 = 36, and mono gives 4 + 17 = 21.
    return kHeaderSize + (crc ? kCrcSize : 0) +
           kSideInfoSize[version == kVersion1 ? 1 : 0][mono ? 1 : 0];
}

bool is_lame_tag(CByteView frame, size_t offset)
{
    for (const char *name : kLameTagNames) {
        if (frame.matches(offset, name, kTagSize)) {
            return true;
        }
    }
    return false;
}

} // namespace

CMp3InfoFrame read_mp3_info_frame(CByteView frame)
{
    CMp3InfoFrame info;
    if (frame.matches(kVbriOffset, "VBRI", kTagSize)) {
        info.present = true;
        return info;
    }
    const size_t tag = xing_offset(frame);
    if (!frame.matches(tag, "Xing", kTagSize) && !frame.matches(tag, "Info", kTagSize)) {
        return info;
    }
    info.present = true;
    if (!frame.has(tag + kTagSize, kFlagsSize)) {
        return info;
    }
    const uint32_t flags = frame.be32(tag + kTagSize);
    size_t lame = tag + kTagSize + kFlagsSize;
    // Fields whose flag is clear take no room, so the next tag has no fixed place. With all four
    // flags set it lies 4 + 4 + 100 + 4 = 112 bytes further on.
    lame += (flags & kHasFrames) ? kFieldSize : 0;
    lame += (flags & kHasBytes) ? kFieldSize : 0;
    lame += (flags & kHasToc) ? kTocSize : 0;
    lame += (flags & kHasQuality) ? kFieldSize : 0;
    if (!frame.has(lame, kGapFieldAt + 3) || !is_lame_tag(frame, lame)) {
        return info;
    }
    static_assert(kGapFieldAt > kEncoderNameSize, "the gap field follows the encoder's name");
    // Two 12-bit numbers share three bytes: 0x240480 is a delay of 0x240 = 576 and a padding of
    // 0x480 = 1152.
    const uint32_t field = frame.be24(lame + kGapFieldAt);
    info.delay = field >> 12;
    info.padding = field & 0xFFF;
    info.has_gap_info = true;
    return info;
}
