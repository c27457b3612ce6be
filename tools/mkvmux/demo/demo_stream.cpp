/*
 * Turns the demo's constants into requests for the synthetic sources, and an encoded stream into a
 * track: configuration first, then its packets.
 */
#include "tools/mkvmux/demo/demo_stream.h"

#include "tools/mkvmux/demo/demo_tracks.h"

synthetic_media::CVideoSpec demo_video()
{
    synthetic_media::CVideoSpec wanted;
    wanted.width = kDemoWidth;
    wanted.height = kDemoHeight;
    wanted.fps = kDemoFrameRate;
    wanted.frames = kDemoFrames;
    // Counted in frames: 25 at 25 fps puts key frames one second apart.
    wanted.key_interval = kDemoFrameRate;
    return wanted;
}

synthetic_media::CAudioSpec demo_audio()
{
    synthetic_media::CAudioSpec wanted;
    wanted.sample_rate = kDemoSampleRate;
    wanted.channels = kDemoChannels;
    // Samples per channel: 48000 x 3 = 144000, not multiplied by the two channels.
    wanted.samples = kDemoSamples;
    return wanted;
}

std::unique_ptr<CMemoryTrack> demo_track(const HostCodecContext &codec,
                                         const synthetic_media::CEncodedStream &stream,
                                         const std::string &description)
{
    auto track = std::make_unique<CMemoryTrack>(codec, stream.config, description);
    // Packets go in as the encoder gave them, with no sorting by time.
    for (const synthetic_media::CEncodedPacket &packet : stream.packets) {
        track->add_packet(packet.data.data(), packet.data.size(), packet.pts_ms, packet.duration_ms,
                          packet.key);
    }
    return track;
}
