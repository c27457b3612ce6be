/*
 * Turns a path, or a byte source already open, into a list of tracks by choosing one reader from a
 * single table of formats. A path is opened as a source first, and both entry points then share
 * one route: settle the kind, refuse options that do not fit it, run the reader. The source is
 * handed along by move, so whatever needs its name or first bytes has to look before the reader
 * takes it. The same table also supplies the kind names in error messages and the help text.
 */
#include "tools/mkvmux/inputs/input_open.h"

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cstring>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "tools/mkvmux/inputs/content_recognition.h"
#include "tools/mkvmux/inputs/mapped_file.h"
#include "tools/mkvmux/inputs/stream_input.h"

namespace {

// A kind needs both a row in kFormats, or no lookup finds it, and a case in read_as, or opening it
// ends in an error.
enum class EInputKind {
    ivf,
    h264,
    hevc,
    obu,
    adts,
    mpeg_audio,
    ac3,
    flac,
    ogg,
    wav,
    srt,
    ssa,
    webvtt,
    matroska
};

struct CInputFormat {
    EInputKind kind;
    const char *extensions; // space-separated, lower case; the first names the kind
    const char *name;
};

// No word stands in two rows, so the order of the rows does not decide which kind is found, only
// the order in which the kinds are printed. The names recognise_content returns are looked up here
// too, so each must be a word of some row.
const CInputFormat kFormats[] = {
    {EInputKind::ivf, "ivf", "IVF (VP8, VP9, AV1)"},
    {EInputKind::h264, "h264 264 avc", "H.264 Annex-B"},
    {EInputKind::hevc, "hevc 265 h265", "HEVC Annex-B"},
    {EInputKind::obu, "obu", "AV1 OBU stream"},
    {EInputKind::adts, "aac adts", "ADTS AAC"},
    {EInputKind::mpeg_audio, "mp3 mp2 mp1 mpa", "MPEG audio"},
    {EInputKind::ac3, "ac3", "AC-3"},
    {EInputKind::flac, "flac", "FLAC"},
    {EInputKind::ogg, "ogg oga ogv opus", "Ogg Vorbis/Opus/Theora"},
    {EInputKind::wav, "wav", "WAV (PCM, IMA ADPCM)"},
    {EInputKind::srt, "srt", "SRT"},
    {EInputKind::ssa, "ssa ass", "SSA/ASS"},
    {EInputKind::webvtt, "vtt webvtt", "WebVTT"},
    {EInputKind::matroska, "mkv mka mks webm", "Matroska, WebM"},
};

std::string extension_of(const std::string &path)
{
    const size_t slash = path.find_last_of('/');
    const size_t dot = path.find_last_of('.');
    // A dot before the last slash belongs to a directory: "/a.b/clip" has no extension, while
    // "/a.b/clip.MKV" gives "mkv".
    if (dot == std::string::npos || (slash != std::string::npos && dot < slash)) {
        return "";
    }
    std::string extension = path.substr(dot + 1);
    // tolower is undefined for negative values other than EOF, so the bytes are passed as unsigned
    // char; a name may hold bytes above 127.
    std::transform(extension.begin(), extension.end(), extension.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return extension;
}

bool lists(const char *extensions, const std::string &extension)
{
    // The spaces around both sides make only whole words match: "264" is found in " h264 264 avc
    // ", but "26" is not.
    const std::string padded = std::string(" ") + extensions + " ";
    return !extension.empty() && padded.find(" " + extension + " ") != std::string::npos;
}

// Returns a pointer into kFormats, so two results can be compared by address. The match is
// case-sensitive: extension_of lowers its result, but a name given as an option is compared as it
// stands.
const CInputFormat *format_named(const std::string &name)
{
    for (const CInputFormat &format : kFormats) {
        if (lists(format.extensions, name)) {
            return &format;
        }
    }
    return nullptr;
}

const CInputFormat *find_format(const std::string &path, IByteSource &source)
{
    // A known extension settles the kind without a look at the content; if the content disagrees,
    // the reader fails and read_with_hint explains.
    if (const CInputFormat *format = format_named(extension_of(path))) {
        return format;
    }
    const char *kind = recognise_content(source.bytes(0, kRecognitionBytes));
    return kind != nullptr ? format_named(kind) : nullptr;
}

// A regular file is mapped; anything else is read as a stream.
CSharedSource open_source(const std::string &path)
{
    // dup gives the source a descriptor of its own, so closing that one leaves the process's
    // standard input open.
    const bool standard_input = path == kStandardInput;
    const int fd =
        standard_input ? ::dup(STDIN_FILENO) : ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) {
        throw CInputError(std::strerror(errno));
    }
    struct stat info {};
    if (::fstat(fd, &info) != 0) {
        // close may change errno, so the cause is kept first.
        const int error = errno;
        ::close(fd);
        throw CInputError(std::strerror(error));
    }
    // Opening a directory read-only succeeds, so it has to be told apart here.
    if (S_ISDIR(info.st_mode)) {
        ::close(fd);
        throw CInputError("is a directory");
    }
    // The test is on the descriptor, not the path, so standard input redirected from a regular
    // file is mapped as well.
    if (S_ISREG(info.st_mode)) {
        return std::make_shared<CMappedFile>(path, fd, static_cast<size_t>(info.st_size));
    }
    return std::make_shared<CStreamInput>(path, fd);
}

// Kinds whose streams carry no timestamps: timed at a frame rate.
bool takes_frame_rate(EInputKind kind)
{
    return kind == EInputKind::h264 || kind == EInputKind::hevc || kind == EInputKind::obu;
}

// The rate holds a default when the user gave none; the flag beside it lets a reader tell the two
// apart.
CFrameRateOption frame_rate_option(const CInputOptions &options)
{
    CFrameRateOption option;
    option.given = options.has_frame_rate;
    option.rate = options.frame_rate;
    return option;
}

bool is_text_kind(EInputKind kind)
{
    return kind == EInputKind::srt || kind == EInputKind::ssa || kind == EInputKind::webvtt;
}

// The reader of the input's kind. An input whose name gave its kind but
// whose content the reader does not take is often misnamed: the error then
// says what its content looks like (content_kind, recognised from its first
// bytes before they were read).
CTrackList read_as(const CInputFormat &format, CSharedSource source, const CInputOptions &options,
                   CInputExtras *extras);

CTrackList read_with_hint(const CInputFormat &format, CSharedSource source,
                          const CInputOptions &options, const char *content_kind,
                          CInputExtras *extras)
{
    try {
        return read_as(format, std::move(source), options, extras);
    } catch (const CInputError &error) {
        const CInputFormat *looks_like =
            content_kind != nullptr ? format_named(content_kind) : nullptr;
        // Without a recognised kind, or when the content is of the kind already tried, a hint
        // would not help, and the reader's error goes on unchanged.
        if (looks_like == nullptr || looks_like->kind == format.kind) {
            throw;
        }
        // For Matroska content in a file named clip.srt, the message ends "looks like Matroska,
        // WebM (name it .mkv or give --input-format mkv)".
        const std::string extensions = looks_like->extensions;
        const std::string kind = extensions.substr(0, extensions.find(' '));
        throw CInputError(std::string(error.what()) + "; its content looks like " +
                          looks_like->name + " (name it ." + kind + " or give --input-format " +
                          kind + ")");
    }
}

CTrackList single(std::unique_ptr<CInputTrack> track)
{
    CTrackList tracks;
    // A unique_ptr cannot be copied out of an initializer list, so the track is moved in.
    tracks.push_back(std::move(track));
    return tracks;
}

} // namespace

