// mkvmux, the command-line host: its readers, interleaver and command line
// as units, and the built program end to end, every input kind muxed alone
// and all together, its output read back with libebml/libmatroska's parser.
#ifndef MKVMUX_NOT_BUILT

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <functional>
#include <iterator>
#include <memory>
#include <ostream>
#include <sstream>
#include <string>
#include <vector>

#include <sys/stat.h>
#include <unistd.h>

#include <ebml/EbmlHead.h>
#include <ebml/EbmlSubHead.h>
#include <gtest/gtest.h>
#include <matroska/KaxBlock.h>
#include <matroska/KaxChapters.h>
#include <matroska/KaxCluster.h>
#include <matroska/KaxInfo.h>
#include <matroska/KaxInfoData.h>
#include <matroska/KaxSegment.h>
#include <matroska/KaxSemantic.h>
#include <matroska/KaxTracks.h>
#include <ogg/ogg.h>
#include <vorbis/codec.h>
#include <vorbis/vorbisenc.h>

#include "matroskaenc/host_constants.h"
#include "tests/support/ebml_reader.h"
#include "tests/support/mediainfo.h"
#include "tests/support/mkvmux/harness.h"
#include "tools/mkvmux/chapter_list.h"
#include "tools/mkvmux/cli_options.h"
#include "tools/mkvmux/demo/demo_tracks.h"
#include "tools/mkvmux/inputs/input_open.h"
#include "tools/mkvmux/inputs/memory_track.h"
#include "tools/mkvmux/inputs/parsers/audio_frame_headers.h"
#include "tools/mkvmux/inputs/parsers/h264_bitstream.h"
#include "tools/mkvmux/interleaver.h"
#include "tools/mkvmux/media_time.h"
#include "tools/mkvmux/report.h"

