/*
 * Records the offset and size of a file behind an already open descriptor, and on destruction cuts
 * it back unless commit() succeeded. While the object lives uncommitted, the same cut is armed for
 * signals. When it cannot be undone, neither happens.
 */
#include "tools/mkvmux/output/in_place_output.h"

#include <cerrno>
#include <cstring>
#include <string>

#include <sys/stat.h>
#include <unistd.h>

#include "tools/mkvmux/input_error.h"
#include "tools/mkvmux/output/interrupt_cleanup.h"

CInPlaceOutput::CInPlaceOutput(int fd) : fd_(fd)
{
    struct stat info {};
    start_ = ::lseek(fd_, 0, SEEK_CUR);
    if (start_ < 0 || ::fstat(fd_, &info) != 0) {
        throw CInputError(std::string("cannot use standard output: ") + std::strerror(errno));
    }
    size_before_ = info.st_size;
    // Bytes after the offset would be overwritten: those cannot come back.
    restorable_ = size_before_ <= start_;
    // With 100 bytes and the offset at 100, cutting to 100 restores the file; with the offset at
    // 40, it would not.
    if (restorable_) {
        arm_truncation_on_interrupt(fd_, size_before_);
    }
}

CInPlaceOutput::~CInPlaceOutput()
{
    if (!committed_ && restorable_) {
        [[maybe_unused]] const int cut = ::ftruncate(fd_, size_before_);
        ::lseek(fd_, start_, SEEK_SET);
    }
    // Comes after the cut, so a signal before this point still finds the undo armed.
    disarm_interrupt_cleanup();
}

HostByteOutput *CInPlaceOutput::open()
{
    return host_output_open_descriptor(fd_);
}

void CInPlaceOutput::commit(const std::string &name)
{
    if (::fsync(fd_) != 0) {
        throw CInputError("writing " + name + " failed (sync): " + std::strerror(errno));
    }
    committed_ = true;
    disarm_interrupt_cleanup();
}
