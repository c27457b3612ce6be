// Conversion of Annex-B AVC data (NAL units behind 00 00 01 start codes) to
// NAL units each preceded by a 4-byte big-endian length.
#include <cerrno>
#include <cstdint>
#include <cstdlib>
#include <cstring>

#include "host/host_api.h"
#include "host/stand_in_host.h"

namespace {

constexpr int64_t kStartCodeSize = 3;
constexpr int64_t kLengthPrefixSize = 4;
constexpr uint8_t kStartCodeLastByte = 0x01;

// Offset of the next 00 00 01 at or after from, or size when there is none.
int64_t find_start_code(const uint8_t *in, int64_t from, int64_t size) noexcept
{
    int64_t candidate = from + kStartCodeSize - 1; // where the 01 would stand
    while (candidate < size) {
        const void *one =
            std::memchr(in + candidate, kStartCodeLastByte, static_cast<size_t>(size - candidate));
        if (one == nullptr) {
            return size;
        }
        const int64_t at = static_cast<const uint8_t *>(one) - in;
        if (in[at - 1] == 0 && in[at - 2] == 0) {
            return at - 2;
        }
        candidate = at + 1;
    }
    return size;
}

// Walks the NAL units of an input that holds at least one start code.
class CNalReader {
  public:
    CNalReader(const uint8_t *in, int64_t size) noexcept
        : in_(in), size_(size), next_start_code_(find_start_code(in, 0, size))
    {
    }

    bool has_start_code() const noexcept { return next_start_code_ < size_; }

    // The next non-empty NAL unit as [*begin, *end); false when none is left.
    bool next(int64_t *begin, int64_t *end) noexcept
    {
        while (next_start_code_ < size_) {
            const int64_t nal_begin = next_start_code_ + kStartCodeSize;
            next_start_code_ = find_start_code(in_, nal_begin, size_);
            int64_t nal_end = next_start_code_;
            // Zero bytes before the next start code (or the end) are trailing
            // zero bytes, not part of the NAL unit.
            while (nal_end > nal_begin && in_[nal_end - 1] == 0) {
                --nal_end;
            }
            if (nal_end > nal_begin) {
                *begin = nal_begin;
                *end = nal_end;
                return true;
            }
        }
        return false;
    }

  private:
    const uint8_t *in_;
    int64_t size_;
    int64_t next_start_code_;
};

void put_be32(uint8_t *out, uint32_t value) noexcept
{
    out[0] = static_cast<uint8_t>(value >> 24);
    out[1] = static_cast<uint8_t>(value >> 16);
    out[2] = static_cast<uint8_t>(value >> 8);
    out[3] = static_cast<uint8_t>(value);
}

int64_t converted_size(const uint8_t *in, int64_t size) noexcept
{
    CNalReader reader(in, size);
    int64_t total = 0;
    int64_t begin = 0;
    int64_t end = 0;
    while (reader.next(&begin, &end)) {
        total += kLengthPrefixSize + (end - begin);
    }
    return total;
}

void convert(const uint8_t *in, int64_t size, uint8_t *out) noexcept
{
    CNalReader reader(in, size);
    int64_t begin = 0;
    int64_t end = 0;
    while (reader.next(&begin, &end)) {
        const int64_t length = end - begin;
        put_be32(out, static_cast<uint32_t>(length));
        std::memcpy(out + kLengthPrefixSize, in + begin, static_cast<size_t>(length));
        out += kLengthPrefixSize + length;
    }
}

} // namespace

HOST_API int32_t host_avc_to_length_prefixed(const uint8_t *in, uint8_t **out, int32_t *size)
{
    if (out != nullptr) {
        *out = nullptr;
    }
    if (in == nullptr || out == nullptr || size == nullptr || *size < 0) {
        return -EINVAL;
    }
    const int64_t in_size = *size;
    if (!CNalReader(in, in_size).has_start_code()) {
        return -EBADMSG;
    }
    const int64_t out_size = converted_size(in, in_size);
    if (out_size > INT32_MAX) {
        return -EOVERFLOW;
    }
    // At least one byte, so that even an empty result is a real allocation.
    auto *buffer = static_cast<uint8_t *>(std::malloc(out_size > 0 ? out_size : 1));
    if (buffer == nullptr) {
        return -ENOMEM;
    }
    convert(in, in_size, buffer);
    *out = buffer;
    *size = static_cast<int32_t>(out_size);
    return 0;
}

HOST_API void host_free(void *buffer)
{
    std::free(buffer);
}
