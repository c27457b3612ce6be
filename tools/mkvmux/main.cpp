// mkvmux: a command-line host of the matroskaenc plug-in. It reads
// elementary streams and simple files, fills the host records as a demuxer
// would, interleaves the packets by time and drives the plug-in's three
// callbacks into a Matroska or WebM file.
#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include <sys/stat.h>
#include <unistd.h>

#include "matroskaenc/host_constants.h"
#include "tools/mkvmux/attachment_list.h"
#include "tools/mkvmux/cli_options.h"
#include "tools/mkvmux/demo/demo_tracks.h"
#include "tools/mkvmux/font_search.h"
#include "tools/mkvmux/inputs/input_open.h"
#include "tools/mkvmux/inputs/mapped_file.h"
#include "tools/mkvmux/inputs/parsers/ssa_styles.h"
#include "tools/mkvmux/inputs/shifted_track.h"
#include "tools/mkvmux/media_time.h"
#include "tools/mkvmux/mux_session.h"
#include "tools/mkvmux/output/dash_presentation.h"
#include "tools/mkvmux/output/plugin_loader.h"
#include "tools/mkvmux/output/progress_line.h"
#include "tools/mkvmux/report.h"
#include "tools/mkvmux/track_tags.h"

namespace {

// main() returns 2 for a CUsageError and 1 for other exceptions.
constexpr int kExitFailure = 1;
constexpr int kExitUsage = 2;

// The tracks of the mux and what keeps them alive.
struct CTrackSet {
    // The input pointers in tracks point into these objects, so the set has to live until the mux
    // is done. Entry i of owned, of tracks and of default_choices belong to the same track.
    CTrackList owned;
    std::vector<CMuxTrack> tracks;
    std::vector<EDefaultChoice> default_choices; // one per track
    // What the inputs hold for the whole file (a Matroska input's title,
    // tags and attachments), by input, in their order.
    std::vector<std::pair<std::string, CInputExtras>> kept;
};

// A regular file, or standard input redirected from one.
bool is_regular_file(const std::string &path)
{
    struct stat info {};
    const int status =
        path == kStandardInput ? ::fstat(STDIN_FILENO, &info) : ::stat(path.c_str(), &info);
    // A path that cannot be examined counts as not regular, and add_input_tracks() then gives its
    // tracks no reopen function.
    return status == 0 && S_ISREG(info.st_mode);
}

// Called for the first opening and again for the reopen function, so that both read the file by
// the same rules.
CInputOptions input_options(const CInputSpec &wanted)
{
    CInputOptions options;
    options.kind = wanted.kind;
    options.charset = wanted.charset;
    options.has_frame_rate = wanted.has_frame_rate;
    if (wanted.has_frame_rate) {
        options.frame_rate = wanted.frame_rate;
    }
    return options;
}

// Puts the path in front of an error but throws the same type again, because main() chooses the
// exit code by the type.
CTrackList open_named_input(const CInputSpec &wanted, CInputExtras &extras)
{
    try {
        const CWarningScope scope(wanted.path);
        return open_input(wanted.path, input_options(wanted), &extras);
    } catch (const CUsageError &error) {
        throw CUsageError(wanted.path + ": " + error.what());
    } catch (const CInputError &error) {
        throw CInputError(wanted.path + ": " + error.what());
    }
}

std::vector<int32_t> media_types_of(const CTrackList &tracks)
{
    std::vector<int32_t> types;
    for (const auto &track : tracks) {
        types.push_back(track->codec().media_type);
    }
    return types;
}

// The selected tracks, in their order; the others are closed, so that
// nothing of them is read.
CTrackList selected_tracks(const CInputSpec &wanted, CTrackList tracks,
                           std::vector<size_t> &numbers)
{
    // An index may come only once: a second move from the same entry would put a null pointer into
    // selected, which is dereferenced below.
    const std::vector<size_t> chosen =
        select_tracks(wanted.tracks, media_types_of(tracks), wanted.path);
    CTrackList selected;
    numbers.clear();
    for (const size_t index : chosen) {
        // The move leaves null behind. What is still in tracks was not chosen and is closed when
        // the parameter is destroyed.
        selected.push_back(std::move(tracks[index]));
        // Numbers count from 1, as --track does: index 2 is kept as 3. add_input_tracks() takes
        // the 1 off again.
        numbers.push_back(index + 1);
    }
    std::string usable;
    for (size_t i = 0; i < tracks.size(); ++i) {
        if (tracks[i] == nullptr || tracks[i]->metadata().unusable.empty()) {
            usable += (usable.empty() ? "" : ",") + std::to_string(i + 1);
        }
    }
    for (size_t i = 0; i < selected.size(); ++i) {
        const std::string &why = selected[i]->metadata().unusable;
        if (!why.empty()) {
            throw CInputError(wanted.path + ": track " + std::to_string(numbers[i]) + " (" +
                              selected[i]->description() + ") cannot be muxed: " + why +
                              (usable.empty() ? "" : "; leave it out with --track " + usable));
        }
    }
    return selected;
}

// --aspect and the colour options apply to the input's video tracks.
void check_video_options(const CInputSpec &wanted, const CTrackList &tracks)
{
    if (!wanted.has_aspect && wanted.colour_options.empty()) {
        return;
    }
    // These are the selected tracks, so --aspect on a file whose video track was left out by
    // --track is an error. One video track is enough; add_input_tracks() leaves the options off
    // the other tracks.
    for (const auto &track : tracks) {
        if (track->codec().media_type == HOST_MEDIA_VIDEO) {
            return;
        }
    }
    const std::string option =
        wanted.has_aspect ? std::string("--aspect") : wanted.colour_options.front();
    throw CUsageError(wanted.path + ": " + option + " applies only to video inputs");
}

// --default as told, else what the input states (a track it marks as no
// default stays none), else the automatic choice.
EDefaultChoice default_choice_of(const CInputSpec &wanted, const CTrackMetadata &metadata)
{
    // Tested first, so a disabled track is never the default, even with --default yes.
    if (wanted.disabled || (metadata.states_flags && !metadata.enabled)) {
        return EDefaultChoice::no;
    }
    if (wanted.default_choice != EDefaultChoice::automatic) {
        return wanted.default_choice;
    }
    // A track the input marks as default becomes automatic, not yes. If an input marks two audio
    // tracks so, choose_default_tracks() gives the flag to the first only, where two yes choices
    // would both get it.
    return metadata.states_flags && !metadata.default_track ? EDefaultChoice::no
                                                            : EDefaultChoice::automatic;
}

// Opens one input, keeps the selected tracks, shifts them and appends them to the set with the
// options applied. Where the command line and the input both give a value, the command line wins.
// Chapters go to the caller's list, and what concerns the whole file goes to set.kept.
void add_input_tracks(const CInputSpec &wanted, CTrackSet &set, std::vector<CChapter> &chapters)
{
    CInputExtras extras;
    std::vector<size_t> numbers;
    CTrackList opened = open_named_input(wanted, extras);
    // Counted before the list is moved away and cut down. It is the number of tracks in the file,
    // which is also the length of the list a reopen function returns.
    const size_t input_tracks = opened.size();
    CTrackList tracks = selected_tracks(wanted, std::move(opened), numbers);
    check_video_options(wanted, tracks);
    // The chapters are taken over with the times the input gives; sync_ms is applied to the tracks
    // only.
    chapters.insert(chapters.end(), extras.chapters.begin(), extras.chapters.end());
    if (!extras.title.empty() || !extras.file_tags.empty() || !extras.attachments.empty()) {
        // Only the title, the file tags and the attachments are read from kept later, and the
        // chapters have just been copied, so the rest need not be held through the mux.
        extras.chapters.clear();
        extras.tags.clear();
        set.kept.emplace_back(wanted.path, std::move(extras));
    }
    const int64_t sync_ms = wanted.sync_ms;
    // sync_ms is captured by value because the reopen function below keeps a copy of this lambda
    // after the call has ended. The null test is for reopened lists, where closed tracks leave
    // gaps.
    const auto shifted = [sync_ms](CTrackList list) {
        for (auto &track : list) {
            if (track && sync_ms != 0) {
                track = shift_track(std::move(track), sync_ms);
            }
        }
        return list;
    };
    tracks = shifted(std::move(tracks));
    // A file can be read again, by the dry run before the mux; a pipe is
    // read once. Read again, it gives all its tracks; those not selected
    // are closed at once.
    std::shared_ptr<const CReopenInput> reopen;
    if (is_regular_file(wanted.path)) {
        // Copies, since the lambda is called after this function has returned, when wanted and
        // numbers may be gone.
        const std::string path = wanted.path;
        const CInputOptions options = input_options(wanted);
        const std::vector<size_t> kept = numbers;
        reopen = std::make_shared<const CReopenInput>([path, options, shifted, kept]() {
            CTrackList all = open_input(path, options);
            // Closed tracks stay in the list as null, so positions still match index_in_input.
            // With tracks 1 and 3 of three selected, kept is {1, 3} and the result is track, null,
            // track.
            for (size_t i = 0; i < all.size(); ++i) {
                if (std::find(kept.begin(), kept.end(), i + 1) == kept.end()) {
                    all[i].reset();
                }
            }
            return shifted(std::move(all));
        });
    }
    // From here the position in tracks counts selected tracks only; numbers leads back to the
    // position in the file. With tracks 1 and 3 selected, the second round has selected 1 and
    // index 2.
    for (size_t selected = 0; selected < tracks.size(); ++selected) {
        std::unique_ptr<CInputTrack> &track = tracks[selected];
        const size_t index = numbers[selected] - 1;
        const CTrackMetadata &stated = track->metadata();
        CMuxTrack mux;
        // A plain pointer to the object that set.owned takes over at the end of the round. Moving
        // the unique_ptr does not move the object, so the pointer stays good.
        mux.input = track.get();
        mux.input_name = wanted.path;
        mux.language = wanted.language.empty() ? stated.language : wanted.language;
        const CNamedTags named =
            track_name_and_tags(track->tags(), wanted.tags, wanted.name, stated.name);
        mux.name = named.name;
        mux.tags = named.tags;
        // The options can set disabled and forced but not clear them: a track the input states as
        // forced stays forced without the option. What the input says counts only if it states
        // flags at all.
        mux.disabled = wanted.disabled || (stated.states_flags && !stated.enabled);
        mux.forced = wanted.forced || (stated.states_flags && stated.forced);
        const bool video = track->codec().media_type == HOST_MEDIA_VIDEO;
        const CAspect stated_aspect{{track->aspect_num(), track->aspect_den()}, false};
        // --aspect replaces the input's own aspect on video tracks only; an audio or subtitle
        // track in the same file keeps its stated values.
        const CRational aspect =
            plugin_pixel_aspect(track->codec().width, track->codec().height,
                                wanted.has_aspect && video ? wanted.aspect : stated_aspect);
        mux.aspect_num = static_cast<int32_t>(aspect.num);
        mux.aspect_den = static_cast<int32_t>(aspect.den);
        if (video) {
            // The input's colour is the base and the options are laid over it, so the order of
            // these two lines matters.
            mux.colour = track->colour();
            mux.colour.overlay(wanted.colour);
        }
        // The tracks of one input share a single function, which returns all of them at once. The
        // pointer is null for an input that can be read only once.
        mux.reopen = reopen;
        mux.index_in_input = index;
        mux.input_tracks = input_tracks;
        set.tracks.push_back(mux);
        set.default_choices.push_back(default_choice_of(wanted, stated));
        // Has to come last in the round: it empties track, which is used up to here.
        set.owned.push_back(std::move(track));
    }
}

// The longest name, "subtitles", has nine letters, which is the width list_input() gives this
// column.
const char *media_type_name(int32_t media_type)
{
    switch (media_type) {
    case HOST_MEDIA_VIDEO:
        return "video";
    case HOST_MEDIA_AUDIO:
        return "audio";
    case HOST_MEDIA_SUBTITLE:
        return "subtitles";
    default:
        return "data";
    }
}

// The end of the track's last packet: what the input states, else read.
int64_t track_duration_ms(CInputTrack &track)
{
    // A stated duration saves reading the file. Without one the track is read to its end and is of
    // no use for muxing afterwards, which does not matter to --list.
    if (track.metadata().duration_ms != kUnknownDurationMs) {
        return track.metadata().duration_ms;
    }
    int64_t end = 0;
    CInputPacket packet;
    while (track.next_packet(packet)) {
        // The largest end counts, not that of the last packet read, since packets in decode order
        // may go back in presentation time: 80 + 40 ms followed by 40 + 40 ms ends at 120. A track
        // without packets gives 0.
        end = std::max(end, packet.pts_ms + packet.duration_ms);
    }
    return end;
}

// --list: "  1  video      VP9 320x240  eng  "name"  0:00:03.000".
void list_input(const CInputSpec &wanted)
{
    CInputExtras extras;
    CTrackList tracks = open_named_input(wanted, extras);
    std::printf("%s: %zu %s", wanted.path.c_str(), tracks.size(),
                tracks.size() == 1 ? "track" : "tracks");
    if (!extras.chapters.empty()) {
        std::printf(", %zu chapters", extras.chapters.size());
    }
    if (!extras.attachments.empty()) {
        std::printf(", %zu attachments", extras.attachments.size());
    }
    std::printf("\n");
    for (size_t i = 0; i < tracks.size(); ++i) {
        CInputTrack &track = *tracks[i];
        const CTrackMetadata &stated = track.metadata();
        int64_t duration = 0;
        // Finding the duration may read the whole track, so input errors can turn up here after
        // the file was opened well; they get the path in front as in open_named_input().
        try {
            const CWarningScope scope(wanted.path);
            duration = track_duration_ms(track);
        } catch (const CInputError &error) {
            throw CInputError(wanted.path + ": " + error.what());
        }
        std::string flags;
        // Without stated flags the column stays empty, so that values the input never gave are not
        // shown as facts.
        if (stated.states_flags) {
            flags += stated.default_track ? " default" : "";
            flags += stated.forced ? " forced" : "";
            flags += stated.enabled ? "" : " disabled";
        }
        // The strings built inside this call live until printf returns, which is what makes their
        // c_str() pointers usable here.
        std::printf(
            "  %zu  %-9s  %s  %s  %s  %s%s%s\n", i + 1, media_type_name(track.codec().media_type),
            track.description().c_str(), stated.language.empty() ? "und" : stated.language.c_str(),
            stated.name.empty() ? "-" : ("\"" + stated.name + "\"").c_str(),
            format_clock_time(duration).c_str(), flags.c_str(),
            stated.unusable.empty() ? ""
                                    : ("  (cannot be muxed: " + stated.unusable + ")").c_str());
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
        // Later tracks are looked at too, because a yes further on takes the default from an
        // earlier automatic track. Within one type, automatic, yes gives false, true; no,
        // automatic, automatic gives false, true, false. Disabled tracks carry no and so do not
        // use up the first place.
        for (size_t k = 0; k < set.tracks.size(); ++k) {
            if (set.tracks[k].input->codec().media_type != type) {
                continue;
            }
            const EDefaultChoice choice = set.default_choices[k];
            if (choice == EDefaultChoice::yes || (k < i && choice == EDefaultChoice::automatic)) {
                chosen = true;
            }
        }
        const EDefaultChoice choice = set.default_choices[i];
        set.tracks[i].default_track =
            choice == EDefaultChoice::yes || (choice == EDefaultChoice::automatic && !chosen);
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
        // The reopen function holds this plain pointer, so it may be called only while the set
        // that owns the track is alive. Each call makes a new track from the start and leaves the
        // stored one where it is.
        const CMemoryTrack *stored = demo.track.get();
        mux.reopen = std::make_shared<const CReopenInput>([stored]() {
            CTrackList list;
            list.push_back(stored->from_start());
            return list;
        });
        set.tracks.push_back(mux);
        set.default_choices.push_back(EDefaultChoice::automatic);
        set.owned.push_back(std::move(demo.track));
    }
}

// The chapters of the chapter files, of --chapter and of the inputs, by
// time.
std::vector<CChapter> collect_chapters(const CMuxSettings &settings,
                                       const std::vector<CChapter> &input_chapters)
{
    std::vector<CChapter> chapters = input_chapters;
    for (const std::string &path : settings.chapter_files) {
        try {
            const CMappedFile file(path);
            for (CChapter &chapter : parse_chapter_file(file.view())) {
                // Lets warn_of_chapters_past_end() name the chapter file a late chapter came from.
                chapter.source = path;
                chapters.push_back(std::move(chapter));
            }
        } catch (const CInputError &error) {
            throw CInputError(path + ": " + error.what());
        }
    }
    chapters.insert(chapters.end(), settings.chapters.begin(), settings.chapters.end());
    // The sort is stable, so chapters with the same start keep the order they were added in:
    // inputs, then chapter files, then --chapter.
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
    for (const CAttachOption &attachment : settings.attachments) {
        paths.push_back(attachment.path);
    }
    return paths;
}

// The folder a file is in; "." for a bare name, none for standard input.
std::string folder_of(const std::string &path)
{
    if (path == kStandardInput) {
        return "";
    }
    const size_t slash = path.find_last_of('/');
    // "a/b.ass" gives "a" and "b.ass" gives ".". For "/b.ass" the part before the slash is empty,
    // which the caller would take as no folder, so the root is spelled out.
    return slash == std::string::npos ? "." : slash == 0 ? "/" : path.substr(0, slash);
}

// --attach-fonts: the fonts the styles of an input's SSA/ASS tracks name,
// found beside the input or in a --fonts-dir, attached; a font found
// nowhere is warned of.
void attach_style_fonts(const CInputSpec &wanted, const CMuxSettings &settings,
                        const std::vector<CMuxTrack> &tracks, std::vector<CAttachmentFile> &list)
{
    std::vector<std::string> folders;
    // Standard input has no folder to search, which leaves only the --fonts-dir folders.
    if (!folder_of(wanted.path).empty()) {
        folders.push_back(folder_of(wanted.path));
    }
    folders.insert(folders.end(), settings.fonts_dirs.begin(), settings.fonts_dirs.end());
    bool scripts = false;
    for (const CMuxTrack &track : tracks) {
        const HostCodecContext &codec = track.input->codec();
        if (codec.codec_id != HOST_CODEC_SSA) {
            continue;
        }
        scripts = true;
        // The styles are read from the codec configuration, so no packet of the track is used up
        // before the mux. The view only points into the track's data and is needed just for this
        // call.
        const std::vector<std::string> fonts = ssa_style_fonts(
            CByteView(codec.codec_config, static_cast<size_t>(codec.codec_config_size)));
        const CWarningScope scope(wanted.path);
        for (const CFontFiles &found : find_font_files(fonts, folders)) {
            if (found.paths.empty()) {
                report_warning("font \"" + found.font +
                               "\" of its styles is neither beside it nor in a --fonts-dir: not "
                               "attached");
            }
            for (const std::string &path : found.paths) {
                add_attachment(list, load_attachment(path, "",
                                                     path + " (font \"" + found.font + "\" of " +
                                                         wanted.path + ")"));
            }
        }
    }
    // Only --attach-fonts given for this very input fails without a script. Given for the whole
    // mux, it runs over every input and may well meet some without styles.
    if (!scripts && wanted.attach_fonts) {
        throw CUsageError(wanted.path + ": --attach-fonts applies to SSA/ASS inputs");
    }
}

void check_fonts_dirs(const CMuxSettings &settings)
{
    for (const std::string &folder : settings.fonts_dirs) {
        struct stat info {};
        // stat() follows links, so a link to a folder is accepted.
        if (::stat(folder.c_str(), &info) != 0) {
            throw CUsageError("--fonts-dir " + folder + ": " + std::strerror(errno));
        }
        if (!S_ISDIR(info.st_mode)) {
            throw CUsageError("--fonts-dir " + folder + ": not a directory");
        }
    }
}

// The title, tags and attachments the inputs give the whole file: the
// first input's title unless --title gives one, every input's tags with
// those of --tag before the first input in their place, and the inputs'
// attachments after those of --attach (a WebM output leaves them out, with
// a warning).
void take_input_extras(const CTrackSet &set, bool webm, CMuxJob &job)
{
    std::vector<CTrackTag> input_tags;
    for (const auto &[path, extras] : set.kept) {
        // Needs the --title text in job.format already, or an input's title would win over it. An
        // input without a title is passed over, so the second input's title is used when the first
        // has none.
        if (job.format.title.empty()) {
            job.format.title = extras.title;
        }
        input_tags.insert(input_tags.end(), extras.file_tags.begin(), extras.file_tags.end());
        if (webm && !extras.attachments.empty()) {
            const CWarningScope scope(path);
            report_warning(
                std::to_string(extras.attachments.size()) +
                (extras.attachments.size() == 1 ? " attachment is" : " attachments are") +
                " left out: WebM files carry none");
            // Skips the attachments only; the title and tags of this input have been taken above.
            continue;
        }
        for (const CMatroskaAttachment &attachment : extras.attachments) {
            job.attachments.push_back(input_attachment(path, attachment));
        }
    }
    job.format.tags = merged_tags(input_tags, job.format.tags);
}

std::vector<CAttachmentFile> given_attachments(const CMuxSettings &settings)
{
    std::vector<CAttachmentFile> list;
    for (const CAttachOption &wanted : settings.attachments) {
        add_attachment(list,
                       load_attachment(wanted.path, wanted.media_type, "--attach " + wanted.path));
    }
    return list;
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
        // Regular files may be given twice, as each opening reads from the start. A path that
        // cannot be examined or is a folder is passed over, since this check is about streams
        // only.
        if (found != 0 || S_ISREG(status.st_mode) || S_ISDIR(status.st_mode)) {
            continue;
        }
        for (const CStreamInput &earlier : seen) {
            // Device and inode identify the stream, not the path, since one pipe can be reached by
            // several names. The paths are compared only to word the message.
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
        // A start equal to the duration already counts as past the end: in a file of 60000 ms a
        // chapter at 59999 passes and one at 60000 is warned of.
        if (chapter.start_ms < duration_ms) {
            continue;
        }
        // A chapter without a source file is reported under the output's name.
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
        // Stricter than is_regular_file(): standard input counts as no file here even when it is
        // redirected from one.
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
    // Set ahead of the first return, so the job carries both even without a split.
    job.split = settings.split;
    job.input_paths = input_paths(settings);
    if (job.split.mode == ESplitMode::none) {
        return;
    }
    if (job.output.stream) {
        throw CUsageError("--split writes the parts as files NAME-001.EXT, ...: " +
                          job.output.name + " is not a file");
    }
    if (job.split.mode == ESplitMode::chapters && job.chapters.empty()) {
        throw CUsageError("--split chapters needs chapters, and " + job.output.name +
                          " carries none");
    }
    // These cases need no reading ahead and leave has_cuts unset. Without chapters there is
    // nothing to share out among the parts, and --demo takes its tracks from no input that could
    // be opened again.
    if (job.chapters.empty() || job.split.mode == ESplitMode::chapters || settings.demo) {
        return;
    }
    if (!inputs_are_files(settings)) {
        if (job.split.mode == ESplitMode::size) {
            throw CUsageError("--split size= with chapters needs inputs that are files (the "
                              "parts' ends are found before the mux, to give each part its "
                              "chapters)");
        }
        return; // a part's chapters: those within its nominal duration
    }
    // A second set of tracks, read to the end and then dropped. Reading uses a track up, so the
    // set meant for the mux must not be touched here.
    CTrackSet first;
    std::vector<CChapter> chapters_again; // already in job.chapters
    // The inputs are opened for the second time, and their warnings were given the first time.
    set_warnings_quiet(true);
    for (const CInputSpec &wanted : settings.inputs) {
        add_input_tracks(wanted, first, chapters_again);
    }
    std::vector<CInputTrack *> tracks;
    std::vector<std::string> names;
    for (const CMuxTrack &track : first.tracks) {
        tracks.push_back(track.input);
        names.push_back(track.input_name);
    }
    // Reading may warn as well, so this comes before the warnings are set back to what the user
    // asked for.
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
    std::string extras;
    if (!job.chapters.empty()) {
        extras = ", " + std::to_string(job.chapters.size()) +
                 (job.chapters.size() == 1 ? " chapter" : " chapters");
    }
    if (!job.attachments.empty()) {
        extras += ", " + std::to_string(job.attachments.size()) +
                  (job.attachments.size() == 1 ? " attachment" : " attachments");
    }
    // Standard output may be the file itself.
    std::FILE *stream = job.output.name == kStandardStream ? stderr : stdout;
    std::string parts;
    // Gives " in 3 parts (a-001.mkv to a-003.mkv)", or " in 1 part (a-001.mkv)" with a single
    // name. Without parts the text stays empty.
    if (!summary.parts.empty()) {
        parts = " in " + std::to_string(summary.parts.size()) +
                (summary.parts.size() == 1 ? " part (" : " parts (") + summary.parts.front() +
                (summary.parts.size() > 1 ? " to " + summary.parts.back() : "") + ")";
    }
    std::fprintf(stream, "%s: %zu %s (%s)%s, duration %s, %s%s, %lld packets in %.2f s\n",
                 job.output.name.c_str(), job.tracks.size(),
                 job.tracks.size() == 1 ? "track" : "tracks", tracks.c_str(), extras.c_str(),
                 format_clock_time(summary.duration_ms).c_str(), format_size(summary.bytes).c_str(),
                 parts.c_str(), static_cast<long long>(summary.packets), seconds);
}

// --dash: a presentation of one file per track.
int run_dash_presentation(const CMuxSettings &settings)
{
    // Refused before an input is opened, so the user does not wait for a job that cannot be done.
    if (!settings.attachments.empty()) {
        throw CUsageError(settings.attachments.front().path +
                          ": --dash writes WebM files, which carry no attachments (--attach)");
    }
    CTrackSet set;
    std::vector<CChapter> chapters; // a presentation carries none
    for (const CInputSpec &wanted : settings.inputs) {
        add_input_tracks(wanted, set, chapters);
    }
    // The choice runs over the tracks of all inputs together, although each track gets a file of
    // its own: of two automatic audio tracks only the first is marked default.
    choose_default_tracks(set);
    // Has to stay in scope until run_dash() returns, since job.webm is taken from it.
    const CPlugin plugin = load_plugin(settings.plugin_path);
    CDashJob job;
    job.folder = settings.dash_folder;
    job.webm = plugin.webm;
    job.tracks = set.tracks;
    job.input_paths = input_paths(settings);
    // The progress line goes to a terminal only; with standard error redirected into a file it is
    // left out.
    job.show_progress = !settings.quiet && ::isatty(STDERR_FILENO) != 0;
    job.quiet = settings.quiet;
    // Title and tags come from the options alone here; what the inputs hold for the whole file
    // stays unused in set.kept.
    job.title = settings.title;
    job.tags = settings.tags;
    run_dash(job);
    return 0;
}

int run(const CMuxSettings &settings)
{
    if (!settings.dash_folder.empty()) {
        return run_dash_presentation(settings);
    }
    // Taken before the inputs are opened, so the time in the summary includes opening them and any
    // reading ahead for --split.
    const auto start = std::chrono::steady_clock::now();
    const bool webm = is_webm_output(settings);
    CTrackSet set;
    CMuxJob job;
    job.output = resolve_output(settings.output);
    // Both checks come before an input is opened or the output is written, so a wrong command line
    // cannot overwrite one of its own inputs or drain a pipe.
    check_output_is_no_input(job.output, input_paths(settings));
    check_streams_given_once(settings);
    if (job.output.appending) {
        const CWarningScope scope(job.output.name);
        report_warning("standard output is a file open for appending, where nothing written "
                       "can be changed: written as a live file, without Duration and Cues "
                       "(redirect with > for a complete file)");
    }
    check_fonts_dirs(settings);
    // Comes first of the three sources, which fixes the order of the attachments: those of
    // --attach, then fonts, then those the inputs hold.
    job.attachments = given_attachments(settings);
    if (settings.demo) {
        add_demo_tracks(webm, set);
        if (!webm) {
            job.chapters = demo_chapters();
        }
    } else {
        std::vector<CChapter> input_chapters;
        for (const CInputSpec &wanted : settings.inputs) {
            // Marks where this input's tracks begin, so the font search sees only them. With two
            // tracks in the set already, first is 2 and added starts at the third.
            const size_t first = set.tracks.size();
            add_input_tracks(wanted, set, input_chapters);
            if (wanted.attach_fonts || settings.attach_fonts) {
                const std::vector<CMuxTrack> added(set.tracks.begin() + first, set.tracks.end());
                attach_style_fonts(wanted, settings, added, job.attachments);
            }
        }
        // Called once all inputs are open, since their chapters are sorted together with those
        // from files and options.
        job.chapters = collect_chapters(settings, input_chapters);
    }
    // The title and tags of the options have to be in place before take_input_extras(), which
    // fills in only a missing title and merges its tags with these.
    job.format.title = settings.title;
    job.format.tags = settings.tags;
    take_input_extras(set, webm, job);
    if (settings.demo) {
        if (job.format.title.empty()) {
            job.format.title = kDemoTitle;
        }
        const std::vector<CTrackTag> tags = demo_tags();
        // The demo's tags go in front of those given with --tag, and its title is used only when
        // there is no other.
        job.format.tags.insert(job.format.tags.begin(), tags.begin(), tags.end());
    }
    // Has to see the complete set, and has to run before the tracks are copied into the job below,
    // or the copies would lack their default flags.
    choose_default_tracks(set);
    // Needs job.output and job.chapters filled in: it refuses a stream as output and finds the
    // cuts from the chapters.
    plan_split(settings, job);
    // Has to outlive run_mux(), as job.descriptor is taken from it. It is loaded after the inputs
    // are opened, so a fault in an input is reported first.
    const CPlugin plugin = load_plugin(settings.plugin_path);
    job.descriptor = webm ? plugin.webm : plugin.matroska;
    // Copies the entries but not the inputs behind them; set still owns those and has to stay
    // alive past print_summary(), which asks them for their descriptions.
    job.tracks = set.tracks;
    job.show_progress = !settings.quiet && ::isatty(STDERR_FILENO) != 0;
    job.webm_advice = settings.format == EOutputFormat::webm
                          ? "leave out --format webm to write Matroska"
                          : "write a .mkv file instead";
    job.fail_writes_after = settings.fail_writes_after;
    const CMuxSummary summary = run_mux(job);
    // Possible only now, as the duration is known once the mux has run.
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
        // Has to come before list_input() and run(), whose opening of the inputs can already give
        // warnings.
        set_warnings_quiet(settings.quiet);
        if (settings.list) {
            for (const CInputSpec &input : settings.inputs) {
                list_input(input);
            }
            return 0;
        }
        return run(settings);
    } catch (const CUsageError &error) {
        // This handler stands ahead of the general one, so that a usage error gets the hint at
        // --help and an exit code of its own.
        std::fprintf(stderr, "mkvmux: %s\nTry 'mkvmux --help'.\n", error.what());
        return kExitUsage;
    } catch (const std::exception &error) {
        std::fprintf(stderr, "mkvmux: %s\n", error.what());
        return kExitFailure;
    }
}
