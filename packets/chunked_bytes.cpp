/*
 * Keeps records in a singly linked list of chunks, filled at the tail and read from the head. Room
 * must be made before each append, which checks nothing itself, and a reader must skip by the same
 * sizes that were appended.
 */
#include "packets/chunked_bytes.h"

#include <cstring>
#include <new>

namespace {

constexpr size_t kChunkHead = 16;

} // namespace

struct CChunkedBytes::CChunk {
    CChunk *next = nullptr;
    uint32_t used = 0;
    uint8_t bytes[CChunkedBytes::kChunkSize - kChunkHead];
};

static_assert(sizeof(CChunkedBytes::CChunk) == CChunkedBytes::kChunkSize,
              "a chunk fills its block");

CChunkedBytes::~CChunkedBytes()
{
    while (first_ != nullptr) {
        CChunk *next = first_->next;
        delete first_;
        first_ = next;
    }
}

void CChunkedBytes::make_room()
{
    // A chunk holds 4064 bytes: with 4000 used, 64 remain and it is kept; with 4001 used, 63
    // remain and a new one is started.
    if (last_ != nullptr && sizeof last_->bytes - last_->used >= kLongestRecord) {
        return;
    }
    CChunk *chunk = new CChunk;
    if (last_ == nullptr) {
        first_ = chunk;
    } else {
        last_->next = chunk;
    }
    last_ = chunk;
}

void CChunkedBytes::append(const uint8_t *record, size_t size) noexcept
{
    std::memcpy(last_->bytes + last_->used, record, size);
    last_->used += static_cast<uint32_t>(size);
}

CChunkedBytes::CReader::CReader(const CChunkedBytes &bytes) noexcept : chunk_(bytes.first_)
{
    settle();
}

const uint8_t *CChunkedBytes::CReader::record() const
{
    return chunk_->bytes + offset_;
}

void CChunkedBytes::CReader::skip(size_t size) noexcept
{
    offset_ += size;
    settle();
}

// On to the next chunk at the end of one; past the last, at the end.
void CChunkedBytes::CReader::settle() noexcept
{
    // The test is for equality, so a skip must land exactly on used; a chunk with no records is
    // passed over too.
    while (chunk_ != nullptr && offset_ == chunk_->used) {
        chunk_ = chunk_->next;
        offset_ = 0;
    }
}
