// mkvmux on damaged and truncated inputs: damage in the middle of a file
// is not its end (the reader goes on at the next valid frame, page or
// unit, keeps everything after it and warns once, with the byte offset and
// the time lost, and the times after it are the stream's own), and every
// file cut short says so, naming the input.
#ifndef MKVMUX_NOT_BUILT

#include <algorithm>
#include <cstdint>
#include <functional>
#include <ostream>
#include <utility>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "tests/support/mkvmux/bit_writer.h"
#include "tests/support/mkvmux/encoded_streams.h"
#include "tests/support/mkvmux/harness.h"
#include "tools/mkvmux/inputs/parsers/nal_unit_faults.h"

namespace {

using namespace mkvmux_test;

// Runs mkvmux on streams that are made in memory and then broken in a known way, and checks its
// warnings and the Matroska file read back. The parameterised tests take their cases from tables,
// whose rows say how to make a stream, how to spoil it and what must be reported. Tests of damage
// in the middle mux the clean stream too, as the measure of what is kept and when it ends. Raw
// H.264 and HEVC have cases of their own, down to single NAL units and slice headers written bit
// by bit.
struct CRowName {
    template <class TRow> std::string operator()(const testing::TestParamInfo<TRow> &row) const
    {
        // gtest accepts only letters, digits and underscores here and wants each name once per
        // suite, so a new row's name has to keep to that.
        return row.param.name;
    }
};

Bytes ivf_vp9()
{
    CClipSpec clip;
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
    // Bytes past the end are left out and the length stays as it was, so every offset outside the
    // run still fits the clean file.
    for (size_t i = offset; i < offset + count && i < bytes.size(); ++i) {
        // The value changes with the position: 0x5A at 0, 0x5D at 1, 0x54 at 2. Neighbours always
        // differ, so the run itself cannot hold two zero bytes in a row, and no start code 00 00
        // 01 arises inside it.
        bytes[i] = static_cast<uint8_t>(0x5A ^ (i * 7));
    }
    return bytes;
}

// The offset of the IVF frame header `frame` (0 for the first).
size_t ivf_frame_header(const Bytes &file, int frame)
{
    // An IVF file starts with a 32-byte header. Each frame has a 12-byte header that opens with
    // the payload size, low byte first: 0x10 0x02 0x00 0x00 means 528 bytes, which puts the next
    // header at 32 + 12 + 528 = 572. The file must hold the frames walked over, as the offsets are
    // not checked.
    size_t offset = 32;
    for (int i = 0; i < frame; ++i) {
        offset += 12 + (file[offset] | (file[offset + 1] << 8) | (file[offset + 2] << 16) |
                        (size_t{file[offset + 3]} << 24));
    }
    return offset;
}

// make and damage are functions so that nothing is encoded when gtest registers the rows, only
// when a row's test runs. file_name also ends up in the path that the warning must name.
struct CDamageRow {
    std::string name;
    std::string file_name;
    std::function<Bytes()> make;
    // Where the damage goes, given the clean file.
    std::function<Bytes(const Bytes &)> damage;
    std::string resumed; // what the warning says the reader did
};

// gtest prints a row through this operator in its messages; without it the row would show up as
// raw bytes.
std::ostream &operator<<(std::ostream &out, const CDamageRow &row)
{
    return out << row.name;
}

class DamageInTheMiddle : public testing::TestWithParam<CDamageRow> {};

// The clean run is the control: it must finish without a warning, so the one warning of the second
// run can only come from the damage.
TEST_P(DamageInTheMiddle, KeepsWhatFollowsAtItsOwnTimesAndWarnsOnce)
{
    const CDamageRow &row = GetParam();
    const CTempDir dir;
    const Bytes clean = row.make();
    write_file(dir.file("clean-" + row.file_name), clean);
    write_file(dir.file(row.file_name), row.damage(clean));
    const CRun whole =
        run_mkvmux({"-o", dir.file("clean.mkv"), dir.file("clean-" + row.file_name)});
    ASSERT_EQ(whole.status, 0) << whole.err;
    EXPECT_EQ(lines_with(whole.err, "mkvmux: warning: "), std::vector<std::string>());
    const CRun run = run_mkvmux({"-o", dir.file("damaged.mkv"), dir.file(row.file_name)});
    ASSERT_EQ(run.status, 0) << run.err;
    const std::vector<std::string> warnings = lines_with(run.err, "mkvmux: warning: ");
    ASSERT_EQ(warnings.size(), 1u) << run.err;
    const std::string prefix =
        "mkvmux: warning: " + dir.file(row.file_name) + ": damaged data at byte ";
    EXPECT_EQ(warnings[0].compare(0, prefix.size(), prefix), 0) << warnings[0];
    // The colon before and the semicolon after make this match the whole action and not a part of
    // a longer one.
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
    // With 60 blocks in the clean file, more than 45 must be left.
    EXPECT_GT(kept.size(), all.size() * 3 / 4);
    EXPECT_EQ(kept.back().time, all.back().time);
    EXPECT_EQ(after.duration, before.duration);
    // The same payload shows that the last block itself survived, and not an earlier one moved to
    // its time.
    EXPECT_EQ(kept.back().frame, all.back().frame);
}

// Five rows overwrite 500 bytes from the middle of the file. The IVF row instead hits the first 8
// of the 12 header bytes of frame 30, among them the payload size, so the reader cannot get to the
// next frame by adding sizes. ADTS and MPEG audio frames carry no timestamps, so the time lost
// there can only be estimated.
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
    CRowName());

