// mkvmux on damaged and truncated inputs: damage in the middle of a file
// is not its end (the reader goes on at the next valid frame, page or
// unit, keeps everything after it and warns once, with the byte offset and
// the time lost, and the times after it are the stream's own), and every
// file cut short says so, naming the input.
#ifndef MKVMUX_NOT_BUILT

#include <algorithm>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "tests/support/mkvmux/encoded_streams.h"
#include "tests/support/mkvmux/harness.h"

namespace {

using namespace mkvmux_test;

// Names the instances of both parameterised suites below; it is a template because their row types
// differ. The name must be unique within a suite and made of letters, digits or underscores.
struct RowName {
    template <class TRow> std::string operator()(const testing::TestParamInfo<TRow> &row) const
    {
        return row.param.name;
    }
};

Bytes ivf_vp9()
{
    CVideoSpec clip;
    clip.frames = 60;
    clip.key_interval = 15;
    return ivf_file("VP90", clip, encode_vp9(clip));
}

Bytes ogg_opus()
{
    COpusSpec clip;
    clip.samples = 48000 * 3;
    return encode_ogg_opus(clip).file;
}

Bytes mp3_frames(int frames)
{
    return sample_mp3(frames);
}

// Overwrites count bytes at offset with a pattern no stream holds there.
Bytes overwritten(Bytes bytes, size_t offset, size_t count)
{
    // The second bound clips the damage at the end of the file. The array came in by value, so the
    // caller's clean bytes stay as they were.
    for (size_t i = offset; i < offset + count && i < bytes.size(); ++i) {
        // The value depends on the position, so neighbouring bytes differ and the damage is not a
        // run of one repeated byte.
        bytes[i] = static_cast<uint8_t>(0x5A ^ (i * 7));
    }
    return bytes;
}

// The offset of the IVF frame header `frame` (0 for the first).
size_t ivf_frame_header(const Bytes &file, int frame)
{
    // Skips the 32-byte file header, then goes from frame to frame: a 12-byte header that begins
    // with the payload size, lowest byte first, then the payload. If frame 0 has 1000 bytes, frame
    // 1's header is at 32 + 12 + 1000 = 1044. The file must hold more than `frame` frames, as the
    // walk has no bounds check.
    size_t offset = 32;
    for (int i = 0; i < frame; ++i) {
        offset += 12 + (file[offset] | (file[offset + 1] << 8) | (file[offset + 2] << 16) |
                        (size_t{file[offset + 3]} << 24));
    }
    return offset;
}

// One kind of input: how to make it, how to damage it and what the tool must say. file_name gives
// the input the extension of its format.
struct CDamageRow {
    std::string name;
    std::string file_name;
    std::function<Bytes()> make;
    // Where the damage goes, given the clean file.
    std::function<Bytes(const Bytes &)> damage;
    std::string resumed; // what the warning says the reader did
};

std::ostream &operator<<(std::ostream &out, const CDamageRow &row)
{
    return out << row.name;
}

// Holds no state; the rows bring in what differs between the formats.
class DamageInTheMiddle : public testing::TestWithParam<CDamageRow> {};

// Muxes the same content twice, clean and damaged, and uses the clean result as the measure for
// the damaged one.
TEST_P(DamageInTheMiddle, KeepsWhatFollowsAtItsOwnTimesAndWarnsOnce)
{
    const CDamageRow &row = GetParam();
    const CTempDir dir;
    // Made once and used for both files, so that the damage is the only difference between them.
    const Bytes clean = row.make();
    write_file(dir.file("clean-" + row.file_name), clean);
    write_file(dir.file(row.file_name), row.damage(clean));
    const CRun whole =
        run_mkvmux({"-o", dir.file("clean.mkv"), dir.file("clean-" + row.file_name)});
    ASSERT_EQ(whole.status, 0) << whole.err;
    // The clean file must raise no warning, otherwise the single one expected below might not come
    // from the damage.
    EXPECT_EQ(lines_with(whole.err, "mkvmux: warning: "), std::vector<std::string>());
    const CRun run = run_mkvmux({"-o", dir.file("damaged.mkv"), dir.file(row.file_name)});
    ASSERT_EQ(run.status, 0) << run.err;
    const std::vector<std::string> warnings = lines_with(run.err, "mkvmux: warning: ");
    ASSERT_EQ(warnings.size(), 1u) << run.err;
    const std::string prefix =
        "mkvmux: warning: " + dir.file(row.file_name) + ": damaged data at byte ";
    // The prefix stops before the offset, so its value is not checked: the reader may notice the
    // damage at a byte other than the first one overwritten.
    EXPECT_EQ(warnings[0].compare(0, prefix.size(), prefix), 0) << warnings[0];
    EXPECT_NE(warnings[0].find(": " + row.resumed + "; "), std::string::npos) << warnings[0];
    EXPECT_NE(warnings[0].find(" s lost"), std::string::npos) << warnings[0];

    const CMuxed before = read_muxed(dir.file("clean.mkv"));
    const CMuxed after = read_muxed(dir.file("damaged.mkv"));
    ASSERT_EQ(before.tracks.size(), 1u);
    ASSERT_EQ(after.tracks.size(), 1u);
    const std::vector<CMuxedBlock> &all = before.tracks[0].blocks;
    const std::vector<CMuxedBlock> &kept = after.tracks[0].blocks;
    // A little is lost, not everything after the damage; what comes after
    // it keeps its time, so the file ends where the clean one does.
    EXPECT_LT(kept.size(), all.size());
    // With 200 blocks, at least 151 must remain. Together with the check above, this shows that
    // the damage took effect but stayed local.
    EXPECT_GT(kept.size(), all.size() * 3 / 4);
    // The last block must match in time and in bytes; a reader that simply closed the gap would
    // place it too early.
    EXPECT_EQ(kept.back().time, all.back().time);
    EXPECT_EQ(after.duration, before.duration);
    EXPECT_EQ(kept.back().frame, all.back().frame);
}

// Five rows overwrite 500 bytes from the middle of the file. The IVF row hits 8 bytes at frame
// 30's header, the size and half of the timestamp, so the reader can no longer step to the next
// frame by its length.
INSTANTIATE_TEST_SUITE_P(
    Kinds, DamageInTheMiddle,
    testing::Values(
        CDamageRow{"Flac", "music.flac", sample_flac,
                   [](const Bytes &clean) { return overwritten(clean, clean.size() / 2, 500); },
                   "resumed at the next valid FLAC frame"},
        CDamageRow{"OggVorbis", "speech.ogg", [] { return encode_ogg_vorbis(44100 * 3, 44100, 1); },
                   [](const Bytes &clean) { return overwritten(clean, clean.size() / 2, 500); },
                   "resumed at the next Ogg page"},
        CDamageRow{"OggOpus", "voice.opus", ogg_opus,
                   [](const Bytes &clean) { return overwritten(clean, clean.size() / 2, 500); },
                   "resumed at the next Ogg page"},
        CDamageRow{
            "IvfFrameHeader", "video.ivf", ivf_vp9,
            [](const Bytes &clean) { return overwritten(clean, ivf_frame_header(clean, 30), 8); },
            "resumed at the next valid IVF frame"},
        CDamageRow{"Adts", "sound.aac", [] { return sample_adts(200); },
                   [](const Bytes &clean) { return overwritten(clean, clean.size() / 2, 500); },
                   "resumed at the next valid frame (the time lost is estimated from the bytes "
                   "lost)"},
        CDamageRow{"MpegAudio", "sound.mp3", [] { return mp3_frames(200); },
                   [](const Bytes &clean) { return overwritten(clean, clean.size() / 2, 500); },
                   "resumed at the next valid frame (the time lost is estimated from the bytes "
                   "lost)"}),
    RowName());

// A plain TEST that does not use the fixture of the same name. The parameterised tests are
// registered under Kinds/DamageInTheMiddle, so the two do not clash.
TEST(DamageInTheMiddle, AnUnreadableH264SliceHeaderKeepsItsPictureInDecodeOrder)
{
    const CTempDir dir;
    CVideoSpec clip;
    clip.frames = 30;
    const CEncodedVideo video = encode_h264(clip);
    // The header of the 10th picture's first slice: after first_mb_in_slice
    // a slice type that cannot be.
    Bytes stream = video.stream;
    size_t slice = video.offsets[10];
    // Looks from the picture's start for the start code 00 00 01 followed by NAL unit type 1, a
    // slice of a non-IDR picture, and passes over units of other types. It relies on finding one,
    // since nothing else ends the loop.
    while (!(stream[slice] == 0 && stream[slice + 1] == 0 && stream[slice + 2] == 1 &&
             (stream[slice + 3] & 0x1F) == 1)) {
        ++slice;
    }
    // The first bit, 1, codes first_mb_in_slice 0. Then 16 zero bits come before the next 1, which
    // in Exp-Golomb coding means a value of at least 65535, while slice types end at 9.
    const Bytes unreadable = {0x80, 0x00, 0x40};
    // slice + 4 is the byte after the NAL header. The bytes are replaced in place, so the length
    // and the later offsets do not change.
    std::copy(unreadable.begin(), unreadable.end(), stream.begin() + static_cast<long>(slice + 4));
    write_file(dir.file("v.h264"), stream);
    const CRun run = run_mkvmux({"-o", dir.file("v.mkv"), dir.file("v.h264")});
    ASSERT_EQ(run.status, 0) << run.err;
    // The offset reported is that of the NAL header byte, just after the three bytes of the start
    // code.
    EXPECT_EQ(lines_with(run.err, "mkvmux: warning: "),
              std::vector<std::string>{"mkvmux: warning: " + dir.file("v.h264") +
                                       ": damaged data at byte " + std::to_string(slice + 3) +
                                       ": slice headers that could not be read; their pictures "
                                       "are presented in decode order"});
    const CMuxed muxed = read_muxed(dir.file("v.mkv"));
    ASSERT_EQ(muxed.tracks.size(), 1u);
    // An unreadable header costs the picture its place in presentation order, not its block.
    EXPECT_EQ(muxed.tracks[0].blocks.size(), video.frames.size());
}

// Like CDamageRow, but the file is shortened: cut gets the clean bytes and returns how many to
// keep, which must not exceed their number.
struct CCutRow {
    std::string name;
    std::string file_name;
    std::function<Bytes()> make;
    std::function<size_t(const Bytes &)> cut; // bytes kept
    std::string warning;                      // what the warning begins with
};

std::ostream &operator<<(std::ostream &out, const CCutRow &row)
{
    return out << row.name;
}

class Truncated : public testing::TestWithParam<CCutRow> {};

TEST_P(Truncated, SaysSoNamingTheInput)
{
    const CCutRow &row = GetParam();
    const CTempDir dir;
    const Bytes clean = row.make();
    write_file(dir.file(row.file_name),
               Bytes(clean.begin(), clean.begin() + static_cast<long>(row.cut(clean))));
    const CRun run = run_mkvmux({"-o", dir.file("cut.mkv"), dir.file(row.file_name)});
    // A truncated input is still muxed successfully; the warning is the only sign of the loss.
    ASSERT_EQ(run.status, 0) << run.err;
    const std::vector<std::string> warnings = lines_with(run.err, "mkvmux: warning: ");
    ASSERT_EQ(warnings.size(), 1u) << run.err;
    const std::string expected = "mkvmux: warning: " + dir.file(row.file_name) + ": " + row.warning;
    // Compares the beginning alone, as some of the messages go on with an offset that the row does
    // not state.
    EXPECT_EQ(warnings[0].compare(0, expected.size(), expected), 0) << warnings[0];
}

// count must not exceed the size, or the unsigned subtraction wraps around to a huge length.
size_t minus(const Bytes &bytes, size_t count)
{
    return bytes.size() - count;
}

INSTANTIATE_TEST_SUITE_P(
    Kinds, Truncated,
    testing::Values(
        CCutRow{"OggWithinAPage", "speech.ogg",
                [] { return encode_ogg_vorbis(44100 * 2, 44100, 1); },
                [](const Bytes &b) { return minus(b, 100); },
                "the file ends within an Ogg page at byte "},
        CCutRow{"OggAtAPageBoundary", "voice.opus",
                [] {
                    COpusSpec clip;
                    clip.samples = 48000;
                    return encode_ogg_opus(clip).file;
                },
                [](const Bytes &) {
                    // The cut function receives bytes without page offsets, so the clip is encoded
                    // again with the same settings to learn them. Cutting at a page start leaves
                    // no broken page, so the missing last page is the only clue, unlike in the row
                    // before.
                    COpusSpec clip;
                    clip.samples = 48000;
                    const COggOpus opus = encode_ogg_opus(clip);
                    return opus.page_offsets[opus.page_offsets.size() - 2];
                },
                "the Opus stream ends without its last page: the file may be truncated"},
        CCutRow{"Flac", "music.flac", sample_flac, [](const Bytes &b) { return minus(b, 300); },
                "ignored a truncated or damaged FLAC frame at byte "},
        CCutRow{"Ivf", "video.ivf", ivf_vp9, [](const Bytes &b) { return minus(b, 20); },
                "ignored a truncated IVF frame at offset "},
        CCutRow{"Adts", "sound.aac", [] { return sample_adts(20); },
                [](const Bytes &b) { return minus(b, 30); },
                "ignored a truncated frame at the end of the stream"},
        CCutRow{"MpegAudio", "sound.mp3", [] { return mp3_frames(20); },
                [](const Bytes &b) { return minus(b, 100); },
                "ignored a truncated frame at the end of the stream"},
        CCutRow{"Obu", "video.obu",
                [] {
                    CVideoSpec clip;
                    clip.frames = 10;
                    // Encoded with timing information, because the warning about a missing frame
                    // rate would otherwise be a second one, and the test allows exactly one.
                    return concatenated(encode_av1(clip, true));
                },
                [](const Bytes &b) { return minus(b, 10); },
                "ignored a truncated AV1 temporal unit at offset "},
        CCutRow{"Wav", "sound.wav", [] { return sample_wav(4800); },
                [](const Bytes &b) { return minus(b, 1000); },
                "WAV data chunk is shorter than its header says"}),
    RowName());

} // namespace

#else
#include <gtest/gtest.h>
// Keeps a visible skip in the results when the tool is not part of the build.
TEST(MkvmuxDamage, NotBuilt)
{
    GTEST_SKIP() << "mkvmux is not built";
}
#endif
