// The plug-in's report of a failed step, as mkvmux tells it. A report about
// a stream ("Stream 2: …") is the input's: it is told with the input's name
// (and which of its tracks, when it has several) in place of the stream's
// index, and without the plug-in's error code, which says nothing the
// message does not; a refusal of WebM says what to write instead. Any
// other report is a fault of the plug-in or of the host records, not of an
// input: it keeps the code ("error 10021003: …"), which finds the fault in
// the plug-in.
#ifndef MATROSKAENC_TOOLS_MKVMUX_PLUGIN_REPORT_H
#define MATROSKAENC_TOOLS_MKVMUX_PLUGIN_REPORT_H

#include <cstdint>
#include <string>
#include <vector>

// Where a stream of the mux comes from.
struct CStreamOrigin {
    std::string input;       // the input's name as given
    size_t track = 0;        // the stream's place among the input's tracks
    size_t input_tracks = 1; // how many tracks the input has
};

// What a report about an input is told with.
struct CReportContext {
    std::vector<CStreamOrigin> streams; // by stream index
    // What to do instead when WebM refuses a stream: "write a .mkv file instead".
    std::string webm_advice;
};

struct CPluginReport {
    bool about_input = false; // names an input rather than the plug-in
    std::string text;
};

// The report of the step that returned `status`. `detail` is put after the
// input's name in a report about an input ("packet at 40 ms").
CPluginReport plugin_report(int32_t status, const CReportContext &context,
                            const std::string &detail = std::string());

#endif
