/*
 * Keeps in static storage what a signal handler must undo, and installs or removes that handler as
 * entries are armed and disarmed. Each arming function stores its values and then sets the flag
 * that the handler tests. Functions that disarm one kind restore the default action only when
 * nothing else is armed, while disarm_interrupt_cleanup() drops everything at once.
 * CInterruptsHeld blocks the same signals while it lives.
 */
#include "tools/mkvmux/output/interrupt_cleanup.h"

#include <atomic>
#include <climits>
#include <cstring>
#include <stdexcept>

#include <unistd.h>

namespace {

constexpr int kSignals[] = {SIGINT, SIGTERM, SIGHUP};
constexpr int kSignalExitBase = 128;

// Temporary files removed at once: a split output's part and the next one
// while the first takes its last packets.
constexpr int kRemovals = 2;

// What the handler undoes; read by it alone once armed.
char g_paths[kRemovals][PATH_MAX];
volatile sig_atomic_t g_removing[kRemovals] = {};
int g_fd = -1;
off_t g_size = 0;
volatile sig_atomic_t g_truncating = 0;
// The folder of files, its files and the folder above it.
char g_folder[PATH_MAX];
char g_folder_parent[PATH_MAX];
char g_folder_files[kMostFolderFiles][PATH_MAX];
volatile sig_atomic_t g_folder_file_count = 0;
volatile sig_atomic_t g_removing_folder = 0;

// Runs in signal context, so it calls only unlink, ftruncate, rmdir and _exit, which are
// async-signal-safe, and goes on when one of them fails.
extern "C" void undo_and_exit(int signal_number)
{
    for (int i = 0; i < kRemovals; ++i) {
        if (g_removing[i]) {
            ::unlink(g_paths[i]);
        }
    }
    if (g_truncating) {
        [[maybe_unused]] const int ignored = ::ftruncate(g_fd, g_size);
    }
    if (g_removing_folder) {
        // The files go first because rmdir removes only an empty folder; the parent comes last for
        // the same reason.
        for (int i = 0; i < g_folder_file_count; ++i) {
            ::unlink(g_folder_files[i]);
        }
        ::rmdir(g_folder);
        if (g_folder_parent[0] != '\0') {
            ::rmdir(g_folder_parent);
        }
    }
    ::_exit(kSignalExitBase + signal_number);
}

bool any_armed()
{
    bool armed = g_truncating != 0 || g_removing_folder != 0;
    for (int i = 0; i < kRemovals; ++i) {
        armed = armed || g_removing[i] != 0;
    }
    return armed;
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
    for (int i = 0; i < kRemovals; ++i) {
        if (!g_removing[i]) {
            // The copy stops one short of the static buffer's last byte, which stays zero and ends
            // the string.
            std::strncpy(g_paths[i], path.c_str(), PATH_MAX - 1);
            g_removing[i] = 1;
            install(undo_and_exit);
            return;
        }
    }
    throw std::logic_error("more temporary files than the interrupt handler holds");
}

void disarm_removal_on_interrupt(const std::string &path)
{
    for (int i = 0; i < kRemovals; ++i) {
        if (g_removing[i] && path == g_paths[i]) {
            g_removing[i] = 0;
        }
    }
    // With two parts armed and one disarmed here, the other still needs the handler.
    if (!any_armed()) {
        install(SIG_DFL);
    }
}

void arm_truncation_on_interrupt(int fd, off_t size)
{
    g_fd = fd;
    g_size = size;
    g_truncating = 1;
    install(undo_and_exit);
}

void arm_folder_removal_on_interrupt(const std::string &folder, const std::string &parent)
{
    std::strncpy(g_folder, folder.c_str(), PATH_MAX - 1);
    std::strncpy(g_folder_parent, parent.c_str(), PATH_MAX - 1);
    // Starts the list anew, so paths added for an earlier folder are not removed with this one.
    g_folder_file_count = 0;
    g_removing_folder = 1;
    install(undo_and_exit);
}

void add_to_folder_removal(const std::string &path)
{
    if (g_folder_file_count >= kMostFolderFiles) {
        throw std::logic_error("more files than the interrupt handler holds");
    }
    std::strncpy(g_folder_files[g_folder_file_count], path.c_str(), PATH_MAX - 1);
    // The handler sees the count only once the path is in place.
    std::atomic_signal_fence(std::memory_order_release);
    g_folder_file_count = g_folder_file_count + 1;
}

void disarm_folder_removal_on_interrupt()
{
    g_removing_folder = 0;
    if (!any_armed()) {
        install(SIG_DFL);
    }
}

void disarm_interrupt_cleanup()
{
    for (int i = 0; i < kRemovals; ++i) {
        g_removing[i] = 0;
    }
    g_truncating = 0;
    g_removing_folder = 0;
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

// Puts back the earlier mask instead of unblocking, so signals blocked before stay blocked; one
// held back meanwhile is delivered now if that mask lets it through.
CInterruptsHeld::~CInterruptsHeld()
{
    ::sigprocmask(SIG_SETMASK, &previous_, nullptr);
}
