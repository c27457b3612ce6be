// mkvmux's inputs beyond plain named files: kinds recognised by content,
// text in other character sets, pipes and standard input, files that
// shrink while they are read.
#ifndef MKVMUX_NOT_BUILT

#include <functional>
#include <string>
#include <vector>

#include <fcntl.h>
#include <sys/mman.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include "tests/support/mkvmux/harness.h"
#include "tools/mkvmux/input_error.h"
#include "tools/mkvmux/inputs/input_open.h"
#include "tools/mkvmux/inputs/mapped_file.h"

namespace {

using namespace mkvmux_test;

// One input kind with what the mux must make of it. The bytes are held as a function, so a sample
// is built only when a test asks for it. The name becomes part of the test's name, so it must be
// unique and made of letters, digits or underscores.
struct CKindRow {
    std::string name;
    std::function<Bytes()> bytes;
    std::string codec_id;
    std::string kind; // for --input-format
};

// GoogleTest prints a failing parameter through this operator; without it the row would be shown
// as a dump of its raw memory.
std::ostream &operator<<(std::ostream &out, const CKindRow &row)
{
    return out << row.name;
}

// Puts an ID3v2 tag before the stream. The tag header is 10 bytes and its last four give the body
// size, 7 bits to a byte: 0, 0, 0, 10 means 10 bytes. With the 10 zeros that follow, the stream
// starts at offset 20, and a recogniser that looks only at offset 0 would miss it.
Bytes with_id3(Bytes bytes)
{
    Bytes out = {'I', 'D', '3', 3, 0, 0, 0, 0, 0, 10};
    out.insert(out.end(), 10, 0);
    out.insert(out.end(), bytes.begin(), bytes.end());
    return out;
}

const std::vector<CKindRow> &kind_rows()
{
    // A local static is built at the first call, so the suite instantiation below, which runs
    // during static initialisation, finds the rows ready. Samples that take a length are wrapped
    // in lambdas to fit the argument-free function type.
    static const std::vector<CKindRow> rows = {
        {"Ivf", sample_ivf, "V_VP8", "ivf"},
        {"H264", sample_h264, "V_MPEG4/ISO/AVC", "h264"},
        {"Adts", [] { return sample_adts(20); }, "A_AAC", "aac"},
        {"Mp3", [] { return sample_mp3(20); }, "A_MPEG/L3", "mp3"},
        {"Mp3AfterId3", [] { return with_id3(sample_mp3(20)); }, "A_MPEG/L3", "mp3"},
        {"Ac3", [] { return sample_ac3(20); }, "A_AC3", "ac3"},
        {"Flac", sample_flac, "A_FLAC", "flac"},
        {"FlacAfterId3", [] { return with_id3(sample_flac()); }, "A_FLAC", "flac"},
        {"Ogg", sample_ogg, "V_THEORA", "ogg"},
        {"Wav", [] { return sample_wav(4800); }, "A_PCM/INT/LIT", "wav"},
        {"Srt", sample_srt, "S_TEXT/UTF8", "srt"},
        {"SrtWithByteOrderMark",
         [] {
             // A byte order mark and then an empty CRLF line stand before the first cue number, so
             // recognition has to skip both to reach the text that marks the kind.
             Bytes bytes = {0xEF, 0xBB, 0xBF, '\r', '\n'};
             const Bytes srt = sample_srt();
             bytes.insert(bytes.end(), srt.begin(), srt.end());
             return bytes;
         },
         "S_TEXT/UTF8", "srt"},
        {"Ass", sample_ass, "S_TEXT/ASS", "ass"},
        {"WebVtt", sample_vtt, "S_TEXT/WEBVTT", "vtt"},
        {"WebVttWithByteOrderMarkAndCrLf",
         [] { return text_bytes("\xEF\xBB\xBFWEBVTT\r\n\r\n00:01.000 --> 00:02.000\r\nHi\r\n"); },
         "S_TEXT/WEBVTT", "vtt"},
    };
    return rows;
}

// ---------------------------------------------------------------------------
// Recognised by content

class MkvmuxInputKind : public testing::TestWithParam<CKindRow> {};

TEST_P(MkvmuxInputKind, IsRecognisedByContentWhenTheNameSaysNothing)
{
    const CTempDir dir;
    // One name has no extension and the other has one that belongs to none of the kinds. Both
    // rounds write the same out.mkv, so the second also needs the mux to replace an existing
    // output.
    for (const char *name : {"input", "input.bin"}) {
        write_file(dir.file(name), GetParam().bytes());
        const CRun run = run_mkvmux({"-q", "-o", dir.file("out.mkv"), dir.file(name)});
        ASSERT_EQ(run.status, 0) << name << ": " << run.err;
        const CMuxed muxed = read_muxed(dir.file("out.mkv"));
        ASSERT_EQ(muxed.tracks.size(), 1u) << name;
        EXPECT_EQ(muxed.tracks[0].codec_id, GetParam().codec_id) << name;
        EXPECT_FALSE(muxed.tracks[0].blocks.empty()) << name;
    }
}

// The same bytes through a pipe, as "-" and as /dev/stdin, with and
// without --input-format: the same track as from the file.
TEST_P(MkvmuxInputKind, IsReadFromAPipe)
{
    const CTempDir dir;
    const Bytes bytes = GetParam().bytes();
    // The file run comes first and sets the standard that each pipe run is held to. A pipe can't
    // be seeked or mapped, so the reader has to reach the same result from a forward-only stream.
    write_file(dir.file("input"), bytes);
    ASSERT_EQ(run_mkvmux({"-q", "-o", dir.file("file.mkv"), dir.file("input")}).status, 0);
    const CMuxed from_file = read_muxed(dir.file("file.mkv"));
    ASSERT_EQ(from_file.tracks.size(), 1u);
    // The last element of each row labels its failures: the dash, the device path or the kind.
    const std::vector<std::vector<std::string>> inputs = {
        {"-"}, {"/dev/stdin"}, {"-", "--input-format", GetParam().kind}};
    for (const std::vector<std::string> &input : inputs) {
        CRunSetup setup;
        setup.in = EStream::pipe;
        setup.in_bytes = bytes;
        std::vector<std::string> args = {"-q", "-o", dir.file("pipe.mkv")};
        args.insert(args.end(), input.begin(), input.end());
        const CRun run = run_mkvmux(args, setup);
        ASSERT_EQ(run.status, 0) << input.back() << ": " << run.err;
        const CMuxed muxed = read_muxed(dir.file("pipe.mkv"));
        ASSERT_EQ(muxed.tracks.size(), 1u);
        EXPECT_EQ(muxed.tracks[0].codec_id, GetParam().codec_id);
        // The block count and the last frame are compared, not each block. Data lost at the end of
        // the pipe would change one or the other. The sizes are asserted first because the next
        // line takes the last element of both lists.
        ASSERT_EQ(muxed.tracks[0].blocks.size(), from_file.tracks[0].blocks.size());
        EXPECT_EQ(muxed.tracks[0].blocks.back().frame, from_file.tracks[0].blocks.back().frame);
    }
}

INSTANTIATE_TEST_SUITE_P(EveryKind, MkvmuxInputKind, testing::ValuesIn(kind_rows()),
                         [](const testing::TestParamInfo<CKindRow> &row) {
                             return row.param.name;
                         });

TEST(MkvmuxInputKind, UnknownContentNamesTheWayOut)
{
    // Status 1 stands for an input that cannot be used, status 2 for a wrong command line. The
    // notes file therefore gives 1, with a hint at the option that helps, while a value that
    // --input-format does not know gives 2.
    const CTempDir dir;
    write_text(dir.file("notes"), "just some words\nand more\n");
    const CRun run = run_mkvmux({"-o", dir.file("out.mkv"), dir.file("notes")});
    EXPECT_EQ(run.status, 1);
    EXPECT_NE(run.err.find("notes: unknown input kind (no file extension)"), std::string::npos)
        << run.err;
    EXPECT_NE(run.err.find("--input-format KIND, KIND one of ivf h264"), std::string::npos)
        << run.err;
    const CRun wrong = run_mkvmux({"-o", dir.file("out.mkv"), "-", "--input-format", "avi"});
    EXPECT_EQ(wrong.status, 2);
    EXPECT_NE(wrong.err.find("--input-format is one of ivf h264"), std::string::npos) << wrong.err;
}

// ---------------------------------------------------------------------------
// Subtitles in other character sets

TEST(MkvmuxCharset, ANonUtf8SubtitleIsRefusedWithItsLineOrConverted)
{
    const CTempDir dir;
    // "Café" and "Grüße" in Latin-1 on lines 3 and 7.
    write_file(dir.file("latin.srt"), text_bytes("1\n00:00:00,500 --> 00:00:01,000\nCaf\xE9\n\n"
                                                 "2\n00:00:01,500 --> 00:00:02,000\nGr\xFC\xDF"
                                                 "e\n"));
    const CRun refused = run_mkvmux({"-o", dir.file("out.mkv"), dir.file("latin.srt")});
    EXPECT_EQ(refused.status, 1);
    EXPECT_NE(refused.err.find("latin.srt: not UTF-8 text (line 3); name its character set "
                               "with --charset"),
              std::string::npos)
        << refused.err;
    // The source is the only entry, so the refused run has left no output behind.
    EXPECT_EQ(dir.entries(), std::vector<std::string>{"latin.srt"});

    const CRun converted =
        run_mkvmux({"-q", "-o", dir.file("out.mkv"), dir.file("latin.srt"), "--charset", "latin1"});
    ASSERT_EQ(converted.status, 0) << converted.err;
    const CMuxed muxed = read_muxed(dir.file("out.mkv"));
    ASSERT_EQ(muxed.tracks.size(), 1u);
    ASSERT_EQ(muxed.tracks[0].blocks.size(), 2u);
    // Latin-1 byte E9 is code point U+00E9, which UTF-8 writes as C3 A9. In the same way FC
    // becomes C3 BC and DF becomes C3 9F in the next block.
    EXPECT_EQ(muxed.tracks[0].blocks[0].frame, text_bytes("Caf\xC3\xA9"));
    EXPECT_EQ(muxed.tracks[0].blocks[1].frame, text_bytes("Gr\xC3\xBC\xC3\x9F"
                                                          "e"));

    struct CRow {
        std::vector<std::string> args;
        int status;
        std::string message;
    };
    const std::vector<CRow> rows = {
        {{dir.file("latin.srt"), "--charset", "no-such-set"}, 2, "unknown character set"},
        {{dir.file("latin.srt"), "--charset", "utf-8"}, 1, "line 3 is not utf-8 text"},
    };
    for (const CRow &row : rows) {
        std::vector<std::string> args = {"-o", dir.file("bad.mkv")};
        args.insert(args.end(), row.args.begin(), row.args.end());
        const CRun run = run_mkvmux(args);
        EXPECT_EQ(run.status, row.status) << row.message;
        EXPECT_NE(run.err.find(row.message), std::string::npos) << run.err;
    }
    // The WAV file itself is a good input; the run fails because the option has no meaning for
    // audio, and that counts as a usage error.
    write_file(dir.file("sound.wav"), sample_wav(480));
    const CRun on_audio =
        run_mkvmux({"-o", dir.file("bad.mkv"), dir.file("sound.wav"), "--charset", "latin1"});
    EXPECT_EQ(on_audio.status, 2);
    EXPECT_NE(on_audio.err.find("--charset applies only to SRT, SSA/ASS and WebVTT inputs"),
              std::string::npos)
        << on_audio.err;
}

// ---------------------------------------------------------------------------
// An input that shrinks while it is read

TEST(MappedInput, ThatShrinksReadsZerosAndReportsItInsteadOfABusError)
{
    const CTempDir dir;
    // The sizes are counted in pages because a mapping loses whole pages: a read from a page
    // wholly past the end of the file raises SIGBUS. With 4096-byte pages the file shrinks from
    // 16384 to 4096 bytes and three of its four pages are gone.
    const size_t page = static_cast<size_t>(::sysconf(_SC_PAGESIZE));
    const std::string path = dir.file("shrinking.wav");
    write_file(path, Bytes(4 * page, 0x55));
    const CMappedFile file(path);
    // Passing here shows that the error caught further down comes from the truncation. The check
    // takes no argument, so it has to know the open inputs by itself, and the mapping must stay
    // alive across the calls.
    EXPECT_NO_THROW(check_inputs_intact());
    ASSERT_EQ(::truncate(path.c_str(), static_cast<off_t>(page)), 0);
    // Volatile makes the compiler carry out each read, so the accesses to the lost pages really
    // happen.
    const volatile uint8_t *bytes = file.view().data();
    EXPECT_EQ(bytes[0], 0x55);
    EXPECT_EQ(bytes[3 * page + 1], 0); // past the new end: zeros, no SIGBUS
    // A second lost page, below the one just read: one replaced page must not be the end of the
    // handling.
    EXPECT_EQ(bytes[2 * page], 0);
    try {
        check_inputs_intact();
        ADD_FAILURE() << "no error for the truncated input";
    } catch (const CInputError &error) {
        // The exception is caught by hand, not with EXPECT_THROW, because its text counts too: the
        // path, the size when opened and the size now.
        EXPECT_NE(std::string(error.what())
                      .find(path + ": the file shrank while it was read (" +
                            std::to_string(4 * page) + " bytes when opened, " +
                            std::to_string(page) + " now)"),
                  std::string::npos)
            << error.what();
    }
}

TEST(MappedInput, ShrunkWithinItsLastPageIsFoundAtTheEnd)
{
    const CTempDir dir;
    const std::string path = dir.file("short.srt");
    // 1000 and 900 bytes both end in the first page, so no read of the mapping can fault and only
    // a comparison of sizes can tell. That is the part of the check made at the end of the input.
    write_file(path, Bytes(1000, 'x'));
    const CMappedFile file(path);
    ASSERT_EQ(::truncate(path.c_str(), 900), 0);
    EXPECT_NO_THROW(check_inputs_intact()); // no page was lost
    EXPECT_THROW(check_inputs_intact_at_end(), CInputError);
}

TEST(MkvmuxShrinkingInput, FailsTheMuxAndLeavesNoFile)
{
    const CTempDir dir;
    // A long WAV file without its bytes on the disk (a sparse file).
    constexpr int64_t kDataBytes = int64_t{512} << 20;
    // The four bytes from offset 40 are the little-endian data size in the 44-byte head. 512 MiB
    // is 0x20000000, so the lower three bytes are 0 and the top one is 0x20. The size keeps the
    // mux busy long enough to be cut off in the middle.
    Bytes head = sample_wav(0);
    head[40] = 0;
    head[41] = 0;
    head[42] = 0;
    head[43] = kDataBytes >> 24; // the data chunk's size
    write_file(dir.file("long.wav"), head);
    ASSERT_EQ(
        ::truncate(dir.file("long.wav").c_str(), static_cast<off_t>(head.size()) + kDataBytes), 0);
    // Cut the input down once the mux has started writing its temporary file.
    const std::string script = std::string(MKVMUX_PATH) + " -q -o " + dir.file("out.mkv") + " " +
                               dir.file("long.wav") + " & pid=$!\n" + "while ! ls " + dir.path() +
                               "/.out.mkv.* >/dev/null 2>&1; do :; " + "done\n" +
                               "truncate -s 1000000 " + dir.file("long.wav") + "\nwait $pid\n";
    // The shell starts the mux in the background, spins until its temporary file appears, cuts the
    // input to 1000000 bytes and waits. Since wait is the last command, the mux's exit status
    // becomes that of the script.
    const CRun run = run_program({"/bin/sh", "-c", script});
    EXPECT_EQ(run.status, 1) << run.err;
    EXPECT_NE(run.err.find("long.wav: the file shrank while it was read"), std::string::npos)
        << run.err;
    EXPECT_EQ(dir.entries(), std::vector<std::string>{"long.wav"});
}

// ---------------------------------------------------------------------------
// WAV files beyond 4 GiB

// The head of a 16-bit stereo 48 kHz (or `rate`, `channels`, `bits`) WAV
// file up to its data, which the test leaves to a sparse file.
Bytes wav_head(const char *form, uint32_t data_field, uint64_t ds64_data, int rate = 48000,
               int channels = 2, int bits = 16)
{
    // Bytes for one sample of all channels: 2 * 16 / 8 = 4 with the defaults, 1 for 8-bit mono.
    const int block_align = channels * bits / 8;
    Bytes out = text_bytes(form);
    // The 32-bit RIFF size holds its largest value for each form. In RF64 and BW64 that sends the
    // reader to the ds64 chunk; in plain RIFF it is what a writer leaves that could not go back to
    // fill it in.
    put_le32(out, 0xFFFFFFFF);
    const Bytes wave = text_bytes("WAVE");
    out.insert(out.end(), wave.begin(), wave.end());
    if (std::string(form) != "RIFF") {
        const Bytes ds64 = text_bytes("ds64");
        out.insert(out.end(), ds64.begin(), ds64.end());
        // The ds64 body is 28 bytes: three 64-bit numbers and the 32-bit table length.
        put_le32(out, 28);
        // The RIFF size counts what follows its own 8 bytes: 4 for WAVE, 36 for ds64, 24 for fmt
        // and 8 for the data chunk's header, 72 in all, plus the samples. A change to the chunks
        // written here must change this number too.
        put_le64(out, ds64_data + 72); // RIFF size
        put_le64(out, ds64_data);
        put_le64(out, ds64_data / static_cast<uint64_t>(block_align)); // sample count
        put_le32(out, 0);                                              // no table
    }
    const Bytes fmt = text_bytes("fmt ");
    out.insert(out.end(), fmt.begin(), fmt.end());
    put_le32(out, 16);
    put_le16(out, 1);
    put_le16(out, static_cast<uint32_t>(channels));
    put_le32(out, static_cast<uint32_t>(rate));
    put_le32(out, static_cast<uint32_t>(rate * block_align));
    put_le16(out, static_cast<uint32_t>(block_align));
    put_le16(out, static_cast<uint32_t>(bits));
    const Bytes data = text_bytes("data");
    out.insert(out.end(), data.begin(), data.end());
    // Given separately from ds64_data, so that a test can write a 32-bit size that is unknown or
    // has wrapped around.
    put_le32(out, data_field);
    return out;
}

// A WAV file of head and `data` bytes that take no room on the disk.
void write_sparse_wav(const std::string &path, const Bytes &head, uint64_t data)
{
    // Only the head is written; extending the file with truncate leaves a hole that reads as
    // zeros. The function has to return void because ASSERT_EQ returns from it on failure.
    write_file(path, head);
    ASSERT_EQ(::truncate(path.c_str(), static_cast<off_t>(head.size() + data)), 0);
}

// 21,600,000 ms and 1,800,000 ms, 23,400,000 ms in all.
constexpr int64_t kSixAndAHalfHoursMs = 6 * 3600 * 1000 + 1800 * 1000;

TEST(WavInput, BeyondFourGibibytesReadsToItsTrueLength)
{
    // 6.5 h of 16-bit stereo at 48 kHz: 4.49 GB of samples.
    constexpr uint64_t kData = uint64_t{kSixAndAHalfHoursMs} * 48 * 4;
    struct CRow {
        const char *name;
        const char *form;
        uint32_t data_field;
    };
    // The data takes 4,492,800,000 bytes, more than 32 bits can hold. The wrapped field says
    // 197,832,704, about 17 minutes, and must not be believed. The RIFF rows have no ds64 chunk,
    // so there only the size of the file gives the true length.
    const std::vector<CRow> rows = {
        {"RiffStreamedSize", "RIFF", 0xFFFFFFFF},
        {"RiffWrappedSize", "RIFF", static_cast<uint32_t>(kData)},
        {"Rf64", "RF64", 0xFFFFFFFF},
        {"Bw64", "BW64", 0xFFFFFFFF},
    };
    const CTempDir dir;
    for (const CRow &row : rows) {
        SCOPED_TRACE(row.name);
        const std::string path = dir.file(std::string(row.name) + ".wav");
        write_sparse_wav(path, wav_head(row.form, row.data_field, kData), kData);
        // The reader is driven directly, without a mux, so several gigabytes pass through it but
        // none are written as output.
        CTrackList tracks = open_input(path, CInputOptions());
        ASSERT_EQ(tracks.size(), 1u);
        CInputPacket packet;
        int64_t end_ms = 0;
        uint64_t bytes = 0;
        while (tracks[0]->next_packet(packet)) {
            end_ms = packet.pts_ms + packet.duration_ms;
            bytes += static_cast<uint64_t>(packet.size);
        }
        // The byte sum shows that no data is missing, and the end of the last packet that the
        // times did not overflow or drift on the way.
        EXPECT_EQ(bytes, kData);
        EXPECT_EQ(end_ms, kSixAndAHalfHoursMs);
        ::unlink(path.c_str());
    }
}

TEST(MkvmuxWav, Rf64OfSixAndAHalfHoursReadsBackAsSixAndAHalfHours)
{
    // 8-bit mono at 8 kHz keeps the output small; the size comes from ds64.
    constexpr uint64_t kData = uint64_t{kSixAndAHalfHoursMs} * 8;
    const CTempDir dir;
    // The ds64 chunk says 187,200,000 bytes, which at 8000 bytes a second are 23,400 s. The 32-bit
    // field holds only the marker, so a reader that trusted it would arrive at another duration.
    write_sparse_wav(dir.file("long.wav"), wav_head("RF64", 0xFFFFFFFF, kData, 8000, 1, 8), kData);
    const CRun run = run_mkvmux({"-q", "-o", dir.file("long.mkv"), dir.file("long.wav")});
    ASSERT_EQ(run.status, 0) << run.err;
    const CMuxed muxed = read_muxed(dir.file("long.mkv"));
    EXPECT_DOUBLE_EQ(muxed.duration, static_cast<double>(kSixAndAHalfHoursMs));
    ASSERT_EQ(muxed.tracks.size(), 1u);
    EXPECT_EQ(muxed.tracks[0].codec_id, "A_PCM/INT/LIT");
    // Here fmt follows WAVE directly where RF64 requires ds64, so the true size is nowhere to be
    // found. The setup is filled in by position, which ties this call to the order of the fields
    // in CRunSetup.
    const CRun broken = run_mkvmux({"-o", dir.file("x.mkv"), "-", "--input-format", "wav"},
                                   CRunSetup{EStream::pipe,
                                             text_bytes("RF64\xFF\xFF\xFF\xFFWAVEfmt "),
                                             "",
                                             EStream::pipe,
                                             "",
                                             EStream::pipe,
                                             {}});
    EXPECT_EQ(broken.status, 1);
    EXPECT_NE(broken.err.find("-: RF64/BW64 file does not begin with a valid ds64 chunk"),
              std::string::npos)
        << broken.err;
}

} // namespace

#else
#include <gtest/gtest.h>
// Stands in for the tests above when the tool is left out of the build, so that the run reports a
// skip and does not just lack the tests.
TEST(MkvmuxInput, NotBuilt)
{
    GTEST_SKIP() << "mkvmux is not built";
}
#endif
