// What the tests of mkvmux share: a temporary folder, the built program run
// with its standard streams on files, pipes or a terminal, and small input
// files of each kind it reads, built here from the demo's encoders.
#ifndef MATROSKAENC_TESTS_SUPPORT_MKVMUX_HARNESS_H
#define MATROSKAENC_TESTS_SUPPORT_MKVMUX_HARNESS_H

#include <cstdint>
#include <string>
#include <vector>

#include "tests/support/ebml_reader.h"

namespace mkvmux_test {

using Bytes = std::vector<uint8_t>;

class CTempDir {
  public:
    CTempDir();
    ~CTempDir();
    CTempDir(const CTempDir &) = delete;
    CTempDir &operator=(const CTempDir &) = delete;

    std::string file(const std::string &name) const { return path_ + "/" + name; }
    const std::string &path() const { return path_; }
    // Names of the entries of the folder, "." and ".." left out, sorted.
    std::vector<std::string> entries() const;

  private:
    std::string path_;
};

void write_file(const std::string &path, const Bytes &bytes);
void write_text(const std::string &path, const std::string &text);
Bytes read_file(const std::string &path);
Bytes text_bytes(const std::string &text);

// Where the program's standard streams go.
enum class EStream {
    null,     // /dev/null
    pipe,     // a pipe: input bytes written into it, output read from it
    terminal, // a pseudo-terminal
};

struct CRunSetup {
    EStream in = EStream::null;
    Bytes in_bytes;      // what CStream::pipe feeds, in chunks
    std::string in_file; // when set: standard input reads this file
    EStream out = EStream::pipe;
    std::string out_file; // when set: standard output writes this file
    EStream err = EStream::pipe;
    std::vector<std::string> environment; // NAME=VALUE added to the program's
};

struct CRun {
    int status = -1; // exit status, 128 + signal number when killed
    std::string out; // standard output (the terminal's bytes when one)
    std::string err;
};

// Runs the built mkvmux with args; the program's path is the first argument.
CRun run_mkvmux(const std::vector<std::string> &args, const CRunSetup &setup = {});
// Runs any program the same way (args[0] is its path).
CRun run_program(const std::vector<std::string> &args, const CRunSetup &setup = {});
// The lines of text that begin with prefix.
std::vector<std::string> lines_with(const std::string &text, const std::string &prefix);

// Standard error of this process, captured into a file of dir while it
// lives.
class CStderrCapture {
  public:
    explicit CStderrCapture(const CTempDir &dir);
    ~CStderrCapture();
    CStderrCapture(const CStderrCapture &) = delete;
    CStderrCapture &operator=(const CStderrCapture &) = delete;

    // What was written so far; the capture ends.
    std::string text();

  private:
    void restore();
    std::string path_;
    int saved_ = -1;
};

// A written file read back with the test reader.
struct CMuxedBlock {
    int64_t time = 0; // ms
    Bytes frame;
};
struct CMuxedTrack {
    const readback::CElement *entry = nullptr;
    std::string codec_id;
    std::vector<CMuxedBlock> blocks;
    // An unsigned child of the entry (or of its Video/Audio child when
    // given), or `absent` when it is not there.
    uint64_t value(uint32_t id, uint64_t absent = UINT64_MAX, uint32_t parent = 0) const;
    std::string text(uint32_t id) const;
};
struct CMuxed {
    readback::CFile file;
    double duration = -1; // ms, -1 when none
    std::vector<CMuxedTrack> tracks;
};
CMuxed read_muxed(const Bytes &bytes);
CMuxed read_muxed(const std::string &path);

// Small inputs, one of each kind.
Bytes sample_srt();
Bytes sample_ass();
Bytes sample_vtt();
// PCM 16-bit, stereo, 48 kHz, `frames` sample frames.
Bytes sample_wav(int frames);
Bytes sample_adts(int frames);
Bytes sample_mp3(int frames);
Bytes sample_ac3(int frames);
Bytes sample_ivf();
Bytes sample_h264();
Bytes sample_flac();
Bytes sample_ogg();

void put_le16(Bytes &out, uint32_t value);
void put_le32(Bytes &out, uint32_t value);
void put_le64(Bytes &out, uint64_t value);

} // namespace mkvmux_test

#endif
