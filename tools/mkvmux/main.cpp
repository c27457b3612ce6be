// mkvmux: a command-line host of the matroskaenc plug-in. It reads
// elementary streams and simple files, fills the host records as a demuxer
// would, interleaves the packets by time and drives the plug-in's three
// callbacks into a Matroska or WebM file.
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include <unistd.h>

#include "matroskaenc/host_constants.h"
#include "tools/mkvmux/cli_options.h"
#include "tools/mkvmux/demo/demo_tracks.h"
#include "tools/mkvmux/inputs/input_open.h"
#include "tools/mkvmux/mux_session.h"
#include "tools/mkvmux/output/plugin_loader.h"
#include "tools/mkvmux/output/progress_line.h"
#include "tools/mkvmux/report.h"

namespace {

constexpr int kExitFailure = 1;
constexpr int kExitUsage = 2;

// The tracks of the mux and what keeps them alive.
struct CTrackSet {
    CTrackList owned;
    std::vector<CMuxTrack> tracks;
};

void add_input_tracks(const CInputSpec &wanted, CTrackSet &set)
{
    CInputOptions options;
    options.kind = wanted.kind;
    options.charset = wanted.charset;
    options.has_frame_rate = wanted.has_frame_rate;
    if (wanted.has_frame_rate) {
        options.frame_rate = wanted.frame_rate;
    }
    CTrackList tracks;
    try {
        const CWarningScope scope(wanted.path);
        tracks = open_input(wanted.path, options);
    } catch (const CUsageError &error) {
        throw CUsageError(wanted.path + ": " + error.what());
    } catch (const CInputError &error) {
        throw CInputError(wanted.path + ": " + error.what());
    }
    for (auto &track : tracks) {
        if (wanted.has_aspect && track->codec().media_type != HOST_MEDIA_VIDEO) {
            throw CUsageError(wanted.path + ": --aspect applies only to video inputs");
        }
        CMuxTrack mux;
        mux.input = track.get();
        mux.input_name = wanted.path;
        mux.language = wanted.language;
        mux.name = wanted.name;
        mux.disabled = wanted.disabled;
        mux.aspect_num =
            wanted.has_aspect ? static_cast<int32_t>(wanted.aspect.num) : track->aspect_num();
        mux.aspect_den =
            wanted.has_aspect ? static_cast<int32_t>(wanted.aspect.den) : track->aspect_den();
        set.tracks.push_back(mux);
        set.owned.push_back(std::move(track));
    }
}

void add_demo_tracks(bool webm, CTrackSet &set)
{
    for (CDemoTrack &demo : make_demo_tracks(webm)) {
        CMuxTrack mux;
        mux.input = demo.track.get();
        mux.input_name = "demo " + demo.track->description();
        mux.language = demo.language;
        mux.name = demo.name;
        set.tracks.push_back(mux);
        set.owned.push_back(std::move(demo.track));
    }
}

std::vector<CChapter> collect_chapters(const CMuxSettings &settings)
{
    std::vector<CChapter> chapters;
    for (const std::string &path : settings.chapter_files) {
        try {
            const CMappedFile file(path);
            const std::vector<CChapter> read = parse_chapter_file(file.view());
            chapters.insert(chapters.end(), read.begin(), read.end());
        } catch (const CInputError &error) {
            throw CInputError(path + ": " + error.what());
        }
    }
    chapters.insert(chapters.end(), settings.chapters.begin(), settings.chapters.end());
    std::stable_sort(chapters.begin(), chapters.end(),
                     [](const CChapter &a, const CChapter &b) { return a.start_ms < b.start_ms; });
    return chapters;
}

// Every file the mux reads, for the check that the output is none of them.
std::vector<std::string> input_paths(const CMuxSettings &settings)
{
    std::vector<std::string> paths = settings.chapter_files;
    for (const CInputSpec &input : settings.inputs) {
        paths.push_back(input.path);
    }
    return paths;
}

void print_summary(const CMuxJob &job, const CMuxSummary &summary, double seconds)
{
    std::string tracks;
    for (const CMuxTrack &track : job.tracks) {
        tracks += (tracks.empty() ? "" : ", ") + track.input->description();
    }
    std::string chapters;
    if (!job.chapters.empty()) {
        chapters = ", " + std::to_string(job.chapters.size()) +
                   (job.chapters.size() == 1 ? " chapter" : " chapters");
    }
    // Standard output may be the file itself.
    std::FILE *stream = job.output.name == kStandardStream ? stderr : stdout;
    std::fprintf(stream, "%s: %zu %s (%s)%s, duration %s, %s, %lld packets in %.2f s\n",
                 job.output.name.c_str(), job.tracks.size(),
                 job.tracks.size() == 1 ? "track" : "tracks", tracks.c_str(), chapters.c_str(),
                 format_clock_time(summary.duration_ms).c_str(), format_size(summary.bytes).c_str(),
                 static_cast<long long>(summary.packets), seconds);
}

int run(const CMuxSettings &settings)
{
    const auto start = std::chrono::steady_clock::now();
    const bool webm = is_webm_output(settings);
    CTrackSet set;
    CMuxJob job;
    job.output = resolve_output(settings.output);
    check_output_is_no_input(job.output, input_paths(settings));
    if (settings.demo) {
        add_demo_tracks(webm, set);
        if (!webm) {
            job.chapters = demo_chapters();
        }
    } else {
        for (const CInputSpec &wanted : settings.inputs) {
            add_input_tracks(wanted, set);
        }
        job.chapters = collect_chapters(settings);
    }
    if (webm && !job.chapters.empty()) {
        const CWarningScope scope(job.output.name);
        report_warning("WebM files carry no chapters; " + std::to_string(job.chapters.size()) +
                       " chapters left out");
        job.chapters.clear();
    }
    const CPlugin plugin = load_plugin(settings.plugin_path);
    job.descriptor = webm ? plugin.webm : plugin.matroska;
    job.tracks = set.tracks;
    job.show_progress = !settings.quiet && ::isatty(STDERR_FILENO) != 0;
    job.fail_writes_after = settings.fail_writes_after;
    const CMuxSummary summary = run_mux(job);
    if (!settings.quiet) {
        const std::chrono::duration<double> elapsed = std::chrono::steady_clock::now() - start;
        print_summary(job, summary, elapsed.count());
    }
    return 0;
}

} // namespace

int main(int argc, char **argv)
{
    CMuxSettings settings;
    try {
        settings = parse_command_line(argc, argv);
        if (settings.help) {
            std::fputs(usage_text().c_str(), stdout);
            return 0;
        }
        if (settings.version) {
            std::printf("mkvmux %s\n", MKVMUX_VERSION);
            return 0;
        }
        set_warnings_quiet(settings.quiet);
        return run(settings);
    } catch (const CUsageError &error) {
        std::fprintf(stderr, "mkvmux: %s\nTry 'mkvmux --help'.\n", error.what());
        return kExitUsage;
    } catch (const std::exception &error) {
        std::fprintf(stderr, "mkvmux: %s\n", error.what());
        return kExitFailure;
    }
}
