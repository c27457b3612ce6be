#include "tools/mkvmux/output/output_target.h"

#include <cerrno>
#include <climits>
#include <cstring>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "tools/mkvmux/input_error.h"

const char kStandardStream[] = "-";

namespace {

// As many links as the system follows in one path.
constexpr int kMaxLinks = 40;

std::string system_error(const std::string &what, int error)
{
    return what + ": " + std::strerror(error);
}

std::string folder_of(const std::string &path)
{
    const size_t slash = path.find_last_of('/');
    if (slash == std::string::npos) {
        return ".";
    }
    // A slash at index 0 is the root itself: "/a.mkv" gives "/" where substr would give an empty
    // string, while "out/a.mkv" gives "out".
    return slash == 0 ? "/" : path.substr(0, slash);
}

// The path the chain of links at path ends in (path itself when it is no
// link); that path may not exist yet.
std::string follow_links(const std::string &output)
{
    std::string path = output;
    // The bound is inclusive because the last pass only has to see that the path is no link: 40
    // links in a row still resolve, a 41st throws.
    for (int links = 0; links <= kMaxLinks; ++links) {
        struct stat info {};
        // A failed lstat ends the walk too. A missing path is a new file, and the stat in
        // resolve_output reports other errors.
        if (::lstat(path.c_str(), &info) != 0 || !S_ISLNK(info.st_mode)) {
            return path;
        }
        char target[PATH_MAX];
        // readlink writes no terminating zero, so the string is built from the returned length.
        const ssize_t length = ::readlink(path.c_str(), target, sizeof target - 1);
        if (length < 0) {
            throw CInputError(system_error("cannot read the link " + path, errno));
        }
        const std::string link(target, static_cast<size_t>(length));
        // A relative link counts from the folder that holds it, not from the working folder:
        // "out/a.mkv" linking to "b.mkv" becomes "out/b.mkv".
        path = link[0] == '/' ? link : folder_of(path) + "/" + link;
    }
    throw CInputError(output + ": too many levels of symbolic links");
}

void describe_stream(COutputTarget &target, int fd)
{
    struct stat info {};
    // When fstat fails, regular stays false and check_output_is_no_input skips the target.
    if (::fstat(fd, &info) == 0) {
        target.device = info.st_dev;
        target.inode = info.st_ino;
        target.regular = S_ISREG(info.st_mode);
    }
}

} // namespace

COutputTarget resolve_output(const std::string &output)
{
    COutputTarget target;
    target.name = output;
    if (output == kStandardStream) {
        if (::isatty(STDOUT_FILENO)) {
            throw CUsageError("standard output is a terminal; redirect it to a file or a pipe "
                              "to write the output there (-o -)");
        }
        describe_stream(target, STDOUT_FILENO);
        // A regular file can be written in place unless it is open for
        // appending: then every write lands at its end, as on a pipe.
        const int flags = ::fcntl(STDOUT_FILENO, F_GETFL);
        target.appending = target.regular && flags >= 0 && (flags & O_APPEND) != 0;
        target.in_place = target.regular && !target.appending;
        target.stream = !target.in_place;
        return target;
    }
    target.path = follow_links(output);
    struct stat info {};
    if (::stat(target.path.c_str(), &info) != 0) {
        if (errno != ENOENT) {
            throw CInputError(system_error(output, errno));
        }
        return target; // a new file
    }
    target.exists = true;
    target.device = info.st_dev;
    target.inode = info.st_ino;
    if (S_ISREG(info.st_mode)) {
        target.regular = true;
        target.mode = info.st_mode & 07777;
        target.owner = info.st_uid;
        target.group = info.st_gid;
        return target;
    }
    // Written in place, in order: a pipe or a device is never replaced. A
    // pipe is not opened here: its reader would see an end at once.
    if (S_ISFIFO(info.st_mode)) {
        target.stream = true;
        return target;
    }
    if (S_ISCHR(info.st_mode)) {
        const int fd = ::open(target.path.c_str(), O_WRONLY | O_NONBLOCK | O_CLOEXEC);
        const bool terminal = fd >= 0 && ::isatty(fd);
        if (fd >= 0) {
            ::close(fd);
        }
        if (terminal) {
            throw CUsageError(output + " is a terminal; name a file, a pipe or - for standard "
                                       "output redirected elsewhere");
        }
        target.stream = true;
        return target;
    }
    throw CInputError(output + " exists and is not a regular file");
}

int open_output_stream(const COutputTarget &target)
{
    // Tested by name, since path stays empty for standard output.
    if (target.name == kStandardStream) {
        return STDOUT_FILENO;
    }
    const int fd = ::open(target.path.c_str(), O_WRONLY | O_CLOEXEC);
    if (fd < 0) {
        throw CInputError(system_error("cannot open " + target.name, errno));
    }
    return fd;
}

void close_output_stream(const COutputTarget &target, int fd)
{
    if (target.name != kStandardStream && fd >= 0) {
        ::close(fd);
    }
}

void check_output_is_no_input(const COutputTarget &target, const std::vector<std::string> &inputs)
{
    // Devices and pipes are no input's file, even when an input reads the
    // same device.
    if (!target.regular) {
        return;
    }
    for (const std::string &input : inputs) {
        struct stat info {};
        const int status =
            input == kStandardStream ? ::fstat(STDIN_FILENO, &info) : ::stat(input.c_str(), &info);
        // Inode numbers are unique only within one device, so both must match. This also catches a
        // hard link to the input under another name.
        if (status == 0 && info.st_dev == target.device && info.st_ino == target.inode) {
            throw CInputError("the output " + target.name + " is the input " + input +
                              "; write the output to another file");
        }
    }
}
