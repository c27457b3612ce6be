#include "tools/mkvmux/output/interrupt_cleanup.h"

#include <climits>
#include <cstring>

#include <unistd.h>

namespace {

constexpr int kSignals[] = {SIGINT, SIGTERM, SIGHUP};
constexpr int kSignalExitBase = 128;

enum EUndo : int { kNothing, kRemove, kTruncate };

// What the handler undoes; read by it alone once armed.
char g_path[PATH_MAX];
int g_fd = -1;
off_t g_size = 0;
volatile sig_atomic_t g_undo = kNothing;

extern "C" void undo_and_exit(int signal_number)
{
    if (g_undo == kRemove) {
        ::unlink(g_path);
    } else if (g_undo == kTruncate) {
        [[maybe_unused]] const int ignored = ::ftruncate(g_fd, g_size);
    }
    ::_exit(kSignalExitBase + signal_number);
}

void install(void (*handler)(int))
{
    struct sigaction action {};
    action.sa_handler = handler;
    sigemptyset(&action.sa_mask);
    for (const int number : kSignals) {
        ::sigaction(number, &action, nullptr);
    }
}

} // namespace

void arm_removal_on_interrupt(const std::string &path)
{
    g_undo = kNothing;
    std::strncpy(g_path, path.c_str(), sizeof g_path - 1);
    g_undo = kRemove;
    install(undo_and_exit);
}

void arm_truncation_on_interrupt(int fd, off_t size)
{
    g_undo = kNothing;
    g_fd = fd;
    g_size = size;
    g_undo = kTruncate;
    install(undo_and_exit);
}

void disarm_interrupt_cleanup()
{
    g_undo = kNothing;
    install(SIG_DFL);
}

CInterruptsHeld::CInterruptsHeld()
{
    sigset_t blocked;
    sigemptyset(&blocked);
    for (const int number : kSignals) {
        sigaddset(&blocked, number);
    }
    ::sigprocmask(SIG_BLOCK, &blocked, &previous_);
}

CInterruptsHeld::~CInterruptsHeld()
{
    ::sigprocmask(SIG_SETMASK, &previous_, nullptr);
}
