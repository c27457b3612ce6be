/*
 * Turns the tracks of one job into a folder with one file per track and a manifest. run_dash opens
 * or makes DIR, plans a name for each track, checks the plan, and only then makes the files one by
 * one in a staging folder. Each WebM is read back after its mux, as its byte ranges, size and
 * duration go into the manifest. Failures are exceptions: the two folder classes undo their work
 * as the stack unwinds, so the order in which they are declared matters. A run that succeeds ends
 * with commit() and then keep().
 */
#include "tools/mkvmux/output/dash_presentation.h"

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <memory>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "matroskaenc/host_constants.h"
#include "tools/mkvmux/input_error.h"
#include "tools/mkvmux/inputs/mapped_file.h"
#include "tools/mkvmux/media_time.h"
#include "tools/mkvmux/output/dash_codecs.h"
#include "tools/mkvmux/output/dash_file_index.h"
#include "tools/mkvmux/output/dash_manifest.h"
#include "tools/mkvmux/output/dash_subtitles.h"
#include "tools/mkvmux/output/interrupt_cleanup.h"
#include "tools/mkvmux/output/output_target.h"
#include "tools/mkvmux/output/progress_line.h"

const char kDashManifestName[] = "manifest.mpd";

namespace {

constexpr mode_t kFolderMode = 0777;
constexpr mode_t kFileMode = 0666;
constexpr int64_t kNsPerSecond = 1000000000;
constexpr int64_t kNsPerMs = 1000000;
constexpr double kBitsPerByte = 8;
// mkdtemp needs the six X at the end; the dot makes the folder a hidden one.
const char kStagingPattern[] = "/.mkvmux-dash-XXXXXX";

std::string system_error(const std::string &what, int error)
{
    return what + ": " + std::strerror(error);
}

// "out//" becomes "out". A lone "/" is kept, as an empty path names no folder.
std::string without_trailing_slashes(std::string path)
{
    while (path.size() > 1 && path.back() == '/') {
        path.pop_back();
    }
    return path;
}

// DIR, made when it is not there (its parent must be); removed again when
// the presentation fails.
class CPresentationFolder {
  public:
    explicit CPresentationFolder(const std::string &path) : path_(without_trailing_slashes(path))
    {
        struct stat info {};
        if (::stat(path.c_str(), &info) == 0) {
            if (!S_ISDIR(info.st_mode)) {
                throw CInputError(path + " exists and is not a folder");
            }
            return;
        }
        // Only a missing DIR is made. A stat that fails for another reason, such as a parent that
        // may not be searched, is reported at once, and mkdir makes no missing parents.
        if (errno != ENOENT || ::mkdir(path.c_str(), kFolderMode) != 0) {
            throw CInputError(system_error("cannot make the folder " + path, errno));
        }
        created_ = true;
    }
    ~CPresentationFolder()
    {
        // rmdir takes only an empty folder, so a DIR that holds files by now stays.
        if (created_ && !kept_) {
            ::rmdir(path_.c_str());
        }
    }
    CPresentationFolder(const CPresentationFolder &) = delete;
    CPresentationFolder &operator=(const CPresentationFolder &) = delete;

    const std::string &path() const { return path_; }
    std::string file(const std::string &name) const { return path_ + "/" + name; }
    // True when this run made the folder.
    bool created() const { return created_; }
    void keep() { kept_ = true; }

  private:
    std::string path_;
    bool created_ = false;
    bool kept_ = false;
};

// A hidden folder inside DIR where the files are made; what is still in it
// when it goes, or when a signal ends the run, is removed with it (and DIR
// when the run made it).
class CStagingFolder {
  public:
    explicit CStagingFolder(const CPresentationFolder &folder)
    {
        // mkdtemp writes the chosen name over the X's, so it needs a string it can change. A
        // folder inside DIR is on DIR's file system, where rename can move the files without a
        // copy.
        std::string pattern = folder.path() + kStagingPattern;
        // Held until the folder is armed for removal: an interrupt between mkdtemp and the arming
        // would leave the folder behind.
        const CInterruptsHeld held;
        if (::mkdtemp(pattern.data()) == nullptr) {
            throw CInputError(system_error("cannot make a folder in " + folder.path(), errno));
        }
        path_ = pattern;
        arm_folder_removal_on_interrupt(path_, folder.created() ? folder.path() : "");
    }
    ~CStagingFolder()
    {
        // The files go first, because rmdir fails on a folder that still holds something. A name
        // whose file was never made, as after a failed mux, just makes its unlink fail.
        const CInterruptsHeld held;
        for (const std::string &name : names_) {
            ::unlink(file(name).c_str());
        }
        ::rmdir(path_.c_str());
        disarm_folder_removal_on_interrupt();
    }
    CStagingFolder(const CStagingFolder &) = delete;
    CStagingFolder &operator=(const CStagingFolder &) = delete;

