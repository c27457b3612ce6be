// Reading a stream's metadata entries: plain values, "0"/"1" flags and
// counts of nanoseconds, each refused with a report naming the stream when
// it is malformed.
#ifndef MATROSKAENC_HEADER_STREAM_METADATA_H
#define MATROSKAENC_HEADER_STREAM_METADATA_H

#include <cstdint>
#include <optional>

#include "matroskaenc/host_records.h"

// The value of the stream's entry `key`, or nullptr without one.
const char *metadata_value(const HostStream &stream, const char *key);

// A "0" or "1" entry; `fallback` without one. Raises for any other value.
uint64_t metadata_flag(const HostStream &stream, const char *key, uint32_t index,
                       uint64_t fallback);

// A decimal count of nanoseconds; nothing without the entry. Raises for a
// value that is not a count, or is 0 where `allow_zero` is false.
std::optional<uint64_t> metadata_nanoseconds(const HostStream &stream, const char *key,
                                             uint32_t index, bool allow_zero);

#endif
