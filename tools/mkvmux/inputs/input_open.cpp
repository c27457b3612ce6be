#include "tools/mkvmux/inputs/input_open.h"

#include <algorithm>
#include <cctype>
#include <cstring>

namespace {

enum class CInputKind { ivf, h264, adts, mpeg_audio, ac3, flac, ogg, wav, srt, ssa };

struct CInputFormat {
    CInputKind kind;
    const char *extensions; // space-separated, lower case
    const char *magic;      // first bytes, or nullptr
    size_t magic_offset;
    const char *name;
};

const CInputFormat kFormats[] = {
    {CInputKind::ivf, "ivf", "DKIF", 0, "IVF (VP8)"},
    {CInputKind::h264, "h264 264 avc", nullptr, 0, "H.264 Annex-B"},
    {CInputKind::adts, "aac adts", nullptr, 0, "ADTS AAC"},
    {CInputKind::mpeg_audio, "mp1 mp2 mp3 mpa", nullptr, 0, "MPEG audio"},
    {CInputKind::ac3, "ac3", nullptr, 0, "AC-3"},
    {CInputKind::flac, "flac", "fLaC", 0, "FLAC"},
    {CInputKind::ogg, "ogg oga ogv", "OggS", 0, "Ogg Vorbis/Theora"},
    {CInputKind::wav, "wav", "WAVE", 8, "WAV (PCM, IMA ADPCM)"},
    {CInputKind::srt, "srt", nullptr, 0, "SRT"},
    {CInputKind::ssa, "ssa ass", nullptr, 0, "SSA/ASS"},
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

const CInputFormat *find_format(const std::string &path, CByteView bytes)
{
    const std::string extension = extension_of(path);
    for (const CInputFormat &format : kFormats) {
        if (lists(format.extensions, extension)) {
            return &format;
        }
    }
    for (const CInputFormat &format : kFormats) {
        if (format.magic != nullptr &&
            bytes.matches(format.magic_offset, format.magic, std::strlen(format.magic))) {
            return &format;
        }
    }
    return nullptr;
}

CTrackList single(std::unique_ptr<CInputTrack> track)
{
    CTrackList tracks;
    tracks.push_back(std::move(track));
    return tracks;
}

} // namespace

CTrackList open_input(const std::string &path, const CInputOptions &options)
{
    auto file = std::make_shared<const CMappedFile>(path);
    if (file->size() == 0) {
        throw CInputError("the file is empty");
    }
    const CInputFormat *format = find_format(path, file->view());
    if (format == nullptr) {
        const std::string extension = extension_of(path);
        throw CInputError(extension.empty() ? "unknown input kind (no file extension)"
                                            : "unknown input kind (extension ." + extension + ")");
    }
    if (options.has_frame_rate && format->kind != CInputKind::h264) {
        throw CUsageError("--fps applies only to H.264 inputs");
    }
    switch (format->kind) {
    case CInputKind::ivf:
        return single(open_ivf_track(file));
    case CInputKind::h264:
        return single(open_h264_track(file, options.frame_rate));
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
    }
    throw CInputError("unknown input kind");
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
