// Inputs read as streams: every reader gives from a pipe what it gives
// from the same bytes as a file, also when the stream's window moves at
// every few kilobytes; the window stays bounded however long the stream;
// the program's memory stays small on a long pipe and its output flows
// while it reads.
#ifndef MKVMUX_NOT_BUILT

#include <atomic>
#include <functional>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include "tests/support/mkvmux/encoded_streams.h"
#include "tests/support/mkvmux/harness.h"
#include "tools/mkvmux/input_error.h"
#include "tools/mkvmux/inputs/input_open.h"
#include "tools/mkvmux/inputs/mapped_file.h"
#include "tools/mkvmux/inputs/stream_input.h"
#include "tools/mkvmux/report.h"

namespace {

using namespace mkvmux_test;

#if defined(__SANITIZE_ADDRESS__)
constexpr bool kSanitized = true;
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
constexpr bool kSanitized = true;
#else
constexpr bool kSanitized = false;
#endif
#else
constexpr bool kSanitized = false;
#endif

// Writes `bytes` into a pipe from a thread (repeated `times`); the read
// end is the stream.
class CPipeFeeder {
  public:
    CPipeFeeder(const Bytes &bytes, int64_t times = 1)
    {
        ::signal(SIGPIPE, SIG_IGN); // a reader that stops early ends the writing
        int ends[2];
        if (::pipe2(ends, O_CLOEXEC) != 0) {
            throw std::runtime_error("no pipe");
        }
        read_end_ = ends[0];
        const int write_end = ends[1];
        writer_ = std::thread([bytes, times, write_end] {
            for (int64_t i = 0; i < times; ++i) {
                size_t done = 0;
                while (done < bytes.size()) {
                    const ssize_t put =
                        ::write(write_end, bytes.data() + done, bytes.size() - done);
                    if (put <= 0) {
                        ::close(write_end);
                        return; // the reader went away
                    }
                    done += static_cast<size_t>(put);
                }
            }
            ::close(write_end);
        });
    }
    ~CPipeFeeder()
    {
        if (read_end_ >= 0) {
            ::close(read_end_);
        }
        writer_.join();
    }
    CPipeFeeder(const CPipeFeeder &) = delete;
    CPipeFeeder &operator=(const CPipeFeeder &) = delete;

    // The read end, handed over (the taker closes it).
    int take()
    {
        const int fd = read_end_;
        read_end_ = -1;
        return fd;
    }

