#include "bench/peak_rss.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <exception>
#include <stdexcept>
#include <string>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

namespace bench {

namespace {

constexpr double kKibPerMib = 1024.0;
constexpr int kChildFailed = 1;

} // namespace

double child_peak_rss_mib(const std::function<void()> &work)
{
    std::fflush(nullptr);
    const pid_t child = fork();
    if (child < 0) {
        throw std::runtime_error(std::string("fork failed: ") + std::strerror(errno));
    }
    if (child == 0) {
        int status = 0;
        try {
            work();
        } catch (const std::exception &error) {
            std::fprintf(stderr, "matroskaenc_bench child: %s\n", error.what());
            status = kChildFailed;
        } catch (...) {
            status = kChildFailed;
        }
        _exit(status);
    }
    int status = 0;
    struct rusage usage {};
    while (wait4(child, &status, 0, &usage) < 0) {
        if (errno != EINTR) {
            throw std::runtime_error(std::string("wait4 failed: ") + std::strerror(errno));
        }
    }
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) {
        throw std::runtime_error("the measuring child process failed");
    }
    return static_cast<double>(usage.ru_maxrss) / kKibPerMib;
}

} // namespace bench
