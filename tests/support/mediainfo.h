// mediainfo as an independent reader: its JSON report of a file.
#pragma once

#include <string>

namespace mediainfo {

struct Report {
    int status = -1; // wait status of the shell
    std::string json;

    bool exited_normally() const;
    // How often `text` occurs in the report.
    int count(const std::string &text) const;
};

// Runs "mediainfo <arguments>" and collects what it prints.
Report run(const std::string &arguments);

// "" when mediainfo can be started; otherwise what stops it, for a test's
// failure message.
std::string unavailable();

} // namespace mediainfo
