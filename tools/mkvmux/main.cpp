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

#include <sys/stat.h>
#include <unistd.h>

#include "matroskaenc/host_constants.h"
#include "tools/mkvmux/cli_options.h"
#include "tools/mkvmux/demo/demo_tracks.h"
#include "tools/mkvmux/inputs/input_open.h"
#include "tools/mkvmux/inputs/mapped_file.h"
#include "tools/mkvmux/inputs/shifted_track.h"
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
    std::vector<CDefaultChoice> default_choices; // one per track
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
    const size_t count = tracks.size();
    for (size_t i = 0; i < count; ++i) {
        auto &track = tracks[i];
        if (wanted.sync_ms != 0) {
            track = shift_track(std::move(track), wanted.sync_ms);
        }
        if (wanted.has_aspect && track->codec().media_type != HOST_MEDIA_VIDEO) {
            throw CUsageError(wanted.path + ": --aspect applies only to video inputs");
        }
        CMuxTrack mux;
        mux.input = track.get();
        mux.input_name = wanted.path;
        mux.input_track = i;
        mux.input_tracks = count;
        mux.language = wanted.language;
        mux.name = wanted.name;
        mux.disabled = wanted.disabled;
        mux.forced = wanted.forced;
        const CAspect stated{{track->aspect_num(), track->aspect_den()}, false};
        const CRational aspect = plugin_pixel_aspect(track->codec().width, track->codec().height,
                                                     wanted.has_aspect ? wanted.aspect : stated);
        mux.aspect_num = static_cast<int32_t>(aspect.num);
        mux.aspect_den = static_cast<int32_t>(aspect.den);
        set.tracks.push_back(mux);
        set.default_choices.push_back(wanted.disabled ? CDefaultChoice::no : wanted.default_choice);
        set.owned.push_back(std::move(track));
    }
}

// FlagDefault: as told, else only on the first track of its type that is
// enabled and not told otherwise, and on none of a type where a track was
// told --default yes.
void choose_default_tracks(CTrackSet &set)
{
    for (size_t i = 0; i < set.tracks.size(); ++i) {
        const int32_t type = set.tracks[i].input->codec().media_type;
        bool chosen = false;
        for (size_t k = 0; k < set.tracks.size(); ++k) {
            if (set.tracks[k].input->codec().media_type != type) {
                continue;
            }
            const CDefaultChoice choice = set.default_choices[k];
            if (choice == CDefaultChoice::yes || (k < i && choice == CDefaultChoice::automatic)) {
                chosen = true;
            }
        }
        const CDefaultChoice choice = set.default_choices[i];
        set.tracks[i].default_track =
            choice == CDefaultChoice::yes || (choice == CDefaultChoice::automatic && !chosen);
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
        set.default_choices.push_back(CDefaultChoice::automatic);
        set.owned.push_back(std::move(demo.track));
    }
}