// The parameterised tests of this name are registered as Kinds/DamageInTheMiddle, so a plain TEST
// does not clash with them. The damage replaces bytes in place and leaves the NAL unit's own
// header alone, so every picture can still be found and counted.
TEST(DamageInTheMiddle, AnUnreadableH264SliceHeaderKeepsItsPictureInDecodeOrder)
{
    const CTempDir dir;
    CClipSpec clip;
    clip.frames = 30;
    const CEncodedVideo video = encode_h264(clip);
    // The header of the 10th picture's first slice: after first_mb_in_slice
    // a slice type that cannot be.
    Bytes stream = video.stream;
    size_t slice = video.offsets[10];
    // Passes over other units until a start code is followed by type 1, a slice of a non-IDR
    // picture. The type is the low five bits of the header byte: 0x41 & 0x1F is 1. The loop has no
    // end check, so such a slice must exist from this picture on.
    while (!(stream[slice] == 0 && stream[slice + 1] == 0 && stream[slice + 2] == 1 &&
             (stream[slice + 3] & 0x1F) == 1)) {
        ++slice;
    }
    // Read as Exp-Golomb codes, the first bit 1 is first_mb_in_slice 0. Then 16 zero bits come
    // before the next 1, which makes slice_type at least 2^16 - 1 = 65535, where 9 is the highest
    // allowed.
    const Bytes unreadable = {0x80, 0x00, 0x40};
    // slice + 3 is the NAL unit header, which stays whole, and the slice header begins one byte
    // on. The warning points to the unit by that header byte, hence slice + 3 in the text below.
    std::copy(unreadable.begin(), unreadable.end(), stream.begin() + static_cast<long>(slice + 4));
    write_file(dir.file("v.h264"), stream);
    const CRun run = run_mkvmux({"-o", dir.file("v.mkv"), dir.file("v.h264")});
    ASSERT_EQ(run.status, 0) << run.err;
    EXPECT_EQ(lines_with(run.err, "mkvmux: warning: "),
              std::vector<std::string>{"mkvmux: warning: " + dir.file("v.h264") +
                                       ": damaged data at byte " + std::to_string(slice + 3) +
                                       ": slice headers that could not be read; their pictures "
                                       "are presented in decode order"});
    const CMuxed muxed = read_muxed(dir.file("v.mkv"));
    ASSERT_EQ(muxed.tracks.size(), 1u);
    EXPECT_EQ(muxed.tracks[0].blocks.size(), video.frames.size());
}

// ---------------------------------------------------------------------------
// H.264 and HEVC: what a stream shows of damage without decoding

struct CVideoRow {
    std::string name;
    bool hevc;
    CClipSpec clip;
};

std::ostream &operator<<(std::ostream &out, const CVideoRow &row)
{
    return out << row.name;
}

// The default key interval of 250 is longer than the 120 pictures of long_spec(), so no second key
// frame is asked for that would restart the order counts after the damage.
CClipSpec video_spec(int slices, int bframes = 3, int key_interval = 250,
                     bool repeat_headers = false)
{
    CClipSpec clip;
    clip.slices = slices;
    clip.bframes = bframes;
    clip.key_interval = key_interval;
    clip.repeat_headers = repeat_headers;
    return clip;
}

CEncodedVideo encoded(const CVideoRow &row)
{
    return row.hevc ? encode_hevc(row.clip) : encode_h264(row.clip);
}

std::string video_file(const CVideoRow &row)
{
    return row.hevc ? "video.hevc" : "video.h264";
}