    // The staged file's path; it is removed with the folder.
    std::string add(const std::string &name)
    {
        // Listed before the caller creates the file, so that one half written when an error or an
        // interrupt comes is removed too.
        names_.push_back(name);
        add_to_folder_removal(file(name));
        return file(name);
    }
    // Moves the staged files to their names in `folder`, in the order they
    // were added.
    void commit(const CPresentationFolder &folder)
    {
        // All of them or, when one cannot move, those before it.
        const CInterruptsHeld held;
        // rename puts the new file in place of an old one in a single step, so a player that opens
        // the name gets one or the other whole.
        for (const std::string &name : names_) {
            if (::rename(file(name).c_str(), folder.file(name).c_str()) != 0) {
                throw CInputError(system_error("cannot move " + name + " into place", errno));
            }
        }
        // The staged names are gone by now, and the destructor has only the folder itself to
        // remove.
        names_.clear();
    }

  private:
    std::string file(const std::string &name) const { return path_ + "/" + name; }

    std::string path_;
    std::vector<std::string> names_;
};

void write_whole_file(const std::string &path, const std::string &text)
{
    const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, kFileMode);
    if (fd < 0) {
        throw CInputError(system_error("cannot create " + path, errno));
    }
    size_t written = 0;
    // write may take fewer bytes than asked, so each turn goes on from what is written. An
    // interrupted call is tried again; a count of 0 is a failure, since going on could loop
    // without end. The error number is saved before close, which may set its own.
    while (written < text.size()) {
        const ssize_t count = ::write(fd, text.data() + written, text.size() - written);
        if (count < 0 && errno == EINTR) {
            continue;
        }
        if (count <= 0) {
            const int error = errno;
            ::close(fd);
            throw CInputError(system_error("writing " + path + " failed", error));
        }
        written += static_cast<size_t>(count);
    }
    if (::fsync(fd) != 0 || ::close(fd) != 0) {
        throw CInputError(system_error("writing " + path + " failed", errno));
    }
}

// The input's name without folder and extension, in characters a URL and
// a file name take as they are.
std::string stem_of(const std::string &path)
{
    if (path == kStandardInput) {
        return "stdin";
    }
    // Without a slash find_last_of gives npos, and npos + 1 is 0, so the whole path is the name.
    // Only the last extension goes, and a dot in front starts none: "clips/my film.en.mkv" gives
    // "my film.en", while ".mkv" stays.
    std::string name = path.substr(path.find_last_of('/') + 1);
    const size_t dot = name.find_last_of('.');
    if (dot != std::string::npos && dot > 0) {
        name.resize(dot);
    }
    // Works on bytes, so a character of two UTF-8 bytes becomes two underscores.
    for (char &c : name) {
        const bool plain = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') ||
                           (c >= '0' && c <= '9') || c == '-' || c == '_' || c == '.';
        if (!plain) {
            c = '_';
        }
    }
    // A path that ends in a slash leaves an empty name, and a leading dot would make a hidden
    // file: ".mkv" becomes "track.mkv".
    if (name.empty() || name[0] == '.') {
        name = "track" + name;
    }
    return name;
}

// The pointer leads into the job's track list, so a plan holds only while that list lives
// unchanged.
struct CPlannedFile {
    const CMuxTrack *track = nullptr;
    std::string name; // in DIR
    EDashContent content = EDashContent::video;
};

EDashContent content_of(const CMuxTrack &track)
{
    switch (track.input->codec().media_type) {
    case HOST_MEDIA_VIDEO:
        return EDashContent::video;
    case HOST_MEDIA_AUDIO:
        return EDashContent::audio;
    // Whatever is neither video nor audio counts as text; check_presentation then turns away the
    // codecs that cannot become WebVTT.
    default:
        return EDashContent::text;
    }
}

// One file per track, named after its input: "NAME.webm" or "NAME.vtt";
// an input of several tracks gives "NAME-1.webm", "NAME-2.webm"; names
// that would repeat get "-2", "-3".
std::vector<CPlannedFile> plan_files(const std::vector<CMuxTrack> &tracks)
{
    std::vector<CPlannedFile> files;
    std::vector<std::string> taken = {kDashManifestName};
    for (const CMuxTrack &track : tracks) {
        // Tracks of one input share its reopening; an input given twice is
        // two inputs.
        const size_t siblings =
            std::count_if(tracks.begin(), tracks.end(), [&](const CMuxTrack &other) {
                return track.reopen ? other.reopen == track.reopen
                                    : other.input_name == track.input_name;
            });
        CPlannedFile file;
        file.track = &track;
        file.content = content_of(track);
        std::string base = stem_of(track.input_name);
        if (siblings > 1) {
            base += "-" + std::to_string(track.index_in_input + 1);
        }
        const std::string extension = file.content == EDashContent::text ? ".vtt" : ".webm";
        file.name = base + extension;
        // Each try starts again from the base: "a.mkv" and "a.mp4" of one track each give "a.webm"
        // and "a-2.webm", and a third such "a" gives "a-3.webm", not "a-2-3.webm".
        for (int n = 2; std::find(taken.begin(), taken.end(), file.name) != taken.end(); ++n) {
            file.name = base + "-" + std::to_string(n) + extension;
        }
        taken.push_back(file.name);
        files.push_back(file);
    }
    return files;
}