CTrackList open_input(const std::string &path, const CInputOptions &options, CInputExtras *extras)
{
    return open_input(open_source(path), options, extras);
}

CTrackList open_input(CSharedSource source, const CInputOptions &options, CInputExtras *extras)
{
    const std::string path = source->name();
    // Tested before the kind is settled, so an empty input gets this message whatever its name.
    if (source->ends_at(0)) {
        throw CInputError("the file is empty");
    }
    const CInputFormat *format =
        options.kind.empty() ? find_format(path, *source) : format_named(options.kind);
    if (format == nullptr) {
        const std::string extension = extension_of(path);
        throw CInputError(std::string("unknown input kind (") +
                          (extension.empty() ? "no file extension" : "extension ." + extension) +
                          ") and its content is none that mkvmux reads; name the kind with "
                          "--input-format KIND, KIND one of " +
                          input_kind_names());
    }
    // read_as passes the rate to the readers of just these kinds; for another kind the option
    // would have no effect, so it is refused.
    if (options.has_frame_rate && !takes_frame_rate(format->kind)) {
        throw CUsageError("--fps applies only to H.264, HEVC and AV1 OBU inputs");
    }
    if (!options.charset.empty() && !is_text_kind(format->kind)) {
        throw CUsageError("--charset applies only to SRT, SSA/ASS and WebVTT inputs");
    }
    // False when the kind was named by option or recognised from content, since the extension then
    // did not decide it and no hint is due.
    const bool named_by_extension =
        options.kind.empty() && format_named(extension_of(path)) == format;
    // Must come before the move below: the reader takes the source and moves its window on, after
    // which the first bytes may be gone.
    const char *content_kind =
        named_by_extension ? recognise_content(source->bytes(0, kRecognitionBytes)) : nullptr;
    return read_with_hint(*format, std::move(source), options, content_kind, extras);
}