// mkvmux reading the stream from a pipe.
CRun mux_from_pipe(const CTempDir &dir, const CVideoRow &row, const Bytes &stream)
{
    // A pipe has no file name to tell the format from, so --input-format gives it, and the
    // warnings name the input as "-".
    CRunSetup setup;
    setup.in = EStream::pipe;
    setup.in_bytes = stream;
    return run_mkvmux(
        {"-o", dir.file("piped.mkv"), "-", "--input-format", row.hevc ? "hevc" : "h264"}, setup);
}

// Where each slice NAL unit of the stream begins (its start code).
std::vector<size_t> slice_starts(const Bytes &stream, bool hevc)
{
    std::vector<size_t> starts;
    for (size_t i = 0; i + 3 < stream.size(); ++i) {
        if (stream[i] != 0 || stream[i + 1] != 0 || stream[i + 2] != 1) {
            continue;
        }
        const uint8_t header = stream[i + 3];
        // In HEVC the type is the six bits after the forbidden bit, in H.264 the low five: 0x02
        // gives HEVC type 1, 0x65 gives H.264 type 5.
        const uint8_t type = hevc ? (header >> 1) & 0x3F : header & 0x1F;
        // Slices are types 0 to 31 in HEVC and 1 to 5 in H.264; parameter sets, SEI and delimiters
        // fall outside.
        if (hevc ? type <= 31 : type >= 1 && type <= 5) {
            // A zero before 00 00 01 is taken as part of a four-byte start code. For 00 00 00 01
            // at offset 100 the match comes at i = 101 and 100 is stored, so a cut there leaves no
            // stray zero behind.
            starts.push_back(i > 0 && stream[i - 1] == 0 ? i - 1 : i);
        }
    }
    return starts;
}

class CleanVideo : public testing::TestWithParam<CVideoRow> {};

// The counterpart to the damage tests: several slices, B-frames, short GOPs and repeated headers
// are normal and must not be taken for damage, even when the input comes through a pipe and cannot
// be sought in.
TEST_P(CleanVideo, SaysNothingReadFromAFileOrAPipe)
{
    const CVideoRow &row = GetParam();
    const CTempDir dir;
    const CEncodedVideo video = encoded(row);
    write_file(dir.file(video_file(row)), video.stream);
    const CRun run = run_mkvmux({"-o", dir.file("v.mkv"), dir.file(video_file(row))});
    ASSERT_EQ(run.status, 0) << run.err;
    EXPECT_EQ(lines_with(run.err, "mkvmux: warning: "), std::vector<std::string>());
    const CMuxed muxed = read_muxed(dir.file("v.mkv"));
    ASSERT_EQ(muxed.tracks.size(), 1u);
    EXPECT_EQ(muxed.tracks[0].blocks.size(), video.frames.size());
    const CRun piped = mux_from_pipe(dir, row, video.stream);
    ASSERT_EQ(piped.status, 0) << piped.err;
    EXPECT_EQ(lines_with(piped.err, "mkvmux: warning: "), std::vector<std::string>());
}

INSTANTIATE_TEST_SUITE_P(
    Encoders, CleanVideo,
    testing::Values(CVideoRow{"H264", false, video_spec(1)},
                    CVideoRow{"H264FourSlices", false, video_spec(4)},
                    CVideoRow{"H264ShortGopsWithHeaders", false, video_spec(1, 3, 12, true)},
                    CVideoRow{"H264WithoutBFrames", false, video_spec(2, 0)},
                    CVideoRow{"Hevc", true, video_spec(1)},
                    CVideoRow{"HevcFourSlices", true, video_spec(4)},
                    CVideoRow{"HevcShortGopsWithHeaders", true, video_spec(1, 4, 12, true)},
                    // libx265 (3.5) reads past its buffers with slices and no B-frames.
                    CVideoRow{"HevcWithoutBFrames", true, video_spec(1, 0)}),
    CRowName());

// stoull stops at the first character that is no digit, so "byte 1234: ..." gives 1234. If the
// words are missing the result is UINT64_MAX, which fails the caller's upper bound.
uint64_t offset_in(const std::string &warning, const std::string &after)
{
    const size_t at = warning.find(after);
    return at == std::string::npos ? UINT64_MAX : std::stoull(warning.substr(at + after.size()));
}

class DamagedVideo : public testing::TestWithParam<CVideoRow> {};

