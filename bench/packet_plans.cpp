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
    const int64_t centiseconds = (ms % kMsPerSecond) / kCentisecondMs;
    const int64_t seconds = ms / kMsPerSecond;
    char text[32];
    std::snprintf(text, sizeof(text), "%lld:%02lld:%02lld.%02lld",
                  static_cast<long long>(seconds / (kSecondsPerMinute * kSecondsPerMinute)),
                  static_cast<long long>(seconds / kSecondsPerMinute % kSecondsPerMinute),
                  static_cast<long long>(seconds % kSecondsPerMinute),
                  static_cast<long long>(centiseconds));
    return text;
}

} // namespace

std::vector<uint8_t> make_payload(size_t size, uint32_t seed)
{
    std::vector<uint8_t> bytes(size);
    uint32_t state = seed | 1u;
    for (uint8_t &byte : bytes) {
        state ^= state << kXorshiftA;
        state ^= state >> kXorshiftB;
        state ^= state << kXorshiftC;
        byte = static_cast<uint8_t>(state);
    }
    return bytes;
}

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
    wanted.config.assign(header.begin(), header.end());
    return wanted;
}

std::string ssa_packet_text(int64_t index)
{
    const int64_t start = index * kSsaPacketIntervalMs;
    const std::string timing =
        ssa_time(start) + "," + ssa_time(start + kSsaLineShowMs) + ",Default,,0,0,0,,";
    std::string text;
    for (int32_t line = 0; line < kSsaLinesPerPacket; ++line) {
        if (line > 0)
            text += "\r\n";
        text += "Dialogue: 0," + timing + "Line " + std::to_string(line + 1) + " of cue " +
                std::to_string(index);
    }
    return text;
}

} // namespace bench
