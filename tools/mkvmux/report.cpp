#include "tools/mkvmux/report.h"

#include <cstdio>

namespace {

bool g_quiet = false;
// The input named by the innermost CWarningScope, nullptr outside any.
const std::string *g_input = nullptr;
// The status line as drawn; empty when none is shown.
std::string g_status;

void erase_status()
{
    if (!g_status.empty()) {
        std::fprintf(stderr, "\r%*s\r", static_cast<int>(g_status.size()), "");
    }
}

void draw_status()
{
    if (!g_status.empty()) {
        std::fprintf(stderr, "\r%s", g_status.c_str());
    }
    std::fflush(stderr);
}

} // namespace

void set_warnings_quiet(bool quiet)
{
    g_quiet = quiet;
}

void report_warning(const std::string &message)
{
    if (g_quiet) {
        return;
    }
    erase_status();
    if (g_input != nullptr) {
        std::fprintf(stderr, "mkvmux: warning: %s: %s\n", g_input->c_str(), message.c_str());
    } else {
        std::fprintf(stderr, "mkvmux: warning: %s\n", message.c_str());
    }
    draw_status();
}

CWarningScope::CWarningScope(const std::string &input) : outer_(g_input)
{
    g_input = &input;
}

CWarningScope::~CWarningScope()
{
    g_input = outer_;
}

void show_status_line(const std::string &text)
{
    // The new text may be shorter than the old: blank the rest.
    const size_t old_size = g_status.size();
    g_status = text;
    std::fprintf(stderr, "\r%s", g_status.c_str());
    if (old_size > g_status.size()) {
        const int pad = static_cast<int>(old_size - g_status.size());
        std::fprintf(stderr, "%*s\r%s", pad, "", g_status.c_str());
    }
    std::fflush(stderr);
}

void clear_status_line()
{
    erase_status();
    std::fflush(stderr);
    g_status.clear();
}