// A twelfth of the stream overwritten from the middle of a picture (about
// ten pictures of the fixture): the pictures whose start codes lie within
// are lost, which their order counts show.
TEST_P(DamagedVideo, TellsWherePicturesWereLostAndKeepsTheTimesAfterThem)
{
    const CVideoRow &row = GetParam();
    const CTempDir dir;
    const CEncodedVideo video = encoded(row);
    const size_t picture = video.offsets.size() / 2;
    // Starting halfway through the picture leaves its beginning in place. With pictures at 30000
    // and 30400 the run starts at 30200.
    const size_t from = (video.offsets[picture] + video.offsets[picture + 1]) / 2;
    const size_t count = video.stream.size() / 12;
    const Bytes damaged = overwritten(video.stream, from, count);
    write_file(dir.file("clean-" + video_file(row)), video.stream);
    write_file(dir.file(video_file(row)), damaged);
    const CRun whole =
        run_mkvmux({"-o", dir.file("clean.mkv"), dir.file("clean-" + video_file(row))});
    ASSERT_EQ(whole.status, 0) << whole.err;
    const CRun run = run_mkvmux({"-o", dir.file("damaged.mkv"), dir.file(video_file(row))});
    ASSERT_EQ(run.status, 0) << run.err;
    const std::vector<std::string> warnings = lines_with(run.err, "mkvmux: warning: ");
    ASSERT_EQ(warnings.size(), 1u) << run.err;
    const std::string prefix = "mkvmux: warning: " + dir.file(video_file(row)) + ": ";
    EXPECT_EQ(warnings[0].compare(0, prefix.size(), prefix), 0) << warnings[0];
    // The damaged place: within the pictures around the overwritten bytes.
    const uint64_t at = offset_in(warnings[0], "damaged data at byte ");
    // The place told may lie up to four pictures, in decode order, ahead of the one that was
    // overwritten, but not behind the end of the run.
    EXPECT_GE(at, video.offsets[picture - 4]) << warnings[0];
    EXPECT_LT(at, from + count) << warnings[0];

    const CMuxed before = read_muxed(dir.file("clean.mkv"));
    const CMuxed after = read_muxed(dir.file("damaged.mkv"));
    ASSERT_EQ(after.tracks.size(), 1u);
    const std::vector<CMuxedBlock> &all = before.tracks[0].blocks;
    const std::vector<CMuxedBlock> &kept = after.tracks[0].blocks;
    // An ASSERT, since the subtraction below would wrap if more blocks were kept than there had
    // been.
    ASSERT_LT(kept.size(), all.size());
    const size_t lost = all.size() - kept.size();
    // The number told must be the number really missing: with 120 blocks before and 110 after, the
    // warning has to say 10 pictures.
    EXPECT_NE(warnings[0].find(": " + std::to_string(lost) +
                               (lost == 1 ? " picture" : " pictures") +
                               " lost (the pictures after them keep their times)"),
              std::string::npos)
        << warnings[0];
    EXPECT_NE(warnings[0].find(" s lost"), std::string::npos) << warnings[0];
    // What comes after keeps its time: the file ends where the clean one does.
    EXPECT_EQ(kept.back().time, all.back().time);
    EXPECT_EQ(after.duration, before.duration);

    const CRun piped = mux_from_pipe(dir, row, damaged);
    ASSERT_EQ(piped.status, 0) << piped.err;
    // With the input's name taken off, the rest of the warning must be the same for the pipe,
    // offset and count included.
    const std::string told = warnings[0].substr(prefix.size());
    EXPECT_EQ(lines_with(piped.err, "mkvmux: warning: "),
              std::vector<std::string>{"mkvmux: warning: -: " + told});
}

// With 120 pictures, the twelfth of the stream that gets overwritten is about ten of them and
// leaves many on either side.
CClipSpec long_spec(int slices)
{
    CClipSpec clip = video_spec(slices);
    clip.frames = 120;
    return clip;
}

INSTANTIATE_TEST_SUITE_P(Encoders, DamagedVideo,
                         testing::Values(CVideoRow{"H264", false, long_spec(1)},
                                         CVideoRow{"H264FourSlices", false, long_spec(4)},
                                         CVideoRow{"Hevc", true, long_spec(1)},
                                         CVideoRow{"HevcFourSlices", true, long_spec(4)}),
                         CRowName());

