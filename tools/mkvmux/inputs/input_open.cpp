#include "tools/mkvmux/inputs/input_open.h"

#include <algorithm>
#include <cctype>
#include <cstring>

#include "tools/mkvmux/inputs/content_recognition.h"
#include "tools/mkvmux/inputs/parsers/charset_conversion.h"
#include "tools/mkvmux/inputs/parsers/text_lines.h"

namespace {

enum class CInputKind {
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
    matroska
};

struct CInputFormat {
    CInputKind kind;
    const char *extensions; // space-separated, lower case; the first names the kind
    const char *name;
};

const CInputFormat kFormats[] = {
    {CInputKind::ivf, "ivf", "IVF (VP8, VP9, AV1)"},
    {CInputKind::h264, "h264 264 avc", "H.264 Annex-B"},
    {CInputKind::hevc, "hevc 265 h265", "HEVC Annex-B"},
    {CInputKind::obu, "obu", "AV1 OBU stream"},
    {CInputKind::adts, "aac adts", "ADTS AAC"},
    {CInputKind::mpeg_audio, "mp3 mp2 mp1 mpa", "MPEG audio"},
    {CInputKind::ac3, "ac3", "AC-3"},
    {CInputKind::flac, "flac", "FLAC"},
    {CInputKind::ogg, "ogg oga ogv opus", "Ogg Vorbis/Opus/Theora"},
    {CInputKind::wav, "wav", "WAV (PCM, IMA ADPCM)"},
    {CInputKind::srt, "srt", "SRT"},
    {CInputKind::ssa, "ssa ass", "SSA/ASS"},
    {CInputKind::matroska, "mkv mka mks webm", "Matroska, WebM"},
};

std::string extension_of(const std::string &path)
{
    const size_t slash = path.find_last_of('/');
    const size_t dot = path.find_last_of('.');
    if (dot == std::string::npos || (slash != std::string::npos && dot < slash)) {
        return "";
    }
    std::string extension = path.substr(dot + 1);
    std::transform(extension.begin(), extension.end(), extension.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return extension;
}

bool lists(const char *extensions, const std::string &extension)
{
    const std::string padded = std::string(" ") + extensions + " ";
    return !extension.empty() && padded.find(" " + extension + " ") != std::string::npos;
}

const CInputFormat *format_named(const std::string &name)
{
    for (const CInputFormat &format : kFormats) {
        if (lists(format.extensions, name)) {
            return &format;
        }
    }
    return nullptr;
}

const CInputFormat *find_format(const std::string &path, CByteView bytes)
{
    if (const CInputFormat *format = format_named(extension_of(path))) {
        return format;
    }
    const char *kind = recognise_content(bytes);
    return kind != nullptr ? format_named(kind) : nullptr;
}

// Kinds whose streams carry no timestamps: timed at a frame rate.
bool takes_frame_rate(CInputKind kind)
{
    return kind == CInputKind::h264 || kind == CInputKind::hevc || kind == CInputKind::obu;
}

CFrameRateOption frame_rate_option(const CInputOptions &options)
{
    CFrameRateOption option;
    option.given = options.has_frame_rate;
    option.rate = options.frame_rate;
    return option;
}

bool is_text_kind(CInputKind kind)
{
    return kind == CInputKind::srt || kind == CInputKind::ssa;
}

// A text input as UTF-8: converted from --charset, else checked, so that a
// file in another character set is refused with its line and the way out.
CSharedFile utf8_text(CSharedFile file, const std::string &charset)
{
    if (!charset.empty()) {
        return std::make_shared<const CMappedFile>(file->name(),
                                                   convert_to_utf8(file->view(), charset));
    }
    if (const size_t line = first_non_utf8_line(file->view())) {
        throw CInputError("not UTF-8 text (line " + std::to_string(line) +
                          "); name its character set with --charset, e.g. --charset "
                          "windows-1252");
    }
    return file;
}

// The reader of the input's kind. An input whose name gave its kind but
// whose content the reader does not take is often misnamed: the error then
// says what its content looks like.
CTrackList read_as(const CInputFormat &format, CSharedFile file, const CInputOptions &options,
                   CInputExtras *extras);

CTrackList read_with_hint(const CInputFormat &format, CSharedFile file,
                          const CInputOptions &options, bool named_by_extension,
                          CInputExtras *extras)
{
    try {
        return read_as(format, file, options, extras);
    } catch (const CInputError &error) {
        const char *content = named_by_extension ? recognise_content(file->view()) : nullptr;
        const CInputFormat *looks_like = content != nullptr ? format_named(content) : nullptr;
        if (looks_like == nullptr || looks_like->kind == format.kind) {
            throw;
        }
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
    tracks.push_back(std::move(track));
    return tracks;
}

} // namespace

CTrackList open_input(const std::string &path, const CInputOptions &options, CInputExtras *extras)
{
    return open_input(std::make_shared<const CMappedFile>(path), options, extras);
}

CTrackList open_input(CSharedFile file, const CInputOptions &options, CInputExtras *extras)
{
    const std::string path = file->name();
    if (file->size() == 0) {
        throw CInputError("the file is empty");
    }
    const CInputFormat *format =
        options.kind.empty() ? find_format(path, file->view()) : format_named(options.kind);
    if (format == nullptr) {
        const std::string extension = extension_of(path);
        throw CInputError(std::string("unknown input kind (") +
                          (extension.empty() ? "no file extension" : "extension ." + extension) +
                          ") and its content is none that mkvmux reads; name the kind with "
                          "--input-format KIND, KIND one of " +
                          input_kind_names());
    }
    if (options.has_frame_rate && !takes_frame_rate(format->kind)) {
        throw CUsageError("--fps applies only to H.264, HEVC and AV1 OBU inputs");
    }
    if (!options.charset.empty() && !is_text_kind(format->kind)) {
        throw CUsageError("--charset applies only to SRT and SSA/ASS inputs");
    }
    if (is_text_kind(format->kind)) {
        file = utf8_text(file, options.charset);
    }
    const bool named_by_extension =
        options.kind.empty() && format_named(extension_of(path)) == format;
    return read_with_hint(*format, file, options, named_by_extension, extras);
}

namespace {

CTrackList read_as(const CInputFormat &format, CSharedFile file, const CInputOptions &options,
                   CInputExtras *extras)
{
    switch (format.kind) {
    case CInputKind::ivf:
        return single(open_ivf_track(file));
    case CInputKind::obu:
        return single(open_obu_track(file, frame_rate_option(options)));
    case CInputKind::h264:
        return single(open_h264_track(file, frame_rate_option(options)));
    case CInputKind::hevc:
        return single(open_hevc_track(file, frame_rate_option(options)));
    case CInputKind::adts:
        return single(open_adts_track(file));
    case CInputKind::mpeg_audio:
        return single(open_mpeg_audio_track(file));
    case CInputKind::ac3:
        return single(open_ac3_track(file));
    case CInputKind::flac:
        return single(open_flac_track(file));
    case CInputKind::ogg:
        return open_ogg_tracks(file);
    case CInputKind::wav:
        return single(open_wav_track(file));
    case CInputKind::srt:
        return single(open_srt_track(file));
    case CInputKind::ssa:
        return single(open_ssa_track(file));
    case CInputKind::matroska:
        return open_matroska_tracks(file, extras);
    }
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
