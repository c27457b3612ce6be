#include "tools/mkvmux/report.h"

#include <cstdio>

namespace {
bool g_quiet = false;
}

void set_warnings_quiet(bool quiet)
{
    g_quiet = quiet;
}

void report_warning(const std::string &message)
{
    if (!g_quiet) {
        std::fprintf(stderr, "mkvmux: warning: %s\n", message.c_str());
    }
}
