/*
 * Builds the stream descriptions and packet bytes that the benchmark runs hand to the muxer. The
 * stream functions fill a CStreamSpec; the packet functions wrap payload bytes in enough codec
 * framing for the muxer to parse. A packet from codec_packet belongs with the stream codec_stream
 * returns for the same codec, and the SSA texts follow the field order of the script header in
 * ssa_stream. Everything derives from constants and arguments, so equal arguments give equal bytes
 * and repeated runs can be compared.
 */
#include "bench/packet_plans.h"

#include <cstdio>

#include "matroskaenc/host_constants.h"

namespace bench {

namespace {

constexpr int32_t kVideoWidth = 1280;
constexpr int32_t kVideoHeight = 720;
constexpr int32_t kAudioSampleRate = 48000;
constexpr int32_t kAudioChannels = 2;
constexpr uint32_t kXorshiftA = 13;
constexpr uint32_t kXorshiftB = 17;
constexpr uint32_t kXorshiftC = 5;
constexpr int64_t kMsPerSecond = 1000;
constexpr int64_t kSecondsPerMinute = 60;
constexpr int64_t kCentisecondMs = 10;
constexpr int64_t kSsaLineShowMs = 2000;

// The Events format names ten fields. The dialogue lines of ssa_packet_text must fill them in this
// order, with Name and Effect left empty, so a change here needs the same change there.
constexpr const char *kSsaScriptHeader = "[Script Info]\r\n"
                                         "ScriptType: v4.00+\r\n"
                                         "\r\n"
                                         "[V4+ Styles]\r\n"
                                         "Format: Name, Fontname, Fontsize\r\n"
                                         "Style: Default,Arial,20\r\n"
                                         "\r\n"
                                         "[Events]\r\n"
                                         "Format: Layer, Start, End, Style, Name, MarginL, "
                                         "MarginR, MarginV, Effect, Text\r\n";

// H:MM:SS.cc, the time form of SSA/ASS dialogue lines.
std::string ssa_time(int64_t ms)
{
    // The division drops the last digit of the milliseconds: 1239 ms gives 23 centiseconds. The
    // cue times used here are multiples of 500 ms, so they lose nothing.
    const int64_t centiseconds = (ms % kMsPerSecond) / kCentisecondMs;
    const int64_t seconds = ms / kMsPerSecond;
    char text[32];
    // Minutes and seconds wrap at 60 while hours keep growing: 3725500 ms becomes 1:02:05.50.
    std::snprintf(text, sizeof(text), "%lld:%02lld:%02lld.%02lld",
                  static_cast<long long>(seconds / (kSecondsPerMinute * kSecondsPerMinute)),
                  static_cast<long long>(seconds / kSecondsPerMinute % kSecondsPerMinute),
                  static_cast<long long>(seconds % kSecondsPerMinute),
                  static_cast<long long>(centiseconds));
    return text;
}

// Parameter sets in Annex-B form: an H.264 High profile SPS and PPS, and an
// HEVC Main VPS, SPS and PPS (1280x720, 4:2:0, 8 bits).
const std::vector<uint8_t> kH264Config = {0x00, 0x00, 0x00, 0x01, 0x67, 0x64, 0x00,
                                          0x1F, 0xAC, 0xD9, 0x40, 0x00, 0x00, 0x00,
                                          0x01, 0x68, 0xEE, 0x3C, 0x80};
const std::vector<uint8_t> kHevcConfig = {
    0x00, 0x00, 0x00, 0x01, 0x40, 0x01, 0x0C, 0x01, 0xFF, 0xFF, 0x01, 0x60, 0x00, 0x00, 0x03,
    0x00, 0x90, 0x00, 0x00, 0x03, 0x00, 0x00, 0x03, 0x00, 0x5D, 0x97, 0x02, 0x40, 0x00, 0x00,
    0x00, 0x01, 0x42, 0x01, 0x01, 0x01, 0x60, 0x00, 0x00, 0x03, 0x00, 0x90, 0x00, 0x00, 0x03,
    0x00, 0x00, 0x03, 0x00, 0x5D, 0xA0, 0x02, 0x80, 0x80, 0x2D, 0x16, 0x59, 0x79, 0x24, 0x49,
    0xAC, 0x80, 0x00, 0x00, 0x00, 0x01, 0x44, 0x01, 0xC0, 0x71, 0x81, 0x12};
// A temporal delimiter and an AV1 main-profile sequence header OBU.
const std::vector<uint8_t> kAv1Config = {0x12, 0x00, 0x0A, 0x0B, 0x00, 0x00, 0x00, 0x42,
                                         0xAB, 0xBF, 0xC3, 0x73, 0xFF, 0xE6, 0x01};

constexpr uint8_t kStartCode[] = {0x00, 0x00, 0x00, 0x01};
constexpr uint8_t kH264IdrSliceHeader[] = {0x65};
constexpr uint8_t kHevcIdrSliceHeader[] = {0x26, 0x01};
constexpr uint8_t kAv1TemporalDelimiter[] = {0x12, 0x00};
constexpr uint8_t kAv1FrameObuHeader = 0x32; // OBU_FRAME with a size field
constexpr uint8_t kLeb128More = 0x80;
constexpr uint8_t kLeb128Bits = 0x7F;

void append(std::vector<uint8_t> &out, const uint8_t *bytes, size_t size)
{
    out.insert(out.end(), bytes, bytes + size);
}

// `count` payload bytes that contain no start-code prefix (no two zeros).
void append_without_start_codes(std::vector<uint8_t> &out, const std::vector<uint8_t> &payload,
                                size_t count)
{
    // The payload repeats from its start when count is larger than its size. It must not be empty,
    // since the index is taken modulo its size.
    for (size_t i = 0; i < count; ++i) {
        const uint8_t byte = payload[i % payload.size()];
        // Replacing each zero by 1 leaves no zero byte at all, so the NAL parser finds no boundary
        // inside the slice and no emulation prevention bytes are needed.
        out.push_back(byte == 0 ? 1 : byte);
    }
}

// Writes seven bits per byte, lowest bits first, with the top bit set on each byte except the
// last. For 16379 the bytes are 0xFB and 0x7F. The loop tests at its end so that a value of 0
// still produces one byte.
void append_leb128(std::vector<uint8_t> &out, size_t value)
{
    do {
        uint8_t byte = static_cast<uint8_t>(value & kLeb128Bits);
        value >>= 7;
        if (value != 0) {
            byte |= kLeb128More;
        }
        out.push_back(byte);
    } while (value != 0);
}

} // namespace

CStreamSpec codec_stream(EVideoCodec codec)
{
    CStreamSpec wanted;
    wanted.media_type = HOST_MEDIA_VIDEO;
    wanted.width = kVideoWidth;
    wanted.height = kVideoHeight;
    switch (codec) {
    case EVideoCodec::h264:
        wanted.codec_id = HOST_CODEC_H264;
        // The spec receives its own copy of the parameter sets, so a caller may change or drop it
        // freely.
        wanted.config = kH264Config;
        break;
    case EVideoCodec::hevc:
        wanted.codec_id = HOST_CODEC_HEVC;
        wanted.config = kHevcConfig;
        break;
    case EVideoCodec::av1:
        wanted.codec_id = HOST_CODEC_AV1;
        wanted.config = kAv1Config;
        break;
    }
    return wanted;
}

std::vector<uint8_t> codec_packet(EVideoCodec codec, const std::vector<uint8_t> &payload)
{
    std::vector<uint8_t> packet;
    packet.reserve(kCodecPacketSize);
    switch (codec) {
    case EVideoCodec::h264:
    case EVideoCodec::hevc: {
        append(packet, kStartCode, sizeof kStartCode);
        if (codec == EVideoCodec::h264) {
            append(packet, kH264IdrSliceHeader, sizeof kH264IdrSliceHeader);
        } else {
            append(packet, kHevcIdrSliceHeader, sizeof kHevcIdrSliceHeader);
        }
        // The payload fills what the start code and slice header leave, so both codecs end at
        // 16384 bytes: 16379 payload bytes after the 5 of H.264, 16378 after the 6 of HEVC.
        append_without_start_codes(packet, payload, kCodecPacketSize - packet.size());
        break;
    }
    case EVideoCodec::av1: {
        append(packet, kAv1TemporalDelimiter, sizeof kAv1TemporalDelimiter);
        packet.push_back(kAv1FrameObuHeader);
        // The frame OBU's size field takes 2 bytes for these sizes.
        const size_t frame_size = kCodecPacketSize - packet.size() - 2;
        // With 3 bytes already written, the frame size is 16384 - 3 - 2 = 16379. Two LEB128 bytes
        // hold at most 16383, so a larger kCodecPacketSize would need a wider size field and a new
        // subtraction above.
        append_leb128(packet, frame_size);
        append_without_start_codes(packet, payload, frame_size);
        break;
    }
    }
    return packet;
}

// A 32-bit xorshift generator, of which each step gives one byte. With seed 1 the state goes from
// 1 to 0x2001, stays there after the right shift, then becomes 0x42021, so the first byte is 0x21.
std::vector<uint8_t> make_payload(size_t size, uint32_t seed)
{
    std::vector<uint8_t> bytes(size);
    // A zero state would stay zero forever, so the lowest bit is forced on. As a result seeds 2
    // and 3 give the same bytes.
    uint32_t state = seed | 1u;
    for (uint8_t &byte : bytes) {
        state ^= state << kXorshiftA;
        state ^= state >> kXorshiftB;
        state ^= state << kXorshiftC;
        byte = static_cast<uint8_t>(state);
    }
    return bytes;
}

// The config stays empty, so CBenchOutput leaves the codec's configuration pointer unset for this
// stream.
CStreamSpec video_stream()
{
    CStreamSpec wanted;
    wanted.media_type = HOST_MEDIA_VIDEO;
    wanted.codec_id = HOST_CODEC_VP8;
    wanted.width = kVideoWidth;
    wanted.height = kVideoHeight;
    return wanted;
}

CStreamSpec audio_stream()
{
    CStreamSpec wanted;
    wanted.media_type = HOST_MEDIA_AUDIO;
    wanted.codec_id = HOST_CODEC_MP3;
    wanted.sample_rate = kAudioSampleRate;
    wanted.channels = kAudioChannels;
    return wanted;
}

CStreamSpec ssa_stream()
{
    CStreamSpec wanted;
    wanted.media_type = HOST_MEDIA_SUBTITLE;
    wanted.codec_id = HOST_CODEC_SSA;
    const std::string header = kSsaScriptHeader;
    // Copies the characters without a terminating null byte.
    wanted.config.assign(header.begin(), header.end());
    return wanted;
}

// Packet 3 starts at 1500 ms and ends at 3500 ms. Cues last 2000 ms but begin every 500 ms, so
// neighbouring packets overlap in time.
std::string ssa_packet_text(int64_t index)
{
    const int64_t start = index * kSsaPacketIntervalMs;
    const std::string timing =
        ssa_time(start) + "," + ssa_time(start + kSsaLineShowMs) + ",Default,,0,0,0,,";
    std::string text;
    for (int32_t line = 0; line < kSsaLinesPerPacket; ++line) {
        // The line break goes between lines only; the packet does not end with one.
        if (line > 0) {
            text += "\r\n";
        }
        text += "Dialogue: 0," + timing + "Line " + std::to_string(line + 1) + " of cue " +
                std::to_string(index);
    }
    return text;
}

} // namespace bench