  private:
    int read_end_ = -1;
    std::thread writer_;
};

struct CReadPacket {
    Bytes data;
    int64_t pts_ms;
    int64_t duration_ms;
    int64_t order_ms;
    bool key;
    bool operator==(const CReadPacket &other) const
    {
        return data == other.data && pts_ms == other.pts_ms && duration_ms == other.duration_ms &&
               order_ms == other.order_ms && key == other.key;
    }
};

struct CReadTrack {
    std::string description;
    Bytes config;
    int64_t default_duration_ns = 0;
    std::vector<CReadPacket> packets;
};

std::vector<CReadTrack> read_tracks(CSharedSource source, const std::string &kind,
                                    std::string *warnings = nullptr)
{
    const CTempDir dir;
    CStderrCapture capture(dir);
    CInputOptions options;
    options.kind = kind;
    std::vector<CReadTrack> read;
    CTrackList tracks = open_input(std::move(source), options);
    for (auto &track : tracks) {
        CReadTrack out;
        out.description = track->description();
        const HostCodecContext &codec = track->codec();
        out.config.assign(codec.codec_config, codec.codec_config + codec.codec_config_size);
        out.default_duration_ns = track->default_duration_ns();
        read.push_back(out);
    }
    // Packets in turn, one of each track, as the interleaver takes them.
    std::vector<bool> ended(tracks.size(), false);
    for (size_t left = tracks.size(); left > 0;) {
        for (size_t i = 0; i < tracks.size(); ++i) {
            CInputPacket packet;
            if (ended[i]) {
                continue;
            }
            if (!tracks[i]->next_packet(packet)) {
                ended[i] = true;
                --left;
                continue;
            }
            read[i].packets.push_back(CReadPacket{Bytes(packet.data, packet.data + packet.size),
                                                  packet.pts_ms, packet.duration_ms,
                                                  packet.order_ms(), packet.key});
        }
    }
    if (warnings != nullptr) {
        *warnings = capture.text();
    }
    return read;
}

struct CKindRow {
    std::string name;
    std::string kind;
    std::function<Bytes()> bytes;
    // A file of interleaved tracks read a packet of each in turn (not in
    // time order): the window spans what lies between the tracks' places
    // in the file, not a few packets.
    bool interleaved_tracks = false;
};

std::ostream &operator<<(std::ostream &out, const CKindRow &row)
{
    return out << row.name;
}

Bytes long_wav()
{
    return sample_wav(48000 * 3);
}

Bytes damaged_adts()
{
    Bytes bytes = sample_adts(200);
    for (size_t i = 3000; i < 3400; ++i) {
        bytes[i] = 0x55;
    }
    return bytes;
}

Bytes h264_clip()
{
    CClipSpec clip;
    clip.frames = 60;
    clip.key_interval = 20;
    clip.repeat_headers = true;
    return encode_h264(clip).stream;
}

// Two links of the same parameters: one track, from a pipe as from a file.
Bytes chained_ogg()
{
    const Bytes vorbis = encode_ogg_vorbis(44100 * 2, 44100, 2);
    Bytes chained = vorbis;
    chained.insert(chained.end(), vorbis.begin(), vorbis.end());
    return chained;
}

// A Matroska file of H.264 and PCM as mkvmux writes it.
Bytes matroska_file()
{
    const CTempDir dir;
    write_file(dir.file("video.h264"), h264_clip());
    write_file(dir.file("tone.wav"), sample_wav(48000 * 2));
    const CRun run =
        run_mkvmux({"-q", "-o", dir.file("out.mkv"), dir.file("video.h264"), dir.file("tone.wav")});
    return run.status == 0 ? read_file(dir.file("out.mkv")) : Bytes();
}

// The same cut in its middle, as a recording whose writer died.
Bytes cut_matroska_file()
{
    Bytes bytes = matroska_file();
    bytes.resize(bytes.size() * 2 / 3);
    return bytes;
}

const std::vector<CKindRow> &kind_rows()
{
    static const std::vector<CKindRow> rows = {
        {"Ivf", "ivf", sample_ivf},
        {"H264", "h264", h264_clip},
        {"Hevc", "hevc",
         [] {
             CClipSpec clip;
             clip.frames = 30;
             return encode_hevc(clip).stream;
         }},
        {"Obu", "obu",
         [] {
             CClipSpec clip;
             clip.frames = 20;
             return concatenated(encode_av1(clip, true));
         }},
        {"Adts", "aac", [] { return sample_adts(300); }},
        {"AdtsDamaged", "aac", damaged_adts},
        {"Mp3", "mp3", [] { return sample_mp3(300); }},
        {"Ac3", "ac3", [] { return sample_ac3(100); }},
        {"Flac", "flac", sample_flac},
        {"OggVorbis", "ogg", [] { return encode_ogg_vorbis(44100 * 3, 44100, 2); }},
        {"OggChained", "ogg", chained_ogg},
        // Pages that begin in one piece of the input and end in the next.
        {"OggOpusOfManyPieces", "opus",
         [] {
             COpusSpec tone;
             tone.samples = 10 * 48000;
             return encode_ogg_opus(tone).file;
         }},
        {"Wav", "wav", long_wav},
        {"Srt", "srt", sample_srt},
        {"Ass", "ass", sample_ass},
        {"Matroska", "mkv", matroska_file, true},
        {"MatroskaCut", "mkv", cut_matroska_file, true},
    };
    return rows;
}

class StreamedInput : public testing::TestWithParam<CKindRow> {};

// Blocks of 4 KiB: the window moves to a new block every few packets, and
// packets and look-ahead straddle the blocks' ends.
TEST_P(StreamedInput, GivesWhatTheFileGivesWhileItsWindowMoves)
{
    const CTempDir dir;
    const Bytes bytes = GetParam().bytes();
    write_file(dir.file("input"), bytes);
    std::string file_warnings;
    const std::vector<CReadTrack> from_file = read_tracks(
        std::make_shared<CMappedFile>(dir.file("input")), GetParam().kind, &file_warnings);
    ASSERT_FALSE(from_file.empty());
    for (const size_t block : {size_t{4096}, CStreamInput::kBlockBytes}) {
        SCOPED_TRACE(block);
        CPipeFeeder feeder(bytes);
        auto stream = std::make_shared<CStreamInput>(dir.file("input"), feeder.take(), block);
        std::string stream_warnings;
        const std::vector<CReadTrack> from_pipe =
            read_tracks(stream, GetParam().kind, &stream_warnings);
        ASSERT_EQ(from_pipe.size(), from_file.size());
        for (size_t t = 0; t < from_file.size(); ++t) {
            EXPECT_EQ(from_pipe[t].description, from_file[t].description);
            EXPECT_EQ(from_pipe[t].config, from_file[t].config);
            ASSERT_EQ(from_pipe[t].packets.size(), from_file[t].packets.size());
            for (size_t i = 0; i < from_file[t].packets.size(); ++i) {
                ASSERT_TRUE(from_pipe[t].packets[i] == from_file[t].packets[i])
                    << "track " << t << " packet " << i;
            }
        }
        EXPECT_EQ(stream_warnings, file_warnings);
        // The window held a few packets (an Ogg feed of 64 KiB), never the
        // stream.
        if (!GetParam().interleaved_tracks) {
            EXPECT_LE(stream->memory_held(), std::max<size_t>(4 * block, 256 * 1024));
        }
    }
}

INSTANTIATE_TEST_SUITE_P(EveryReader, StreamedInput, testing::ValuesIn(kind_rows()),
                         [](const testing::TestParamInfo<CKindRow> &row) {
                             return row.param.name;
                         });

// An H.264 stream of 48 MiB through the interface: the blocks taken never
// grow with it.
TEST(StreamedInput, WindowOfALongH264StreamStaysBounded)
{
    const Bytes clip = h264_clip();
    const int64_t times = (int64_t{48} << 20) / static_cast<int64_t>(clip.size()) + 1;
    CPipeFeeder feeder(clip, times);
    auto stream = std::make_shared<CStreamInput>("-", feeder.take());
    set_warnings_quiet(true);
    CInputOptions options;
    options.kind = "h264";
    CTrackList tracks = open_input(stream, options);
    ASSERT_EQ(tracks.size(), 1u);
    CInputPacket packet;
    int64_t packets = 0;
    size_t most = 0;
    while (tracks[0]->next_packet(packet)) {
        ++packets;
        most = std::max(most, stream->memory_held());
    }
    set_warnings_quiet(false);
    EXPECT_EQ(packets, times * 60);
    EXPECT_EQ(stream->bytes_arrived(), static_cast<uint64_t>(times) * clip.size());
    EXPECT_LE(most, 2 * CStreamInput::kBlockBytes);
}

// Runs mkvmux on a pipe fed with `bytes` `times` over; its exit status,
// standard error and peak resident memory (KiB).
struct CPipeRun {
    int status = -1;
    std::string err;
    long peak_kib = 0;
};

CPipeRun run_on_pipe(const std::vector<std::string> &args, const Bytes &bytes, int64_t times)
{
    const CTempDir dir;
    const std::string err_path = dir.file("err");
    CPipeFeeder feeder(bytes, times);
    const int input = feeder.take();
    const pid_t pid = ::fork();
    if (pid == 0) {
        ::dup2(input, STDIN_FILENO);
        const int null = ::open("/dev/null", O_WRONLY);
        ::dup2(null, STDOUT_FILENO);
        const int err = ::open(err_path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
        ::dup2(err, STDERR_FILENO);
        std::vector<std::string> full = {MKVMUX_PATH};
        full.insert(full.end(), args.begin(), args.end());
        std::vector<char *> argv;
        for (std::string &arg : full) {
            argv.push_back(arg.data());
        }
        argv.push_back(nullptr);
        ::execv(argv[0], argv.data());
        ::_exit(127);
    }
    ::close(input);
    CPipeRun run;
    int status = 0;
    struct rusage usage {};
    ::wait4(pid, &status, 0, &usage);
    run.status = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
    run.peak_kib = usage.ru_maxrss;
    const Bytes err = read_file(err_path);
    run.err.assign(err.begin(), err.end());
    return run;
}

// Memory is what a benchmark measures; this only holds that a long pipe
// does not end up in memory (the whole input would be 256 MiB).
TEST(MkvmuxStreamedInput, LongPipeIsMuxedInLittleMemory)
{
    if (kSanitized) {
        GTEST_SKIP() << "a sanitizer's own memory says nothing of the program's";
    }
    const Bytes clip = h264_clip();
    const int64_t times = (int64_t{256} << 20) / static_cast<int64_t>(clip.size()) + 1;
    const CPipeRun run = run_on_pipe({"-q", "-o", "-", "-", "--input-format", "h264"}, clip, times);
    ASSERT_EQ(run.status, 0) << run.err;
    EXPECT_LT(run.peak_kib, 16 * 1024) << "peak resident memory " << run.peak_kib << " KiB";
}

// /dev/zero read as H.264 holds no start code: the reader stops at the
// window's limit with a message instead of filling the memory.
TEST(MkvmuxStreamedInput, EndlessBytesWithoutAStreamFailWithAMessage)
{
    const CPipeRun run =
        run_on_pipe({"-q", "-o", "-", "/dev/zero", "--input-format", "h264"}, {}, 0);
    EXPECT_EQ(run.status, 1);
    EXPECT_NE(run.err.find("/dev/zero: no H.264 sequence and picture parameter sets found in "
                           "the first 64 MiB of the stream"),
              std::string::npos)
        << run.err;
    if (!kSanitized) {
        EXPECT_LT(run.peak_kib, 200 * 1024) << "peak resident memory " << run.peak_kib << " KiB";
    }
}

// A live source: mkvmux writes blocks while its input is still open.
TEST(MkvmuxStreamedInput, OutputFlowsWhileTheInputIsOpen)
{
    const Bytes clip = h264_clip();
    int in[2];
    int out[2];
    ASSERT_EQ(::pipe2(in, O_CLOEXEC), 0);
    ASSERT_EQ(::pipe2(out, O_CLOEXEC), 0);
    const pid_t pid = ::fork();
    if (pid == 0) {
        ::dup2(in[0], STDIN_FILENO);
        ::dup2(out[1], STDOUT_FILENO);
        const int null = ::open("/dev/null", O_WRONLY);
        ::dup2(null, STDERR_FILENO);
        ::execl(MKVMUX_PATH, MKVMUX_PATH, "-q", "-o", "-", "-", "--input-format", "h264",
                static_cast<char *>(nullptr));
        ::_exit(127);
    }
    ::close(in[0]);
    ::close(out[1]);
    // Two clips' worth, and the input stays open.
    for (int i = 0; i < 2; ++i) {
        ASSERT_EQ(::write(in[1], clip.data(), clip.size()), static_cast<ssize_t>(clip.size()));
    }
    Bytes output;
    // Waits (for a minute at most, so that a fault cannot hang the test)
    // until the first clip's blocks have come out.
    struct pollfd ready = {out[0], POLLIN, 0};
    while (output.size() < clip.size() / 2 && ::poll(&ready, 1, 60000) == 1) {
        uint8_t buffer[65536];
        const ssize_t got = ::read(out[0], buffer, sizeof buffer);
        if (got <= 0) {
            break;
        }
        output.insert(output.end(), buffer, buffer + got);
    }
    EXPECT_GE(output.size(), clip.size() / 2) << "no output while the input is open";
    ::close(in[1]);
    uint8_t buffer[65536];
    ssize_t got = 0;
    while ((got = ::read(out[0], buffer, sizeof buffer)) > 0) {
        output.insert(output.end(), buffer, buffer + got);
    }
    ::close(out[0]);
    int status = 0;
    ::waitpid(pid, &status, 0);
    ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
    const CMuxed muxed = read_muxed(output);
    ASSERT_EQ(muxed.tracks.size(), 1u);
    EXPECT_EQ(muxed.tracks[0].blocks.size(), 120u);
}

} // namespace

#else
#include <gtest/gtest.h>
TEST(MkvmuxStreamedInput, NotBuilt)
{
    GTEST_SKIP() << "mkvmux is not built";
}
#endif