namespace {

// Only the Matroska reader receives extras; for the other kinds it stays as the caller passed it.
CTrackList read_as(const CInputFormat &format, CSharedSource source, const CInputOptions &options,
                   CInputExtras *extras)
{
    switch (format.kind) {
    case EInputKind::ivf:
        return single(open_ivf_track(std::move(source)));
    case EInputKind::obu:
        return single(open_obu_track(std::move(source), frame_rate_option(options)));
    case EInputKind::h264:
        return single(open_h264_track(std::move(source), frame_rate_option(options)));
    case EInputKind::hevc:
        return single(open_hevc_track(std::move(source), frame_rate_option(options)));
    case EInputKind::adts:
        return single(open_adts_track(std::move(source)));
    case EInputKind::mpeg_audio:
        return single(open_mpeg_audio_track(std::move(source)));
    case EInputKind::ac3:
        return single(open_ac3_track(std::move(source)));
    case EInputKind::flac:
        return single(open_flac_track(std::move(source)));
    case EInputKind::ogg:
        return open_ogg_tracks(std::move(source));
    case EInputKind::wav:
        return single(open_wav_track(std::move(source)));
    case EInputKind::srt:
        return single(open_srt_track(std::move(source), options.charset));
    case EInputKind::ssa:
        return single(open_ssa_track(std::move(source), options.charset));
    case EInputKind::webvtt:
        return single(open_webvtt_track(std::move(source), options.charset));
    case EInputKind::matroska:
        return open_matroska_tracks(std::move(source), extras);
    }
    // Reached only by a value without a case; as the switch has no default, compilers can warn
    // when a new kind is left out.
    throw CInputError("unknown input kind");
}

} // namespace

bool is_input_kind(const std::string &name)
{
    return format_named(name) != nullptr;
}

std::string input_kind_names()
{
    std::string names;
    for (const CInputFormat &format : kFormats) {
        const std::string extensions = format.extensions;
        // For a list of one word find returns npos, and substr then takes it whole: "ivf" stays
        // "ivf", "h264 264 avc" gives "h264".
        names += (names.empty() ? "" : " ") + extensions.substr(0, extensions.find(' '));
    }
    return names;
}

std::string supported_inputs()
{
    std::string text;
    for (const CInputFormat &format : kFormats) {
        text += std::string("  ") + format.name + ":";
        for (const char *c = format.extensions; *c != '\0'; ++c) {
            // The start is tested first, so c[-1] is never read before the string. "ssa ass"
            // becomes the line "  SSA/ASS: .ssa .ass".
            if (c == format.extensions || c[-1] == ' ') {
                text += " .";
            }
            if (*c != ' ') {
                text += *c;
            }
        }
        text += "\n";
    }
    return text;
}
