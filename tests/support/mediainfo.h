// mediainfo as an independent reader: its JSON report of a file.
#ifndef MATROSKAENC_TESTS_SUPPORT_MEDIAINFO_H
#define MATROSKAENC_TESTS_SUPPORT_MEDIAINFO_H

#include <string>

namespace mediainfo {

struct CReport {
    int status = -1; // wait status of the shell
    std::string json;

    bool exited_normally() const;
    // How often `text` occurs in the report.
    int count(const std::string &text) const;
};

// Runs "mediainfo <arguments>" and collects what it prints.
CReport run(const std::string &arguments);

// "" when mediainfo can be started; otherwise what stops it, for a test's
// failure message.
std::string unavailable();

} // namespace mediainfo

#endif
