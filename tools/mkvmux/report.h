// Warnings on standard error, silenced by --quiet.
#ifndef MKVMUX_REPORT_H
#define MKVMUX_REPORT_H

#include <string>

void set_warnings_quiet(bool quiet);
// Prints "mkvmux: warning: MESSAGE" on standard error unless quiet.
void report_warning(const std::string &message);

#endif
