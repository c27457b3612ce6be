// What mkvmux tells on standard error besides its errors: warnings, each on
// its own line and naming the input it is about, and the one status line
// (the progress line) that is redrawn below them.
#ifndef MATROSKAENC_TOOLS_MKVMUX_REPORT_H
#define MATROSKAENC_TOOLS_MKVMUX_REPORT_H

#include <string>
#include <vector>

void set_warnings_quiet(bool quiet);

// Prints "mkvmux: warning: INPUT: MESSAGE" on standard error unless quiet,
// INPUT being the innermost input of a live CWarningScope; without one the
// message stands alone. A status line on the terminal is cleared first and
// drawn again below the warning.
void report_warning(const std::string &message);

// While it lives, warnings are held instead of printed: a pass over the
// inputs that the mux repeats (its dry run) says nothing twice. replay()
// prints what was held (when the pass failed, so that what led to its
// error is seen); what is not replayed is dropped.
class CHeldWarnings {
  public:
    CHeldWarnings();
    ~CHeldWarnings();
    CHeldWarnings(const CHeldWarnings &) = delete;
    CHeldWarnings &operator=(const CHeldWarnings &) = delete;

    void replay();

  private:
    std::vector<std::string> lines_;
    std::vector<std::string> *outer_;
};

// Names the input that warnings are about while it lives: the readers of
// an input need not know its name. The name is not copied (the per-packet
// path sets a scope): it must outlive the scope.
class CWarningScope {
  public:
    explicit CWarningScope(const std::string &input);
    explicit CWarningScope(std::string &&input) = delete;
    ~CWarningScope();
    CWarningScope(const CWarningScope &) = delete;
    CWarningScope &operator=(const CWarningScope &) = delete;

  private:
    const std::string *outer_;
};

// Draws text as the status line on standard error, replacing the one drawn
// before; clear_status_line removes it. The caller decides whether standard
// error is a terminal.
void show_status_line(const std::string &text);
void clear_status_line();

#endif