// Both the check before writing and the mux itself take their job from here, so that, apart from
// the date, what is checked is what is made. The output is left for the caller to set.
CMuxJob media_job(const CDashJob &dash, const CMuxTrack &track, int64_t date_utc)
{
    CMuxJob job;
    job.descriptor = dash.webm;
    job.tracks = {track};
    job.format.date_utc = date_utc;
    job.format.title = dash.title;
    job.format.tags = dash.tags;
    job.format.cue_point_per_cluster = true;
    job.show_progress = dash.show_progress;
    return job;
}

// Everything that can be found wrong before a file is written: an output
// name taken by a folder or an input, a track WebM cannot carry, subtitles
// a WebVTT file cannot take, a presentation without audio or video.
void check_presentation(const CDashJob &dash, const CPresentationFolder &folder,
                        const std::vector<CPlannedFile> &files)
{
    std::vector<std::string> names = {kDashManifestName};
    bool has_media = false;
    for (const CPlannedFile &file : files) {
        names.push_back(file.name);
        if (file.content == EDashContent::text) {
            if (!becomes_webvtt(file.track->input->codec().codec_id)) {
                throw CInputError(file.track->input_name + ": its subtitles (" +
                                  file.track->input->description() +
                                  ") cannot become the WebVTT file of a DASH presentation; "
                                  "SRT and WebVTT subtitles can");
            }
            continue;
        }
        has_media = true;
        // An error of the named kind goes on as it is; another gets the input's name in front, so
        // that the user can tell which track it is about.
        try {
            check_mux_header(media_job(dash, *file.track, 0));
        } catch (const CNamedInputError &) {
            throw;
        } catch (const CInputError &error) {
            throw CInputError(file.track->input_name + ": " + error.what());
        }
    }
    // Only media files set the manifest's duration and buffer time in run_dash; subtitles alone
    // would leave both at 0.
    if (!has_media) {
        throw CUsageError("--dash needs an audio or video input");
    }
    // An existing regular file passes, as commit replaces it. The comparison with the inputs keeps
    // commit from replacing a file that the run reads.
    for (const std::string &name : names) {
        const COutputTarget target = resolve_output(folder.file(name));
        if (target.exists && !target.regular) {
            throw CInputError(target.name + " exists and is not a regular file");
        }
        check_output_is_no_input(target, dash.input_paths);
    }
}

// A subsegment lasts until the next one starts, the last until the file's end: starts at 0, 2 and
// 5 s with an end at 6 s make 2, 3 and 1 s, so the result is 3 s. Without subsegments it is 0.
int64_t longest_subsegment_ns(const CDashFileIndex &index)
{
    int64_t longest = 0;
    for (size_t i = 0; i < index.subsegments.size(); ++i) {
        const int64_t end =
            i + 1 < index.subsegments.size() ? index.subsegments[i + 1].start_ns : index.end_ns();
        longest = std::max(longest, end - index.subsegments[i].start_ns);
    }
    return longest;
}

// The average over the whole file, rounded up: 1000 bytes in 3 s are 2666.7 bits a second, so
// 2667. The result is at least 1, also when there is no duration to divide by.
uint64_t bits_per_second(uint64_t bytes, int64_t duration_ns)
{
    if (duration_ns <= 0) {
        return 1;
    }
    const double seconds = static_cast<double>(duration_ns) / kNsPerSecond;
    return std::max<uint64_t>(
        1, static_cast<uint64_t>(std::ceil(static_cast<double>(bytes) * kBitsPerByte / seconds)));
}

