#include "tools/mkvmux/report.h"

#include <cstdio>

namespace {

bool g_quiet = false;
// The input named by the innermost CWarningScope, nullptr outside any.
const std::string *g_input = nullptr;
// Where warnings go while a CHeldWarnings lives; nullptr: printed.
std::vector<std::string> *g_held = nullptr;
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
    const std::string line =
        "mkvmux: warning: " + (g_input != nullptr ? *g_input + ": " : std::string()) + message;
    if (g_held != nullptr) {
        g_held->push_back(line);
        return;
    }
    erase_status();
    std::fprintf(stderr, "%s\n", line.c_str());
    draw_status();
}

CHeldWarnings::CHeldWarnings() : outer_(g_held)
{
    g_held = &lines_;
}

CHeldWarnings::~CHeldWarnings()
{
    g_held = outer_;
}

void CHeldWarnings::replay()
{
    for (const std::string &line : lines_) {
        if (outer_ != nullptr) {
            outer_->push_back(line);
            continue;
        }
        erase_status();
        std::fprintf(stderr, "%s\n", line.c_str());
        draw_status();
    }
    lines_.clear();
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
