/*
 * Turns the demo's constants into requests for the synthetic sources, and an encoded stream into a
 * memory track. The two specs say what to encode; demo_track() takes the encoder's result, gives
 * the configuration to the new track, then adds the packets in stream order with times and key
 * flags unchanged.
 */
#include "tools/mkvmux/demo/demo_stream.h"

#include "tools/mkvmux/demo/demo_tracks.h"

synthetic_media::VideoSpec demo_video()
{
    synthetic_media::VideoSpec wanted;
    wanted.width = kDemoWidth;
    wanted.height = kDemoHeight;
    wanted.fps = kDemoFrameRate;
    wanted.frames = kDemoFrames;
    wanted.key_interval = kDemoFrameRate;
    return wanted;
}

synthetic_media::AudioSpec demo_audio()
{
    synthetic_media::AudioSpec wanted;
    wanted.sample_rate = kDemoSampleRate;
    wanted.channels = kDemoChannels;
    wanted.samples = kDemoSamples;
    return wanted;
}

std::unique_ptr<CMemoryTrack> demo_track(const HostCodecContext &codec,
                                         const synthetic_media::EncodedStream &stream,
                                         const std::string &description)
{
    auto track = std::make_unique<CMemoryTrack>(codec, stream.config, description);
    for (const synthetic_media::EncodedPacket &packet : stream.packets) {
        track->add_packet(packet.data.data(), packet.data.size(), packet.pts_ms, packet.duration_ms,
                          packet.key);
    }
    return track;
}