CDashRepresentation media_representation(const CPlannedFile &file, const CDashFileIndex &index,
                                         const CMuxSummary &summary)
{
    CDashRepresentation r;
    r.content = file.content;
    r.id = file.name.substr(0, file.name.find_last_of('.'));
    r.file = file.name;
    r.language = file.track->language;
    r.bandwidth = bits_per_second(index.file_size, index.duration_ns);
    r.width = index.width;
    r.height = index.height;
    r.sampling_rate = static_cast<uint64_t>(std::llround(index.sampling_frequency));
    r.channels = index.channels;
    r.initialization = index.initialization;
    r.index = index.cues;
    CVideoLoad load;
    load.width = index.width;
    load.height = index.height;
    load.bits_per_second = static_cast<double>(r.bandwidth);
    // The mux job held one track, so its packets are this file's: 240 of them in 10 s give a rate
    // of 24. Without a duration the rate keeps its default, which avoids a division by zero.
    if (index.duration_ns > 0) {
        load.frames_per_second = static_cast<double>(summary.packets) * kNsPerSecond /
                                 static_cast<double>(index.duration_ns);
    }
    r.codecs = dash_codecs(index.codec_id, index.codec_private, load);
    return r;
}

std::string summary_line(const std::string &path, const std::string &what, int64_t duration_ms,
                         uint64_t bytes)
{
    return path + ": " + what + ", duration " + format_clock_time(duration_ms) + ", " +
           format_size(static_cast<int64_t>(bytes)) + "\n";
}

} // namespace

void run_dash(const CDashJob &dash)
{
    const auto start = std::chrono::steady_clock::now();
    // Declared before the staging folder and so destroyed after it: rmdir can remove a DIR made by
    // this run only once the staging folder is gone.
    CPresentationFolder folder(dash.folder);
    const std::vector<CPlannedFile> files = plan_files(dash.tracks);
    check_presentation(dash, folder, files);
    CStagingFolder staging(folder);
    // The files of a presentation share one DateUTC.
    const int64_t date_utc = static_cast<int64_t>(std::time(nullptr));

    CDashManifest manifest;
    // Printed only after the commit, so a failed run lists no file as made.
    std::string lines;
    for (const CPlannedFile &file : files) {
        const std::string staged = staging.add(file.name);
        const std::string shown = folder.file(file.name);
        if (file.content == EDashContent::text) {
            const CSubtitles subtitles = read_subtitles(*file.track->input);
            const std::vector<CSubtitleCue> &cues = subtitles.cues;
            const std::string text = webvtt_file(subtitles);
            write_whole_file(staged, text);
            CDashRepresentation r;
            r.content = EDashContent::text;
            r.id = file.name.substr(0, file.name.find_last_of('.'));
            r.file = file.name;
            r.language = file.track->language;
            r.codecs = "wvtt";
            // The last cue's end stands for the duration of the subtitles; without cues it is 0,
            // and the bandwidth becomes 1.
            const int64_t end_ms = cues.empty() ? 0 : cues.back().end_ms;
            r.bandwidth = bits_per_second(text.size(), end_ms * kNsPerMs);
            manifest.representations.push_back(r);
            lines += shown + ": WebVTT, " + std::to_string(cues.size()) + " cues, " +
                     format_size(static_cast<int64_t>(text.size())) + "\n";
            continue;
        }
        CMuxJob job = media_job(dash, *file.track, date_utc);
        // The mux writes to the staged path but carries the name in DIR, the one the user knows.
        job.output = resolve_output(staged);
        job.output.name = shown;
        const CMuxSummary summary = run_mux(job);
        CDashFileIndex index;
        // The byte ranges are read from the finished file, so this must come after run_mux has
        // returned.
        try {
            const CMappedFile written(staged);
            index = read_dash_file_index(written.view());
        } catch (const CInputError &error) {
            throw CInputError(shown + ": " + error.what());
        }
        manifest.representations.push_back(media_representation(file, index, summary));
        // The media file that ends last gives the duration, and the longest subsegment among them
        // the buffer time; subtitle files count for neither.
        manifest.duration_ns = std::max(manifest.duration_ns, index.end_ns());
        manifest.min_buffer_ns = std::max(manifest.min_buffer_ns, longest_subsegment_ns(index));
        lines += summary_line(shown, file.track->input->description(), index.duration_ns / kNsPerMs,
                              index.file_size);
    }
    const std::string mpd = mpd_text(manifest);
    // Added last and therefore moved last: the new manifest takes its place only after the files
    // it lists.
    write_whole_file(staging.add(kDashManifestName), mpd);
    staging.commit(folder);
    // Comes after the commit, since an exception before this point has to leave the destructor
    // free to remove a folder the run made.
    folder.keep();
    if (!dash.quiet) {
        const std::chrono::duration<double> elapsed = std::chrono::steady_clock::now() - start;
        char tail[64];
        std::snprintf(tail, sizeof tail, " in %.2f s\n", elapsed.count());
        std::fputs(lines.c_str(), stdout);
        std::printf("%s: %zu representations, duration %s%s",
                    folder.file(kDashManifestName).c_str(), manifest.representations.size(),
                    format_clock_time(manifest.duration_ns / kNsPerMs).c_str(), tail);
    }
}
