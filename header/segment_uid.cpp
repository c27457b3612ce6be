/*
 * Fills 16 bytes with random data, from the system's source or else from a seeded generator, and
 * then sets the version and variant bits, which must come last because either source overwrites
 * the whole array.
 */
#include "header/segment_uid.h"

#include <algorithm>
#include <chrono>
#include <cstring>
#include <random>

#include <sys/random.h>

namespace {

constexpr size_t kVersionByte = 6;
constexpr uint8_t kVersionMask = 0x0F;
constexpr uint8_t kVersion4 = 0x40;
constexpr size_t kVariantByte = 8;
constexpr uint8_t kVariantMask = 0x3F;
constexpr uint8_t kVariantRfc4122 = 0x80;

bool fill_from_os(uint8_t *bytes, size_t size)
{
    size_t filled = 0;
    // getrandom may return fewer bytes than asked for, so the loop goes on behind what it got.
    while (filled < size) {
        const ssize_t got = getrandom(bytes + filled, size - filled, 0);
        // Zero or an error ends the attempt; bytes filled so far don't matter, as the fallback
        // overwrites them all.
        if (got <= 0) {
            return false;
        }
        filled += static_cast<size_t>(got);
    }
    return true;
}

// Two words from std::random_device, or 0 when it has no source either.
uint64_t device_entropy() noexcept
{
    try {
        std::random_device device;
        return (uint64_t{device()} << 32) | device();
    } catch (...) {
        return 0;
    }
}

void fill_from_fallback(uint8_t *bytes, size_t size)
{
    const uint64_t entropy = device_entropy();
    const auto ticks = std::chrono::high_resolution_clock::now().time_since_epoch().count();
    const auto place = reinterpret_cast<uintptr_t>(bytes);
    // The clock and the buffer's address still vary the seed when device_entropy gives 0.
    std::seed_seq seed{static_cast<uint32_t>(entropy), static_cast<uint32_t>(entropy >> 32),
                       static_cast<uint32_t>(ticks), static_cast<uint32_t>(ticks >> 32),
                       static_cast<uint32_t>(place)};
    std::mt19937_64 engine(seed);
    for (size_t i = 0; i < size; i += sizeof(uint64_t)) {
        const uint64_t word = engine();
        std::memcpy(bytes + i, &word, std::min(sizeof(word), size - i));
    }
}

} // namespace

int32_t make_segment_uid(uint8_t *uid)
{
    if (!fill_from_os(uid, kSegmentUidSize)) {
        fill_from_fallback(uid, kSegmentUidSize);
    }
    // The masks keep the random low bits: 0xAB becomes 0x4B in byte 6, and 0xFF becomes 0xBF in
    // byte 8.
    uid[kVersionByte] = static_cast<uint8_t>((uid[kVersionByte] & kVersionMask) | kVersion4);
    uid[kVariantByte] = static_cast<uint8_t>((uid[kVariantByte] & kVariantMask) | kVariantRfc4122);
    return static_cast<int32_t>(kSegmentUidSize);
}