namespace {

using readback::CElement;
using readback::id_of;
using namespace libmatroska;
using Bytes = std::vector<uint8_t>;
using mkvmux_test::CRun;
using mkvmux_test::CTempDir;
using mkvmux_test::put_le16;
using mkvmux_test::put_le32;
using mkvmux_test::put_le64;
using mkvmux_test::run_mkvmux;
using mkvmux_test::text_bytes;
using mkvmux_test::write_file;
using mkvmux_test::write_text;

// Names each parameterized case after its row, so a failure reads as .../Mp3 and not as an index.
// It serves every row type with a name member. gtest takes only letters, digits and underscores
// here and refuses duplicates, so the row names must keep to that.
struct CRowName {
    template <class TRow> std::string operator()(const testing::TestParamInfo<TRow> &row) const
    {
        return row.param.name;
    }
};

// ---------------------------------------------------------------------------
// Files and the program

std::string read_text(const std::string &path)
{
    // Binary mode keeps line endings and other bytes as they are on disk. A file that cannot be
    // opened gives an empty string, not an error, so a comparison with known text still fails as
    // it should.
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

bool exists(const std::string &path)
{
    // F_OK asks only whether the path exists, not whether it can be read.
    return ::access(path.c_str(), F_OK) == 0;
}

// The two vectors must be different objects: inserting a vector's own range into itself is
// undefined, as growing it would move the source.
void append(Bytes &out, const Bytes &more)
{
    out.insert(out.end(), more.begin(), more.end());
}

// ---------------------------------------------------------------------------
// Reading the output back

struct CBlock {
    // Absolute time: the cluster's time plus the block's own signed offset. The tests compare it
    // directly with milliseconds.
    int64_t time = 0;
    // Stays false for a SimpleBlock, which has no place for a duration, and for a BlockGroup
    // without one. It tells a missing duration from a stored 0.
    bool has_duration = false;
    uint64_t duration = 0;
    bool simple = false;
    bool key = false;
    Bytes frame;
};

// One track entry of the output with the blocks that belong to it. The entry pointer leads into
// the element tree held by the CWritten around it, so a copy of the track must not outlive that
// tree.
struct CTrack {
    const CElement *entry = nullptr;
    uint64_t number = 0;
    std::string codec_id;
    uint64_t type = 0;
    // Kept apart from the bytes, so that an empty CodecPrivate differs from none at all. Fixtures
    // of kind none and any test just this flag.
    bool has_private = false;
    Bytes codec_private;
    std::vector<CBlock> blocks;
};

struct CWritten {
    readback::CFile file;
    std::string doc_type;
    // Stays -1 when the file has no Duration element, which no real duration can equal.
    double duration = -1;
    std::vector<CTrack> tracks;
    std::vector<std::pair<uint64_t, std::string>> chapters; // start (ns), title
};

// A null element gives an empty string, so a missing element shows up as a failed comparison with
// both values printed and not as a crash of the test program.
std::string string_of(const CElement *element)
{
    return element ? element->string_value() : "";
}

// Turns the parsed element tree into plain tracks, blocks and chapters. A file without a segment
// comes back with no tracks, so callers assert file.complete before they look further. The track
// entries must be read before the clusters, because each block is handed to a track found by its
// number.
CWritten read_back(const std::string &path)
{
    CWritten out;
    out.file = readback::parse_file(path);
    if (const CElement *head = out.file.ebml_head()) {
        out.doc_type = string_of(head->child(id_of<libebml::EDocType>()));
    }
    const CElement *segment = out.file.segment();
    if (segment == nullptr) {
        return out;
    }
    // find takes a path of element IDs from the segment downwards, here Info and then Duration.
    if (const CElement *duration = segment->find({id_of<KaxInfo>(), id_of<KaxDuration>()})) {
        out.duration = duration->float_value();
    }
    if (const CElement *tracks = segment->child(id_of<KaxTracks>())) {
        for (const CElement *entry : tracks->children_with(id_of<KaxTrackEntry>())) {
            CTrack track;
            track.entry = entry;
            track.number = entry->child(id_of<KaxTrackNumber>())->uint_value();
            track.codec_id = string_of(entry->child(id_of<KaxCodecID>()));
            track.type = entry->child(id_of<KaxTrackType>())->uint_value();
            if (const CElement *codec_private = entry->child(id_of<KaxCodecPrivate>())) {
                track.has_private = true;
                track.codec_private = codec_private->data;
            }
            out.tracks.push_back(track);
        }
    }
    for (const CElement *cluster : segment->children_with(id_of<KaxCluster>())) {
        // The cluster time is unsigned in the file, but a block's offset to it is signed and may
        // be negative, so the sum is done in signed arithmetic.
        const int64_t cluster_time =
            static_cast<int64_t>(cluster->child(id_of<KaxClusterTimecode>())->uint_value());
        // The children are walked in file order and not fetched by ID. A track that mixes
        // SimpleBlocks and BlockGroups therefore keeps its blocks in the order they were written.
        for (const CElement &child : cluster->children) {
            CBlock block;
            const CElement *payload = nullptr;
            if (child.id == id_of<KaxSimpleBlock>()) {
                payload = &child;
                block.simple = true;
            } else if (child.id == id_of<KaxBlockGroup>()) {
                // A BlockGroup wraps the block proper and can hold its duration beside it. The
                // frame data is in the inner Block, so that becomes the payload.
                payload = child.child(id_of<KaxBlock>());
                if (const CElement *duration = child.child(id_of<KaxBlockDuration>())) {
                    block.has_duration = true;
                    block.duration = duration->uint_value();
                }
            }
            // The cluster's timecode and other elements that are no blocks end here, as does a
            // BlockGroup without a Block.
            if (payload == nullptr) {
                continue;
            }
            const readback::CBlockView view = readback::decode_block(*payload);
            block.time = cluster_time + view.timecode;
            block.key = view.keyframe;
            block.frame = view.frame;
            // A block whose number matches no track entry is dropped without a message. It then
            // shows as a wrong block count in expect_track_matches.
            for (CTrack &track : out.tracks) {
                if (track.number == view.track) {
                    track.blocks.push_back(block);
                }
            }
        }
    }
    // Reads one edition and only the atoms directly below it; nested chapters would not be seen.
    // Start times stay in nanoseconds, as Matroska stores them, so 1.5 s is 1500000000.
    if (const CElement *chapters = segment->child(id_of<KaxChapters>())) {
        const CElement *edition = chapters->child(id_of<KaxEditionEntry>());
        for (const CElement *atom : edition->children_with(id_of<KaxChapterAtom>())) {
            out.chapters.emplace_back(
                atom->child(id_of<KaxChapterTimeStart>())->uint_value(),
                string_of(atom->find({id_of<KaxChapterDisplay>(), id_of<KaxChapterString>()})));
        }
    }
    return out;
}

// ---------------------------------------------------------------------------
// Fixtures: input files built by the tests, with what the output must hold

struct CFixture {
    // The extension decides which reader mkvmux picks, so it has to fit the bytes. All fixtures
    // also share one folder in the test that muxes them together, so each needs a file name of its
    // own.
    std::string file_name;
    Bytes bytes;
    std::string codec_id;
    uint64_t track_type = 0;
    // What the track's CodecPrivate must be: absent, equal to codec_private byte for byte, or
    // merely present. The default is none, so a fixture that leaves this alone asserts that no
    // CodecPrivate was written.
    enum class EPrivate { none, exact, any } private_kind = EPrivate::none;
    Bytes codec_private;
    // The exact number of blocks, not a lower bound.
    size_t blocks = 0;
    std::vector<int64_t> first_times; // of the first blocks
    // A negative value leaves the duration unchecked, for a fixture that cannot state it exactly.
    double duration = 0;              // Info Duration, ms
    // Further checks of a row on its read-back track.
    std::function<void(const CTrack &)> check;
};

// Rounds to the nearest millisecond: 1024 samples at 48 kHz last 21.33 ms and give 21, 2048 last
// 42.67 ms and give 43. The expected times thus come from the program's own function, which the
// MediaTime tests check against fixed numbers.
int64_t ms(int64_t samples, int64_t rate)
{
    return samples_to_ms(samples, rate);
}

// Each time is worked out from the total number of samples before it, not by adding up rounded
// packet lengths. For 1024 samples at 48 kHz this gives 0, 21, 43, 64, where adding 21 each time
// would give 0, 21, 42, 63 and drift further with every packet.
std::vector<int64_t> sample_times(int count, int64_t samples_per_packet, int64_t rate)
{
    std::vector<int64_t> times;
    for (int i = 0; i < count; ++i) {
        times.push_back(ms(i * samples_per_packet, rate));
    }
    return times;
}

constexpr int kAdtsFrames = 40;
constexpr size_t kAdtsPayload = 120;

CFixture adts_fixture()
{
    CFixture f;
    f.file_name = "audio.aac";
    for (int i = 0; i < kAdtsFrames; ++i) {
        // The length in an ADTS header counts the 7 header bytes too. It is 13 bits wide and
        // spread over three bytes: 127 gives 0 for the top two bits, 127 >> 3 = 0x0F for the
        // middle eight and (7 << 5) | 0x1F = 0xFF for the low three with the start of the buffer
        // fullness.
        const size_t length = 7 + kAdtsPayload;
        // MPEG-4, no CRC; AAC LC, 48 kHz (index 3), 2 channels.
        const Bytes header = {0xFF,
                              0xF1,
                              0x4C,
                              static_cast<uint8_t>(0x80 | (length >> 11)),
                              static_cast<uint8_t>(length >> 3),
                              static_cast<uint8_t>(((length & 7) << 5) | 0x1F),
                              0xFC};
        append(f.bytes, header);
        // Every payload starts with its own frame number, which is how the check below tells the
        // second frame from the first.
        for (size_t k = 0; k < kAdtsPayload; ++k) {
            f.bytes.push_back(static_cast<uint8_t>(i + k));
        }
    }
    f.codec_id = "A_AAC";
    f.track_type = 2;
    f.private_kind = CFixture::EPrivate::exact;
    // The fields are packed as 5, 4 and 4 bits: 00010 0011 0010 and three zero bits make 0x11
    // 0x90.
    f.codec_private = {0x11, 0x90}; // object type 2, rate index 3, 2 channels
    f.blocks = kAdtsFrames;
    f.first_times = sample_times(4, 1024, 48000);
    // 40 frames of 1024 samples are 40960 samples, or 853.33 ms at 48 kHz, so the expected
    // duration is 853.
    f.duration = static_cast<double>(ms(kAdtsFrames * 1024, 48000));
    // Looks at the second block, because its first byte is 1 only if the reader found the end of
    // the first frame and removed the second header.
    f.check = [](const CTrack &track) {
        // Frames without their ADTS header, as SimpleBlocks.
        ASSERT_EQ(track.blocks[1].frame.size(), kAdtsPayload);
        EXPECT_EQ(track.blocks[1].frame[0], 1);
        EXPECT_TRUE(track.blocks[1].simple);
        EXPECT_DOUBLE_EQ(track.entry->find({id_of<KaxTrackAudio>(), id_of<KaxAudioSamplingFreq>()})
                             ->float_value(),
                         48000.0);
        EXPECT_EQ(
            track.entry->find({id_of<KaxTrackAudio>(), id_of<KaxAudioChannels>()})->uint_value(),
            2u);
    };
    return f;
}

// MPEG audio frames with valid headers and a zero payload.
CFixture mpeg_audio_fixture(const std::string &name, const Bytes &header, size_t frame_size,
                            int frames, int samples, int rate, const std::string &codec_id)
{
    CFixture f;
    f.file_name = name;
    // An ID3v2 tag in front, as MP3 files often have.
    append(f.bytes, {'I', 'D', '3', 3, 0, 0, 0, 0, 0, 10});
    // The tag's size field says 10 and does not count the 10 bytes of the tag header, so ten bytes
    // follow before the first audio frame. The reader has to skip all 20.
    f.bytes.insert(f.bytes.end(), 10, 0);
    for (int i = 0; i < frames; ++i) {
        append(f.bytes, header);
        // The frame size passed in must be the one the header's bit rate and sample rate imply,
        // since the reader finds the next frame from it. The zero filler holds no sync word that
        // could pass for a frame.
        f.bytes.insert(f.bytes.end(), frame_size - header.size(), 0);
    }
    f.codec_id = codec_id;
    f.track_type = 2;
    f.blocks = static_cast<size_t>(frames);
    f.first_times = sample_times(3, samples, rate);
    f.duration = static_cast<double>(ms(int64_t{frames} * samples, rate));
    // The lambda copies frame_size because it runs long after this function has returned. MPEG
    // audio frames are stored whole, unlike ADTS ones.
    f.check = [frame_size](const CTrack &track) {
        EXPECT_EQ(track.blocks[0].frame.size(), frame_size); // the header stays
    };
    return f;
}

// The frame size is 144 x bit rate / sample rate: 144 x 128000 / 44100 = 417.96, cut to 417
// because the header's padding bit is clear. The 30 frames are 34560 samples, or 784 ms after
// rounding.
CFixture mp3_fixture()
{
    // MPEG-1 layer 3, 128 kbit/s, 44.1 kHz: 417-byte frames of 1152 samples.
    return mpeg_audio_fixture("song.mp3", {0xFF, 0xFB, 0x90, 0x44}, 417, 30, 1152, 44100,
                              "A_MPEG/L3");
}

// Here the division comes out even: 144 x 192000 / 48000 = 576 bytes. The 20 frames last exactly
// 480 ms.
CFixture mp2_fixture()
{
    // MPEG-1 layer 2, 192 kbit/s, 48 kHz: 576-byte frames of 1152 samples.
    return mpeg_audio_fixture("sound.mp2", {0xFF, 0xFD, 0xA4, 0x04}, 576, 20, 1152, 48000,
                              "A_MPEG/L2");
}

CFixture ac3_fixture()
{
    CFixture f;
    f.file_name = "surround.ac3";
    constexpr int kFrames = 25;
    // An AC-3 frame holds 1536 samples, which is 32 ms at 48 kHz, and 128 kbit/s over 32 ms is
    // 4096 bits or 512 bytes. The whole number of milliseconds is why the expected times below
    // need no rounding.
    constexpr size_t kFrameSize = 512; // 128 kbit/s at 48 kHz
    for (int i = 0; i < kFrames; ++i) {
        // Sync word, CRC, 48 kHz and size code 16, bsid 8, stereo.
        append(f.bytes, {0x0B, 0x77, 0x00, 0x00, 0x10, 0x40, 0x40, 0x00});
        f.bytes.insert(f.bytes.end(), kFrameSize - 8, 0);
    }
    f.codec_id = "A_AC3";
    f.track_type = 2;
    f.blocks = kFrames;
    f.first_times = {0, 32, 64};
    f.duration = kFrames * 32.0;
    return f;
}

// Builds a whole WAV file from the 16 fixed bytes of the format chunk, any extra format bytes and
// the data. A byte_rate of 0 means rate x block_align, which holds only where a block is one
// sample per channel; a compressed format passes its own. No pad byte is written after a chunk, so
// extra and data must have even lengths, as they do in both callers.
Bytes wav_file(uint32_t format, int channels, int rate, int bits, int block_align,
               const Bytes &extra, const Bytes &data, uint32_t byte_rate = 0)
{
    Bytes fmt;
    put_le16(fmt, format);
    put_le16(fmt, static_cast<uint32_t>(channels));
    put_le32(fmt, static_cast<uint32_t>(rate));
    put_le32(fmt, byte_rate != 0 ? byte_rate : static_cast<uint32_t>(rate * block_align));
    put_le16(fmt, static_cast<uint32_t>(block_align));
    put_le16(fmt, static_cast<uint32_t>(bits));
    append(fmt, extra);
    Bytes out = text_bytes("RIFF");
    // The RIFF size counts all that follows it: 4 bytes for WAVE, then each chunk with its 8-byte
    // header. For the 16-bit PCM fixture that is 4 + 8 + 16 + 8 + 20000 = 20036.
    put_le32(out, static_cast<uint32_t>(4 + 8 + fmt.size() + 8 + data.size()));
    append(out, text_bytes("WAVEfmt "));
    put_le32(out, static_cast<uint32_t>(fmt.size()));
    append(out, fmt);
    append(out, text_bytes("data"));
    put_le32(out, static_cast<uint32_t>(data.size()));
    append(out, data);
    return out;
}

CFixture pcm_fixture(const std::string &name, uint32_t format, int bits,
                     const std::string &codec_id)
{
    // The odd count is chosen so that the last packet is short: 5000 - 4 x 1024 = 904. A reader
    // that dropped or padded the rest would fail the check on block 4.
    constexpr int kFrames = 5000; // 4 packets of 1024 and one of 904
    constexpr int kRate = 44100;
    constexpr int kChannels = 2;
    // Bytes for one sample of every channel: 2 x 24 / 8 = 6 for 24-bit stereo.
    const int block_align = kChannels * bits / 8;
    Bytes data(static_cast<size_t>(kFrames * block_align));
    for (size_t i = 0; i < data.size(); ++i) {
        // The bytes are a repeating pattern and not real audio. That is enough, since the checks
        // look at sizes, times and track properties and never decode a sample, the float variants
        // included.
        data[i] = static_cast<uint8_t>(i * 7);
    }
    CFixture f;
    f.file_name = name;
    f.bytes = wav_file(format, kChannels, kRate, bits, block_align, {}, data);
    f.codec_id = codec_id;
    f.track_type = 2;
    f.blocks = 5;
    f.first_times = sample_times(5, 1024, kRate);
    f.duration = static_cast<double>(ms(kFrames, kRate));
    // For 16-bit stereo the full packets are 4096 bytes and the last is 3616.
    f.check = [bits, block_align](const CTrack &track) {
        EXPECT_EQ(track.blocks[0].frame.size(), static_cast<size_t>(1024 * block_align));
        EXPECT_EQ(track.blocks[4].frame.size(), static_cast<size_t>(904 * block_align));
        EXPECT_EQ(
            track.entry->find({id_of<KaxTrackAudio>(), id_of<KaxAudioBitDepth>()})->uint_value(),
            static_cast<uint64_t>(bits));
    };
    return f;
}

CFixture adpcm_fixture()
{
    constexpr int kBlockAlign = 1024;
    // Follows from the block alignment: each channel spends 4 of the 1024 bytes on a header that
    // holds one sample, and the other 1016 bytes hold two 4-bit samples each, shared by two
    // channels. That makes 1016 + 1 = 1017 samples per channel.
    constexpr int kSamplesPerBlock = 1017;
    constexpr int kBlocks = 6;
    Bytes extra;
    // The extra format bytes start with their own length, 2, and then give the samples per block,
    // which the reader needs to time the blocks.
    put_le16(extra, 2);
    put_le16(extra, kSamplesPerBlock);
    CFixture f;
    f.file_name = "voice.wav";
    // 48000 x 1024 / 1017 = 48330.4, cut to 48330. The default of wav_file would multiply the
    // sample rate by the block size and be about a thousand times too large.
    constexpr uint32_t kByteRate = 48000 * kBlockAlign / kSamplesPerBlock;
    f.bytes = wav_file(0x11, 2, 48000, 4, kBlockAlign, extra, Bytes(kBlocks * kBlockAlign, 0x5A),
                       kByteRate);
    f.codec_id = "A_MS/ACM";
    f.track_type = 2;
    f.private_kind = CFixture::EPrivate::exact;
    // WAVEFORMATEX: IMA ADPCM, 2 channels, 48 kHz, bytes per second, block
    // alignment 1024, 4 bits, 2 extra bytes: 1017 samples per block.
    put_le16(f.codec_private, 0x11);
    put_le16(f.codec_private, 2);
    put_le32(f.codec_private, 48000);
    put_le32(f.codec_private, kByteRate);
    put_le16(f.codec_private, kBlockAlign);
    put_le16(f.codec_private, 4);
    put_le16(f.codec_private, 2);
    put_le16(f.codec_private, kSamplesPerBlock);
    // Each ADPCM block of the file becomes one block of the output. Six of them hold 6102 samples,
    // so the expected duration is 127 ms.
    f.blocks = kBlocks;
    f.first_times = sample_times(3, kSamplesPerBlock, 48000);
    f.duration = static_cast<double>(ms(kBlocks * kSamplesPerBlock, 48000));
    return f;
}

CFixture ivf_fixture()
{
    // Real encoder output rather than filler, because the check on the first frame looks at a bit
    // of the VP8 data itself.
    const std::unique_ptr<CMemoryTrack> vp8 = encode_demo_vp8();
    CFixture f;
    f.file_name = "video.ivf";
    // The file header is 32 bytes, the length it states in its second 16-bit field: signature,
    // version, length, codec, picture size, time base, frame count and an unused word. The test
    // with the altered timestamp counts on this length too.
    f.bytes = text_bytes("DKIF");
    put_le16(f.bytes, 0);
    put_le16(f.bytes, 32);
    append(f.bytes, text_bytes("VP80"));
    put_le16(f.bytes, kDemoWidth);
    put_le16(f.bytes, kDemoHeight);
    put_le32(f.bytes, kDemoFrameRate); // time base 1/25
    put_le32(f.bytes, 1);
    put_le32(f.bytes, static_cast<uint32_t>(vp8->packet_count()));
    put_le32(f.bytes, 0);
    CInputPacket packet;
    int64_t frame = 0;
    while (vp8->next_packet(packet)) {
        // Every frame has a 12-byte header, a 32-bit size and a 64-bit timestamp in time base
        // units. The timestamp is the plain frame number, so at 25 frames per second frame n is
        // due at n x 40 ms.
        put_le32(f.bytes, static_cast<uint32_t>(packet.size));
        put_le64(f.bytes, static_cast<uint64_t>(frame++));
        f.bytes.insert(f.bytes.end(), packet.data, packet.data + packet.size);
    }
    f.codec_id = "V_VP8";
    f.track_type = 1;
    f.blocks = static_cast<size_t>(frame);
    f.first_times = {0, 40, 80, 120};
    f.duration = static_cast<double>(frame * 40);
    f.check = [](const CTrack &track) {
        EXPECT_EQ(
            track.entry->find({id_of<KaxTrackVideo>(), id_of<KaxVideoPixelWidth>()})->uint_value(),
            static_cast<uint64_t>(kDemoWidth));
        EXPECT_TRUE(track.blocks[0].has_duration);
        EXPECT_EQ(track.blocks[0].duration, 40u);
        // Bit 0 of a VP8 frame's first byte is clear in a key frame and set in the others.
        EXPECT_EQ(track.blocks[0].frame[0] & 1, 0); // a key frame comes first
    };
    return f;
}

CFixture h264_fixture()
{
    const std::unique_ptr<CMemoryTrack> avc = encode_demo_h264();
    CFixture f;
    f.file_name = "video.h264";
    // The parameter sets in start code form, SPS first and then PPS. The check needs them again,
    // so it captures its own copy and compares the output with the very bytes the input began
    // with.
    const Bytes config(avc->codec().codec_config,
                       avc->codec().codec_config + avc->codec().codec_config_size);
    f.bytes = config; // the parameter sets, then the access units
    CInputPacket packet;
    size_t units = 0;
    while (avc->next_packet(packet)) {
        f.bytes.insert(f.bytes.end(), packet.data, packet.data + packet.size);
        ++units;
    }
    f.codec_id = "V_MPEG4/ISO/AVC";
    f.track_type = 1;
    f.private_kind = CFixture::EPrivate::any;
    f.blocks = units;
    f.first_times = {0, 40, 80};
    f.duration = static_cast<double>(units * 40);
    f.check = [config](const CTrack &track) {
        // An AVC decoder configuration record holding the stream's SPS and PPS.
        const Bytes &record = track.codec_private;
        ASSERT_GE(record.size(), 11u);
        EXPECT_EQ(record[0], 1);
        EXPECT_EQ(record[5], 0xE1);
        // The record stores the SPS length in two bytes, high byte first, and the SPS right after
        // it at offset 8. The byte before the length, 0xE1, has three set reserved bits and the
        // count 1.
        const size_t sps_size = (record[6] << 8) | record[7];
        ASSERT_GE(config.size(), 4 + sps_size);
        // Skips the 4-byte start code in front of the SPS, since the record holds the bare NAL
        // unit.
        EXPECT_TRUE(std::equal(record.begin() + 8, record.begin() + 8 + static_cast<long>(sps_size),
                               config.begin() + 4));
        // Both start codes go (8 bytes) and 11 bytes of record fields come in: 6 up to and
        // including the SPS count, 2 for its length, 1 for the PPS count and 2 for its length. The
        // sum holds for one SPS and one PPS and a record without the extra fields that High
        // profiles can add.
        EXPECT_EQ(record.size(), config.size() - 8 + 11);
        // Blocks carry length-prefixed NAL units.
        const Bytes &frame = track.blocks[0].frame;
        ASSERT_GE(frame.size(), 5u);
        // The four length bytes stand where a start code would be, high byte first. A block can
        // hold several NAL units, so the first one may end before the block does and the test asks
        // only that it fits.
        const size_t first_length =
            (size_t{frame[0]} << 24) | (frame[1] << 16) | (frame[2] << 8) | frame[3];
        EXPECT_LE(first_length + 4, frame.size());
        EXPECT_EQ(
            track.entry->find({id_of<KaxTrackVideo>(), id_of<KaxVideoPixelHeight>()})->uint_value(),
            static_cast<uint64_t>(kDemoHeight));
    };
    return f;
}

CFixture flac_fixture()
{
    const std::unique_ptr<CMemoryTrack> flac = encode_demo_flac();
    CFixture f;
    f.file_name = "music.flac";
    // The head serves twice: it starts the input file, and it is the CodecPrivate expected in the
    // output, byte for byte.
    const Bytes head(flac->codec().codec_config,
                     flac->codec().codec_config + flac->codec().codec_config_size);
    f.bytes = head;
    CInputPacket packet;
    size_t frames = 0;
    Bytes first_frame;
    while (flac->next_packet(packet)) {
        if (frames == 0) {
            // Keeps a copy of the first frame, to show that the reader cuts the stream at the
            // right place and passes the frame on unchanged.
            first_frame.assign(packet.data, packet.data + packet.size);
        }
        f.bytes.insert(f.bytes.end(), packet.data, packet.data + packet.size);
        ++frames;
    }
    f.codec_id = "A_FLAC";
    f.track_type = 2;
    f.private_kind = CFixture::EPrivate::exact;
    f.codec_private = head;
    f.blocks = frames;
    // Frames of 4096 samples start at 0, 85.33 and 170.67 ms, so the times are 0, 85 and 171.
    f.first_times = {0, ms(4096, 48000), ms(2 * 4096, 48000)};
    f.duration = static_cast<double>(ms(kDemoSamples, 48000));
    f.check = [first_frame](const CTrack &track) { EXPECT_EQ(track.blocks[0].frame, first_frame); };
    return f;
}

// Ogg pages of one stream from packets (granule positions as given).
class COggWriter {
  public:
    explicit COggWriter(int serial) { ogg_stream_init(&stream_, serial); }
    // The stream state owns buffers that libogg allocated. A copied writer would release them a
    // second time, so a writer must stay where it was made.
    ~COggWriter() { ogg_stream_clear(&stream_); }
    // Adds one packet and collects whatever pages are complete. With flush everything pending is
    // forced out; without it libogg holds small packets back until a page is full enough. The last
    // packet of a stream must therefore come with flush set, or the tail could be missing from
    // bytes(). The packet data is copied by libogg and may be released after the call.
    void packet(const uint8_t *data, long size, int64_t granule, bool first, bool last, bool flush)
    {
        ogg_packet packet{};
        // The field in ogg_packet is not const, though libogg only reads from it here.
        packet.packet = const_cast<uint8_t *>(data);
        packet.bytes = size;
        packet.b_o_s = first;
        packet.e_o_s = last;
        packet.granulepos = granule;
        packet.packetno = number_++;
        ogg_stream_packetin(&stream_, &packet);
        ogg_page page;
        // One packet can complete several pages, so the loop runs until libogg has none left.
        while (flush ? ogg_stream_flush(&stream_, &page) : ogg_stream_pageout(&stream_, &page)) {
            // The page only points into the stream's own buffers, which the next libogg call may
            // change, so header and body are copied at once.
            bytes_.insert(bytes_.end(), page.header, page.header + page.header_len);
            bytes_.insert(bytes_.end(), page.body, page.body + page.body_len);
        }
    }
    const Bytes &bytes() const { return bytes_; }

  private:
    ogg_stream_state stream_{};
    int64_t number_ = 0;
    Bytes bytes_;
};

// Packs the three setup headers of Vorbis or Theora into one CodecPrivate. The first byte is the
// number of packets less one. Then come the sizes of the first two only, as the third takes what
// is left. A size is written as one 0xFF for each full 255 and then the rest: 42 is 2A, 300 is FF
// 2D, and 255 is FF 00, where the closing zero is needed to end the number.
Bytes xiph_laced(const std::vector<Bytes> &headers)
{
    Bytes out = {2};
    for (size_t i = 0; i < 2; ++i) {
        out.insert(out.end(), headers[i].size() / 255, 0xFF);
        out.push_back(static_cast<uint8_t>(headers[i].size() % 255));
    }
    for (const Bytes &header : headers) {
        append(out, header);
    }
    return out;
}

// Encodes a mono tone with libvorbis and wraps it into Ogg pages, keeping the three headers, the
// number of audio packets and the last granule position as the values to expect.
CFixture vorbis_fixture()
{
    vorbis_info info;
    vorbis_comment comment;
    vorbis_dsp_state dsp;
    vorbis_block block;
    vorbis_info_init(&info);
    vorbis_encode_init_vbr(&info, 1, 44100, 0.2f);
    vorbis_comment_init(&comment);
    vorbis_analysis_init(&dsp, &info);
    vorbis_block_init(&dsp, &block);
    ogg_packet headers[3];
    vorbis_analysis_headerout(&dsp, &comment, &headers[0], &headers[1], &headers[2]);
    COggWriter writer(1234);
    std::vector<Bytes> header_bytes;
    for (int i = 0; i < 3; ++i) {
        // The headers lie in memory of the encoder, which is cleared further down, so they are
        // copied here for the expected CodecPrivate.
        header_bytes.emplace_back(headers[i].packet, headers[i].packet + headers[i].bytes);
        // The first header opens the stream on a page of its own. The flush after the third ends
        // the header pages, because in Ogg Vorbis the audio has to begin on a fresh page.
        writer.packet(headers[i].packet, headers[i].bytes, 0, i == 0, false, i == 2);
    }
    size_t packets = 0;
    int64_t granule = 0;
    constexpr int kSamples = 44032; // about a second, 43 chunks of 1024
    // The comparison includes kSamples on purpose: the 44th pass starts at 44032, has no samples
    // left and so gets count 0, which tells the encoder that the input has ended. Without that
    // pass the last packets and the end mark would never come out.
    for (int start = 0; start <= kSamples; start += 1024) {
        const int count = std::min(1024, kSamples - start); // 0 ends the stream
        if (count > 0) {
            float **buffer = vorbis_analysis_buffer(&dsp, count);
            for (int i = 0; i < count; ++i) {
                buffer[0][i] = 0.2f * static_cast<float>(std::sin((start + i) * 0.05));
            }
        }
        vorbis_analysis_wrote(&dsp, count);
        // The encoder needs samples ahead of a block before it can release it, so one chunk may
        // give no block or several.
        while (vorbis_analysis_blockout(&dsp, &block) == 1) {
            vorbis_analysis(&block, nullptr);
            vorbis_bitrate_addblock(&block);
            ogg_packet packet;
            while (vorbis_bitrate_flushpacket(&dsp, &packet) == 1) {
                // The encoder sets the end mark on its last packet, and the same mark forces out
                // the last page.
                writer.packet(packet.packet, packet.bytes, packet.granulepos, false,
                              packet.e_o_s != 0, packet.e_o_s != 0);
                // After the loop this is the position of the last packet, the stream's length in
                // samples.
                granule = packet.granulepos;
                ++packets;
            }
        }
        if (count == 0) {
            break;
        }
    }
    // libvorbis wants its objects released in this order, with the info structure last because the
    // others refer to it. The writer and header_bytes hold copies and are unaffected.
    vorbis_block_clear(&block);
    vorbis_dsp_clear(&dsp);
    vorbis_comment_clear(&comment);
    vorbis_info_clear(&info);

    CFixture f;
    f.file_name = "speech.ogg";
    f.bytes = writer.bytes();
    f.codec_id = "A_VORBIS";
    f.track_type = 2;
    f.private_kind = CFixture::EPrivate::exact;
    f.codec_private = xiph_laced(header_bytes);
    f.blocks = packets;
    // Packet lengths vary with the encoder's choice of long and short blocks, so only the start is
    // fixed in advance. The lambda tests the rest by order and by the end: a last position of
    // 44032 samples is 998 ms, and the last block must start within 50 ms of it.
    f.first_times = {0};
    f.duration = -1; // the reader times packets by block sizes: checked below
    f.check = [granule](const CTrack &track) {
        for (size_t i = 1; i < track.blocks.size(); ++i) {
            EXPECT_LE(track.blocks[i - 1].time, track.blocks[i].time);
        }
        // The blocks cover the stream's samples to within a block.
        EXPECT_NEAR(static_cast<double>(track.blocks.back().time), ms(granule, 44100), 50.0);
    };
    return f;
}

CFixture theora_fixture()
{
    // Identification header: version 3.2.1, 20x15 macroblocks, picture
    // 320x240, 25/1 frames per second, pixel aspect 1/1.
    Bytes identification = {0x80, 't', 'h', 'e',  'o',  'r',  'a',  3,    2,    1, 0,
                            20,   0,   15,  0x00, 0x01, 0x40, 0x00, 0x00, 0xF0, 0, 0,
                            0,    0,   0,   25,   0,    0,    0,    1,    0,    0, 1,
                            0,    0,   1,   0,    0x00, 0x00, 0x00, 0x00, 0x00};
    // After the signature comes a vendor string of length 4, then a count of zero comments.
    Bytes comment = {0x81, 't', 'h', 'e', 'o', 'r', 'a', 4, 0, 0,
                     0,    't', 'e', 's', 't', 0,   0,   0, 0};
    // Only the type byte and the signature are real; the rest is filler. The headers are carried
    // over and not decoded, so that is enough here.
    Bytes setup = {0x82, 't', 'h', 'e', 'o', 'r', 'a'};
    setup.insert(setup.end(), 300, 0x33);
    COggWriter writer(77);
    const std::vector<Bytes> headers = {identification, comment, setup};
    for (size_t i = 0; i < headers.size(); ++i) {
        writer.packet(headers[i].data(), static_cast<long>(headers[i].size()), 0, i == 0, false,
                      i == 2);
    }
    constexpr int kFrames = 10;
    constexpr int kDroppedFrame = 5;
    for (int frame = 0; frame < kFrames; ++frame) {
        // An empty packet is Theora's way to repeat the frame before it. The others are 50 to 59
        // bytes filled with their frame number.
        Bytes data(frame == kDroppedFrame ? 0 : 50 + frame, static_cast<uint8_t>(frame));
        if (!data.empty()) {
            // In the first byte a clear top bit marks video data, and 0x40 marks a frame that
            // depends on earlier ones. Frames 0, 4 and 8 are therefore the intra frames.
            data[0] = frame % 4 == 0 ? 0x00 : 0x40; // intra every fourth frame
        }
        // The packets are small and may gather in one page, so the reader has to time frames by
        // counting and not by pages. The last one forces the page out and carries the end mark.
        writer.packet(data.data(), static_cast<long>(data.size()), frame, false,
                      frame == kFrames - 1, frame == kFrames - 1);
    }
    CFixture f;
    f.file_name = "clip.ogv";
    f.bytes = writer.bytes();
    f.codec_id = "V_THEORA";
    f.track_type = 1;
    f.private_kind = CFixture::EPrivate::exact;
    f.codec_private = xiph_laced(headers);
    // Frame 5 leaves a gap and does not move the later ones: the sixth block is at 240 ms, not
    // 200, and the duration still covers all ten frames.
    f.blocks = kFrames - 1; // the empty packet repeats a frame
    f.first_times = {0, 40, 80, 120, 160, 240};
    f.duration = kFrames * 40.0;
    return f;
}

CFixture srt_fixture()
{
    CFixture f;
    f.file_name = "captions.srt";
    // Covers several habits of real files at once: a byte order mark, CRLF line ends, coordinates
    // after the times, a cue of two lines and a last cue with no empty line after it. The check
    // expects the two lines joined by a bare line feed.
    f.bytes = text_bytes("\xEF\xBB\xBF"
                         "1\r\n00:00:00,500 --> 00:00:02,000\r\nHello\r\n\r\n"
                         "2\r\n00:00:02,500 --> 00:00:04,250 X1:10 X2:20\r\nTwo\r\nlines\r\n\r\n"
                         "3\r\n00:00:05,000 --> 00:00:06,000\r\nLast\r\n");
    f.codec_id = "S_TEXT/UTF8";
    f.track_type = 17;
    f.blocks = 3;
    f.first_times = {500, 2500, 5000};
    // The end of the last cue, not its start.
    f.duration = 6000;
    f.check = [](const CTrack &track) {
        EXPECT_EQ(track.blocks[1].frame, text_bytes("Two\nlines"));
        EXPECT_EQ(track.blocks[1].duration, 1750u);
        EXPECT_EQ(track.blocks[0].duration, 1500u);
    };
    return f;
}

// The script up to and including the Format line of the events. ssa_fixture expects exactly this
// text as CodecPrivate, so a change here changes both the input and the expected value.
const char kSsaHead[] =
    "[Script Info]\n"
    "ScriptType: v4.00+\n"
    "\n"
    "[V4+ Styles]\n"
    "Format: Name, Fontname, Fontsize\n"
    "Style: Default,Arial,20\n"
    "\n"
    "[Events]\n"
    "Format: Layer, Start, End, Style, Name, MarginL, MarginR, MarginV, Effect, "
    "Text\n";

CFixture ssa_fixture()
{
    CFixture f;
    f.file_name = "styled.ass";
    // The events are out of time order, and one is a Comment line that must not become a block.
    // The last text holds a comma: Text is the final field, so it has to run to the end of the
    // line and not stop there.
    f.bytes = text_bytes(std::string(kSsaHead) +
                         "Dialogue: 0,0:00:01.50,0:00:04.00,Default,,0,0,0,,Hello\n"
                         "Comment: 0,0:00:02.00,0:00:03.00,Default,,0,0,0,,not shown\n"
                         "Dialogue: 1,0:00:00.20,0:00:01.00,Default,,0,0,0,,{\\i1}First{\\i0}\n"
                         "Dialogue: 0,0:00:05.00,0:00:07.25,Default,,0,0,0,,Later, with a comma\n");
    f.codec_id = "S_TEXT/ASS";
    f.track_type = 17;
    f.private_kind = CFixture::EPrivate::exact;
    f.codec_private = text_bytes(kSsaHead);
    f.blocks = 3;
    f.first_times = {200, 1500, 5000}; // sorted by Start
    f.duration = 7250;
    // The number in front follows the sorted order: the line at 0.20 s stands later in the script,
    // yet it gets 0. Start and End are missing from the frame because the block's own time and
    // duration carry them.
    f.check = [](const CTrack &track) {
        // Read order, layer and the fields after End.
        EXPECT_EQ(track.blocks[0].frame, text_bytes("0,1,Default,,0,0,0,,{\\i1}First{\\i0}"));
        EXPECT_EQ(track.blocks[1].frame, text_bytes("1,0,Default,,0,0,0,,Hello"));
        EXPECT_EQ(track.blocks[1].duration, 2500u);
        EXPECT_EQ(track.blocks[2].frame, text_bytes("2,0,Default,,0,0,0,,Later, with a comma"));
    };
    return f;
}

// An SSA v4 script, as older editors write it: ScriptType v4.00, [V4 Styles],
// events beginning with Marked.
const char kSsaV4Head[] =
    "[Script Info]\r\n"
    "ScriptType: v4.00\r\n"
    "\r\n"
    "[V4 Styles]\r\n"
    "Format: Name, Fontname, Fontsize, PrimaryColour, SecondaryColour, TertiaryColour, "
    "BackColour, Bold, Italic, BorderStyle, Outline, Shadow, Alignment, MarginL, MarginR, "
    "MarginV, AlphaLevel, Encoding\r\n"
    "Style: Default,Arial,20,16777215,65535,65535,0,0,0,1,2,2,2,10,10,10,0,0\r\n"
    "\r\n"
    "[Events]\r\n"
    "Format: Marked, Start, End, Style, Name, MarginL, MarginR, MarginV, Effect, Text\r\n";

CFixture ssa_v4_fixture()
{
    CFixture f;
    f.file_name = "old.ssa";
    f.bytes =
        text_bytes(std::string(kSsaV4Head) +
                   "Dialogue: Marked=0,0:00:01.00,0:00:03.00,Default,,0000,0000,0000,,Hello\r\n"
                   "Dialogue: Marked=0,0:00:04.00,0:00:06.00,Default,,0000,0000,0000,,World\r\n");
    f.codec_id = "S_TEXT/SSA";
    f.track_type = 17;
    // Only the presence of the script head is checked here, not its bytes.
    f.private_kind = CFixture::EPrivate::any;
    f.blocks = 2;
    f.first_times = {1000, 4000};
    f.duration = 6000;
    // The Marked=0 of the old format has to arrive as a plain 0 in the field where newer scripts
    // have the layer. The margins keep their four digits.
    f.check = [](const CTrack &track) {
        EXPECT_EQ(track.blocks[1].frame, text_bytes("1,0,Default,,0000,0000,0000,,World"));
    };
    return f;
}

// Holds the function that builds the fixture and not the fixture, so the encoders run inside the
// test that needs them and not while gtest registers the cases.
struct CFixtureRow {
    std::string name;
    std::function<CFixture()> make;
};

// gtest prints a case's parameter through this operator; without it the output would show the raw
// bytes of the object.
std::ostream &operator<<(std::ostream &out, const CFixtureRow &row)
{
    return out << row.name;
}

// A static inside a function is built on first use, so the table is ready when the suite is
// instantiated before main. The order of rows counts: the test that muxes all inputs takes row 0
// for the IVF video, gives it track options, compares them with row 1, and puts another option on
// the last row.
const std::vector<CFixtureRow> &fixture_rows()
{
    static const std::vector<CFixtureRow> rows = {
        {"IvfVp8", ivf_fixture},
        {"H264AnnexB", h264_fixture},
        {"AdtsAac", adts_fixture},
        {"Mp3", mp3_fixture},
        {"Mp2", mp2_fixture},
        {"Ac3", ac3_fixture},
        {"Flac", flac_fixture},
        {"OggVorbis", vorbis_fixture},
        {"OggTheora", theora_fixture},
        {"WavPcmU8", [] { return pcm_fixture("u8.wav", 1, 8, "A_PCM/INT/LIT"); }},
        {"WavPcmS16", [] { return pcm_fixture("s16.wav", 1, 16, "A_PCM/INT/LIT"); }},
        {"WavPcmS24", [] { return pcm_fixture("s24.wav", 1, 24, "A_PCM/INT/LIT"); }},
        {"WavPcmS32", [] { return pcm_fixture("s32.wav", 1, 32, "A_PCM/INT/LIT"); }},
        {"WavFloat32", [] { return pcm_fixture("f32.wav", 3, 32, "A_PCM/FLOAT/IEEE"); }},
        {"WavFloat64", [] { return pcm_fixture("f64.wav", 3, 64, "A_PCM/FLOAT/IEEE"); }},
        {"WavImaAdpcm", adpcm_fixture},
        {"Srt", srt_fixture},
        {"SsaAss", ssa_fixture},
        {"SsaV4", ssa_v4_fixture},
    };
    return rows;
}

// Compares one track read back with what its fixture promises. Both the test of single inputs and
// the one with all inputs together use it, so a fixture must not assume that it is alone in the
// file.
void expect_track_matches(const CTrack &track, const CFixture &fixture)
{
    EXPECT_EQ(track.codec_id, fixture.codec_id);
    EXPECT_EQ(track.type, fixture.track_type);
    switch (fixture.private_kind) {
    case CFixture::EPrivate::none:
        EXPECT_FALSE(track.has_private);
        break;
    case CFixture::EPrivate::exact:
        // Compared as hex text, so that a failure prints readable bytes.
        EXPECT_EQ(readback::hex(track.codec_private), readback::hex(fixture.codec_private));
        break;
    case CFixture::EPrivate::any:
        EXPECT_TRUE(track.has_private);
        break;
    }
    // This has to be a fatal check and come before the row's own one, which indexes blocks without
    // asking how many there are.
    ASSERT_EQ(track.blocks.size(), fixture.blocks);
    // Only as many times are compared as the fixture lists; it may give just the first few.
    for (size_t i = 0; i < fixture.first_times.size() && i < track.blocks.size(); ++i) {
        EXPECT_EQ(track.blocks[i].time, fixture.first_times[i]) << "block " << i;
    }
    if (fixture.check) {
        fixture.check(track);
    }
}

// ---------------------------------------------------------------------------
// End to end: each input kind alone

class MkvmuxInput : public testing::TestWithParam<CFixtureRow> {};

TEST_P(MkvmuxInput, MuxesAloneIntoOneTrack)
{
    const CTempDir dir;
    const CFixture fixture = GetParam().make();
    write_file(dir.file(fixture.file_name), fixture.bytes);
    const std::string output = dir.file("out.mkv");
    // Language and name stand after the input because track options apply to the input before
    // them. The name has a letter outside ASCII, to show that UTF-8 passes through unchanged.
    const CRun run = run_mkvmux(
        {"-o", output, dir.file(fixture.file_name), "--language", "fra", "--name", "Pièce 1"});
    ASSERT_EQ(run.status, 0) << run.err;
    const CWritten written = read_back(output);
    ASSERT_TRUE(written.file.complete) << written.file.problem;
    EXPECT_EQ(written.doc_type, "matroska");
    ASSERT_EQ(written.tracks.size(), 1u);
    expect_track_matches(written.tracks[0], fixture);
    EXPECT_EQ(string_of(written.tracks[0].entry->child(id_of<KaxTrackLanguage>())), "fra");
    EXPECT_EQ(string_of(written.tracks[0].entry->child(id_of<KaxTrackName>())), "Pièce 1");
    // Vorbis gives a negative duration and is skipped here; its own check covers the end of the
    // stream.
    if (fixture.duration >= 0) {
        EXPECT_DOUBLE_EQ(written.duration, fixture.duration);
    }
    // The summary names the output and its one track.
    EXPECT_NE(run.out.find(output + ": 1 track ("), std::string::npos) << run.out;
    std::vector<std::string> expected_entries = {"out.mkv", fixture.file_name};
    // The listing is compared in sorted order, and the input's name may fall on either side of
    // out.mkv: audio.aac comes before it, s16.wav after it.
    std::sort(expected_entries.begin(), expected_entries.end());
    EXPECT_EQ(dir.entries(), expected_entries); // no temporary file left
}

INSTANTIATE_TEST_SUITE_P(EveryKind, MkvmuxInput, testing::ValuesIn(fixture_rows()), CRowName());

// mediainfo tells an SSA v4 script from an Advanced SSA one by the CodecID.
TEST(MkvmuxInput, MediainfoReadsSsaAndAssAsTheScriptsAre)
{
    // mediainfo is an outside program, so a machine without it skips the test and does not fail
    // it.
    if (!mediainfo::unavailable().empty()) {
        GTEST_SKIP() << mediainfo::unavailable();
    }
    const CTempDir dir;
    for (const CFixture &fixture : {ssa_v4_fixture(), ssa_fixture()}) {
        SCOPED_TRACE(fixture.file_name);
        write_file(dir.file(fixture.file_name), fixture.bytes);
        const std::string output = dir.file(fixture.file_name + ".mks");
        const CRun run = run_mkvmux({"-q", "-o", output, dir.file(fixture.file_name)});
        ASSERT_EQ(run.status, 0) << run.err;
        const mediainfo::CReport report = mediainfo::run("--Output=JSON " + output);
        const std::string format = fixture.codec_id == "S_TEXT/SSA" ? "SSA" : "ASS";
        // Exactly one match is asked for, so both a missing and a doubled entry fail.
        EXPECT_EQ(report.count("\"Format\": \"" + format + "\""), 1) << report.json;
        EXPECT_EQ(report.count("\"CodecID\": \"" + fixture.codec_id + "\""), 1) << report.json;
    }
}

// ---------------------------------------------------------------------------
// End to end: all inputs together, with chapters and track options

TEST(MkvmuxTogether, MuxesEveryInputKindIntoOneFile)
{
    const CTempDir dir;
    std::vector<CFixture> fixtures;
    std::vector<std::string> args = {"-o", dir.file("all.mkv")};
    for (const CFixtureRow &row : fixture_rows()) {
        fixtures.push_back(row.make());
        write_file(dir.file(fixtures.back().file_name), fixtures.back().bytes);
        args.push_back(dir.file(fixtures.back().file_name));
    }
    // Options apply to the input they follow: the first (IVF) and the last (SSA).
    args.insert(args.begin() + 3, {"--aspect", "4/3", "--disable"});
    args.insert(args.end(), {"--language", "deu"});
    write_text(dir.file("chapters.txt"),
               "CHAPTER01=00:00:00.000\nCHAPTER01NAME=Start\nCHAPTER02=00:00:01.500\n"
               "CHAPTER02NAME=Mitte\n");
    // These two apply to the whole file, so they may stand after the last input. Chapters from the
    // text file and from the option must end up in one list, with 0:02.25 as 2250000000 ns.
    args.insert(args.end(), {"--chapters", dir.file("chapters.txt"), "--chapter", "0:02.25=Ende"});

    const CRun run = run_mkvmux(args);
    ASSERT_EQ(run.status, 0) << run.err;
    const CWritten written = read_back(dir.file("all.mkv"));
    ASSERT_TRUE(written.file.complete) << written.file.problem;
    // Tracks come out in the order of the inputs, so each fixture can be matched by index.
    ASSERT_EQ(written.tracks.size(), fixtures.size());
    for (size_t i = 0; i < fixtures.size(); ++i) {
        SCOPED_TRACE(fixtures[i].file_name);
        expect_track_matches(written.tracks[i], fixtures[i]);
    }
    const CTrack &video = written.tracks[0];
    EXPECT_EQ(video.entry->child(id_of<KaxTrackFlagEnabled>())->uint_value(), 0u);
    EXPECT_EQ(
        video.entry->find({id_of<KaxTrackVideo>(), id_of<KaxVideoDisplayWidth>()})->uint_value(),
        427u); // 320 x 4/3 = 426.67, rounded to nearest
    // The second input had no options, so this shows that --disable did not carry over from the
    // first.
    EXPECT_EQ(written.tracks[1].entry->child(id_of<KaxTrackFlagEnabled>())->uint_value(), 1u);
    EXPECT_EQ(string_of(written.tracks.back().entry->child(id_of<KaxTrackLanguage>())), "deu");
    // A track without --language is marked undetermined.
    EXPECT_EQ(string_of(written.tracks[1].entry->child(id_of<KaxTrackLanguage>())), "und");
    const std::vector<std::pair<uint64_t, std::string>> chapters = {
        {0, "Start"}, {1500000000, "Mitte"}, {2250000000, "Ende"}};
    EXPECT_EQ(written.chapters, chapters);
    // The longest input (the 7.25 s script) sets the duration.
    EXPECT_DOUBLE_EQ(written.duration, 7250.0);
}

// ---------------------------------------------------------------------------
// The built-in demo

TEST(MkvmuxDemo, WebmHoldsVp9AndOpus)
{
    constexpr int64_t kOpusPacketMs = 20;
    constexpr int kOpusRate = 48000;
    const CTempDir dir;
    const CRun run = run_mkvmux({"--demo", dir.file("demo.webm")});
    ASSERT_EQ(run.status, 0) << run.err;
    const CWritten written = read_back(dir.file("demo.webm"));
    ASSERT_TRUE(written.file.complete) << written.file.problem;
    EXPECT_EQ(written.doc_type, "webm");
    ASSERT_EQ(written.tracks.size(), 2u);
    EXPECT_EQ(written.tracks[0].codec_id, "V_VP9");
    EXPECT_EQ(written.tracks[1].codec_id, "A_OPUS");
    const readback::CElement *title = written.file.segment()->find(
        {readback::id_of<libmatroska::KaxInfo>(), readback::id_of<libmatroska::KaxTitle>()});
    ASSERT_NE(title, nullptr);
    EXPECT_EQ(title->string_value(), kDemoTitle);
    ASSERT_EQ(written.tracks[0].blocks.size(), static_cast<size_t>(kDemoFrames));
    // A block's time is its start, so the last frame is one frame length, 1000 / 25 = 40 ms,
    // before the end of the demo.
    EXPECT_EQ(written.tracks[0].blocks.back().time, kDemoSeconds * 1000 - 1000 / kDemoFrameRate);
    const Bytes &opus_head = written.tracks[1].codec_private;
    EXPECT_EQ(std::string(opus_head.begin(), opus_head.begin() + 8), "OpusHead");
    EXPECT_TRUE(written.chapters.empty());
    // The Opus packets cover the encoder's pre-skip too (OpusHead bytes
    // 10-11, 48 kHz samples, the track's CodecDelay), and the last one ends
    // where the tone does: the file lasts the demo's length, neither the
    // pre-skip nor a packet of padding more.
    ASSERT_FALSE(written.tracks[1].blocks.empty());
    ASSERT_GE(opus_head.size(), 12u);
    // The value is stored low byte first: 0x38 0x01 would be 312 samples, or 6.5 ms at 48 kHz.
    const int pre_skip = opus_head[10] | opus_head[11] << 8;
    // Block times count from the start of the encoder's pre-skip, so in those times the tone ends
    // later than the demo's length by just that much.
    const double tone_end_ms = kDemoSeconds * 1000 + pre_skip * 1000.0 / kOpusRate;
    EXPECT_NEAR(written.duration, kDemoSeconds * 1000, 1.0);
    const int64_t last = written.tracks[1].blocks.back().time;
    // A whole packet from this start would run past the end of the tone. This proves that the last
    // packet really needs trimming and that the duration check above is not met by chance.
    EXPECT_GT(last + kOpusPacketMs, tone_end_ms);
}

TEST(MkvmuxDemo, MatroskaReachesEveryCodecPrivateBuilder)
{
    const CTempDir dir;
    const CRun run = run_mkvmux({"--demo", dir.file("demo.mkv")});
    ASSERT_EQ(run.status, 0) << run.err;
    const CWritten written = read_back(dir.file("demo.mkv"));
    ASSERT_TRUE(written.file.complete) << written.file.problem;
    std::vector<std::string> codec_ids;
    for (const CTrack &track : written.tracks) {
        codec_ids.push_back(track.codec_id);
        EXPECT_FALSE(track.blocks.empty()) << track.codec_id;
    }
    // A fatal check, since the lines below pick tracks by their place in this list.
    ASSERT_EQ(codec_ids, (std::vector<std::string>{"V_VP8", "V_MPEG4/ISO/AVC", "V_AV1",
                                                   "V_MPEGH/ISO/HEVC", "A_VORBIS", "A_FLAC",
                                                   "A_MS/ACM", "S_TEXT/UTF8", "S_TEXT/ASS"}));
    // The at() calls throw on an empty CodecPrivate, which gtest reports as a failure; plain
    // indexing would read outside the vector.
    EXPECT_EQ(written.tracks[1].codec_private.at(0), 1);    // AVC record
    EXPECT_EQ(written.tracks[2].codec_private.at(0), 0x81); // av1C: marker, version 1
    EXPECT_EQ(written.tracks[3].codec_private.at(0), 1);    // hvcC version
    EXPECT_EQ(written.tracks[4].codec_private.at(0), 2);    // Xiph lacing
    // Made up of 4 bytes of signature, a 4-byte block header and 34 bytes of STREAMINFO.
    EXPECT_EQ(written.tracks[5].codec_private.size(), 42u); // fLaC + STREAMINFO
    // The fixed structure is 18 bytes, and 2 more hold the samples per block of ADPCM.
    EXPECT_EQ(written.tracks[6].codec_private.size(), 20u); // WAVEFORMATEX
    EXPECT_EQ(written.tracks[6].codec_private.at(0), 0x11); // tag looked up
    // The first four tracks are the video ones, and each has to hold every frame of the demo.
    for (size_t video = 0; video < 4; ++video) {
        EXPECT_EQ(written.tracks[video].blocks.size(), static_cast<size_t>(kDemoFrames))
            << written.tracks[video].codec_id;
    }
    EXPECT_EQ(written.chapters.size(), 3u);
    EXPECT_NE(run.out.find("9 tracks"), std::string::npos) << run.out;
}

// ---------------------------------------------------------------------------
// Failures: one line naming the input or step, exit 1 (mux) or 2 (usage),
// and never a file at OUTPUT

struct CFailureRow {
    std::string name;
    // Builds the arguments in dir (writing any input files it needs).
    std::function<std::vector<std::string>(const CTempDir &)> args;
    int status;
    std::string message; // a part of standard error
};

std::ostream &operator<<(std::ostream &out, const CFailureRow &row)
{
    return out << row.name;
}

// Writes one input file and returns the arguments to mux it. The extra arguments go last, so track
// options among them apply to this input.
std::vector<std::string> with_input(const CTempDir &dir, const std::string &name,
                                    const Bytes &bytes, const std::string &output,
                                    std::vector<std::string> extra = {})
{
    write_file(dir.file(name), bytes);
    std::vector<std::string> args = {"-o", dir.file(output), dir.file(name)};
    args.insert(args.end(), extra.begin(), extra.end());
    return args;
}

// A linear congruential generator with a fixed start, so the same noise comes out on every run and
// machine; its unsigned arithmetic wraps by definition. Bits 16 to 23 are taken because the lowest
// bits of such a generator repeat after a few steps.
Bytes garbage(size_t size)
{
    Bytes bytes(size);
    uint32_t state = 12345;
    for (uint8_t &byte : bytes) {
        state = state * 1103515245u + 12345u;
        byte = static_cast<uint8_t>(state >> 16);
    }
    return bytes;
}

// Each row's function runs inside the test with that test's own folder, so rows cannot affect each
// other. Many expected messages start at the file name or the slash before it, because the
// folder's path differs on every run.
const std::vector<CFailureRow> &failure_rows()
{
    static const std::vector<CFailureRow> rows = {
        {"MissingInput",
         [](const CTempDir &dir) {
             return std::vector<std::string>{"-o", dir.file("out.mkv"), dir.file("missing.h264")};
         },
         1, "missing.h264: No such file or directory"},
        {"GarbageH264",
         [](const CTempDir &dir) {
             return with_input(dir, "noise.h264", garbage(5000), "out.mkv");
         },
         1, "noise.h264: no H.264 sequence and picture parameter sets found"},
        {"GarbageWav",
         [](const CTempDir &dir) { return with_input(dir, "noise.wav", garbage(5000), "out.mkv"); },
         1, "noise.wav: not a WAV file"},
        {"EmptyInput",
         [](const CTempDir &dir) { return with_input(dir, "empty.flac", {}, "out.mkv"); }, 1,
         "empty.flac: the file is empty"},
        {"StandardInputTwice",
         [](const CTempDir &dir) {
             // The two names lead to the same stream, and what the first reader takes is gone for
             // the second. It counts as wrong usage, hence status 2.
             return std::vector<std::string>{"-o", dir.file("out.mkv"), "-", "/dev/stdin"};
         },
         2,
         "/dev/stdin: the same stream as - (inputs 1 and 2): a pipe or device can be read "
         "only once"},
        {"FlacNamedMp3",
         [](const CTempDir &dir) {
             // A valid FLAC stream under the wrong extension: the reader chosen by name must fail,
             // and the message should then tell what the content seems to be.
             return with_input(dir, "song.mp3", flac_fixture().bytes, "out.mkv");
         },
         1, "; its content looks like FLAC (name it .flac or give --input-format flac)"},
        {"UnknownExtension",
         [](const CTempDir &dir) { return with_input(dir, "data.xyz", garbage(100), "out.mkv"); },
         1, "data.xyz: unknown input kind (extension .xyz)"},
        {"BinarySubtitles",
         [](const CTempDir &dir) { return with_input(dir, "bad.srt", garbage(300), "out.mkv"); }, 1,
         "bad.srt: not UTF-8 text"},
        {"WebmRefusesH264",
         [](const CTempDir &dir) {
             // The file name alone makes this WebM, so the advice at the end of the message is to
             // choose another name.
             return with_input(dir, "video.h264", h264_fixture().bytes, "out.webm");
         },
         1,
         "/video.h264: WebM cannot carry H.264 video; it carries VP8, VP9 and AV1 video, Vorbis "
         "and Opus audio and WebVTT subtitles (write a .mkv file instead)"},
        {"WebmRefusesSubtitles",
         [](const CTempDir &dir) {
             // Here --format overrules the .mkv extension, and the advice changes to leaving that
             // option out.
             return with_input(dir, "captions.srt", srt_fixture().bytes, "out.mkv",
                               {"--format", "webm"});
         },
         1,
         "/captions.srt: WebM cannot carry UTF-8 text subtitles; it carries VP8, VP9 and AV1 "
         "video, Vorbis and Opus audio and WebVTT subtitles (leave out --format webm to write "
         "Matroska)"},
        {"OutputFolderMissing",
         [](const CTempDir &dir) {
             return with_input(dir, "captions.srt", srt_fixture().bytes, "no/such/out.mkv");
         },
         1, "cannot create a file in"},
        {"WriteFailure",
         [](const CTempDir &dir) {
             // The option makes writing fail after a set number of writes, which reaches the error
             // path without a full disk.
             return with_input(dir, "audio.aac", adts_fixture().bytes, "out.mkv",
                               {"--fail-writes-after", "2"});
         },
         1, "failed: Input/output error"},
        {"OutputIsNotAFile",
         [](const CTempDir &dir) {
             ::mkdir(dir.file("folder.mkv").c_str(), 0755);
             // The folder is made while the arguments are built, so it is already in the listing
             // taken before the run and does not count as something left behind.
             return with_input(dir, "captions.srt", srt_fixture().bytes, "folder.mkv");
         },
         1, "folder.mkv exists and is not a regular file"},
        {"NoArguments", [](const CTempDir &) { return std::vector<std::string>{}; }, 2,
         "no output file given"},
        {"NoInputs",
         [](const CTempDir &dir) {
             return std::vector<std::string>{"-o", dir.file("out.mkv")};
         },
         2, "no input files given"},
        {"UnknownOption",
         [](const CTempDir &dir) {
             // x.srt is never written: a usage error has to be found before any input is opened,
             // or the message would be about the missing file.
             return std::vector<std::string>{"--colour", "-o", dir.file("out.mkv"), "x.srt"};
         },
         2, "unknown option --colour"},
        {"TrackOptionBeforeInput",
         [](const CTempDir &dir) {
             return std::vector<std::string>{"-o", dir.file("out.mkv"), "--language", "eng",
                                             "x.srt"};
         },
         2, "--language must follow the input it applies to"},
        {"FrameRateOnAudio",
         [](const CTempDir &dir) {
             return with_input(dir, "audio.aac", adts_fixture().bytes, "out.mkv", {"--fps", "30"});
         },
         2, "--fps applies only to H.264, HEVC and AV1 OBU inputs"},
        {"AspectOnAudio",
         [](const CTempDir &dir) {
             return with_input(dir, "audio.aac", adts_fixture().bytes, "out.mkv",
                               {"--aspect", "4/3"});
         },
         2, "--aspect applies only to video inputs"},
        {"BadFrameRate",
         [](const CTempDir &dir) {
             return std::vector<std::string>{"-o", dir.file("out.mkv"), "v.h264", "--fps", "fast"};
         },
         2, "--fps needs a positive number or N/D"},
        {"BadFormat",
         [](const CTempDir &dir) {
             return std::vector<std::string>{"--format", "avi", "-o", dir.file("out.mkv"), "x.srt"};
         },
         2, "--format is matroska (mkv) or webm"},
        {"BadChapterOption",
         [](const CTempDir &dir) {
             return std::vector<std::string>{"-o", dir.file("out.mkv"), "x.srt", "--chapter",
                                             "soon=Intro"};
         },
         2, "--chapter needs TIME=TITLE"},
    };
    return rows;
}

class MkvmuxFailure : public testing::TestWithParam<CFailureRow> {};

TEST_P(MkvmuxFailure, ReportsOneLineAndCreatesNoOutput)
{
    const CTempDir dir;
    const std::vector<std::string> args = GetParam().args(dir);
    // The listing must be taken after the row has written its inputs and before the program runs;
    // only then does a difference mean that the program left something.
    const std::vector<std::string> inputs_before = dir.entries();
    const CRun run = run_mkvmux(args);
    EXPECT_EQ(run.status, GetParam().status) << run.err;
    EXPECT_NE(run.err.find(GetParam().message), std::string::npos) << run.err;
    // Standard error has to begin with the program's name, so nothing may be printed ahead of the
    // message.
    EXPECT_EQ(run.err.compare(0, 8, "mkvmux: "), 0) << run.err;
    EXPECT_TRUE(run.out.empty()) << run.out;
    // Nothing was added: no output, no temporary file left behind.
    EXPECT_EQ(dir.entries(), inputs_before);
}

INSTANTIATE_TEST_SUITE_P(Cases, MkvmuxFailure, testing::ValuesIn(failure_rows()), CRowName());

TEST(MkvmuxFailure, FailedRunKeepsTheFileThatWasThere)
{
    const CTempDir dir;
    write_file(dir.file("audio.aac"), adts_fixture().bytes);
    write_text(dir.file("out.mkv"), "the previous file");
    // Some writes succeed before the failure, so output was already under way. The old file can
    // keep its content only if those writes went to another place.
    const CRun run =
        run_mkvmux({"-o", dir.file("out.mkv"), dir.file("audio.aac"), "--fail-writes-after", "5"});
    EXPECT_EQ(run.status, 1);
    EXPECT_EQ(read_text(dir.file("out.mkv")), "the previous file");
    // Also shows that the unfinished output was removed.
    EXPECT_EQ(dir.entries(), (std::vector<std::string>{"audio.aac", "out.mkv"}));
}

TEST(MkvmuxFailure, SuccessfulRunReplacesTheFileThatWasThere)
{
    const CTempDir dir;
    write_file(dir.file("captions.srt"), srt_fixture().bytes);
    write_text(dir.file("out.mkv"), "the previous file");
    // Reading the result back and finding one track proves that the old text was replaced and not
    // added to.
    const CRun run = run_mkvmux({"-q", "-o", dir.file("out.mkv"), dir.file("captions.srt")});
    ASSERT_EQ(run.status, 0) << run.err;
    EXPECT_TRUE(run.out.empty()); // --quiet: no summary
    EXPECT_EQ(read_back(dir.file("out.mkv")).tracks.size(), 1u);
    EXPECT_EQ(dir.entries(), (std::vector<std::string>{"captions.srt", "out.mkv"}));
}

TEST(MkvmuxCommandLine, HelpAndVersionSucceed)
{
    const CRun help = run_mkvmux({"--help"});
    EXPECT_EQ(help.status, 0);
    EXPECT_NE(help.out.find("Usage: mkvmux"), std::string::npos);
    EXPECT_NE(help.out.find("--demo OUTPUT"), std::string::npos);
    const CRun version = run_mkvmux({"--version"});
    EXPECT_EQ(version.status, 0);
    // Compares the first seven characters only, so the test does not depend on the version number.
    EXPECT_EQ(version.out.compare(0, 7, "mkvmux "), 0);
}

TEST(MkvmuxCommandLine, LoadsThePluginGivenByPath)
{
    const CTempDir dir;
    write_file(dir.file("captions.srt"), srt_fixture().bytes);
    // The path comes from the build, which passes it in as a macro.
    const CRun good = run_mkvmux(
        {"--plugin", MATROSKAENC_PLUGIN_PATH, "-o", dir.file("a.mkv"), dir.file("captions.srt")});
    EXPECT_EQ(good.status, 0) << good.err;
    // A subtitle file stands in for the plug-in: it exists but is no shared library, so loading
    // itself has to fail, with status 1 and no output file.
    const CRun bad = run_mkvmux(
        {"--plugin", dir.file("captions.srt"), "-o", dir.file("b.mkv"), dir.file("captions.srt")});
    EXPECT_EQ(bad.status, 1);
    EXPECT_NE(bad.err.find("cannot load the plug-in"), std::string::npos) << bad.err;
    EXPECT_FALSE(exists(dir.file("b.mkv")));
}

// ---------------------------------------------------------------------------
// Units: times, command line, frame headers, H.264, interleaving, chapters

struct CClockRow {
    std::string text;
    bool ok;
    // Read only for rows that should parse.
    int64_t ms;
};

TEST(MediaTime, ParsesClockTimes)
{
    // Covers both decimal marks and one to three fields: 1:02:03,004 is 3723 s and 4 ms. Half a
    // millisecond rounds up to 1. A lone number may pass 59, so 90 is 90 s, but after a colon 60
    // seconds are refused. The last row does not fit in 64 bits and must be refused, not wrapped.
    const std::vector<CClockRow> rows = {{"00:00:01.500", true, 1500},
                                         {"1:02:03,004", true, 3723004},
                                         {"0:00:01.5", true, 1500},
                                         {"90", true, 90000},
                                         {"1:30", true, 90000},
                                         {"2.25", true, 2250},
                                         {"0:00:00.0005", true, 1},
                                         {"1:60", false, 0},
                                         {"", false, 0},
                                         {"-1", false, 0},
                                         {"1:2:3:4", false, 0},
                                         {"12abc", false, 0},
                                         {"99999999999999999999", false, 0}};
    for (const CClockRow &row : rows) {
        // No valid row expects -7, so a parser that reports success without storing a value is
        // caught.
        int64_t value = -7;
        EXPECT_EQ(parse_clock_time(row.text, value), row.ok) << row.text;
        if (row.ok) {
            EXPECT_EQ(value, row.ms) << row.text;
        }
    }
}

TEST(MediaTime, ParsesRatesAndScalesExactly)
{
    CRational rate;
    ASSERT_TRUE(parse_rational("30000/1001", rate));
    EXPECT_EQ(rate.num, 30000);
    EXPECT_EQ(rate.den, 1001);
    // A decimal rate becomes a fraction over a power of ten: 29.97 is 2997/100, which is not the
    // same as 30000/1001.
    ASSERT_TRUE(parse_rational("29.97", rate));
    EXPECT_EQ(rate.num, 2997);
    EXPECT_EQ(rate.den, 100);
    // Zero and negative rates, a zero or missing denominator and anything that is not one number
    // or one fraction are refused.
    for (const char *bad : {"0", "1/0", "x", "-5", "3/", "1.2.3", ""}) {
        EXPECT_FALSE(parse_rational(bad, rate)) << bad;
    }
    // Frame 1001 at 30000/1001 fps starts at 33.4 s exactly.
    EXPECT_EQ(scale_rounded(1001, 1001 * 1000, 30000), 33400);
    EXPECT_EQ(samples_to_ms(1024, 48000), 21);
    EXPECT_EQ(samples_to_ms(2048, 48000), 43);
}

// A trimmed last packet plays its trimmed end rounded to nearest, but never
// as long as (or longer than) the whole packet would: the plug-in could not
// tell it is trimmed.
TEST(MediaTime, TrimmedDurationsNeverExceedThePacket)
{
    struct CRow {
        // played is the part of the packet's samples that is heard; the packet counts as trimmed
        // only when it is smaller. start is where the packet begins, in samples, and it matters
        // because both ends are rounded separately.
        int64_t start, played, samples, rate, duration_ms;
    };
    const CRow rows[] = {
        {288000, 312, 960, 48000, 7},   // Opus: 6006.5 ms rounds to 6007
        {288000, 960, 960, 48000, 20},  // not trimmed
        {264960, 745, 1152, 44100, 17}, // MP3: 6025.06 - 6008.16 ms
        // 104.49 to 130.59 ms rounds to 104 to 131, 27 ms: more than the
        // 26.12 ms the frame decodes to.
        {4608, 1151, 1152, 44100, 26},
        {4608, 1152, 1152, 44100, 27}, // the whole frame keeps its rounding
        {0, 0, 1152, 44100, 0},
    };
    for (const CRow &row : rows) {
        EXPECT_EQ(trimmed_duration_ms(row.start, row.played, row.samples, row.rate),
                  row.duration_ms)
            << row.start << " + " << row.played << " of " << row.samples;
    }
}

// Puts the program's name in front, where the parser expects it, so the tests list only real
// arguments. The array has no closing null pointer; the count alone marks its end. Wrong usage
// throws CUsageError.
CMuxSettings parse(std::vector<const char *> args)
{
    args.insert(args.begin(), "mkvmux");
    return parse_command_line(static_cast<int>(args.size()), args.data());
}

TEST(CommandLine, AppliesTrackOptionsToThePrecedingInput)
{
    // Mixes the two ways to give a value, --fps=VALUE and --name VALUE, and ends with --, after
    // which even a name that starts with dashes is an input. Each option must land on the input
    // before it and leave the others untouched.
    const CMuxSettings settings =
        parse({"-o", "out.webm", "a.h264", "--fps=24000/1001", "--name", "Main", "b.ogg",
               "--language", "eng", "--disable", "--", "--odd-name.srt"});
    EXPECT_TRUE(is_webm_output(settings));
    ASSERT_EQ(settings.inputs.size(), 3u);
    EXPECT_TRUE(settings.inputs[0].has_frame_rate);
    EXPECT_EQ(settings.inputs[0].frame_rate.num, 24000);
    EXPECT_EQ(settings.inputs[0].name, "Main");
    EXPECT_TRUE(settings.inputs[0].language.empty());
    EXPECT_EQ(settings.inputs[1].language, "eng");
    EXPECT_TRUE(settings.inputs[1].disabled);
    EXPECT_EQ(settings.inputs[2].path, "--odd-name.srt");
    // Only the last extension counts, letter case does not matter, and an explicit --format wins
    // over the name.
    EXPECT_FALSE(is_webm_output(parse({"-o", "out.WEBM.mkv", "a.srt"})));
    EXPECT_TRUE(is_webm_output(parse({"-o", "OUT.WEBM", "a.ivf"})));
    EXPECT_FALSE(is_webm_output(parse({"--format", "mkv", "-o", "out.webm", "a.ivf"})));
}

TEST(CommandLine, RejectsWrongUsage)
{
    // In order: an option without its value, --demo without an output, --demo together with an
    // input, a value on an option that takes none, a zero aspect, a name that is not UTF-8, and an
    // unknown short option.
    const std::vector<std::vector<const char *>> rows = {
        {"-o"},
        {"--demo"},
        {"--demo", "x.mkv", "a.srt"},
        {"-o", "x.mkv", "a.srt", "--quiet=yes"},
        {"-o", "x.mkv", "a.h264", "--aspect", "0/1"},
        {"-o", "x.mkv", "a.srt", "--name", "\xFF\xFE"},
        {"-x"},
    };
    for (const auto &row : rows) {
        EXPECT_THROW(parse(row), CUsageError) << row.size();
    }
}

struct CHeaderRow {
    std::string name;
    // The function under test, so that one test body serves the ADTS, MPEG audio and AC-3 parsers.
    AudioHeaderParser parser;
    Bytes bytes;
    // When false, only the refusal is checked and the zeros in the fields after it are never
    // compared.
    bool valid;
    size_t frame_size;
    uint32_t samples;
    int32_t rate;
    int32_t channels;
    uint32_t codec_id;
};

std::ostream &operator<<(std::ostream &out, const CHeaderRow &row)
{
    return out << row.name;
}

class AudioFrameHeader : public testing::TestWithParam<CHeaderRow> {};

TEST_P(AudioFrameHeader, ReadsSizeSamplesAndLayout)
{
    const CHeaderRow &row = GetParam();
    CAudioFrameHeader header;
    // The rows hold just the header, fewer bytes than the frame they describe, so a parser must
    // report the frame size without needing the frame to be there.
    ASSERT_EQ(row.parser(CByteView(row.bytes.data(), row.bytes.size()), 0, header), row.valid);
    if (row.valid) {
        EXPECT_EQ(header.frame_size, row.frame_size);
        EXPECT_EQ(header.samples, row.samples);
        EXPECT_EQ(header.sample_rate, row.rate);
        EXPECT_EQ(header.channels, row.channels);
        EXPECT_EQ(header.codec_id, row.codec_id);
    }
}

// The sizes follow from the header bits. ADTS 0x80 0x10 0x1F holds the length 0x10 << 3 = 128. A
// set padding bit turns the MP3 frame's 417 bytes into 418. MPEG-2 layer 3 has 576 samples, so its
// size is 72 x 64000 / 24000 = 192. Layer 1 counts in 4-byte slots: 12 x 384000 / 48000 x 4 = 384.
// AC-3 sizes are in 16-bit words, so 70 words make 140 bytes.
INSTANTIATE_TEST_SUITE_P(
    Headers, AudioFrameHeader,
    testing::Values(
        CHeaderRow{"AdtsLcStereo",
                   parse_adts_header,
                   {0xFF, 0xF1, 0x4C, 0x80, 0x10, 0x1F, 0xFC},
                   true,
                   128,
                   1024,
                   48000,
                   2,
                   HOST_CODEC_AAC},
        CHeaderRow{"AdtsWithCrc",
                   parse_adts_header,
                   {0xFF, 0xF0, 0x50, 0x40, 0x10, 0x1F, 0xFC},
                   true,
                   128,
                   1024,
                   44100,
                   1,
                   HOST_CODEC_AAC},
        CHeaderRow{"AdtsChannelConfigZero",
                   parse_adts_header,
                   {0xFF, 0xF1, 0x4C, 0x00, 0x10, 0xFF, 0xFC},
                   false,
                   0,
                   0,
                   0,
                   0,
                   0},
        CHeaderRow{"AdtsTwoRawBlocks",
                   parse_adts_header,
                   {0xFF, 0xF1, 0x4C, 0x80, 0x10, 0xFF, 0xFD},
                   false,
                   0,
                   0,
                   0,
                   0,
                   0},
        CHeaderRow{"AdtsTruncated", parse_adts_header, {0xFF, 0xF1, 0x4C}, false, 0, 0, 0, 0, 0},
        CHeaderRow{"Mp3Padded",
                   parse_mpeg_audio_header,
                   {0xFF, 0xFB, 0x92, 0xC4},
                   true,
                   418,
                   1152,
                   44100,
                   1,
                   HOST_CODEC_MP3},
        CHeaderRow{"Mpeg2Layer3",
                   parse_mpeg_audio_header,
                   {0xFF, 0xF3, 0x84, 0x44},
                   true,
                   192,
                   576,
                   24000,
                   2,
                   HOST_CODEC_MP3},
        CHeaderRow{"Layer1",
                   parse_mpeg_audio_header,
                   {0xFF, 0xFF, 0xC4, 0x44},
                   true,
                   384,
                   384,
                   48000,
                   2,
                   HOST_CODEC_MP2},
        CHeaderRow{"MpegFreeFormat",
                   parse_mpeg_audio_header,
                   {0xFF, 0xFB, 0x04, 0x44},
                   false,
                   0,
                   0,
                   0,
                   0,
                   0},
        CHeaderRow{"MpegReservedVersion",
                   parse_mpeg_audio_header,
                   {0xFF, 0xEB, 0x90, 0x44},
                   false,
                   0,
                   0,
                   0,
                   0,
                   0},
        CHeaderRow{"Ac3At44100OddSize",
                   parse_ac3_header,
                   {0x0B, 0x77, 0, 0, 0x41, 0x40, 0xE1, 0x00},
                   true,
                   140,
                   1536,
                   44100,
                   6,
                   HOST_CODEC_AC3},
        CHeaderRow{"Ac3Mono32k",
                   parse_ac3_header,
                   {0x0B, 0x77, 0, 0, 0x80, 0x40, 0x20, 0x00},
                   true,
                   2 * 96,
                   1536,
                   32000,
                   1,
                   HOST_CODEC_AC3},
        CHeaderRow{"EnhancedAc3",
                   parse_ac3_header,
                   {0x0B, 0x77, 0, 0, 0x10, 0x80, 0x40, 0x00},
                   false,
                   0,
                   0,
                   0,
                   0,
                   0}),
    CRowName());

// Puts a start code in front of a NAL unit. The test uses both lengths, three and four bytes,
// because a stream may mix them.
Bytes nal(const Bytes &start_code, const Bytes &unit)
{
    Bytes out = start_code;
    append(out, unit);
    return out;
}

TEST(H264Stream, CutsAccessUnitsAtDelimitersAndNewPictures)
{
    const CTempDir dir;
    // The parameter sets come from the real encoder, because the reader takes the picture size
    // from them. The slices below are only a few bytes each, as the reader looks just at their
    // beginning.
    const std::unique_ptr<CMemoryTrack> encoded = encode_demo_h264();
    const Bytes config(encoded->codec().codec_config,
                       encoded->codec().codec_config + encoded->codec().codec_config_size);
    const Bytes four = {0, 0, 0, 1};
    const Bytes three = {0, 0, 1};
    const Bytes idr = {0x65, 0x88, 0x11};        // first_mb_in_slice 0
    // first_mb_in_slice is an Exp-Golomb number right after the NAL header. 0x88 starts with a 1
    // bit, which is 0; 0x48 starts with 010, which is 1. A slice that does not begin at macroblock
    // 0 continues the picture before it.
    const Bytes idr_second = {0x65, 0x48, 0x22}; // a later slice of the same picture
    const Bytes p_slice = {0x41, 0x9A, 0x33};
    const Bytes aud = {0x09, 0xF0};
    const Bytes sei = {0x06, 0x05, 0x01, 0x80};
    // AU 1: config, IDR in two slices; AU 2: AUD + P (3-byte start codes);
    // AU 3: SEI + P; AU 4: P followed by trailing zeros.
    Bytes stream = config;
    append(stream, nal(four, idr));
    append(stream, nal(three, idr_second));
    append(stream, nal(four, aud));
    append(stream, nal(three, p_slice));
    append(stream, nal(four, sei));
    append(stream, nal(four, p_slice));
    // Nothing separates this slice from the one before but its own first_mb_in_slice of 0, which
    // alone has to start a new access unit.
    append(stream, nal(three, p_slice));
    // Zeros after the last NAL unit are padding and must not show up in the fourth unit below.
    stream.insert(stream.end(), 3, 0);
    write_file(dir.file("cut.h264"), stream);

    // Without a given frame rate the reader assumes 25 per second, which is where the steps of 40
    // ms at the end come from.
    CInputOptions options;
    CTrackList tracks = open_input(dir.file("cut.h264"), options);
    ASSERT_EQ(tracks.size(), 1u);
    EXPECT_EQ(tracks[0]->codec().width, kDemoWidth);
    EXPECT_EQ(tracks[0]->codec().height, kDemoHeight);
    std::vector<Bytes> units;
    std::vector<bool> keys;
    std::vector<int64_t> times;
    CInputPacket packet;
    while (tracks[0]->next_packet(packet)) {
        // The bytes are copied out because packet.data is reused for the next packet.
        units.emplace_back(packet.data, packet.data + packet.size);
        keys.push_back(packet.key);
        times.push_back(packet.pts_ms);
    }
    Bytes first = config;
    append(first, nal(four, idr));
    append(first, nal(three, idr_second));
    ASSERT_EQ(units.size(), 4u);
    EXPECT_EQ(units[0], first);
    Bytes second = nal(four, aud);
    append(second, nal(three, p_slice));
    EXPECT_EQ(units[1], second);
    Bytes third = nal(four, sei);
    append(third, nal(four, p_slice));
    EXPECT_EQ(units[2], third);
    EXPECT_EQ(units[3], nal(three, p_slice));
    // Only the access unit with the IDR slices is a key frame.
    EXPECT_EQ(keys, (std::vector<bool>{true, false, false, false}));
    EXPECT_EQ(times, (std::vector<int64_t>{0, 40, 80, 120}));
}

TEST(H264Stream, ReadsPictureSizeAndAspectFromTheSps)
{
    // Baseline 1920x1080 (68 macroblock rows, cropped by 8) with VUI
    // aspect_ratio_idc 2 (12:11), built bit by bit.
    std::string bits;
    // Writes the lowest count bits of a value, highest bit first, as characters, so fields can end
    // anywhere within a byte.
    auto put = [&bits](uint32_t value, int count) {
        for (int i = count - 1; i >= 0; --i) {
            bits += ((value >> i) & 1) ? '1' : '0';
        }
    };
    // Writes an unsigned Exp-Golomb number: value + 1 in binary, with one zero in front for every
    // bit after its leading 1. So 0 is 1, 2 is 011, and 119 becomes 120 = 1111000 behind six
    // zeros, 13 bits in all.
    auto ue = [&put](uint32_t value) {
        const uint32_t code = value + 1;
        int length = 0;
        while ((code >> length) > 1) {
            ++length;
        }
        put(0, length);
        put(code, length + 1);
    };
    // The NAL header of an SPS, followed by profile 66 (Baseline), no constraint flags and level
    // 4.0. In this profile the sps id comes next, without the chroma fields that High profiles
    // insert.
    put(0x67, 8);
    put(66, 8);
    put(0, 8);
    put(40, 8);
    ue(0);     // sps id
    ue(0);     // log2_max_frame_num - 4
    // Type 2 has no further fields of its own, which keeps the bit string short.
    ue(2);     // poc type 2
    ue(1);     // max refs
    put(0, 1); // gaps
    ue(119);   // width 120 MBs
    // 68 rows of 16 lines are 1088 lines; the crop of 8 below makes 1080 of them.
    ue(67);    // height 68 MBs
    put(1, 1); // frame_mbs_only
    put(1, 1); // direct_8x8
    put(1, 1); // cropping
    ue(0);
    ue(0);
    ue(0);
    ue(4);     // bottom: 4 x 2 = 8 lines
    put(1, 1); // VUI
    put(1, 1); // aspect ratio info
    put(2, 8);
    // The fields above add up to exactly 88 bits, so this adds nothing now; it is there for when
    // one of them changes. The SPS ends right behind the aspect ratio, so the parser has to manage
    // without the rest of the VUI.
    while (bits.size() % 8 != 0) {
        bits += '0';
    }
    Bytes sps;
    for (size_t i = 0; i < bits.size(); i += 8) {
        sps.push_back(static_cast<uint8_t>(std::stoul(bits.substr(i, 8), nullptr, 2)));
    }
    const CSpsInfo info = parse_sps(CByteView(sps.data(), sps.size()));
    EXPECT_EQ(info.width, 1920);
    EXPECT_EQ(info.height, 1080);
    EXPECT_EQ(info.sar_num, 12);
    EXPECT_EQ(info.sar_den, 11);
    // The first six bytes end in the middle of the picture width, so the parser runs out of bits
    // and has to throw.
    EXPECT_THROW(parse_sps(CByteView(sps.data(), 6)), CInputError);
}

TEST(IvfStream, SkipsAFrameWithAnImpossibleTimestamp)
{
    // The switch is global to the process and would also silence later tests, so it is set back at
    // the end.
    set_warnings_quiet(true);
    const CTempDir dir;
    CFixture fixture = ivf_fixture();
    // The third frame's timestamp becomes the largest 64-bit value.
    size_t offset = 32;
    // Steps over two frames, each 12 header bytes and its data, starting behind the 32-byte file
    // header. The offset then stands on the third frame's header, whose timestamp begins 4 bytes
    // in, after the size.
    for (int frame = 0; frame < 2; ++frame) {
        const uint32_t size = fixture.bytes[offset] | (fixture.bytes[offset + 1] << 8) |
                              (fixture.bytes[offset + 2] << 16) |
                              (uint32_t{fixture.bytes[offset + 3]} << 24);
        offset += 12 + size;
    }
    const Bytes largest = {0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0x7F};
    std::copy(largest.begin(), largest.end(),
              fixture.bytes.begin() + static_cast<long>(offset + 4));
    write_file(dir.file("late.ivf"), fixture.bytes);
    CTrackList tracks = open_input(dir.file("late.ivf"), CInputOptions());
    CInputPacket packet;
    std::vector<int64_t> times;
    while (tracks[0]->next_packet(packet)) {
        times.push_back(packet.pts_ms);
    }
    // The frame with that timestamp is damage in the middle of the file:
    // every frame after it is kept at its own time.
    std::vector<int64_t> expected;
    for (int frame = 0; frame < kDemoFrames; ++frame) {
        // Only frame 2 is missing: the times run 0, 40, 120 and so on, with no shift after the
        // gap.
        if (frame != 2) {
            expected.push_back(frame * 40);
        }
    }
    EXPECT_EQ(times, expected);
    set_warnings_quiet(false);
}

// Makes a track with one-byte packets at the given times and keeps it in owned, which must outlive
// the pointer returned. That pointer stays good when owned grows, because the list holds pointers
// and the tracks themselves do not move.
CMemoryTrack *memory_track(CTrackList &owned, const std::vector<int64_t> &times)
{
    HostCodecContext codec{};
    auto track = std::make_unique<CMemoryTrack>(codec, Bytes(), "");
    // The byte is the track's place in owned. A test that fills owned in the interleaver's order
    // can thus tell from the data which track a packet came from.
    const uint8_t byte = static_cast<uint8_t>(owned.size());
    for (const int64_t time : times) {
        track->add_packet(&byte, 1, time, 10, true);
    }
    owned.push_back(std::move(track));
    return static_cast<CMemoryTrack *>(owned.back().get());
}

TEST(Interleaver, OrdersByTimeAndLowerTrackOnTies)
{
    CTrackList owned;
    // A braced list is evaluated from left to right, so the first call gets index 0 and the second
    // index 1.
    CInterleaver interleaver(
        {memory_track(owned, {0, 40, 80}), memory_track(owned, {0, 21, 43, 90})}, {"a", "b"});
    std::vector<std::pair<size_t, int64_t>> order;
    CInputPacket packet;
    size_t track = 0;
    while (interleaver.next(packet, track)) {
        order.emplace_back(track, packet.pts_ms);
        // Tested after next has returned, since the interleaver may already have looked ahead in
        // the track by then.
        EXPECT_EQ(packet.data[0], track); // the packet's data is still valid
    }
    // Both tracks start at 0, and the lower one goes first. After that the times alone decide,
    // even if one track comes several times in a row, as with 0 and 21.
    EXPECT_EQ(order, (std::vector<std::pair<size_t, int64_t>>{
                         {0, 0}, {1, 0}, {1, 21}, {0, 40}, {1, 43}, {0, 80}, {1, 90}}));
}

TEST(Interleaver, RejectsTimesGoingBackOutOfRangeAndEmptyTracks)
{
    CTrackList owned;
    CInterleaver backwards({memory_track(owned, {0, 50, 20})}, {"late.srt"});
    CInputPacket packet;
    size_t track = 0;
    // The packets at 0 and 50 are in order and must still come out; the error is due only when the
    // one at 20 would be next.
    ASSERT_TRUE(backwards.next(packet, track));
    ASSERT_TRUE(backwards.next(packet, track));
    try {
        backwards.next(packet, track);
        FAIL() << "no error";
    } catch (const CInputError &error) {
        EXPECT_NE(std::string(error.what()).find("late.srt: timestamps go backwards"),
                  std::string::npos);
    }
    // These are refused by the constructor, before any packet is asked for, so a bad input is
    // known before muxing begins. The last row is one past the highest time allowed.
    EXPECT_THROW(CInterleaver({memory_track(owned, {})}, {"empty"}), CInputError);
    // No packet is presented before 0.
    EXPECT_THROW(CInterleaver({memory_track(owned, {-1})}, {"negative"}), CInputError);
    EXPECT_THROW(CInterleaver({memory_track(owned, {kMaxTimestampMs + 1})}, {"far"}), CInputError);
}

// Packets with a decode time of their own: B-frames, the first decoded
// before 0.
class CDecodeOrderTrack : public CInputTrack {
  public:
    // The times of one packet in ms. Packets are listed in decode order, so decode rises while pts
    // may jump back and forth.
    struct CTimes {
        int64_t pts;
        int64_t decode;
    };
    explicit CDecodeOrderTrack(std::vector<CTimes> times) : times_(std::move(times)) {}
    bool next_packet(CInputPacket &packet) override
    {
        if (next_ == times_.size()) {
            return false;
        }
        // All packets share this one byte, since the tests look only at their times.
        packet.data = &byte_;
        packet.size = 1;
        packet.pts_ms = times_[next_].pts;
        packet.decode_ms = times_[next_].decode;
        packet.duration_ms = 40;
        ++next_;
        return true;
    }
    uint64_t bytes_read() const override { return 0; }
    uint64_t bytes_total() const override { return 0; }

  private:
    std::vector<CTimes> times_;
    size_t next_ = 0;
    uint8_t byte_ = 0;
};

TEST(Interleaver, OrdersByDecodeTimesBeforeZeroAndHandsOverPresentationTimes)
{
    CTrackList owned;
    // Decode times rise in steps of 40 from -80, while the presentation times jump as they do with
    // B-frames.
    CDecodeOrderTrack video({{0, -80}, {160, -40}, {80, 0}, {40, 40}, {120, 80}});
    CInterleaver interleaver({&video, memory_track(owned, {0, 21, 43, 64})}, {"v.h264", "a"});
    std::vector<std::pair<size_t, int64_t>> order;
    CInputPacket packet;
    size_t track = 0;
    while (interleaver.next(packet, track)) {
        order.emplace_back(track, packet.pts_ms);
    }
    // The order follows decode times, but the numbers listed are presentation times, so they are
    // not sorted. The video packets decoded at -80 and -40 come before any audio, and the one at 0
    // wins the tie as the lower track. The next, decoded at 40, falls between audio 21 and 43, and
    // the last, decoded at 80 and shown at 120, comes after audio 64.
    EXPECT_EQ(
        order,
        (std::vector<std::pair<size_t, int64_t>>{
            {0, 0}, {0, 160}, {0, 80}, {1, 0}, {1, 21}, {0, 40}, {1, 43}, {1, 64}, {0, 120}}));
    // Decode times may go far before 0; presentation times never.
    CDecodeOrderTrack slow({{0, -16016000}});
    // More than four hours before 0. The slow case is still accepted because only its decode time
    // is negative.
    EXPECT_NO_THROW(CInterleaver({&slow}, {"slow.h264"}));
    CDecodeOrderTrack early({{-1, -81}});
    try {
        CInterleaver interleaver_early({&early}, {"early.h264"});
        FAIL() << "no error";
    } catch (const CInputError &error) {
        // The message has to give the presentation time, -1, and not the decode time of -81.
        EXPECT_EQ(std::string(error.what()), "early.h264: packet time out of range (-1 ms)");
    }
}

TEST(ChapterFile, ReadsNumberedChaptersInOrder)
{
    // Chapter 2 stands first, line ends are mixed, an empty line comes between, and one title
    // contains an equals sign. The chapters must come out by number, and only the first equals
    // sign may split a line.
    const std::string text =
        "CHAPTER02=00:01:00.000\nCHAPTER02NAME=Zwei\n\nCHAPTER01=00:00:00.000\r\n"
        "CHAPTER01NAME=Eins = one\n";
    const std::vector<CChapter> chapters =
        parse_chapter_file(CByteView(reinterpret_cast<const uint8_t *>(text.data()), text.size()));
    ASSERT_EQ(chapters.size(), 2u);
    EXPECT_EQ(chapters[0].start_ms, 0);
    EXPECT_EQ(chapters[0].title, "Eins = one");
    EXPECT_EQ(chapters[1].start_ms, 60000);
    EXPECT_EQ(chapters[1].title, "Zwei");
    // In order: a time that is no time, an unknown key, letters for the number, a name without its
    // time, and an unknown suffix.
    for (const std::string bad : {"CHAPTER01=later\n", "TITLE=x\n", "CHAPTERxx=00:00:01\n",
                                  "CHAPTER01NAME=no time\n", "CHAPTER01FOO=1\n"}) {
        EXPECT_THROW(parse_chapter_file(
                         CByteView(reinterpret_cast<const uint8_t *>(bad.data()), bad.size())),
                     CInputError)
            << bad;
    }
}

// ---------------------------------------------------------------------------
// Readers on damaged input: truncated and altered copies of every fixture
// are read to the end or refused with an error, never a crash.

TEST(DamagedInput, ReadersNeverCrashOnTruncatedOrAlteredFiles)
{
    set_warnings_quiet(true);
    const CTempDir dir;
    // The fixed start makes a failure repeatable. The sequence runs on from one fixture to the
    // next, so adding or moving a row changes the alterations of all rows after it.
    uint32_t state = 99;
    auto next_random = [&state] {
        state = state * 1664525u + 1013904223u;
        // Drops the lowest eight bits, which vary least in this kind of generator.
        return state >> 8;
    };
    for (const CFixtureRow &row : fixture_rows()) {
        const CFixture fixture = row.make();
        const std::string path = dir.file(fixture.file_name);
        std::vector<Bytes> variants;
        // The small sizes cut inside a signature or a header, a third cuts in the middle of the
        // data, and one byte less than the whole cuts the very end. The min below covers a fixture
        // shorter than one of the fixed sizes.
        for (size_t size : {size_t{1}, size_t{4}, size_t{11}, size_t{40}, size_t{100},
                            fixture.bytes.size() / 3, fixture.bytes.size() - 1}) {
            variants.emplace_back(fixture.bytes.begin(),
                                  fixture.bytes.begin() +
                                      static_cast<long>(std::min(size, fixture.bytes.size())));
        }
        for (int copy = 0; copy < 12; ++copy) {
            Bytes altered = fixture.bytes;
            // The twelve copies get 1, 4, 7 and so on up to 34 written bytes, from slight damage
            // to heavy. A new byte can happen to equal the old one.
            for (int flip = 0; flip < 1 + copy * 3; ++flip) {
                altered[next_random() % altered.size()] = static_cast<uint8_t>(next_random());
            }
            variants.push_back(altered);
        }
        for (const Bytes &variant : variants) {
            // Every variant is written under the fixture's own name, so the same reader is chosen
            // each time.
            write_file(path, variant);
            try {
                CTrackList tracks = open_input(path, CInputOptions());
                for (auto &track : tracks) {
                    CInputPacket packet;
                    // The lowest possible value, so the first packet passes whatever its time is.
                    int64_t previous = INT64_MIN;
                    while (track->next_packet(packet)) {
                        ASSERT_GE(packet.size, 0);
                        // Even from damaged input a reader must not hand out times that go back
                        // within a track.
                        ASSERT_GE(packet.pts_ms, previous) << row.name;
                        previous = packet.pts_ms;
                    }
                }
            } catch (const CInputError &) {
                // refused: fine
            }
        }
    }
    set_warnings_quiet(false);
}

} // namespace

#else

#include <gtest/gtest.h>

// Stands in when the tools are not built, so the missing tests are listed as skipped with the
// reason and do not vanish silently.
TEST(Mkvmux, NotBuilt)
{
    GTEST_SKIP() << "the command-line host is not built (MATROSKAENC_BUILD_TOOLS=OFF)";
}

#endif
