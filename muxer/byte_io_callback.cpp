/*
 * Forwards libebml's writes and seeks straight to the host's byte output; reads yield nothing.
 */
#include "muxer/byte_io_callback.h"

#include <cstdint>

#include "matroskaenc/host_services.h"

uint32 CFFByteIOCallback::read(void *, size_t)
{
    return 0;
}

void CFFByteIOCallback::setFilePointer(int64 offset, libebml::seek_mode mode)
{
    // The cast relies on libebml's seek modes having the same numbers as HOST_SEEK_*.
    host_seek(output_.output(), offset, static_cast<int32_t>(mode));
}

size_t CFFByteIOCallback::write(const void *buffer, size_t size)
{
    output_.write(static_cast<const uint8_t *>(buffer), size);
    return size;
}

uint64 CFFByteIOCallback::getFilePointer()
{
    return static_cast<uint64>(output_.position());
}

void CFFByteIOCallback::close() {}
