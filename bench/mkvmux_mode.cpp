/*
 * Writes a video and an audio file of equal length into a temporary folder, then times mkvmux on
 * them as a child process, with cat as the yardstick for plain copying. Each case is a lambda that
 * runs its commands through timed_command, deletes the output file it made and returns wall-clock
 * seconds, while CPU time and memory go into variables it captures. The cases must therefore have
 * run before those variables are summed up. Failures are thrown as std::runtime_error, and the
 * folder's destructor removes the files as the stack unwinds, unless they are to be kept.
 */
#include "bench/mkvmux_mode.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <spawn.h>
#include <stdexcept>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/time.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

#include "bench/measure.h"
#include "bench/packet_plans.h"

// Handed to posix_spawnp so that commands get this process's environment.
extern char **environ;

namespace bench {

namespace {

// The inputs: a VP8 IVF video of large frames and a 16-bit stereo WAV of
// the same length.
constexpr uint32_t kIvfHeaderSize = 32;
// A 4-byte frame size and an 8-byte timestamp, as write_ivf puts before each frame.
constexpr uint32_t kIvfFrameHeaderSize = 12;
constexpr uint16_t kVideoWidth = 1280;
constexpr uint16_t kVideoHeight = 720;
constexpr uint32_t kFramesPerSecond = 25;
constexpr uint32_t kWavSampleRate = 48000;
constexpr uint16_t kWavChannels = 2;
constexpr uint16_t kWavBitsPerSample = 16;
constexpr uint16_t kWavFormatPcm = 1;
constexpr uint32_t kWavFormatChunkSize = 16;
constexpr int32_t kBitsPerByte = 8;
constexpr uint8_t kVp8InterFrame = 0x01;
constexpr uint8_t kVp8StartCode[] = {0x9d, 0x01, 0x2a};
// In a VP8 key frame the start code follows a 3-byte frame tag.
constexpr size_t kVp8StartCodeOffset = 3;
constexpr size_t kWriteChunk = 1 << 20;
constexpr double kBytesPerMb = 1e6;
// The timed cases, in their order.
constexpr size_t kCat = 0;
constexpr size_t kCatAndSync = 1;
constexpr size_t kMkvmux = 2;
constexpr size_t kMkvmuxPipe = 3;
// The indexes above pick from both cpu_seconds and the returned medians, so the list of cases must
// keep this order.
constexpr size_t kCaseCount = 4;
constexpr mode_t kOutputMode = 0644;

// Writes a binary file and throws when a write fails. Callers must end with close(), because
// buffered bytes may reach the file only there and that can still fail. The destructor closes the
// file when an exception skipped close(), and ignores the result.
class CFileWriter {
  public:
    explicit CFileWriter(const std::string &path)
        : path_(path), file_(std::fopen(path.c_str(), "wb"))
    {
        if (file_ == nullptr) {
            throw std::runtime_error("cannot create " + path + ": " + std::strerror(errno));
        }
    }
    ~CFileWriter()
    {
        if (file_ != nullptr) {
            std::fclose(file_);
        }
    }
    CFileWriter(const CFileWriter &) = delete;
    CFileWriter &operator=(const CFileWriter &) = delete;

    void bytes(const void *data, size_t size)
    {
        if (size > 0 && std::fwrite(data, 1, size, file_) != size) {
            throw std::runtime_error("cannot write " + path_ + ": " + std::strerror(errno));
        }
    }
    // Writes the low byte first whatever the host's byte order: 0x1234 gives 0x34, 0x12. Higher
    // bits are dropped, which le32 relies on for its two halves.
    void le16(uint32_t value)
    {
        const uint8_t b[] = {static_cast<uint8_t>(value), static_cast<uint8_t>(value >> 8)};
        bytes(b, sizeof(b));
    }
    void le32(uint32_t value)
    {
        le16(value & 0xFFFFu);
        le16(value >> 16);
    }
    void le64(uint64_t value)
    {
        le32(static_cast<uint32_t>(value));
        le32(static_cast<uint32_t>(value >> 32));
    }
    void close()
    {
        FILE *file = file_;
        // Cleared before the check, so that the destructor does not close the file a second time
        // if this throws.
        file_ = nullptr;
        if (std::fclose(file) != 0) {
            throw std::runtime_error("cannot write " + path_ + ": " + std::strerror(errno));
        }
    }

