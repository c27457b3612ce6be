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
#include "tools/mkvmux/inputs/mapped_file.h"
#include "tools/mkvmux/inputs/shifted_track.h"
#include "tools/mkvmux/mux_session.h"
#include "tools/mkvmux/output/dash_presentation.h"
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
    std::shared_ptr<const CMappedFile> file;
    try {
        const CWarningScope scope(wanted.path);
        file = std::make_shared<const CMappedFile>(wanted.path);
        tracks = open_input(file, options);
    } catch (const CUsageError &error) {
        throw CUsageError(wanted.path + ": " + error.what());
    } catch (const CInputError &error) {
        throw CInputError(wanted.path + ": " + error.what());
    }
    const int64_t sync_ms = wanted.sync_ms;
    const auto shifted = [sync_ms](CTrackList list) {
        for (auto &track : list) {
            if (sync_ms != 0) {
                track = shift_track(std::move(track), sync_ms);
            }
        }
        return list;
    };
    tracks = shifted(std::move(tracks));
    // The bytes stay held: the dry run reads them again.
    const auto reopen = std::make_shared<const CReopenInput>(
        [file, options, shifted]() { return shifted(open_input(file, options)); });
    for (size_t index = 0; index < tracks.size(); ++index) {
        std::unique_ptr<CInputTrack> &track = tracks[index];
        if (wanted.has_aspect && track->codec().media_type != HOST_MEDIA_VIDEO) {
            throw CUsageError(wanted.path + ": --aspect applies only to video inputs");
        }
        CMuxTrack mux;
        mux.input = track.get();
        mux.input_name = wanted.path;
        mux.language = wanted.language;
        mux.name = wanted.name;
        mux.disabled = wanted.disabled;
        mux.forced = wanted.forced;
        const CAspect stated{{track->aspect_num(), track->aspect_den()}, false};
        const CRational aspect = plugin_pixel_aspect(track->codec().width, track->codec().height,
                                                     wanted.has_aspect ? wanted.aspect : stated);
        mux.aspect_num = static_cast<int32_t>(aspect.num);
        mux.aspect_den = static_cast<int32_t>(aspect.den);
        mux.reopen = reopen;
        mux.index_in_input = index;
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
        const CMemoryTrack *stored = demo.track.get();
        mux.reopen = std::make_shared<const CReopenInput>([stored]() {
            CTrackList list;
            list.push_back(stored->from_start());
            return list;
        });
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

// --dash: a presentation of one file per track.
int run_dash_presentation(const CMuxSettings &settings)
{
    CTrackSet set;
    for (const CInputSpec &wanted : settings.inputs) {
        add_input_tracks(wanted, set);
    }
    choose_default_tracks(set);
    const CPlugin plugin = load_plugin(settings.plugin_path);
    CDashJob job;
    job.folder = settings.dash_folder;
    job.webm = plugin.webm;
    job.tracks = set.tracks;
    job.input_paths = input_paths(settings);
    job.show_progress = !settings.quiet && ::isatty(STDERR_FILENO) != 0;
    job.quiet = settings.quiet;
    run_dash(job);
    return 0;
}

int run(const CMuxSettings &settings)
{
    if (!settings.dash_folder.empty()) {
        return run_dash_presentation(settings);
    }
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
    choose_default_tracks(set);
    const CPlugin plugin = load_plugin(settings.plugin_path);
    job.descriptor = webm ? plugin.webm : plugin.matroska;
    job.tracks = set.tracks;
    job.show_progress = !settings.quiet && ::isatty(STDERR_FILENO) != 0;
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