// A NAL unit that cannot be one between two pictures: told, kept, nothing lost.
TEST(DamagedVideo, AUnitThatBreaksTheSyntaxBetweenPicturesIsTold)
{
    const CTempDir dir;
    for (const bool hevc : {false, true}) {
        SCOPED_TRACE(hevc ? "HEVC" : "H.264");
        const CVideoRow row{"", hevc, video_spec(1)};
        const CEncodedVideo video = encoded(row);
        const size_t at = video.offsets[20];
        // The forbidden bit set, then bytes of no unit.
        const Bytes garbage = {0, 0, 0, 1, 0xE6, 0x01, 0x13, 0x37, 0x42, 0x99};
        Bytes stream = video.stream;
        // Inserted rather than overwritten, so every picture stays whole and the block count must
        // not change. The unit opens with a four-byte start code, which is why the warning is
        // expected at + 4, at its header byte.
        stream.insert(stream.begin() + static_cast<long>(at), garbage.begin(), garbage.end());
        write_file(dir.file(video_file(row)), stream);
        const CRun run = run_mkvmux({"-o", dir.file("v.mkv"), dir.file(video_file(row))});
        ASSERT_EQ(run.status, 0) << run.err;
        EXPECT_EQ(lines_with(run.err, "mkvmux: warning: "),
                  std::vector<std::string>{"mkvmux: warning: " + dir.file(video_file(row)) +
                                           ": damaged data at byte " + std::to_string(at + 4) +
                                           ": " + (hevc ? "HEVC" : "H.264") +
                                           " NAL units that break the syntax, kept as they are; "
                                           "0.000 s lost"});
        const CMuxed muxed = read_muxed(dir.file("v.mkv"));
        ASSERT_EQ(muxed.tracks.size(), 1u);
        EXPECT_EQ(muxed.tracks[0].blocks.size(), video.frames.size());
    }
}

struct CUnitRow {
    std::string name;
    bool hevc;
    Bytes nal; // header and payload, as between start codes
    bool breaks;
};

std::ostream &operator<<(std::ostream &out, const CUnitRow &row)
{
    return out << row.name;
}

class NalUnitSyntax : public testing::TestWithParam<CUnitRow> {};

TEST_P(NalUnitSyntax, IsBrokenOnlyWhereTheCodecSaysSo)
{
    const CUnitRow &row = GetParam();
    const CByteView nal(row.nal.data(), row.nal.size());
    EXPECT_EQ(row.hevc ? hevc_unit_breaks_syntax(nal) : h264_unit_breaks_syntax(nal), row.breaks);
}

// H.264 0x05 splits into nal_ref_idc 0 and type 5, an IDR slice marked as no reference. HEVC 0x28
// 0x02 is type 20 with a temporal id plus one of 2, an IRAP picture above the base sub-layer. In
// H264SeiCutShort the size byte 0x10 promises 16 bytes of payload and two follow.
INSTANTIATE_TEST_SUITE_P(
    Units, NalUnitSyntax,
    testing::Values(CUnitRow{"H264Slice", false, {0x41, 0x9A, 0x02, 0x17}, false},
                    CUnitRow{"H264ForbiddenBit", false, {0xC1, 0x9A, 0x02}, true},
                    CUnitRow{"H264ReservedType", false, {0x17, 0x9A}, true},
                    CUnitRow{"H264IdrNotAReference", false, {0x05, 0x88, 0x84}, true},
                    CUnitRow{"H264Delimiter", false, {0x09, 0xF0}, false},
                    CUnitRow{"H264DelimiterWithMore", false, {0x09, 0xF0, 0x12}, true},
                    CUnitRow{"H264Sei", false, {0x06, 0x05, 0x02, 0xAA, 0xBB, 0x80}, false},
                    // Payload 00 00 01, escaped: three bytes of payload in four.
                    CUnitRow{"H264SeiWithEscapes",
                             false,
                             {0x06, 0x05, 0x03, 0x00, 0x00, 0x03, 0x01, 0x80},
                             false},
                    CUnitRow{"H264SeiCutShort", false, {0x06, 0x05, 0x10, 0xAA, 0xBB}, true},
                    CUnitRow{"H264SeiWithoutTrailingBits", false, {0x06, 0x05, 0x01, 0xAA}, true},
                    CUnitRow{"H264SeiOfAReference", false, {0x26, 0x05, 0x01, 0xAA, 0x80}, true},
                    CUnitRow{"H264EndOfSequence", false, {0x0A}, false},
                    CUnitRow{"H264EndOfStreamWithMore", false, {0x0B, 0x42}, true},
                    CUnitRow{"H264Filler", false, {0x0C, 0xFF, 0xFF, 0x80}, false},
                    CUnitRow{"H264FillerWithOtherBytes", false, {0x0C, 0xFF, 0x12, 0x80}, true},
                    CUnitRow{"HevcSlice", true, {0x02, 0x01, 0xAF, 0x10}, false},
                    CUnitRow{"HevcForbiddenBit", true, {0x82, 0x01, 0xAF}, true},
                    CUnitRow{"HevcTemporalIdPlusOneZero", true, {0x02, 0x00, 0xAF}, true},
                    CUnitRow{"HevcReservedSliceType", true, {0x16, 0x01, 0xAF}, true},
                    CUnitRow{"HevcIrapAboveTheBaseSubLayer", true, {0x28, 0x02, 0xAF}, true},
                    CUnitRow{"HevcDelimiter", true, {0x46, 0x01, 0x50}, false},
                    CUnitRow{"HevcPrefixSeiCutShort", true, {0x4E, 0x01, 0x05, 0x20, 0x01}, true},
                    CUnitRow{"HevcSuffixSei", true, {0x50, 0x01, 0x84, 0x01, 0xAA, 0x80}, false},
                    CUnitRow{"HevcUnspecifiedType", true, {0x60, 0x01, 0x12}, false},
                    CUnitRow{"HevcShorterThanItsHeader", true, {0x02}, true}),
    CRowName());

