// An input that cannot be mapped (a pipe, standard input, a device) as a
// byte source: read in pieces as the reader asks for bytes, holding only
// those from the reader's released point on.
//
// The bytes are read into a block; when it is full, the bytes still held
// move to a fresh block (twice their size at least) and reading goes on
// there. The block they left stays as it is until the reader has released
// all it holds, so that views handed out stay valid; then it is kept for
// the next move, and the two blocks take turns. Memory is thus the window
// the reader needs, twice over, never the length of the input.
#ifndef MATROSKAENC_TOOLS_MKVMUX_INPUTS_STREAM_INPUT_H
#define MATROSKAENC_TOOLS_MKVMUX_INPUTS_STREAM_INPUT_H

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "tools/mkvmux/inputs/byte_source.h"

class CStreamInput : public IByteSource {
  public:
    // The smallest block: reads of a pipe come in pieces of its buffer's size.
    static constexpr size_t kBlockBytes = size_t{1} << 20;

    // Reads fd, which it closes, into blocks of at least block_bytes.
    CStreamInput(const std::string &name, int fd, size_t block_bytes = kBlockBytes);
    ~CStreamInput() override;
    CStreamInput(const CStreamInput &) = delete;
    CStreamInput &operator=(const CStreamInput &) = delete;

    CByteView bytes(uint64_t offset, size_t count) override;
    bool has(uint64_t offset, size_t count) override;
    void release(uint64_t offset) override;
    uint64_t known_size() const override { return kUnknownSize; }
    uint64_t bytes_arrived() const override { return end_; }
    const std::string &name() const override { return name_; }

    // Bytes the blocks take now (for the tests of the bound).
    size_t memory_held() const;

  private:
    struct CBlock {
        std::unique_ptr<uint8_t[]> data;
        size_t capacity = 0;
        uint64_t first = 0;  // the input offset of data[0]
        uint64_t filled = 0; // the input offset after the last byte in it
    };
    // Reads until the input's bytes reach `wanted` or the input ends.
    void fill(uint64_t wanted);
    // Moves the bytes held into a block with room for at least `window`.
    void move_to_new_block(size_t window);
    CBlock take_block(size_t capacity);

    std::string name_;
    int fd_;
    size_t block_bytes_;
    CBlock current_;
    std::vector<CBlock> retired_; // still holding bytes handed out
    CBlock spare_;
    uint64_t released_ = 0;
    uint64_t end_ = 0; // one past the last byte read
    bool ended_ = false;
};

#endif
