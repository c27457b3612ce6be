/*
 * Forwards libebml's writes and seeks to the host's byte services, holding no bytes or position of
 * its own.
 */
#include "muxer/byte_io_callback.h"

#include <algorithm>
#include <cstdint>
#include <limits>

#include "matroskaenc/host_constants.h"
#include "matroskaenc/host_services.h"

uint32 CFFByteIOCallback::read(void *, size_t)
{
    return 0;
}

void CFFByteIOCallback::setFilePointer(int64 offset, libebml::seek_mode mode)
{
    host_seek(output_, offset, static_cast<int32_t>(mode));
}

size_t CFFByteIOCallback::write(const void *buffer, size_t size)
{
    // The host takes 32-bit lengths; libebml may hand larger runs.
    const auto *bytes = static_cast<const uint8_t *>(buffer);
    size_t left = size;
    while (left > 0) {
        // The clamp keeps the cast to int32_t from overflowing: a run of 3,000,000,000 bytes goes
        // out as 2,147,483,647 and then 852,516,353.
        const size_t chunk = std::min<size_t>(left, std::numeric_limits<int32_t>::max());
        host_write_bytes(output_, bytes, static_cast<int32_t>(chunk));
        bytes += chunk;
        left -= chunk;
    }
    return size;
}

uint64 CFFByteIOCallback::getFilePointer()
{
    return static_cast<uint64>(host_seek(output_, 0, HOST_SEEK_CUR));
}

void CFFByteIOCallback::close() {}

bool CFFByteIOCallback::can_seek()
{
    // A negative position ends the test without a second seek; otherwise the probe seeks to where
    // the output already is, so success moves nothing.
    const int64_t position = host_seek(output_, 0, HOST_SEEK_CUR);
    return position >= 0 && host_seek(output_, position, HOST_SEEK_SET) == position;
}
