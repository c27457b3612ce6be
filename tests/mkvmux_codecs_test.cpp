// mkvmux's inputs of today's codecs: IVF with VP9 and AV1, AV1 OBU
// streams and Ogg Opus, read as a host's demuxer would (configuration, key
// frames told by the bitstream, times) and muxed through the plug-in.
#ifndef MKVMUX_NOT_BUILT

#include <algorithm>
#include <cstdint>
#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <matroska/KaxSemantic.h>

#include "matroskaenc/host_constants.h"
#include "tests/support/mkvmux/encoded_streams.h"
#include "tests/support/mkvmux/harness.h"
#include "tools/mkvmux/inputs/input_open.h"
#include "tools/mkvmux/media_time.h"
#include "tools/mkvmux/report.h"

namespace {

using namespace mkvmux_test;
using readback::id_of;
using namespace libmatroska;

// Use config and payloads for the bytes. The pointers inside codec and packets refer to memory
// that nothing in this struct keeps alive.
struct CReadTrack {
    HostCodecContext codec{};
    Bytes config;
    int64_t default_duration_ns = 0;
    std::vector<CInputPacket> packets;
    std::vector<Bytes> payloads;
};

// Reads the single track of a file to its end. The configuration and each payload are copied while
// the track list, which is local, still exists.
CReadTrack read_track(const std::string &path, const CInputOptions &options = {})
{
    CTrackList tracks = open_input(path, options);
    EXPECT_EQ(tracks.size(), 1u);
    CReadTrack read;
    read.codec = tracks[0]->codec();
    read.config.assign(read.codec.codec_config,
                       read.codec.codec_config + read.codec.codec_config_size);
    read.default_duration_ns = tracks[0]->default_duration_ns();
    CInputPacket packet;
    while (tracks[0]->next_packet(packet)) {
        read.packets.push_back(packet);
        read.payloads.emplace_back(packet.data, packet.data + packet.size);
        // Each call starts from a fresh packet, so a field the reader leaves unset cannot carry
        // over from the packet before.
        packet = CInputPacket();
    }
    return read;
}

// Gives the flags in the same form as the encoder's list of keys, so that the two can be compared
// in one step.
std::vector<bool> keys_of(const CReadTrack &track)
{
    std::vector<bool> keys;
    for (const CInputPacket &packet : track.packets) {
        keys.push_back(packet.key);
    }
    return keys;
}

// Runs mkvmux; when the plug-in does not take the codec yet the test is
// skipped (its message says so), otherwise it must succeed.
#define MUX_OR_SKIP(run)                                                                           \
    do {                                                                                           \
        if ((run).status == 1 && (run).err.find("refused the tracks") != std::string::npos) {      \
            GTEST_SKIP() << "the plug-in does not take the codec: " << (run).err;                  \
        }                                                                                          \
        ASSERT_EQ((run).status, 0) << (run).err;                                                   \
    } while (false)

// ---------------------------------------------------------------------------
// IVF with VP9 and AV1

TEST(IvfInput, Vp9KeyFramesFromTheUncompressedHeaderAndItsFeatures)
{
    const CTempDir dir;
    CClipSpec clip;
    clip.frames = 30;
    clip.key_interval = 10;
    const CEncodedFrames frames = encode_vp9(clip);
    write_file(dir.file("v.ivf"), ivf_file("VP90", clip, frames));
    const CReadTrack track = read_track(dir.file("v.ivf"));
    EXPECT_EQ(track.codec.codec_id, HOST_CODEC_VP9);
    EXPECT_EQ(track.codec.width, 320);
    // Profile 0, 8 bits; the 4:2:0 siting is not in the frame.
    EXPECT_EQ(track.config, (Bytes{1, 1, 0, 3, 1, 8}));
    // Timestamps one frame apart: a constant rate.
    EXPECT_EQ(track.default_duration_ns, 33333333);
    // Compares every frame byte for byte. It is fatal because the loop below indexes the encoder's
    // times by packet number.
    ASSERT_EQ(track.payloads, frames.frames);
    EXPECT_EQ(keys_of(track), frames.keys);
    const CFrameClock clock(CRational{30, 1});
    for (size_t i = 0; i < track.packets.size(); ++i) {
        // The expected time comes from the frame's number and the exact rate, so rounding to whole
        // milliseconds must not add up from frame to frame.
        EXPECT_EQ(track.packets[i].pts_ms, clock.time_ms(frames.pts[i])) << i;
    }

    const CRun run = run_mkvmux({"-o", dir.file("v.webm"), dir.file("v.ivf")});
    // A skip returns from the test at this point, so the checks of the reader above have run even
    // where the plug-in does not take the codec.
    MUX_OR_SKIP(run);
    const CMuxed muxed = read_muxed(dir.file("v.webm"));
    ASSERT_EQ(muxed.tracks.size(), 1u);
    EXPECT_EQ(muxed.tracks[0].codec_id, "V_VP9");
    EXPECT_EQ(muxed.tracks[0].blocks.size(), frames.frames.size());
    // 30 frames at 30 fps end at 1 s: the last frame lasts one frame of the
    // stream's own rate, not the rounded step before it.
    EXPECT_EQ(muxed.duration, 1000.0);
}

TEST(IvfInput, Av1KeyFramesAreTemporalUnitsWithASequenceHeaderAndAShownKeyFrame)
{
    const CTempDir dir;
    CClipSpec clip;
    clip.frames = 24;
    clip.key_interval = 8;
    // With false the stream carries no timing information of its own; in IVF the times come from
    // the container.
    const CEncodedFrames frames = encode_av1(clip, false);
    write_file(dir.file("a.ivf"), ivf_file("AV01", clip, frames));
    const CReadTrack track = read_track(dir.file("a.ivf"));
    EXPECT_EQ(track.codec.codec_id, HOST_CODEC_AV1);
    // The configuration is the first temporal unit's sequence header OBU.
    ASSERT_FALSE(track.config.empty());
    // 0x0A is an OBU header of type 1, a sequence header (1 << 3), with the bit 2 that announces a
    // size field.
    EXPECT_EQ(track.config[0], 0x0A);
    const Bytes &first = frames.frames[0];
    // The configuration must occur unchanged within the first temporal unit, which shows that it
    // was copied and not rebuilt.
    EXPECT_NE(std::search(first.begin(), first.end(), track.config.begin(), track.config.end()),
              first.end());
    ASSERT_EQ(track.payloads, frames.frames);
    EXPECT_EQ(keys_of(track), frames.keys);
    // 24 frames with a key frame every 8 give frames 0, 8 and 16. This makes sure the list of keys
    // compared above is not trivially empty.
    EXPECT_EQ(std::count(frames.keys.begin(), frames.keys.end(), true), 3);

    const CRun run = run_mkvmux({"-o", dir.file("a.webm"), dir.file("a.ivf")});
    MUX_OR_SKIP(run);
    const CMuxed muxed = read_muxed(dir.file("a.webm"));
    ASSERT_EQ(muxed.tracks.size(), 1u);
    EXPECT_EQ(muxed.tracks[0].codec_id, "V_AV1");
}

TEST(IvfInput, OtherCodecsAreRefusedByName)
{
    const CTempDir dir;
    CClipSpec clip;
    clip.frames = 2;
    CEncodedFrames frames;
    // The payloads are mere filler: the file has to be refused for its codec name before a frame
    // matters.
    frames.frames = {Bytes(10, 1), Bytes(10, 2)};
    frames.pts = {0, 1};
    frames.keys = {true, false};
    write_file(dir.file("h.ivf"), ivf_file("H264", clip, frames));
    try {
        open_input(dir.file("h.ivf"), CInputOptions());
        // Reached only when no error is thrown. An exception of another type passes the handler
        // by, and GoogleTest reports it as a failure.
        ADD_FAILURE() << "no error";
    } catch (const CInputError &error) {
        EXPECT_EQ(std::string(error.what()),
                  "IVF codec \"H264\" is not supported (VP8, VP9 and AV1 are)");
    }
}

// ---------------------------------------------------------------------------
// AV1 OBU streams

TEST(ObuInput, TemporalUnitsTimedAtTheSequenceHeadersRate)
{
    const CTempDir dir;
    CClipSpec clip;
    clip.frames = 24;
    clip.key_interval = 8;
    clip.fps_num = 30000;
    clip.fps_den = 1001;
    const CEncodedFrames frames = encode_av1(clip, true);
    // The units are joined without a container, so the reader has to find their borders, times and
    // key frames in the stream itself.
    write_file(dir.file("a.obu"), concatenated(frames));
    const CReadTrack track = read_track(dir.file("a.obu"));
    EXPECT_EQ(track.codec.codec_id, HOST_CODEC_AV1);
    EXPECT_EQ(track.codec.width, 320);
    EXPECT_EQ(track.codec.height, 240);
    EXPECT_EQ(track.config[0], 0x0A);
    // 1001 * 10^9 / 30000 is 33366666.67, rounded to the nearest nanosecond.
    EXPECT_EQ(track.default_duration_ns, 33366667);
    ASSERT_EQ(track.payloads, frames.frames);
    EXPECT_EQ(keys_of(track), frames.keys);
    const CFrameClock clock(CRational{30000, 1001});
    for (size_t i = 0; i < track.packets.size(); ++i) {
        // The stream holds no time per unit, so the expected time follows from the unit's place in
        // the file alone.
        EXPECT_EQ(track.packets[i].pts_ms, clock.time_ms(static_cast<int64_t>(i))) << i;
    }
    // Recognised by its first bytes too.
    write_file(dir.file("a.bin"), concatenated(frames));
    EXPECT_EQ(read_track(dir.file("a.bin")).codec.codec_id, HOST_CODEC_AV1);
}

TEST(ObuInput, WithoutTimingInfoItWarnsUnlessGivenARate)
{
    const CTempDir dir;
    CClipSpec clip;
    clip.frames = 10;
    write_file(dir.file("a.obu"), concatenated(encode_av1(clip, false)));
    // The capture has to be in place before the file is read, since reading it is what prints the
    // warning.
    CStderrCapture capture(dir);
    const std::string name = dir.file("a.obu");
    {
        const CWarningScope scope(name);
        // Without a stated rate the reader falls back to 25 fps: 10^9 / 25 = 40000000 ns.
        EXPECT_EQ(read_track(name).default_duration_ns, 40000000);
        CInputOptions options;
        options.has_frame_rate = true;
        options.frame_rate = CRational{60, 1};
        // The given rate yields 10^9 / 60, rounded to 16666667 ns. The captured text below holds
        // the warning just once, so this second read must not add another.
        EXPECT_EQ(read_track(name, options).default_duration_ns, 16666667);
    }
    EXPECT_EQ(capture.text(), "mkvmux: warning: " + name +
                                  ": the stream states no frame rate; timed at 25 fps (give the "
                                  "rate with --fps)\n");
}

TEST(ObuInput, AStreamCutBeforeAKeyFrameStartsAtIt)
{
    const CTempDir dir;
    CClipSpec clip;
    clip.frames = 20;
    clip.key_interval = 8;
    const CEncodedFrames frames = encode_av1(clip, true);
    // Makes sure that frame 8 is a key frame, since every number below depends on it.
    ASSERT_TRUE(frames.keys[8]);
    CEncodedFrames cut;
    // Cutting off frames 0 to 2 leaves 3 to 7 ahead of the key frame: the 5 pictures the warning
    // counts.
    cut.frames.assign(frames.frames.begin() + 3, frames.frames.end());
    // The cut stream's sequence header comes with its first key frame.
    write_file(dir.file("cut.obu"), concatenated(cut));
    CStderrCapture capture(dir);
    const std::string name = dir.file("cut.obu");
    CReadTrack track;
    {
        const CWarningScope scope(name);
        track = read_track(name);
    }
    EXPECT_EQ(capture.text(), "mkvmux: warning: " + name +
                                  ": left out 5 pictures before the first key frame: they cannot "
                                  "be decoded without the stream's earlier part\n");
    // 20 - 8 = 12 units are left, starting with the old frame 8.
    ASSERT_EQ(track.payloads.size(), frames.frames.size() - 8);
    EXPECT_EQ(track.payloads[0], frames.frames[8]);
    // The times start anew at the first picture kept; the ones left out make no gap.
    EXPECT_EQ(track.packets[0].pts_ms, 0);
}

// ---------------------------------------------------------------------------
// Ogg Opus

// Start of 48 kHz sample `samples`, ms.
int64_t opus_ms(int64_t samples)
{
    return samples_to_ms(samples, 48000);
}

TEST(OpusInput, PacketsTimedFromTheTocFromZeroAndTheLastOneTrimmed)
{
    const CTempDir dir;
    COpusSpec clip;
    clip.samples = 48000; // 1 s
    const COggOpus opus = encode_ogg_opus(clip);
    write_file(dir.file("a.opus"), opus.file);
    const CReadTrack track = read_track(dir.file("a.opus"));
    EXPECT_EQ(track.codec.codec_id, HOST_CODEC_OPUS);
    EXPECT_EQ(track.codec.channels, 2);
    EXPECT_EQ(track.codec.sample_rate, 48000);
    // The codec configuration is the whole identification header, unchanged.
    EXPECT_EQ(track.config, opus.head);
    ASSERT_EQ(track.packets.size(), opus.packets);
    for (size_t i = 0; i < track.packets.size(); ++i) {
        // Counted from the first packet, the pre-skip included.
        EXPECT_EQ(track.packets[i].pts_ms, opus_ms(static_cast<int64_t>(i) * 960)) << i;
    }
    // The last packet ends with the clip, not with its own 960 samples. With a pre-skip of 312,
    // for example, the end is 48312 samples, or 1006.5 ms, while 51 full packets would run to 1020
    // ms.
    const CInputPacket &last = track.packets.back();
    EXPECT_EQ(last.pts_ms + last.duration_ms, opus_ms(opus.pre_skip + clip.samples));

    // Recognised in an .ogg file by its content; muxed into WebM with the
    // pre-skip as CodecDelay.
    write_file(dir.file("a.ogg"), opus.file);
    const CRun run = run_mkvmux({"-o", dir.file("a.webm"), dir.file("a.ogg")});
    // Opus gets no MUX_OR_SKIP: a plug-in that refuses it fails the test.
    ASSERT_EQ(run.status, 0) << run.err;
    const CMuxed muxed = read_muxed(dir.file("a.webm"));
    ASSERT_EQ(muxed.tracks.size(), 1u);
    EXPECT_EQ(muxed.tracks[0].codec_id, "A_OPUS");
    EXPECT_EQ(muxed.tracks[0].blocks.size(), opus.packets);
    // CodecDelay is in nanoseconds: a pre-skip of 312 samples would give 6500000. The tolerance of
    // 1 allows for rounding.
    EXPECT_NEAR(static_cast<double>(muxed.tracks[0].value(id_of<KaxCodecDelay>())),
                opus.pre_skip * 1e9 / 48000, 1.0);
    // The Duration is the end of the last sample played: the pre-skip the
    // decoder drops is not counted.
    EXPECT_NEAR(muxed.duration, clip.samples * 1000.0 / 48000, 1.0);
}

TEST(OpusInput, EveryStreamOfAFileUpToEightChannels)
{
    const CTempDir dir;
    COpusSpec surround;
    surround.channels = 6;
    surround.samples = 9600;
    // Ogg tells the streams of one file apart by serial number, so each needs its own.
    surround.serial = 1;
    COpusSpec mono;
    mono.channels = 1;
    mono.samples = 9600;
    mono.serial = 2;
    COpusSpec octo;
    octo.channels = 8;
    octo.samples = 9600;
    octo.serial = 3;
    // Three streams one after the other, their first pages first.
    const COggOpus streams[] = {encode_ogg_opus(surround), encode_ogg_opus(mono),
                                encode_ogg_opus(octo)};
    // Ogg wants the first page of every stream ahead of all other pages. The second page's offset
    // marks where each stream is cut: the first loop writes what lies before it, the second loop
    // the rest.
    Bytes file;
    for (const COggOpus &stream : streams) {
        file.insert(file.end(), stream.file.begin(),
                    stream.file.begin() + static_cast<long>(stream.page_offsets[1]));
    }
    for (const COggOpus &stream : streams) {
        file.insert(file.end(), stream.file.begin() + static_cast<long>(stream.page_offsets[1]),
                    stream.file.end());
    }
    write_file(dir.file("all.opus"), file);
    CTrackList tracks = open_input(dir.file("all.opus"), CInputOptions());
    ASSERT_EQ(tracks.size(), 3u);
    // The tracks come in the order of the streams' first pages, which the block counts below rely
    // on as well.
    EXPECT_EQ(tracks[0]->codec().channels, 6);
    EXPECT_EQ(tracks[1]->codec().channels, 1);
    EXPECT_EQ(tracks[2]->codec().channels, 8);
    // Byte 18 of the identification header is the mapping family. Family 0 covers only mono and
    // stereo, so six channels need family 1.
    EXPECT_EQ(tracks[0]->codec().codec_config[18], 1); // mapping family 1
    const CRun run = run_mkvmux({"-o", dir.file("all.mka"), dir.file("all.opus")});
    ASSERT_EQ(run.status, 0) << run.err;
    const CMuxed muxed = read_muxed(dir.file("all.mka"));
    ASSERT_EQ(muxed.tracks.size(), 3u);
    for (size_t i = 0; i < 3; ++i) {
        EXPECT_EQ(muxed.tracks[i].codec_id, "A_OPUS");
        // Checks that no packet is lost or given to a neighbouring stream, although the three lie
        // in one file.
        EXPECT_EQ(muxed.tracks[i].blocks.size(), streams[i].packets);
    }
}

TEST(OpusInput, UnsupportedHeadersAreRefusedWithTheirReason)
{
    // Each row changes a single byte of a valid header: offset 8 is the version, 9 the channel
    // count and 18 the mapping family.
    struct CRow {
        size_t at;
        uint8_t value;
        const char *message;
    };
    const CRow rows[] = {
        {18, 2, "Opus channel mapping family 2 is not supported (0 and 1 are)"},
        {9, 3, "Opus channel mapping family 0 with more than 2 channels"},
        {9, 0, "Opus stream of 0 channels (1 to 8 are supported)"},
        {8, 0x10, "Opus identification header of version 16 is not supported"},
    };
    const CTempDir dir;
    for (const CRow &row : rows) {
        COggOpus opus = encode_ogg_opus(COpusSpec());
        // The head lies in the first page, after its 28-byte header; the
        // page's CRC is made again by a fresh page.
        Bytes head = opus.head;
        head[row.at] = row.value;
        COggPages pages(4711);
        pages.header(head);
        Bytes file = pages.bytes();
        // Only the first page is replaced; the pages from the second one on are taken over as
        // encoded.
        file.insert(file.end(), opus.file.begin() + static_cast<long>(opus.page_offsets[1]),
                    opus.file.end());
        write_file(dir.file("bad.opus"), file);
        try {
            // The refusal has to come from opening the file, before any packet is asked for.
            open_input(dir.file("bad.opus"), CInputOptions());
            ADD_FAILURE() << row.message << ": no error";
        } catch (const CInputError &error) {
            // The whole text is compared, so the message must name the value found: 0x10 in the
            // version byte appears as 16.
            EXPECT_EQ(std::string(error.what()), row.message);
        }
    }
}

} // namespace

#else
#include <gtest/gtest.h>
// Stands in for all the tests above when MKVMUX_NOT_BUILT is defined, so that a run reports a skip
// instead of showing nothing.
TEST(MkvmuxCodecs, NotBuilt)
{
    GTEST_SKIP() << "mkvmux is not built";
}
#endif