  private:
    std::string path_;
    FILE *file_;
};

void write_ivf(const std::string &path, int64_t frames)
{
    CFileWriter out(path);
    out.bytes("DKIF", 4);
    out.le16(0);
    out.le16(kIvfHeaderSize);
    out.bytes("VP80", 4);
    out.le16(kVideoWidth);
    out.le16(kVideoHeight);
    out.le32(kFramesPerSecond); // rate
    out.le32(1);                // scale
    out.le32(static_cast<uint32_t>(frames));
    // These four bytes bring the header to the 32 it declares: 4 + 2 + 2 + 4 + 2 + 2 + 4 + 4 + 4 +
    // 4.
    out.le32(0);
    // One buffer serves all frames; only the first byte and the start code are changed, so making
    // the data costs little.
    std::vector<uint8_t> frame = make_payload(kLargePacketSize, 7);
    for (int64_t i = 0; i < frames; ++i) {
        // A key frame shows its start code; the rest are inter frames.
        const bool key = large_packet_is_key(i);
        // Bit 0 of a VP8 frame is 0 for a key frame and 1 for an inter frame; the other seven bits
        // are kept. A first byte of 0x5a becomes 0x5b in an inter frame.
        frame[0] = static_cast<uint8_t>((frame[0] & ~kVp8InterFrame) | (key ? 0 : kVp8InterFrame));
        if (key) {
            std::memcpy(frame.data() + kVp8StartCodeOffset, kVp8StartCode, sizeof(kVp8StartCode));
        }
        out.le32(static_cast<uint32_t>(frame.size()));
        // At rate 25 and scale 1 one timestamp unit is one frame, so the index serves as the time:
        // frame 50 is at 2 seconds.
        out.le64(static_cast<uint64_t>(i));
        out.bytes(frame.data(), frame.size());
    }
    out.close();
}

void write_wav(const std::string &path, int64_t data_bytes)
{
    // Bytes per sample of both channels together: 2 * 16 / 8 = 4.
    const uint32_t block_align = kWavChannels * kWavBitsPerSample / kBitsPerByte;
    // Cuts the data to whole sample pairs, so that the block size declared below divides it: 10
    // bytes become 8.
    data_bytes -= data_bytes % block_align;
    CFileWriter out(path);
    out.bytes("RIFF", 4);
    // The RIFF size leaves out its own 8 bytes. The 36 are 4 for WAVE, 24 for the fmt chunk with
    // its header and 8 for the data chunk's header.
    out.le32(static_cast<uint32_t>(data_bytes + 36));
    out.bytes("WAVE", 4);
    out.bytes("fmt ", 4);
    out.le32(kWavFormatChunkSize);
    out.le16(kWavFormatPcm);
    out.le16(kWavChannels);
    out.le32(kWavSampleRate);
    // Bytes per second: 48000 * 4 = 192000, the same figure as audio_rate in run_mkvmux_mode.
    out.le32(kWavSampleRate * block_align);
    out.le16(block_align);
    out.le16(kWavBitsPerSample);
    out.bytes("data", 4);
    out.le32(static_cast<uint32_t>(data_bytes));
    const std::vector<uint8_t> chunk = make_payload(kWriteChunk, 11);
    for (int64_t left = data_bytes; left > 0;) {
        // The same chunk is written over and over, and the last piece is cut to what is left: 2.5
        // MiB takes two full chunks and a half.
        const size_t size = static_cast<size_t>(std::min<int64_t>(left, kWriteChunk));
        out.bytes(chunk.data(), size);
        left -= static_cast<int64_t>(size);
    }
    out.close();
}

int64_t file_size(const std::string &path)
{
    struct stat info {};
    if (stat(path.c_str(), &info) != 0) {
        throw std::runtime_error("cannot stat " + path + ": " + std::strerror(errno));
    }
    return static_cast<int64_t>(info.st_size);
}

// What one command took: wall-clock seconds, and the CPU seconds (user and
// system) of the process.
struct CCommandTime {
    double wall = 0.0;
    double cpu = 0.0;
    double peak_rss_mib = 0.0; // the largest of the process and those it waited for
};

double seconds_of(const struct timeval &time)
{
    constexpr double kMicrosecondsPerSecond = 1e6;
    return static_cast<double>(time.tv_sec) +
           static_cast<double>(time.tv_usec) / kMicrosecondsPerSecond;
}

// Runs argv with standard output going to stdout_path (or staying as it
// is when empty); throws unless it exits 0. Everything written before is
// put on the disk first (untimed), so that no command waits for the
// write-back of another's bytes.
CCommandTime timed_command(const std::vector<std::string> &argv, const std::string &stdout_path)
{
    sync();
    std::vector<char *> args;
    for (const std::string &arg : argv) {
        // The pointers borrow argv's strings, which outlive the spawn. The cast is there because
        // the spawn call takes non-const pointers; the null added after the loop ends the list.
        args.push_back(const_cast<char *>(arg.c_str()));
    }
    args.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    if (!stdout_path.empty()) {
        // The file is opened in the child, so this process's own standard output is untouched.
        posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, stdout_path.c_str(),
                                         O_WRONLY | O_CREAT | O_TRUNC, kOutputMode);
    }
    // Read before the spawn, so the time includes starting the process.
    const double start = seconds_now();
    pid_t child = 0;
    const int error = posix_spawnp(&child, args[0], &actions, nullptr, args.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    // posix_spawnp returns its error number, so that is what the message uses and not errno.
    if (error != 0) {
        throw std::runtime_error("cannot run " + argv[0] + ": " + std::strerror(error));
    }
    int status = 0;
    struct rusage usage {};
    // wait4 gives the usage of this one child and of the descendants it waited for, which the
    // shell pipeline case needs. A signal may interrupt the wait, which is then simply repeated.
    while (wait4(child, &status, 0, &usage) < 0) {
        if (errno != EINTR) {
            throw std::runtime_error("wait4 failed: " + std::string(std::strerror(errno)));
        }
    }
    CCommandTime time;
    time.wall = seconds_now() - start;
    time.cpu = seconds_of(usage.ru_utime) + seconds_of(usage.ru_stime);
    constexpr double kKibPerMib = 1024.0;
    // Linux reports ru_maxrss in KiB: 204800 becomes 200 MiB.
    time.peak_rss_mib = static_cast<double>(usage.ru_maxrss) / kKibPerMib;
    // A child ended by a signal counts as failed too, since WIFEXITED is then false.
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) {
        throw std::runtime_error(argv[0] + " failed");
    }
    return time;
}

// The working folder and the files in it, removed at the end.
class CWorkFolder {
  public:
    CWorkFolder(const std::string &parent, bool keep) : keep_(keep)
    {
        std::string pattern = parent + "/matroskaenc-bench-XXXXXX";
        // mkdtemp writes the chosen name over the six X characters, so it needs a string it can
        // change.
        if (mkdtemp(pattern.data()) == nullptr) {
            throw std::runtime_error("cannot make a folder in " + parent + ": " +
                                     std::strerror(errno));
        }
        path_ = pattern;
    }
    ~CWorkFolder()
    {
        if (keep_) {
            return;
        }
        // Only names handed out by file() are deleted, and rmdir removes only an empty folder: a
        // file created under another name would leave the folder behind. Files a case has already
        // deleted make unlink fail, which is ignored.
        for (const std::string &file : files_) {
            unlink(file.c_str());
        }
        rmdir(path_.c_str());
    }
    CWorkFolder(const CWorkFolder &) = delete;
    CWorkFolder &operator=(const CWorkFolder &) = delete;

