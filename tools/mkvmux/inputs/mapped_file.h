// An input file held in memory for the readers, which parse it in place
// (packets point into it, so no frame is copied on its way to the plug-in).
// A regular file is mapped read-only; as a byte source, the window is the
// whole file, and the pages of what the reader has released are given back
// (they are read again from the file should anything look at them). A
// chapter file that is a pipe or a device is read to its end; inputs that
// are streams are read in pieces (stream_input.h).
//
// A mapped file that shrinks while it is read would kill the process with
// SIGBUS at the first page past its new end: a handler maps zero pages over
// the lost part instead and marks the input as truncated, which
// check_inputs_intact() then reports.
#ifndef MATROSKAENC_TOOLS_MKVMUX_INPUTS_MAPPED_FILE_H
#define MATROSKAENC_TOOLS_MKVMUX_INPUTS_MAPPED_FILE_H

#include <csignal>
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "tools/mkvmux/inputs/byte_source.h"
#include "tools/mkvmux/inputs/parsers/byte_view.h"

// The input name that means standard input.
extern const char kStandardInput[];

class CMappedFile : public IByteSource {
  public:
    // Maps or reads path ("-": standard input); throws CInputError naming
    // the system error.
    explicit CMappedFile(const std::string &path);
    // Holds a copy of bytes (text converted to UTF-8, say) under name.
    CMappedFile(const std::string &name, const std::vector<uint8_t> &bytes);
    // Reads bytes that are not its own (a fuzz target's): they must
    // outlive it.
    CMappedFile(const std::string &name, CByteView borrowed);
    // Maps the regular file open as fd, which it keeps.
    CMappedFile(const std::string &name, int fd, size_t size);
    ~CMappedFile() override;
    CMappedFile(const CMappedFile &) = delete;
    CMappedFile &operator=(const CMappedFile &) = delete;

    CByteView view() const { return CByteView(data_, size_); }
    size_t size() const { return size_; }
    const std::string &name() const override { return name_; }

    CByteView bytes(uint64_t offset, size_t count) override;
    bool has(uint64_t offset, size_t count) override;
    void release(uint64_t offset) override;
    uint64_t known_size() const override { return size_; }
    uint64_t bytes_arrived() const override { return size_; }

    // False for an input that was read as a stream.
    bool mapped() const { return mapped_; }
    // Throws CInputError when the file is shorter now than when it was
    // mapped (its bytes past the new end read as zeros).
    void check_intact() const;

  private:
    void map(int fd, size_t size);
    void watch(int fd);
    void read_stream(int fd);
    // Makes room for at least `wanted` bytes of a stream.
    void reserve(size_t wanted);
    void release();

    std::string name_;
    const uint8_t *data_ = nullptr;
    size_t size_ = 0;
    size_t capacity_ = 0; // bytes reserved for a stream
    bool mapped_ = false;
    int fd_ = -1; // a mapped file's, kept to check its size
    uint64_t released_ = 0;
    uint64_t given_back_ = 0; // pages before it are given back
    // Set by the SIGBUS handler; the mapped files form a list it walks.
    volatile sig_atomic_t truncated_ = 0;
    CMappedFile *next_ = nullptr;
    friend struct CMappedFileList;
};

// Throws CInputError (naming the input) when a mapped input has shrunk
// while it was read. Cheap when none has: one flag is read.
void check_inputs_intact();
// The same with each file's size checked too, for the end of the mux.
void check_inputs_intact_at_end();

#endif
