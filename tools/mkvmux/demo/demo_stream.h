// What the demo asks the synthetic sources for, and how one encoded stream
// becomes one of its tracks.
#ifndef MATROSKAENC_TOOLS_MKVMUX_DEMO_DEMO_STREAM_H
#define MATROSKAENC_TOOLS_MKVMUX_DEMO_DEMO_STREAM_H

#include <memory>
#include <string>

#include "tools/mkvmux/inputs/memory_track.h"
#include "tools/synthetic_media/encoded_stream.h"

// kDemoFrames pictures of kDemoWidth x kDemoHeight at kDemoFrameRate, a key
// frame every second.
synthetic_media::CVideoSpec demo_video();
// kDemoSamples of kDemoChannels at kDemoSampleRate.
synthetic_media::CAudioSpec demo_audio();

// A track of the stream's configuration and packets. `codec` gives
// everything but the configuration.
std::unique_ptr<CMemoryTrack> demo_track(const HostCodecContext &codec,
                                         const synthetic_media::CEncodedStream &stream,
                                         const std::string &description);

#endif