// A Baseline stream written field by field: 320x240 (300 macroblocks), each
// picture two slices (at macroblocks 0 and 150), and what one picture's
// slices are made of: the PPS each names, where each begins, whether the
// first is there at all.
struct CSlicedPicture {
    // The stream carries only PPS 0, so 1 names one that does not exist.
    uint32_t pps_id = 0;
    // Macroblocks run from 0 to 299, so 299 still fits and 300 is the first one past the picture.
    uint32_t second_slice_mb = 150;
    bool first_slice = true;
};

// Writes one SPS, one PPS and then the slices, closing each unit with nal() so that the bit writer
// can be used for the next. The start code offset of each slice written is added to slices; a
// slice left out gets no entry.
Bytes sliced_stream(const std::vector<CSlicedPicture> &pictures, std::vector<size_t> &slices)
{
    CBitWriter bits;
    Bytes stream;
    const auto append = [&stream](const Bytes &nal) {
        stream.insert(stream.end(), nal.begin(), nal.end());
    };
    append(baseline_sps_320x240());
    // This PPS leaves off the options that add fields to a slice header, such as order count
    // deltas, weighted prediction, deblocking control and redundant pictures. Whoever sets one of
    // these bits must also write its field in the slices below, or the bits after it are misread.
    bits.put(0x68, 8); // PPS 0
    bits.ue(0);
    bits.ue(0);
    bits.put(0, 2);
    bits.ue(0);
    bits.ue(0);
    bits.ue(0);
    bits.put(0, 3);
    bits.ue(0);
    bits.ue(0);
    bits.ue(0);
    bits.put(0, 3);
    append(bits.nal());
    for (size_t i = 0; i < pictures.size(); ++i) {
        for (int slice = 0; slice < 2; ++slice) {
            if (slice == 0 && !pictures[i].first_slice) {
                continue;
            }
            slices.push_back(stream.size());
            // Only the first picture is IDR. The header bytes 0x65 and 0x41 are types 5 and 1,
            // both with a nonzero nal_ref_idc, so every picture is a reference and frame_num goes
            // up by one each time.
            const bool idr = i == 0;
            bits.put(idr ? 0x65 : 0x41, 8);
            bits.ue(slice == 0 ? 0 : pictures[i].second_slice_mb);
            bits.ue(idr ? 7 : 5); // I or P
            bits.ue(pictures[i].pps_id);
            // frame_num has four bits here and wraps at 16, so picture 17 carries 1.
            bits.put(static_cast<uint32_t>(i % 16), 4);
            if (idr) {
                bits.ue(0); // idr_pic_id
            } else {
                bits.put(0, 1); // no reference count override
                bits.put(0, 1); // no list modification
            }
            // An IDR slice carries two marking flags, any other reference slice one; a wrong count
            // would shift the bits after it.
            bits.put(0, idr ? 2 : 1); // marking
            bits.put(0xA5, 8);        // some slice data
            append(bits.nal());
        }
    }
    return stream;
}

// slice and past_start are used only when action is set; an empty action means that no warning at
// all may come.
struct CSliceRow {
    std::string name;
    size_t picture; // the one made otherwise
    CSlicedPicture made;
    size_t slice;       // of those written, where the warning points
    size_t past_start;  // bytes after the slice's start code: 4 at its header
    std::string action; // what the warning says
};

std::ostream &operator<<(std::ostream &out, const CSliceRow &row)
{
    return out << row.name;
}

class SliceHeaders : public testing::TestWithParam<CSliceRow> {};

