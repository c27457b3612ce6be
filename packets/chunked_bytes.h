// Records of a few bytes each, kept in chunks of one fixed size that are
// allocated one at a time as the last fills: the store grows without ever
// copying what it holds, and holds little more than its records' bytes. A
// record never spans two chunks, so that a reader finds each whole in one
// place. The lists of cue points and cluster positions keep their
// delta-coded records here.
#ifndef MATROSKAENC_PACKETS_CHUNKED_BYTES_H
#define MATROSKAENC_PACKETS_CHUNKED_BYTES_H

#include <cstddef>
#include <cstdint>

class CChunkedBytes {
  public:
    // Bytes of one record at most, and of a chunk with its links (which
    // with the allocator's own word fills a 4 KiB block).
    static constexpr size_t kLongestRecord = 64;
    static constexpr size_t kChunkSize = 4096 - 16;

    CChunkedBytes() = default;
    ~CChunkedBytes();
    CChunkedBytes(const CChunkedBytes &) = delete;
    CChunkedBytes &operator=(const CChunkedBytes &) = delete;

    // Makes room for one record of up to kLongestRecord bytes; throws
    // std::bad_alloc, changing nothing, when a new chunk cannot be had.
    void make_room();
    // Appends a record of `size` (at most kLongestRecord) bytes into the
    // room made for it.
    void append(const uint8_t *record, size_t size) noexcept;
    // Both: throws std::bad_alloc, appending nothing.
    void push(const uint8_t *record, size_t size)
    {
        make_room();
        append(record, size);
    }

    struct CChunk;

    // Reads the records from the first on: `record()` is where the next
    // one begins, with at least its bytes readable from there; `skip(n)`
    // steps over its `n` bytes.
    class CReader {
      public:
        CReader() = default; // at the end
        explicit CReader(const CChunkedBytes &bytes) noexcept;
        bool at_end() const { return chunk_ == nullptr; }
        const uint8_t *record() const;
        void skip(size_t size) noexcept;

      private:
        void settle() noexcept;
        const CChunk *chunk_ = nullptr;
        size_t offset_ = 0;
    };

  private:
    CChunk *first_ = nullptr;
    CChunk *last_ = nullptr;
};

#endif
