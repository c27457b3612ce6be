/*
 * Runs the mediainfo command through the shell and keeps its standard output and wait status. A
 * report whose pipe never opened keeps the status -1, which does not count as a normal exit.
 */
#include "tests/support/mediainfo.h"

#include <sys/wait.h>

#include <cstdio>

namespace mediainfo {

namespace {

constexpr int kCommandNotFound = 127; // the shell's "command not found"

} // namespace

bool CReport::exited_normally() const
{
    return WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

int CReport::count(const std::string &text) const
{
    int found = 0;
    // Stepping by one also counts overlapping matches: "aa" occurs twice in "aaa".
    for (size_t at = json.find(text); at != std::string::npos; at = json.find(text, at + 1)) {
        ++found;
    }
    return found;
}

CReport run(const std::string &arguments)
{
    CReport report;
    // The shell splits `arguments`, so a path with spaces must come already quoted.
    const std::string command = "mediainfo " + arguments + " 2>/dev/null";
    FILE *pipe = popen(command.c_str(), "r");
    if (pipe == nullptr) {
        return report;
    }
    char buffer[4096];
    size_t read = 0;
    while ((read = std::fread(buffer, 1, sizeof buffer, pipe)) > 0) {
        report.json.append(buffer, read);
    }
    report.status = pclose(pipe);
    return report;
}

std::string unavailable()
{
    const CReport version = run("--Version");
    if (version.exited_normally()) {
        return "";
    }
    // The status holds the exit code in its high byte on Linux: 127 shows up as 32512 in the
    // message.
    const bool missing =
        WIFEXITED(version.status) && WEXITSTATUS(version.status) == kCommandNotFound;
    return "mediainfo cannot be started (wait status " + std::to_string(version.status) +
           (missing ? ": not found" : "") + "); install the mediainfo package to run this test";
}

} // namespace mediainfo
