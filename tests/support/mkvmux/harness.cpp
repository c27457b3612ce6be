/*
 * Starts a program with fork and exec, moves its standard streams until the outputs close, and
 * returns the exit status with the captured text. run_program gets its descriptors from
 * open_stream and lets pump finish the transfer before it waits for the process. read_muxed goes
 * the other way: it parses a finished file and hands the blocks out to their tracks. The sample
 * functions assemble input files in memory, most of them by appending raw bytes. CStderrCapture
 * redirects descriptor 2 of the whole process, so normal error output comes back only after text()
 * or the destructor.
 */
#include "tests/support/mkvmux/harness.h"

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>
#include <memory>
#include <stdexcept>

#include <dirent.h>
#include <fcntl.h>
#include <poll.h>
#include <pty.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <matroska/KaxInfo.h>
#include <matroska/KaxInfoData.h>
#include <matroska/KaxSegment.h>
#include <matroska/KaxSemantic.h>
#include <matroska/KaxTracks.h>
#include <ogg/ogg.h>

#include "tools/mkvmux/demo/demo_tracks.h"
#include "tools/mkvmux/inputs/memory_track.h"

namespace mkvmux_test {

namespace {

// On Linux this equals PIPE_BUF, so once poll reports a pipe writable, a write of this size does
// not block. A larger chunk could stall pump in write while the program is itself stuck on a full
// output pipe.
constexpr size_t kFeedChunk = 4096;

// Deletes depth first, because rmdir accepts only an empty directory. A path that cannot be opened
// as a directory skips the loop and goes straight to rmdir.
void remove_tree(const std::string &path)
{
    if (DIR *dir = ::opendir(path.c_str())) {
        while (const dirent *entry = ::readdir(dir)) {
            const std::string name = entry->d_name;
            if (name == "." || name == "..") {
                continue;
            }
            const std::string child = path + "/" + name;
            struct stat info {};
            // lstat does not follow symbolic links, so a link to a directory is unlinked and its
            // target stays untouched. The chmod before the descent lets a directory whose
            // permissions were taken away be listed and emptied.
            if (::lstat(child.c_str(), &info) == 0 && S_ISDIR(info.st_mode)) {
                ::chmod(child.c_str(), 0700);
                remove_tree(child);
            } else {
                ::unlink(child.c_str());
            }
        }
        ::closedir(dir);
    }
    ::rmdir(path.c_str());
}

// The parent's and the child's ends of one standard stream.
struct CEnds {
    // -1 means there is no such end. A stream on a file or on /dev/null keeps parent at -1, and
    // pump then leaves it alone.
    int parent = -1;
    int child = -1;
};

// A file name wins over kind. Every descriptor opened here is marked close-on-exec: otherwise the
// program would inherit the write end of its own input pipe and never see end of input. The copies
// that dup2 places on 0, 1 and 2 do not carry that mark, so they survive execv.
CEnds open_stream(EStream kind, bool input, const std::string &file)
{
    CEnds ends;
    if (!file.empty()) {
        ends.child = input ? ::open(file.c_str(), O_RDONLY | O_CLOEXEC)
                           : ::open(file.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
        return ends;
    }
    switch (kind) {
    case EStream::null:
        ends.child = ::open("/dev/null", (input ? O_RDONLY : O_WRONLY) | O_CLOEXEC);
        break;
    case EStream::pipe: {
        int fds[2];
        if (::pipe2(fds, O_CLOEXEC) != 0) {
            throw std::runtime_error("pipe failed");
        }
        // pipe2 puts the read end in fds[0] and the write end in fds[1]. For input the parent
        // writes and the child reads; for output the roles swap.
        ends.parent = input ? fds[1] : fds[0];
        ends.child = input ? fds[0] : fds[1];
        break;
    }
    case EStream::terminal:
        if (::openpty(&ends.parent, &ends.child, nullptr, nullptr, nullptr) != 0) {
            throw std::runtime_error("openpty failed");
        }
        ::fcntl(ends.parent, F_SETFD, FD_CLOEXEC);
        ::fcntl(ends.child, F_SETFD, FD_CLOEXEC);
        break;
    }
    return ends;
}

// Moves what the program writes and what it reads until it has closed its
// outputs (a terminal reports EIO then).
void pump(CEnds &in, const Bytes &in_bytes, CEnds &out, CEnds &err, CRun &run)
{
    size_t fed = 0;
    // With nothing to feed, closing now gives the program end of input at once.
    if (in.parent >= 0 && in_bytes.empty()) {
        ::close(in.parent);
        in.parent = -1;
    }
    // Runs until both outputs are closed, whether or not the input was used up, so a program that
    // stops reading early does not hold the loop. There is no timeout: a process that keeps an
    // output open keeps this waiting.
    while (out.parent >= 0 || err.parent >= 0) {
        // poll ignores entries with a negative descriptor and sets their revents to 0, so closed
        // or absent streams can stay in the array and the indexes remain fixed.
        pollfd fds[3] = {{in.parent, POLLOUT, 0}, {out.parent, POLLIN, 0}, {err.parent, POLLIN, 0}};
        if (::poll(fds, 3, -1) < 0) {
            if (errno == EINTR) {
                continue;
            }
            break;
        }
        // POLLERR and POLLHUP count as well: when the reader has gone, the write fails and the
        // descriptor gets closed. If they were ignored, poll would return at once on every pass.
        if (in.parent >= 0 && (fds[0].revents & (POLLOUT | POLLERR | POLLHUP)) != 0) {
            const size_t count = std::min(kFeedChunk, in_bytes.size() - fed);
            const ssize_t written = ::write(in.parent, in_bytes.data() + fed, count);
            // A write may take fewer bytes than offered, so fed advances by what was accepted.
            // With 10000 bytes and full writes the chunks are 4096, 4096 and 1808. Closing after
            // the last one is what signals end of input on a pipe.
            fed += written > 0 ? static_cast<size_t>(written) : 0;
            if (written < 0 || fed == in_bytes.size()) {
                ::close(in.parent);
                in.parent = -1;
            }
        }
        CEnds *sources[2] = {&out, &err};
        std::string *sinks[2] = {&run.out, &run.err};
        for (int i = 0; i < 2; ++i) {
            // Any event leads to a read, POLLHUP included, because the end of a stream is found
            // only by reading it. Data still buffered after a hang-up comes out first, over
            // several passes if need be.
            if (sources[i]->parent < 0 || fds[i + 1].revents == 0) {
                continue;
            }
            char buffer[65536];
            const ssize_t got = ::read(sources[i]->parent, buffer, sizeof buffer);
            // Zero is the end of a pipe, and an error other than EINTR also ends the stream. EINTR
            // leaves it open for the next pass.
            if (got > 0) {
                sinks[i]->append(buffer, static_cast<size_t>(got));
            } else if (got == 0 || errno != EINTR) {
                ::close(sources[i]->parent);
                sources[i]->parent = -1;
            }
        }
    }
    if (in.parent >= 0) {
        ::close(in.parent);
    }
}

} // namespace

CTempDir::CTempDir()
{
    std::string pattern = std::string(MATROSKAENC_BINARY_DIR) + "/mkvmux_test.XXXXXX";
    // mkdtemp overwrites the X characters in place, so it needs a writable, null-terminated
    // buffer; path_ is then taken from that buffer.
    std::vector<char> buffer(pattern.begin(), pattern.end());
    buffer.push_back('\0');
    if (::mkdtemp(buffer.data()) == nullptr) {
        throw std::runtime_error("mkdtemp failed");
    }
    path_ = buffer.data();
}

CTempDir::~CTempDir()
{
    // Everything below the folder goes with it, so paths made by file() must not be used after
    // this object is gone.
    remove_tree(path_);
}

std::vector<std::string> CTempDir::entries() const
{
    std::vector<std::string> names;
    if (DIR *dir = ::opendir(path_.c_str())) {
        while (const dirent *entry = ::readdir(dir)) {
            const std::string name = entry->d_name;
            if (name != "." && name != "..") {
                names.push_back(name);
            }
        }
        ::closedir(dir);
    }
    // readdir gives no defined order; sorting lets a test compare the result with a fixed list.
    std::sort(names.begin(), names.end());
    return names;
}

void write_file(const std::string &path, const Bytes &bytes)
{
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char *>(bytes.data()),
              static_cast<std::streamsize>(bytes.size()));
}

void write_text(const std::string &path, const std::string &text)
{
    write_file(path, text_bytes(text));
}

// A path that cannot be opened yields an empty result, the same as an empty file.
Bytes read_file(const std::string &path)
{
    std::ifstream in(path, std::ios::binary);
    return Bytes(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

Bytes text_bytes(const std::string &text)
{
    return Bytes(text.begin(), text.end());
}

CRun run_program(const std::vector<std::string> &args, const CRunSetup &setup)
{
    CEnds in = open_stream(setup.in, true, setup.in_file);
    CEnds out = open_stream(setup.out, false, setup.out_file);
    // With both outputs on a terminal, error output shares the pseudo-terminal of standard output,
    // as in a real session. There is then no separate parent end, so its text arrives in run.out,
    // in the order written, and run.err stays empty.
    CEnds err = setup.err == EStream::terminal && setup.out == EStream::terminal
                    ? CEnds{-1, ::dup(out.child)}
                    : open_stream(setup.err, false, "");
    const pid_t pid = ::fork();
    if (pid == 0) {
        if (setup.in == EStream::terminal || setup.out == EStream::terminal ||
            setup.err == EStream::terminal) {
            ::setsid(); // so that the terminal may become the controlling one
        }
        ::dup2(in.child, STDIN_FILENO);
        ::dup2(out.child, STDOUT_FILENO);
        ::dup2(err.child, STDERR_FILENO);
        // putenv keeps the pointer instead of copying, which works because setup stays in the
        // child's memory until execv. The change happens after the fork, so the environment of the
        // test process is unaffected.
        for (const std::string &entry : setup.environment) {
            ::putenv(const_cast<char *>(entry.c_str()));
        }
        std::vector<char *> argv;
        for (const std::string &arg : args) {
            argv.push_back(const_cast<char *>(arg.c_str()));
        }
        // execv needs a null pointer after the last argument. It does no PATH search, so args[0]
        // has to be a usable path.
        argv.push_back(nullptr);
        ::signal(SIGPIPE, SIG_DFL);
        ::execv(argv[0], argv.data());
        ::_exit(127);
    }
    // The parent must drop its copies of the child's ends before pump runs. While it held one, an
    // output would still have an open writer and reading it would never reach the end.
    for (CEnds *ends : {&in, &out, &err}) {
        if (ends->child >= 0) {
            ::close(ends->child);
        }
    }
    CRun run;
    // The outputs are drained before waitpid: a program that fills a pipe blocks until someone
    // reads, and waiting first would then deadlock.
    pump(in, setup.in_bytes, out, err, run);
    int status = 0;
    ::waitpid(pid, &status, 0);
    // A program killed by signal 11 gives 139. When execv fails the child exits with 127, so that
    // value can also mean that the program did not start.
    run.status = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
    return run;
}

CRun run_mkvmux(const std::vector<std::string> &args, const CRunSetup &setup)
{
    std::vector<std::string> full = {MKVMUX_PATH};
    full.insert(full.end(), args.begin(), args.end());
    return run_program(full, setup);
}

// Lines come back without their newline, and a last line that lacks one still counts. For "ab\ncd"
// and prefix "c", the first pass covers 0 to 2, start moves to 3, and "cd" is kept. An empty
// prefix matches every line, blank ones too.
std::vector<std::string> lines_with(const std::string &text, const std::string &prefix)
{
    std::vector<std::string> lines;
    size_t start = 0;
    while (start < text.size()) {
        size_t end = text.find('\n', start);
        if (end == std::string::npos) {
            end = text.size();
        }
        const std::string line = text.substr(start, end - start);
        if (line.compare(0, prefix.size(), prefix) == 0) {
            lines.push_back(line);
        }
        start = end + 1;
    }
    return lines;
}

// Only the low 16 bits are written; higher bits of value are dropped without notice.
void put_le16(Bytes &out, uint32_t value)
{
    out.push_back(static_cast<uint8_t>(value));
    out.push_back(static_cast<uint8_t>(value >> 8));
}

void put_le32(Bytes &out, uint32_t value)
{
    // The low half goes first, so 0x11223344 becomes 44 33 22 11.
    put_le16(out, value & 0xFFFF);
    put_le16(out, value >> 16);
}

void put_le64(Bytes &out, uint64_t value)
{
    put_le32(out, static_cast<uint32_t>(value));
    put_le32(out, static_cast<uint32_t>(value >> 32));
}

uint64_t CMuxedTrack::value(uint32_t id, uint64_t absent, uint32_t parent) const
{
    // A parent of 0 looks among the entry's own children. If either the parent or the element is
    // missing, the caller gets absent, so absent should be a value that the element cannot hold.
    const readback::CElement *holder = parent == 0 ? entry : entry->child(parent);
    const readback::CElement *element = holder ? holder->child(id) : nullptr;
    return element ? element->uint_value() : absent;
}

std::string CMuxedTrack::text(uint32_t id) const
{
    const readback::CElement *element = entry->child(id);
    // A missing element and an empty string give the same result here.
    return element ? element->string_value() : "";
}

CStderrCapture::CStderrCapture(const CTempDir &dir) : path_(dir.file("stderr"))
{
    // Text already buffered belongs to the old destination, so it is flushed before descriptor 2
    // is switched.
    std::fflush(stderr);
    saved_ = ::dup(STDERR_FILENO);
    const int fd = ::open(path_.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    ::dup2(fd, STDERR_FILENO);
    ::close(fd);
}

CStderrCapture::~CStderrCapture()
{
    restore();
}

std::string CStderrCapture::text()
{
    // Restoring first also flushes, so buffered output reaches the file before it is read. The
    // file lies in the temporary folder, which therefore has to exist still.
    restore();
    const Bytes bytes = read_file(path_);
    return std::string(bytes.begin(), bytes.end());
}

void CStderrCapture::restore()
{
    // saved_ doubles as the flag for an active capture. Setting it to -1 makes a second call do
    // nothing, so the destructor may follow text().
    if (saved_ >= 0) {
        std::fflush(stderr);
        ::dup2(saved_, STDERR_FILENO);
        ::close(saved_);
        saved_ = -1;
    }
}

CMuxed read_muxed(const Bytes &bytes)
{
    using namespace libmatroska;
    using readback::id_of;
    CMuxed out;
    out.file = readback::parse(bytes);
    const readback::CElement *segment = out.file.segment();
    // Without a segment the result keeps its defaults: duration -1 and no tracks.
    if (segment == nullptr) {
        return out;
    }
    if (const readback::CElement *duration =
            segment->find({id_of<KaxInfo>(), id_of<KaxDuration>()})) {
        out.duration = duration->float_value();
    }
    // Runs parallel to out.tracks: index i in both is the same track. An entry without a track
    // number is stored as UINT64_MAX, the default of value().
    std::vector<uint64_t> numbers;
    if (const readback::CElement *tracks = segment->child(id_of<KaxTracks>())) {
        for (const readback::CElement *entry : tracks->children_with(id_of<KaxTrackEntry>())) {
            CMuxedTrack track;
            track.entry = entry;
            track.codec_id = track.text(id_of<KaxCodecID>());
            numbers.push_back(track.value(id_of<KaxTrackNumber>()));
            out.tracks.push_back(track);
        }
    }
    // Blocks keep the order in which blocks_of returns them. One whose number matches no track
    // entry is left out, so a test that counts blocks sees only those of declared tracks.
    for (const readback::CFileBlock &block : readback::blocks_of(out.file)) {
        for (size_t i = 0; i < numbers.size(); ++i) {
            if (numbers[i] == block.track) {
                out.tracks[i].blocks.push_back({block.time, block.view.frame});
            }
        }
    }
    return out;
}

CMuxed read_muxed(const std::string &path)
{
    return read_muxed(read_file(path));
}

Bytes sample_srt()
{
    return text_bytes("1\n00:00:00,500 --> 00:00:02,000\nHello\n\n"
                      "2\n00:00:02,500 --> 00:00:04,000\nWorld\n");
}

// The cues have the same times and text as in sample_srt, but only the second has an identifier
// and a setting, so both forms of a cue occur.
Bytes sample_vtt()
{
    return text_bytes("WEBVTT\n\n00:00.500 --> 00:02.000\nHello\n\n"
                      "two\n00:02.500 --> 00:04.000 align:start\nWorld\n");
}

Bytes sample_ass()
{
    return text_bytes("[Script Info]\nScriptType: v4.00+\n\n[V4+ Styles]\n"
                      "Format: Name, Fontname, Fontsize\nStyle: Default,Arial,20\n\n[Events]\n"
                      "Format: Layer, Start, End, Style, Name, MarginL, MarginR, MarginV, "
                      "Effect, Text\n"
                      "Dialogue: 0,0:00:01.00,0:00:02.00,Default,,0,0,0,,Hello\n");
}

Bytes sample_wav(int frames)
{
    constexpr int kChannels = 2;
    constexpr int kRate = 48000;
    constexpr int kBits = 16;
    constexpr int kBlockAlign = kChannels * kBits / 8;
    const uint32_t data_size = static_cast<uint32_t>(frames * kBlockAlign);
    Bytes out = text_bytes("RIFF");
    // The RIFF size leaves out its own 8-byte chunk header: "WAVE", the fmt header, its 16 bytes,
    // the data header and the samples. Ten frames make 40 data bytes, so this is 76 and the whole
    // file is 84 bytes.
    put_le32(out, 4 + 8 + 16 + 8 + data_size);
    const Bytes wave = text_bytes("WAVEfmt ");
    out.insert(out.end(), wave.begin(), wave.end());
    put_le32(out, 16);
    put_le16(out, 1);
    put_le16(out, kChannels);
    put_le32(out, kRate);
    put_le32(out, kRate * kBlockAlign);
    put_le16(out, kBlockAlign);
    put_le16(out, kBits);
    const Bytes data = text_bytes("data");
    out.insert(out.end(), data.begin(), data.end());
    put_le32(out, data_size);
    for (uint32_t i = 0; i < data_size; ++i) {
        // The cast keeps the low byte, giving a repeatable pattern and no silence: byte 37 is 259,
        // stored as 3.
        out.push_back(static_cast<uint8_t>(i * 7));
    }
    return out;
}

Bytes sample_adts(int frames)
{
    constexpr size_t kPayload = 120;
    // The ADTS length counts the 7 header bytes too and is spread over three header bytes: its top
    // 2 bits, the middle 8 and the low 3. For 127 these are 0, 15 and 7, which gives 0x80, 0x0F
    // and 0xFF. Changing kPayload updates them all.
    constexpr size_t kLength = 7 + kPayload;
    Bytes out;
    for (int i = 0; i < frames; ++i) {
        // MPEG-4, no CRC; AAC LC, 48 kHz, 2 channels.
        const Bytes header = {0xFF,
                              0xF1,
                              0x4C,
                              static_cast<uint8_t>(0x80 | (kLength >> 11)),
                              static_cast<uint8_t>(kLength >> 3),
                              static_cast<uint8_t>(((kLength & 7) << 5) | 0x1F),
                              0xFC};
        out.insert(out.end(), header.begin(), header.end());
        out.insert(out.end(), kPayload, static_cast<uint8_t>(i));
    }
    return out;
}

// The frame size follows from 144 * 128000 / 44100 = 417.96, rounded down as no padding byte is
// added. Bytes after the header are zero, so the frames serve parsing and carry no meaningful
// sound.
Bytes sample_mp3(int frames)
{
    // MPEG-1 layer 3, 128 kbit/s, 44.1 kHz: 417-byte frames.
    constexpr size_t kFrameSize = 417;
    const Bytes header = {0xFF, 0xFB, 0x90, 0x44};
    Bytes out;
    for (int i = 0; i < frames; ++i) {
        out.insert(out.end(), header.begin(), header.end());
        out.insert(out.end(), kFrameSize - header.size(), 0);
    }
    return out;
}

Bytes sample_ac3(int frames)
{
    // An AC-3 frame holds 1536 samples, 32 ms at 48 kHz, and 128 kbit/s over 32 ms is 512 bytes.
    constexpr size_t kFrameSize = 512; // 128 kbit/s at 48 kHz
    Bytes out;
    for (int i = 0; i < frames; ++i) {
        // Sync word, CRC, 48 kHz and size code 16, bsid 8, stereo.
        const Bytes header = {0x0B, 0x77, 0x00, 0x00, 0x10, 0x40, 0x40, 0x00};
        out.insert(out.end(), header.begin(), header.end());
        out.insert(out.end(), kFrameSize - header.size(), 0);
    }
    return out;
}

Bytes sample_ivf()
{
    const std::unique_ptr<CMemoryTrack> vp8 = encode_demo_vp8();
    Bytes out = text_bytes("DKIF");
    put_le16(out, 0);
    // The header length: the fields from "DKIF" to the last zero add up to 32 bytes, so a field
    // added or resized here would break it.
    put_le16(out, 32);
    const Bytes fourcc = text_bytes("VP80");
    out.insert(out.end(), fourcc.begin(), fourcc.end());
    put_le16(out, kDemoWidth);
    put_le16(out, kDemoHeight);
    put_le32(out, kDemoFrameRate);
    put_le32(out, 1);
    put_le32(out, static_cast<uint32_t>(vp8->packet_count()));
    put_le32(out, 0);
    CInputPacket packet;
    uint64_t frame = 0;
    while (vp8->next_packet(packet)) {
        put_le32(out, static_cast<uint32_t>(packet.size));
        // Timestamps count in units of scale over rate, here 1 / kDemoFrameRate, so the plain
        // frame index is the right time. Size and timestamp form the 12-byte header of a frame.
        put_le64(out, frame++);
        out.insert(out.end(), packet.data, packet.data + packet.size);
    }
    return out;
}

Bytes sample_h264()
{
    const std::unique_ptr<CMemoryTrack> avc = encode_demo_h264();
    // The configuration bytes lead and the packets follow with no framing added, so a reader has
    // to find the boundaries in the bytes themselves.
    Bytes out(avc->codec().codec_config,
              avc->codec().codec_config + avc->codec().codec_config_size);
    CInputPacket packet;
    while (avc->next_packet(packet)) {
        out.insert(out.end(), packet.data, packet.data + packet.size);
    }
    return out;
}

Bytes sample_flac()
{
    const std::unique_ptr<CMemoryTrack> flac = encode_demo_flac();
    Bytes out(flac->codec().codec_config,
              flac->codec().codec_config + flac->codec().codec_config_size);
    CInputPacket packet;
    while (flac->next_packet(packet)) {
        out.insert(out.end(), packet.data, packet.data + packet.size);
    }
    return out;
}

Bytes sample_ogg()
{
    // A Theora stream: a 320x240 identification header at 25 fps, a
    // comment and a setup header, then ten frames (the reader does not
    // decode them).
    const Bytes identification = {0x80, 't', 'h', 'e',  'o',  'r',  'a',  3,    2,    1, 0,
                                  20,   0,   15,  0x00, 0x01, 0x40, 0x00, 0x00, 0xF0, 0, 0,
                                  0,    0,   0,   25,   0,    0,    0,    1,    0,    0, 1,
                                  0,    0,   1,   0,    0x00, 0x00, 0x00, 0x00, 0x00};
    const Bytes comment = {0x81, 't', 'h', 'e', 'o', 'r', 'a', 0, 0, 0, 0, 0, 0, 0, 0};
    Bytes setup = {0x82, 't', 'h', 'e', 'o', 'r', 'a'};
    setup.insert(setup.end(), 100, 0x33);
    std::vector<Bytes> packets = {identification, comment, setup};
    constexpr int kFrames = 10;
    for (int frame = 0; frame < kFrames; ++frame) {
        Bytes data(40, static_cast<uint8_t>(frame));
        // In Theora a clear top bit marks a frame, unlike the header packets above, and the next
        // bit marks an inter frame. So the first frame is a key frame and the other nine depend on
        // it.
        data[0] = frame == 0 ? 0x00 : 0x40;
        packets.push_back(data);
    }
    ogg_stream_state stream{};
    ogg_stream_init(&stream, 7);
    Bytes out;
    for (size_t i = 0; i < packets.size(); ++i) {
        ogg_packet packet{};
        packet.packet = packets[i].data();
        packet.bytes = static_cast<long>(packets[i].size());
        packet.b_o_s = i == 0;
        packet.e_o_s = i + 1 == packets.size();
        // The three headers carry 0 and frames count from 0: packet 3 gets 0 and the last, packet
        // 12, gets 9.
        packet.granulepos = i < 3 ? 0 : static_cast<int64_t>(i - 3);
        packet.packetno = static_cast<int64_t>(i);
        ogg_stream_packetin(&stream, &packet);
        ogg_page page;
        // Flushing after each packet forces it onto a page of its own instead of waiting for a
        // full one. The page points into memory owned by the stream, so it is copied before the
        // next libogg call.
        while (ogg_stream_flush(&stream, &page)) {
            out.insert(out.end(), page.header, page.header + page.header_len);
            out.insert(out.end(), page.body, page.body + page.body_len);
        }
    }
    ogg_stream_clear(&stream);
    return out;
}

} // namespace mkvmux_test
