/*
 * Measures the peak memory of a piece of work by running it in a forked child, so the kernel's
 * high-water mark belongs to that process alone. The child sends one double through a pipe and
 * exits; the parent reads it, then reaps the child with wait4, which also delivers its resource
 * usage. A failure on either side ends as an exception in the parent.
 */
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

[[noreturn]] void raise_errno(const char *what)
{
    throw std::runtime_error(std::string(what) + " failed: " + std::strerror(errno));
}

// In the child: runs the work, hands its figure through the pipe and exits.
[[noreturn]] void run_child(const std::function<double()> &work, int figure_out)
{
    int status = 0;
    // No exception may leave this function, or the child would unwind into its copy of the caller.
    try {
        const double figure = work();
        if (write(figure_out, &figure, sizeof figure) != static_cast<ssize_t>(sizeof figure)) {
            status = kChildFailed;
        }
    } catch (const std::exception &error) {
        std::fprintf(stderr, "matroskaenc_bench child: %s\n", error.what());
        status = kChildFailed;
    } catch (...) {
        status = kChildFailed;
    }
    // Skips exit handlers and static destructors inherited from the parent.
    _exit(status);
}

} // namespace

CChildFigures child_peak_rss_and_figure(const std::function<double()> &work)
{
    int pipe_ends[2] = {-1, -1};
    if (pipe(pipe_ends) != 0) {
        raise_errno("pipe");
    }
    // Text still buffered at the fork would exist in both processes and could be printed twice.
    std::fflush(nullptr);
    const pid_t child = fork();
    if (child < 0) {
        close(pipe_ends[0]);
        close(pipe_ends[1]);
        raise_errno("fork");
    }
    if (child == 0) {
        close(pipe_ends[0]);
        run_child(work, pipe_ends[1]);
    }
    // Without this close, the read below would wait forever if the child died before writing.
    close(pipe_ends[1]);
    CChildFigures figures;
    // The figure (8 bytes) fits the pipe: the child never waits for the read.
    const ssize_t got = read(pipe_ends[0], &figures.figure, sizeof figures.figure);
    close(pipe_ends[0]);
    int status = 0;
    struct rusage usage {};
    while (wait4(child, &status, 0, &usage) < 0) {
        if (errno != EINTR) {
            raise_errno("wait4");
        }
    }
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0 ||
        got != static_cast<ssize_t>(sizeof figures.figure)) {
        throw std::runtime_error("the measuring child process failed");
    }
    // Linux reports ru_maxrss in KiB: 20480 becomes 20.0 MiB.
    figures.peak_rss_mib = static_cast<double>(usage.ru_maxrss) / kKibPerMib;
    return figures;
}

double child_peak_rss_mib(const std::function<void()> &work)
{
    return child_peak_rss_and_figure([&]() {
               work();
               return 0.0;
           })
        .peak_rss_mib;
}

} // namespace bench