    // Records a name for removal and returns its full path; it does not create the file. The path
    // is returned as a copy, so it stays valid when the list grows.
    std::string file(const std::string &name)
    {
        files_.push_back(path_ + "/" + name);
        return files_.back();
    }
    const std::string &path() const { return path_; }

  private:
    std::string path_;
    std::vector<std::string> files_;
    bool keep_;
};

} // namespace

namespace {

// cat of `source` followed by fsync of the copy: the floor of writing a file
// of its size.
double cat_and_sync_seconds(const std::string &source, const std::string &copied)
{
    const CCommandTime copy = timed_command({"cat", source}, copied);
    const double start = seconds_now();
    // cat wrote the copy in its own process, so it is opened again here. fsync works on the file
    // and not on the descriptor, so it also flushes what cat wrote.
    const int fd = open(copied.c_str(), O_WRONLY | O_CLOEXEC);
    if (fd < 0 || fsync(fd) != 0) {
        throw std::runtime_error("cannot sync " + copied + ": " + std::strerror(errno));
    }
    ::close(fd);
    const double synced = seconds_now() - start;
    // Deleted after the clock is read, so the removal is not timed.
    unlink(copied.c_str());
    return copy.wall + synced;
}

// The remux: a Matroska file (the mux inputs muxed once, untimed) remuxed
// to Matroska and, its video alone (WebM takes no PCM), to WebM, against
// cat + fsync of the source; with mkvmux's peak memory above the input it
// maps.
CJsonObject remux_figures(const CMkvmuxSettings &settings, CWorkFolder &folder,
                          const std::string &video, const std::string &audio)
{
    const std::string source = folder.file("source.mkv");
    const std::string remuxed = folder.file("remuxed.mkv");
    const std::string webm = folder.file("remuxed.webm");
    const std::string copied = folder.file("copied-source.bin");
    timed_command({settings.mkvmux_path, "--quiet", "-o", source, video, audio}, "/dev/null");
    const int64_t source_bytes = file_size(source);
    constexpr size_t kRemuxCases = 3;
    // Indexed like the cases below. Slot 0 stays empty, as no memory figure is taken for cat.
    std::vector<double> rss[kRemuxCases];
    const std::vector<TimedRun> cases = {
        [&]() { return cat_and_sync_seconds(source, copied); },
        [&]() {
            const CCommandTime time = timed_command(
                {settings.mkvmux_path, "--quiet", "-o", remuxed, source}, "/dev/null");
            rss[1].push_back(time.peak_rss_mib);
            // Allows the remux to be up to one percent smaller, for differences in overhead: a
            // source of 1,000,000 bytes passes at 990,000 or more.
            if (file_size(remuxed) < source_bytes - source_bytes / 100) {
                throw std::runtime_error("the remux to Matroska wrote less than its input");
            }
            unlink(remuxed.c_str());
            return time.wall;
        },
        [&]() {
            const CCommandTime time = timed_command(
                {settings.mkvmux_path, "--quiet", "-o", webm, source, "--no-audio"}, "/dev/null");
            rss[2].push_back(time.peak_rss_mib);
            unlink(webm.c_str());
            return time.wall;
        },
    };
    // The lambdas run inside this call and fill rss, so the medians of rss are taken after it.
    const std::vector<double> seconds = median_seconds_side_by_side(settings.runs, cases);
    constexpr double kBytesPerMib = 1024.0 * 1024.0;
    const double source_mib = static_cast<double>(source_bytes) / kBytesPerMib;
    CJsonObject figures;
    figures.integer("source_bytes", source_bytes)
        .number("cat_and_sync_seconds", seconds[0])
        .number("to_matroska_seconds", seconds[1])
        .number("to_webm_seconds", seconds[2])
        .number("to_matroska_ratio_vs_cat_and_sync", seconds[1] / seconds[0])
        .number("to_webm_ratio_vs_cat_and_sync", seconds[2] / seconds[0])
        .number("source_mib", source_mib)
        // The whole process's, the input's mapped pages counted while held.
        .number("to_matroska_peak_rss_mib", median(rss[1]))
        .number("to_webm_peak_rss_mib", median(rss[2]));
    return figures;
}

} // namespace