TEST_P(SliceHeaders, ThatDoNotFitThePictureAreTold)
{
    const CSliceRow &row = GetParam();
    const CTempDir dir;
    std::vector<CSlicedPicture> pictures(20);
    // The other 19 pictures keep the defaults, so a warning can only come from this one.
    pictures[row.picture] = row.made;
    std::vector<size_t> slices;
    write_file(dir.file("v.h264"), sliced_stream(pictures, slices));
    const CRun run = run_mkvmux({"-o", dir.file("v.mkv"), dir.file("v.h264"), "--fps", "25"});
    ASSERT_EQ(run.status, 0) << run.err;
    std::vector<std::string> expected;
    if (!row.action.empty()) {
        expected.push_back("mkvmux: warning: " + dir.file("v.h264") + ": damaged data at byte " +
                           std::to_string(slices[row.slice] + row.past_start) + ": " + row.action);
    }
    EXPECT_EQ(lines_with(run.err, "mkvmux: warning: "), expected);
    // Every picture is kept, also the one without its first slice.
    const CMuxed muxed = read_muxed(dir.file("v.mkv"));
    ASSERT_EQ(muxed.tracks.size(), 1u);
    EXPECT_EQ(muxed.tracks[0].blocks.size(), pictures.size());
}

// Entry 24 is where picture 12 begins, as each picture before it has two slices; when its first
// slice is left out, 24 is its second. past_start 0 points to the start code and 4 to the header
// byte behind it.
INSTANTIATE_TEST_SUITE_P(
    Kinds, SliceHeaders,
    testing::Values(
        CSliceRow{"Clean", 0, CSlicedPicture(), 0, 0, ""},
        // The slice that cannot be read is not one of the picture's: the
        // picture's start.
        CSliceRow{"SliceBeyondThePicture", 12, CSlicedPicture{0, 300, true}, 24, 0,
                  "pictures that lack slices; slice headers that could not be read; 0.000 s "
                  "lost"},
        CSliceRow{"LastMacroblockOfThePicture", 12, CSlicedPicture{0, 299, true}, 0, 0, ""},
        CSliceRow{"UnknownPps", 12, CSlicedPicture{1, 150, true}, 24, 4,
                  "slice headers that could not be read; their pictures are presented in decode "
                  "order"},
        CSliceRow{"FirstSliceLost", 12, CSlicedPicture{0, 150, false}, 24, 0,
                  "pictures that begin without their first slice; pictures that lack slices; "
                  "0.000 s lost"}),
    CRowName());

// The videos the cut streams are made of, each encoded once.
const CEncodedVideo &video_of(bool hevc, int slices, bool repeat_headers)
{
    // The reference returned points into this vector, and adding another video may move its
    // elements. It holds until the next call with new settings, so callers take what they need
    // before that.
    static std::vector<std::pair<std::string, CEncodedVideo>> made;
    // The two flags are one digit each, so the key is unambiguous whatever the number of slices:
    // H.264 with one slice and no repeated headers is "010".
    const std::string key =
        std::to_string(hevc) + std::to_string(slices) + std::to_string(repeat_headers);
    for (const auto &entry : made) {
        if (entry.first == key) {
            return entry.second;
        }
    }
    const CVideoRow row{"", hevc, video_spec(slices, hevc ? 4 : 3, 12, repeat_headers)};
    made.emplace_back(key, encoded(row));
    return made.back().second;
}

// Cut right after a picture that is presented after the next ones in
// decode order (a reference picture and its B-frames): those are missing.
size_t after_a_reference_picture(bool hevc)
{
    const CEncodedVideo &video = video_of(hevc, 1, false);
    // frames is in decode order and tells each picture's place in presentation order. With 4, 2,
    // 1, 3 the picture at 4 is followed by 2, so the cut falls where 2 begins and 4 is the last
    // one kept. If no such pair is found nothing is cut, and the missing warning fails the test.
    for (size_t i = video.frames.size() / 2; i + 1 < video.frames.size(); ++i) {
        if (video.frames[i + 1] < video.frames[i]) {
            return video.offsets[i + 1];
        }
    }
    return video.stream.size();
}

// Cut at the third of the four slices of a picture late in the stream.
size_t within_a_picture(bool hevc)
{
    const CEncodedVideo &video = video_of(hevc, 4, false);
    const size_t picture = video.offsets.size() - 5;
    const std::vector<size_t> starts = slice_starts(video.stream, hevc);
    // starts is in ascending order because the scan goes forward, so lower_bound can search it. It
    // finds the picture's first slice even when other units come before it; two further on is the
    // third, and the two slices ahead of the cut are kept.
    const auto first = std::lower_bound(starts.begin(), starts.end(), video.offsets[picture]);
    return *(first + 2);
}