std::vector<CChapter> collect_chapters(const CMuxSettings &settings)
{
    std::vector<CChapter> chapters;
    for (const std::string &path : settings.chapter_files) {
        try {
            const CMappedFile file(path);
            for (CChapter &chapter : parse_chapter_file(file.view())) {
                chapter.source = path;
                chapters.push_back(std::move(chapter));
            }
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

// A pipe or a device is read once: given twice (standard input as "-" and
// as /dev/stdin, say), the second would find nothing left.
void check_streams_given_once(const CMuxSettings &settings)
{
    struct CStreamInput {
        dev_t device;
        ino_t inode;
        size_t index;
    };
    std::vector<CStreamInput> seen;
    for (size_t i = 0; i < settings.inputs.size(); ++i) {
        const std::string &path = settings.inputs[i].path;
        struct stat status {};
        const int found =
            path == kStandardInput ? ::fstat(STDIN_FILENO, &status) : ::stat(path.c_str(), &status);
        if (found != 0 || S_ISREG(status.st_mode) || S_ISDIR(status.st_mode)) {
            continue;
        }
        for (const CStreamInput &earlier : seen) {
            if (earlier.device == status.st_dev && earlier.inode == status.st_ino) {
                const std::string &first = settings.inputs[earlier.index].path;
                throw CUsageError(
                    path + ": " + (path == first ? "given twice" : "the same stream as " + first) +
                    " (inputs " + std::to_string(earlier.index + 1) + " and " +
                    std::to_string(i + 1) +
                    "): a pipe or device can be read only once; save it to a file to use "
                    "it twice");
            }
        }
        seen.push_back({status.st_dev, status.st_ino, i});
    }
}

// A chapter that starts where nothing plays any more is most likely a
// mistake in its time.
void warn_of_chapters_past_end(const CMuxJob &job, int64_t duration_ms)
{
    const std::vector<CChapter> &chapters = job.chapters;
    for (const CChapter &chapter : chapters) {
        if (chapter.start_ms < duration_ms) {
            continue;
        }
        const CWarningScope scope(chapter.source.empty() ? job.output.name : chapter.source);
        report_warning((chapter.title.empty() ? std::string("a chapter")
                                              : "chapter \"" + chapter.title + "\"") +
                       " starts at " + format_clock_time(chapter.start_ms) +
                       ", past the end of the file (" + format_clock_time(duration_ms) + ")");
    }
}

// True when every input is a regular file (it can be read twice).
bool inputs_are_files(const CMuxSettings &settings)
{
    for (const CInputSpec &input : settings.inputs) {
        struct stat info {};
        if (input.path == kStandardInput || ::stat(input.path.c_str(), &info) != 0 ||
            !S_ISREG(info.st_mode)) {
            return false;
        }
    }
    return true;
}

// --split: the parts go beside the output; where chapters must find their
// parts before each part's header is written, the cuts are found first
// from a read of the packets (a part's end is not known when it begins).
void plan_split(const CMuxSettings &settings, CMuxJob &job)
{
    job.split = settings.split;
    job.input_paths = input_paths(settings);
    if (job.split.mode == CSplitMode::none) {
        return;
    }
    if (job.output.stream) {
        throw CUsageError("--split writes the parts as files NAME-001.EXT, ...: " +
                          job.output.name + " is not a file");
    }
    if (job.split.mode == CSplitMode::chapters && job.chapters.empty()) {
        throw CUsageError("--split chapters needs chapters, and " + job.output.name +
                          " carries none");
    }
    if (job.chapters.empty() || job.split.mode == CSplitMode::chapters || settings.demo) {
        return;
    }
    if (!inputs_are_files(settings)) {
        if (job.split.mode == CSplitMode::size) {
            throw CUsageError("--split size= with chapters needs inputs that are files (the "
                              "parts' ends are found before the mux, to give each part its "
                              "chapters)");
        }
        return; // a part's chapters: those within its nominal duration
    }
    CTrackSet first;
    set_warnings_quiet(true);
    for (const CInputSpec &wanted : settings.inputs) {
        add_input_tracks(wanted, first);
    }
    std::vector<CInputTrack *> tracks;
    std::vector<std::string> names;
    for (const CMuxTrack &track : first.tracks) {
        tracks.push_back(track.input);
        names.push_back(track.input_name);
    }
    const std::vector<CSplitPacket> packets = read_split_packets(tracks, names);
    set_warnings_quiet(settings.quiet);
    job.cuts = find_cuts(job.split, job.chapters, packets);
    job.has_cuts = true;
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
    std::string parts;
    if (!summary.parts.empty()) {
        parts = " in " + std::to_string(summary.parts.size()) +
                (summary.parts.size() == 1 ? " part (" : " parts (") + summary.parts.front() +
                (summary.parts.size() > 1 ? " to " + summary.parts.back() : "") + ")";
    }
    std::fprintf(stream, "%s: %zu %s (%s)%s, duration %s, %s%s, %lld packets in %.2f s\n",
                 job.output.name.c_str(), job.tracks.size(),
                 job.tracks.size() == 1 ? "track" : "tracks", tracks.c_str(), chapters.c_str(),
                 format_clock_time(summary.duration_ms).c_str(), format_size(summary.bytes).c_str(),
                 parts.c_str(), static_cast<long long>(summary.packets), seconds);
}

int run(const CMuxSettings &settings)
{
    const auto start = std::chrono::steady_clock::now();
    const bool webm = is_webm_output(settings);
    CTrackSet set;
    CMuxJob job;
    job.output = resolve_output(settings.output);
    check_output_is_no_input(job.output, input_paths(settings));
    check_streams_given_once(settings);
    if (job.output.appending) {
        const CWarningScope scope(job.output.name);
        report_warning("standard output is a file open for appending, where nothing written "
                       "can be changed: written as a live file, without Duration and Cues "
                       "(redirect with > for a complete file)");
    }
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
    choose_default_tracks(set);
    plan_split(settings, job);
    const CPlugin plugin = load_plugin(settings.plugin_path);
    job.descriptor = webm ? plugin.webm : plugin.matroska;
    job.tracks = set.tracks;
    job.show_progress = !settings.quiet && ::isatty(STDERR_FILENO) != 0;
    job.webm_advice = settings.format == COutputFormat::webm
                          ? "leave out --format webm to write Matroska"
                          : "write a .mkv file instead";
    job.fail_writes_after = settings.fail_writes_after;
    const CMuxSummary summary = run_mux(job);
    warn_of_chapters_past_end(job, summary.duration_ms);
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
