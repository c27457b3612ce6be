#include "tools/mkvmux/output/safe_output.h"

#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <vector>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "tools/mkvmux/input_error.h"
#include "tools/mkvmux/output/interrupt_cleanup.h"

namespace {

constexpr mode_t kNewFileMode = 0666;

std::string folder_of(const std::string &path)
{
    const size_t slash = path.find_last_of('/');
    if (slash == std::string::npos) {
        return ".";
    }
    return slash == 0 ? "/" : path.substr(0, slash);
}

std::string name_of(const std::string &path)
{
    const size_t slash = path.find_last_of('/');
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

// mkstemp makes the file private: give it the mode of the file it will
// replace, or the mode a new file gets. The owner and group are kept when
// we may set them (root may; others may keep a group they belong to).
void keep_attributes(int fd, const COutputTarget &target)
{
    if (!target.exists) {
        const mode_t mask = ::umask(0);
        ::umask(mask);
        ::fchmod(fd, kNewFileMode & ~mask);
        return;
    }
    if (::fchown(fd, target.owner, target.group) != 0) {
        [[maybe_unused]] const int ignored = ::fchown(fd, static_cast<uid_t>(-1), target.group);
    }
    // After chown, which may clear set-user-ID and set-group-ID bits.
    ::fchmod(fd, target.mode);
}

std::string system_error(const std::string &what, int error)
{
    return what + ": " + std::strerror(error);
}

} // namespace

CSafeOutput::CSafeOutput(const COutputTarget &target) : name_(target.name), output_(target.path)
{
    const std::string &output = output_;
    const std::string folder = folder_of(output);
    if (name_of(output).empty()) {
        throw CInputError("the output path " + target.name + " names no file");
    }
    // Renaming over a device, a pipe or a folder would replace it.
    struct stat existing {};
    if (::stat(output.c_str(), &existing) == 0 && !S_ISREG(existing.st_mode)) {
        throw CInputError(target.name + " exists and is not a regular file");
    }
    std::string pattern = folder + "/." + name_of(output) + ".XXXXXX";
    if (pattern.size() >= PATH_MAX) {
        throw CInputError("the output path is too long");
    }
    std::vector<char> buffer(pattern.begin(), pattern.end());
    buffer.push_back('\0');
    int fd = -1;
    int error = 0;
    {
        // No signal between the file's making and its removal's arming.
        const CInterruptsHeld held;
        fd = ::mkostemp(buffer.data(), O_CLOEXEC);
        error = errno;
        if (fd >= 0) {
            temp_path_ = buffer.data();
            arm_removal_on_interrupt(temp_path_);
        }
    }
    if (fd < 0) {
        throw CInputError(system_error("cannot create a file in " + folder, error));
    }
    keep_attributes(fd, target);
    ::close(fd);
}

CSafeOutput::~CSafeOutput()
{
    if (!committed_) {
        ::unlink(temp_path_.c_str());
    }
    disarm_removal_on_interrupt(temp_path_);
}

void CSafeOutput::commit()
{
    const int fd = ::open(temp_path_.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) {
        throw CInputError(system_error("cannot reopen " + temp_path_, errno));
    }
    if (::fsync(fd) != 0) {
        const int error = errno;
        ::close(fd);
        throw CInputError(system_error("writing " + name_ + " failed (sync)", error));
    }
    ::close(fd);
    if (::rename(temp_path_.c_str(), output_.c_str()) != 0) {
        throw CInputError(system_error("cannot rename the finished file to " + output_, errno));
    }
    committed_ = true;
    disarm_removal_on_interrupt(temp_path_);
    // Make the rename itself durable.
    const int folder = ::open(folder_of(output_).c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (folder >= 0) {
        ::fsync(folder);
        ::close(folder);
    }
}
