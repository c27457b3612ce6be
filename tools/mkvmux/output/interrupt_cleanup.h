// What a signal that ends mkvmux (SIGINT, SIGTERM, SIGHUP) undoes first, so
// that an interrupted run leaves its output as it was: the temporary file
// is removed, or a file written in place is cut back to its size before
// the mux. Up to two temporary files (a split output's parts, the one
// ending and the next) and one truncation are armed at a time; the handler
// then exits with status 128 + the signal's number.
#ifndef MKVMUX_INTERRUPT_CLEANUP_H
#define MKVMUX_INTERRUPT_CLEANUP_H

#include <csignal>
#include <string>

#include <sys/types.h>

void arm_removal_on_interrupt(const std::string &path);
// The temporary file is gone or renamed: no longer removed.
void disarm_removal_on_interrupt(const std::string &path);
void arm_truncation_on_interrupt(int fd, off_t size);
// The signals end the program as they would without mkvmux's handler.
void disarm_interrupt_cleanup();

// Holds those signals back while it lives: between making what an undo is
// about and arming it.
class CInterruptsHeld {
  public:
    CInterruptsHeld();
    ~CInterruptsHeld();
    CInterruptsHeld(const CInterruptsHeld &) = delete;
    CInterruptsHeld &operator=(const CInterruptsHeld &) = delete;

  private:
    sigset_t previous_;
};

#endif