CJsonObject run_mkvmux_mode(const CMkvmuxSettings &settings)
{
    // Checked before the folder is made and the inputs are written, so a wrong path fails at once.
    if (access(settings.mkvmux_path.c_str(), X_OK) != 0) {
        throw std::runtime_error("mkvmux not found at " + settings.mkvmux_path +
                                 " (build it or give --mkvmux-path)");
    }
    // Made before the lambdas that use its paths, and destroyed on every return or exception from
    // here on.
    CWorkFolder folder(settings.parent_dir, settings.keep_files);
    const std::string video = folder.file("video.ivf");
    const std::string audio = folder.file("audio.wav");
    const std::string muxed = folder.file("muxed.mkv");
    const std::string copied = folder.file("copied.bin");

    // Both inputs last as long: split the bytes by their rates.
    const double video_rate =
        static_cast<double>(kLargePacketSize + kIvfFrameHeaderSize) * kFramesPerSecond;
    const double audio_rate =
        static_cast<double>(kWavSampleRate) * kWavChannels * kWavBitsPerSample / kBitsPerByte;
    // Total bytes over the bytes one second of video and audio takes together gives the length
    // that both inputs share.
    const double seconds_of_media =
        static_cast<double>(settings.input_bytes) / (video_rate + audio_rate);
    // Rounded down to whole frames, so the inputs may come out slightly smaller than asked for.
    const auto frames = static_cast<int64_t>(seconds_of_media * kFramesPerSecond);
    write_ivf(video, frames);
    // The audio length follows from the frame count and not from the requested bytes, so rounding
    // the frames shortens both alike: 50 frames are 2 seconds, or 384000 bytes of audio.
    write_wav(audio,
              static_cast<int64_t>(static_cast<double>(frames) / kFramesPerSecond * audio_rate));
    const int64_t input_bytes = file_size(video) + file_size(audio);
    // Without the mux cases the remux figures are made whatever settings.remux says, and the
    // result has no mux figures.
    if (!settings.mux) {
        CJsonObject figures;
        figures.text("folder", settings.parent_dir).integer("runs", settings.runs);
        figures.object("remux", remux_figures(settings, folder, video, audio));
        return figures;
    }

    // cat alone, cat followed by sync of the copy (mkvmux puts its output
    // on the disk before it renames it), mkvmux, and mkvmux reading the
    // video from a pipe.
    std::vector<double> cpu_seconds[kCaseCount];
    double pipe_peak_rss_mib = 0.0;
    const std::vector<TimedRun> cases = {
        [&]() {
            const CCommandTime time = timed_command({"cat", video, audio}, copied);
            cpu_seconds[kCat].push_back(time.cpu);
            unlink(copied.c_str());
            return time.wall;
        },
        [&]() {
            const CCommandTime copy = timed_command({"cat", video, audio}, copied);
            const double start = seconds_now();
            const int fd = open(copied.c_str(), O_WRONLY | O_CLOEXEC);
            if (fd < 0 || fsync(fd) != 0) {
                throw std::runtime_error("cannot sync " + copied + ": " + std::strerror(errno));
            }
            ::close(fd);
            // The reopen, the fsync and the close are timed here and added to cat's own time; the
            // gap between the two timings is left out.
            const double synced = seconds_now() - start;
            // CPU time is cat's alone; what the fsync costs this process is not in it.
            cpu_seconds[kCatAndSync].push_back(copy.cpu);
            unlink(copied.c_str());
            return copy.wall + synced;
        },
        [&]() {
            const CCommandTime time = timed_command(
                {settings.mkvmux_path, "--quiet", "-o", muxed, video, audio}, "/dev/null");
            cpu_seconds[kMkvmux].push_back(time.cpu);
            // A coarse check that the inputs really were muxed, made before the output is deleted
            // and outside the time.
            if (file_size(muxed) < input_bytes / 2) {
                throw std::runtime_error("mkvmux wrote less than its input");
            }
            unlink(muxed.c_str());
            return time.wall;
        },
        // The video as a stream: read through a pipe in pieces as the mux
        // goes, muxed to a stream output (no file to put on the disk).
        [&]() {
            // The child is the shell, so the time covers its start and both ends of the pipe. The
            // CPU time adds up the processes the shell waited for, cat's included, while the peak
            // memory is that of the largest single one.
            const CCommandTime time =
                timed_command({"/bin/sh", "-c",
                               "cat '" + video + "' | '" + settings.mkvmux_path +
                                   "' --quiet -o - - --input-format ivf"},
                              "/dev/null");
            cpu_seconds[kMkvmuxPipe].push_back(time.cpu);
            // The highest peak of all runs is kept, unlike the remux memory figures, which are
            // medians.
            pipe_peak_rss_mib = std::max(pipe_peak_rss_mib, time.peak_rss_mib);
            return time.wall;
        },
    };
    // Runs the lambdas, which fill cpu_seconds and pipe_peak_rss_mib; both are read only after
    // this.
    const std::vector<double> seconds = median_seconds_side_by_side(settings.runs, cases);
    const double input_mb = static_cast<double>(input_bytes) / kBytesPerMb;
    const double cat_cpu = median(cpu_seconds[kCat]);
    const double mkvmux_cpu = median(cpu_seconds[kMkvmux]);
    // The pipe case reads the video alone, so its rate is worked out from the video's size and not
    // from input_mb.
    const double video_mb = static_cast<double>(file_size(video)) / kBytesPerMb;

    CJsonObject figures;
    figures.text("folder", settings.parent_dir)
        .integer("input_bytes", input_bytes)
        .integer("runs", settings.runs)
        .number("cat_seconds", seconds[kCat])
        .number("cat_and_sync_seconds", seconds[kCatAndSync])
        .number("mkvmux_seconds", seconds[kMkvmux])
        .number("cat_mb_per_s", input_mb / seconds[kCat])
        .number("mkvmux_mb_per_s", input_mb / seconds[kMkvmux])
        .number("ratio_vs_cat", seconds[kMkvmux] / seconds[kCat])
        .number("ratio_vs_cat_and_sync", seconds[kMkvmux] / seconds[kCatAndSync])
        .number("cat_cpu_seconds", cat_cpu)
        .number("mkvmux_cpu_seconds", mkvmux_cpu)
        .number("cpu_ratio_vs_cat", mkvmux_cpu / cat_cpu)
        .integer("pipe_input_bytes", file_size(video))
        .number("pipe_seconds", seconds[kMkvmuxPipe])
        .number("pipe_mb_per_s", video_mb / seconds[kMkvmuxPipe])
        .number("pipe_cpu_seconds", median(cpu_seconds[kMkvmuxPipe]))
        .number("pipe_peak_rss_mib", pipe_peak_rss_mib);
    // Uses the video and audio files again, which stay in the folder until the function returns.
    if (settings.remux) {
        figures.object("remux", remux_figures(settings, folder, video, audio));
    }
    return figures;
}

} // namespace bench