// Cut after the parameter sets of a key frame, before its slices.
size_t before_a_key_frames_slices(bool hevc)
{
    const CEncodedVideo &video = video_of(hevc, 1, true);
    size_t key = video.keys.size() - 1;
    // Goes back to the last key frame. The loop needs one to exist, which the first picture of an
    // encoded stream provides.
    while (!video.keys[key]) {
        --key;
    }
    const std::vector<size_t> starts = slice_starts(video.stream, hevc);
    // The key frame's offset lies ahead of its repeated parameter sets, and the first slice from
    // there on comes after them. Ending at that slice keeps the sets and nothing of the picture
    // itself.
    return *std::lower_bound(starts.begin(), starts.end(), video.offsets[key]);
}

// cut gets the clean bytes and returns how many to keep from the start. warning is matched only as
// a beginning because a byte offset may follow it.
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
    // A cut file is still muxed with status 0; the cut shows only in the one warning.
    ASSERT_EQ(run.status, 0) << run.err;
    const std::vector<std::string> warnings = lines_with(run.err, "mkvmux: warning: ");
    ASSERT_EQ(warnings.size(), 1u) << run.err;
    const std::string expected = "mkvmux: warning: " + dir.file(row.file_name) + ": " + row.warning;
    EXPECT_EQ(warnings[0].compare(0, expected.size(), expected), 0) << warnings[0];
}

// count must not be larger than the size, as the unsigned result would wrap.
size_t minus(const Bytes &bytes, size_t count)
{
    return bytes.size() - count;
}

// The H.264 and HEVC rows ignore the bytes handed to cut and ask a helper instead, so that helper
// has to use the same video_of() settings as the row's make: within_a_picture() and its rows all
// take 4 slices without repeated headers.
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
                    COpusSpec clip;
                    clip.samples = 48000;
                    // Encoded a second time because the page offsets are not part of the bytes
                    // passed in. This relies on the encoder giving the same file for the same
                    // clip.
                    const COggOpus opus = encode_ogg_opus(clip);
                    // The cut falls where a page begins, so no page is torn and only the missing
                    // last page can tell that the file is short.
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
                    CClipSpec clip;
                    clip.frames = 10;
                    return concatenated(encode_av1(clip, true));
                },
                [](const Bytes &b) { return minus(b, 10); },
                "ignored a truncated AV1 temporal unit at offset "},
        CCutRow{"Wav", "sound.wav", [] { return sample_wav(4800); },
                [](const Bytes &b) { return minus(b, 1000); },
                "WAV data chunk is shorter than its header says"},
        CCutRow{"H264BeforeTheBFramesOfAPicture", "video.h264",
                [] { return video_of(false, 1, false).stream; },
                [](const Bytes &) { return after_a_reference_picture(false); },
                "the stream ends within a picture at byte "},
        CCutRow{"HevcBeforeTheBFramesOfAPicture", "video.hevc",
                [] { return video_of(true, 1, false).stream; },
                [](const Bytes &) { return after_a_reference_picture(true); },
                "the stream ends within a picture at byte "},
        CCutRow{"H264WithinTheSlicesOfAPicture", "video.h264",
                [] { return video_of(false, 4, false).stream; },
                [](const Bytes &) { return within_a_picture(false); },
                "the stream ends within a picture at byte "},
        CCutRow{"HevcWithinTheSlicesOfAPicture", "video.hevc",
                [] { return video_of(true, 4, false).stream; },
                [](const Bytes &) { return within_a_picture(true); },
                "the stream ends within a picture at byte "},
        CCutRow{"H264AfterTheParameterSetsOfAPicture", "video.h264",
                [] { return video_of(false, 1, true).stream; },
                [](const Bytes &) { return before_a_key_frames_slices(false); },
                "the stream ends within a picture at byte "},
        CCutRow{"HevcAfterTheParameterSetsOfAPicture", "video.hevc",
                [] { return video_of(true, 1, true).stream; },
                [](const Bytes &) { return before_a_key_frames_slices(true); },
                "the stream ends within a picture at byte "}),
    CRowName());

} // namespace

#else
#include <gtest/gtest.h>
// Keeps one test in a build without mkvmux, so the run shows a skip with its reason and not simply
// fewer tests.
TEST(MkvmuxDamage, NotBuilt)
{
    GTEST_SKIP() << "mkvmux is not built";
}
#endif
