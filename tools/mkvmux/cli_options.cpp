/*
 * Turns the command line into a CMuxSettings, or throws CUsageError with a message for the user.
 * parse_command_line walks the arguments from left to right, looks each option up in one of two
 * tables and runs the function stored in its row through apply_option. An input path opens a new
 * CInputSpec at the end of settings.inputs, and input options change the last one there, so the
 * order of arguments carries meaning. Rules that need more than one option wait until the whole
 * line is read and are then tested by check, which hands a --dash run to check_dash.
 */
#include "tools/mkvmux/cli_options.h"

#include <cctype>
#include <cerrno>
#include <cstdlib>
#include <functional>

#include "tools/mkvmux/attachment_types.h"
#include "tools/mkvmux/inputs/frame_rate.h"
#include "tools/mkvmux/inputs/input_open.h"
#include "tools/mkvmux/inputs/parsers/charset_conversion.h"
#include "tools/mkvmux/inputs/parsers/text_lines.h"
#include "tools/mkvmux/language_codes.h"
#include "tools/mkvmux/track_colour.h"

namespace {

// Where an option applies: to the whole mux, to the input before it, or,
// as it stands before the first input or after one, to either.
enum class EOptionScope { global, input, global_or_input };

// One row of an option table. The scope decides what `apply` gets as its input pointer: null for
// global, the last input for input, and for global_or_input the last input, or null when there is
// none yet. The functions of input options therefore use the pointer without testing it; a row
// whose scope is changed to global_or_input has to test it.
struct COption {
    const char *name;
    char short_name; // 0 when none
    bool takes_value;
    EOptionScope scope;
    std::function<void(CMuxSettings &, CInputSpec *, const std::string &)> apply;
};

CRational parse_rate_value(const std::string &option, const std::string &value)
{
    CRational rate;
    if (!parse_rational(value, rate)) {
        throw CUsageError(option + " needs a positive number or N/D, not \"" + value + "\"");
    }
    return rate;
}

// Returns the value unchanged: text in another character set is refused, not converted, since
// --charset concerns an input's content and not the command line.
std::string utf8_value(const std::string &option, const std::string &value)
{
    if (!is_utf8_text(CByteView(reinterpret_cast<const uint8_t *>(value.data()), value.size()))) {
        throw CUsageError(option + " needs UTF-8 text");
    }
    return value;
}

// NAME=VALUE: the name (not empty, upper case) and the value, both UTF-8.
CTrackTag tag_value(const std::string &value)
{
    // The first equals sign parts the name from the value, so artist=A=B gives ARTIST and A=B.
    // ARTIST= passes with an empty value, which usage_text gives as the way to remove the input's
    // tags of that name. =Band is refused because its name is empty.
    const size_t equals = value.find('=');
    if (equals == std::string::npos || equals == 0) {
        throw CUsageError("--tag needs NAME=VALUE (such as ARTIST=Somebody), not \"" + value +
                          "\"");
    }
    CTrackTag tag{utf8_value("--tag", value.substr(0, equals)),
                  utf8_value("--tag", value.substr(equals + 1))};
    // The cast keeps bytes above 127, which UTF-8 names can hold, from reaching toupper as
    // negative numbers, for which its result is undefined. The value keeps its case.
    for (char &c : tag.name) {
        c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    }
    return tag;
}

// Built at the first call and kept until the program ends, so the row pointers find_long and
// find_short return stay valid. A new option needs a row here and, if users are to see it, lines
// in usage_text, which is written by hand. Rules joining it with other options belong in check, as
// a function here sees just the settings gathered so far.
const std::vector<COption> &option_table()
{
    static const std::vector<COption> table = {
        {"output", 'o', true, EOptionScope::global,
         [](CMuxSettings &s, CInputSpec *, const std::string &v) { s.output = v; }},
        {"format", 0, true, EOptionScope::global,
         [](CMuxSettings &s, CInputSpec *, const std::string &v) {
             // check_dash tests this flag, so --dash refuses even --format webm, though WebM is
             // what it writes.
             s.format_given = true;
             if (v == "webm") {
                 s.format = EOutputFormat::webm;
             } else if (v == "matroska" || v == "mkv") {
                 s.format = EOutputFormat::matroska;
             } else {
                 throw CUsageError("--format is matroska (mkv) or webm, not \"" + v + "\"");
             }
         }},
        {"dash", 0, true, EOptionScope::global,
         [](CMuxSettings &s, CInputSpec *, const std::string &v) {
             // Refused here because check takes an empty dash_folder to mean that --dash was not
             // given; --dash= would otherwise be treated as an ordinary mux.
             if (v.empty()) {
                 throw CUsageError("--dash needs a folder");
             }
             s.dash_folder = v;
         }},
        {"plugin", 0, true, EOptionScope::global,
         [](CMuxSettings &s, CInputSpec *, const std::string &v) { s.plugin_path = v; }},
        {"chapters", 0, true, EOptionScope::global,
         [](CMuxSettings &s, CInputSpec *, const std::string &v) { s.chapter_files.push_back(v); }},
        {"chapter", 0, true, EOptionScope::global,
         [](CMuxSettings &s, CInputSpec *, const std::string &v) {
             CChapter chapter;
             if (!parse_chapter_option(utf8_value("--chapter", v), chapter)) {
                 throw CUsageError("--chapter needs TIME=TITLE with TIME as HH:MM:SS.mmm, not \"" +
                                   v + "\"");
             }
             chapter.source = "--chapter " + v;
             s.chapters.push_back(chapter);
         }},
        {"demo", 0, true, EOptionScope::global,
         [](CMuxSettings &s, CInputSpec *, const std::string &v) {
             // The value goes into the same field -o fills, so check sees one output path; of
             // --demo a.webm -o b.webm the later one, b.webm, is kept.
             s.demo = true;
             s.output = v;
         }},
        {"list", 0, false, EOptionScope::global,
         [](CMuxSettings &s, CInputSpec *, const std::string &) { s.list = true; }},
        {"split", 0, true, EOptionScope::global,
         [](CMuxSettings &s, CInputSpec *, const std::string &v) {
             // parse_split_option gets the whole s.split, keep_times with it. Saving the flag and
             // putting it back makes --split-keep-times count whether it stands before or after
             // --split.
             const bool keep = s.split.keep_times;
             if (!parse_split_option(v, s.split)) {
                 throw CUsageError("--split needs duration=TIME (60s, 90, 1:30, 500ms, 2m, 1h), "
                                   "size=SIZE (100M, 2G, 700K, bytes) or chapters, not \"" +
                                   v + "\"");
             }
             s.split.keep_times = keep;
         }},
        {"split-keep-times", 0, false, EOptionScope::global,
         [](CMuxSettings &s, CInputSpec *, const std::string &) { s.split.keep_times = true; }},
        {"title", 0, true, EOptionScope::global,
         [](CMuxSettings &s, CInputSpec *, const std::string &v) {
             s.title = utf8_value("--title", v);
         }},
        {"tag", 0, true, EOptionScope::global_or_input,
         [](CMuxSettings &s, CInputSpec *in, const std::string &v) {
             (in != nullptr ? in->tags : s.tags).push_back(tag_value(v));
         }},
        {"attach", 0, true, EOptionScope::global,
         [](CMuxSettings &s, CInputSpec *, const std::string &v) {
             if (v.empty()) {
                 throw CUsageError("--attach needs a file");
             }
             s.attachments.push_back({v, ""});
         }},
        {"attach-type", 0, true, EOptionScope::global,
         [](CMuxSettings &s, CInputSpec *, const std::string &v) {
             // Works on the attachment added last: with --attach a.ttf --attach b.png
             // --attach-type image/png the type goes to b.png and a.ttf keeps an empty one. Given
             // twice in a row, the second type replaces the first.
             if (s.attachments.empty()) {
                 throw CUsageError("--attach-type must follow the --attach it applies to");
             }
             std::string type;
             if (!normalised_media_type(v, type)) {
                 throw CUsageError("--attach-type needs a media type TYPE/SUBTYPE such as "
                                   "font/ttf or image/png, not \"" +
                                   v + "\"");
             }
             s.attachments.back().media_type = type;
         }},
        {"attach-fonts", 0, false, EOptionScope::global_or_input,
         [](CMuxSettings &s, CInputSpec *in, const std::string &) {
             (in != nullptr ? in->attach_fonts : s.attach_fonts) = true;
         }},
        {"fonts-dir", 0, true, EOptionScope::global,
         [](CMuxSettings &s, CInputSpec *, const std::string &v) {
             if (v.empty()) {
                 throw CUsageError("--fonts-dir needs a folder");
             }
             s.fonts_dirs.push_back(v);
         }},
        {"quiet", 'q', false, EOptionScope::global,
         [](CMuxSettings &s, CInputSpec *, const std::string &) { s.quiet = true; }},
        {"help", 'h', false, EOptionScope::global,
         [](CMuxSettings &s, CInputSpec *, const std::string &) { s.help = true; }},
        {"version", 0, false, EOptionScope::global,
         [](CMuxSettings &s, CInputSpec *, const std::string &) { s.version = true; }},
        {"language", 0, true, EOptionScope::input,
         [](CMuxSettings &, CInputSpec *in, const std::string &v) {
             if (!matroska_language(v, in->language)) {
                 throw CUsageError("--language takes an ISO 639-2 code (three letters: eng, "
                                   "ger or deu, fre or fra, und for undetermined) or an ISO "
                                   "639-1 code (two letters: en, de, fr), not \"" +
                                   v + "\"");
             }
         }},
        {"default", 0, true, EOptionScope::input,
         [](CMuxSettings &, CInputSpec *in, const std::string &v) {
             if (v != "yes" && v != "no") {
                 throw CUsageError("--default is yes or no, not \"" + v + "\"");
             }
             in->default_choice = v == "yes" ? EDefaultChoice::yes : EDefaultChoice::no;
         }},
        {"forced", 0, false, EOptionScope::input,
         [](CMuxSettings &, CInputSpec *in, const std::string &) { in->forced = true; }},
        {"sync", 0, true, EOptionScope::input,
         [](CMuxSettings &, CInputSpec *in, const std::string &v) {
             char *end = nullptr;
             // strtoll reports an overflow through errno but does not clear it on success, so an
             // old error would make a good number look bad.
             errno = 0;
             const long long value = std::strtoll(v.c_str(), &end, 10);
             // Three things fail besides the range: an empty text, which would otherwise pass as
             // 0; a rest after the digits, as in 10ms, where `end` stops at the m; and an overflow
             // seen in errno. The limit holds on both sides and is itself allowed, so values from
             // -kMaxTimestampMs to kMaxTimestampMs pass.
             if (v.empty() || *end != '\0' || errno != 0 || value > kMaxTimestampMs ||
                 value < -kMaxTimestampMs) {
                 throw CUsageError("--sync needs a whole number of milliseconds (negative "
                                   "moves the input earlier), not \"" +
                                   v + "\"");
             }
             in->sync_ms = value;
         }},
        {"name", 0, true, EOptionScope::input,
         [](CMuxSettings &, CInputSpec *in, const std::string &v) {
             in->name = utf8_value("--name", v);
         }},
        {"fps", 0, true, EOptionScope::input,
         [](CMuxSettings &, CInputSpec *in, const std::string &v) {
             in->frame_rate = parse_rate_value("--fps", v);
             if (!frame_rate_in_range(in->frame_rate)) {
                 throw CUsageError("--fps must lie between " + rate_text(kMinFrameRate) + " and " +
                                   rate_text(kMaxFrameRate) + ", not \"" + v + "\"");
             }
             in->has_frame_rate = true;
         }},
        {"aspect", 0, true, EOptionScope::input,
         [](CMuxSettings &, CInputSpec *in, const std::string &v) {
             if (!parse_aspect(v, in->aspect)) {
                 throw CUsageError("--aspect needs a pixel aspect ratio N/D (or a decimal) or a "
                                   "display aspect ratio W:H such as 16:9, not \"" +
                                   v + "\"");
             }
             in->has_aspect = true;
         }},
        {"input-format", 0, true, EOptionScope::input,
         [](CMuxSettings &, CInputSpec *in, const std::string &v) {
             // input_kind_names also fills the --input-format lines of usage_text, so the message
             // and the help name the same kinds.
             if (!is_input_kind(v)) {
                 throw CUsageError("--input-format is one of " + input_kind_names() + ", not \"" +
                                   v + "\"");
             }
             in->kind = v;
         }},
        {"charset", 0, true, EOptionScope::input,
         [](CMuxSettings &, CInputSpec *in, const std::string &v) {
             if (!is_known_charset(v)) {
                 throw CUsageError("--charset: unknown character set \"" + v +
                                   "\" (iconv --list shows the known ones)");
             }
             in->charset = v;
         }},
        {"track", 0, true, EOptionScope::input,
         [](CMuxSettings &, CInputSpec *in, const std::string &v) {
             if (!parse_track_numbers(v, in->tracks.numbers)) {
                 throw CUsageError("--track needs track numbers from 1 as mkvmux --list shows "
                                   "them, N or N,M,... (each once), not \"" +
                                   v + "\"");
             }
         }},
        {"no-video", 0, false, EOptionScope::input,
         [](CMuxSettings &, CInputSpec *in, const std::string &) { in->tracks.no_video = true; }},
        {"no-audio", 0, false, EOptionScope::input,
         [](CMuxSettings &, CInputSpec *in, const std::string &) { in->tracks.no_audio = true; }},
        {"no-subtitles", 0, false, EOptionScope::input,
         [](CMuxSettings &, CInputSpec *in, const std::string &) {
             in->tracks.no_subtitles = true;
         }},
        {"disable", 0, false, EOptionScope::input,
         [](CMuxSettings &, CInputSpec *in, const std::string &) { in->disabled = true; }},
        // Test hook, not in --help: the nth write of the output fails with EIO.
        {"fail-writes-after", 0, true, EOptionScope::global,
         [](CMuxSettings &s, CInputSpec *, const std::string &v) {
             char *end = nullptr;
             s.fail_writes_after = std::strtoll(v.c_str(), &end, 10);
             if (v.empty() || *end != '\0' || s.fail_writes_after <= 0) {
                 throw CUsageError("--fail-writes-after needs a positive count");
             }
         }},
    };
    return table;
}

// --colour-primaries and the other options of a video track's colour.
const std::vector<COption> &colour_option_table()
{
    // The rows are made from kColourOptions, so a name added there becomes an option without a
    // change here. Like the general table, the vector is built once and kept, and pointers to its
    // rows stay valid.
    static const std::vector<COption> table = [] {
        std::vector<COption> rows;
        for (size_t i = 0; i < kColourOptionCount; ++i) {
            const std::string name = kColourOptions[i];
            // The function holds its own copy of `name`, as the loop variable is gone when it
            // runs. The colour options share this one body, and `name` tells apply_colour_option
            // which of them was given.
            rows.push_back({kColourOptions[i], 0, true, EOptionScope::input,
                            [name](CMuxSettings &, CInputSpec *in, const std::string &v) {
                                apply_colour_option(name, v, in->colour);
                                in->colour_options.push_back("--" + name);
                            }});
        }
        return rows;
    }();
    return table;
}

// Tries the general table first, then the colour options; of two rows with the same name the
// earlier would win. Names are compared whole, so abbreviations are not taken. Null means unknown,
// which parse_command_line turns into a message.
const COption *find_long(const std::string &name)
{
    for (const auto *table : {&option_table(), &colour_option_table()}) {
        for (const COption &option : *table) {
            if (name == option.name) {
                return &option;
            }
        }
    }
    return nullptr;
}

// Leaves out the colour table, whose rows all have 0 as their short name. The test for 0 keeps
// options without a short name from matching a zero character.
const COption *find_short(char name)
{
    for (const COption &option : option_table()) {
        if (option.short_name != 0 && option.short_name == name) {
            return &option;
        }
    }
    return nullptr;
}

// Chooses the input by position: the last one read so far. With a.h264 --name A b.aac --name B
// each name lands on the path before it, while --tag or --attach-fonts ahead of the first path
// gets a null input and goes to the whole mux. The pointer is used for this one call and not kept,
// since adding another path may move the inputs in memory.
void apply_option(const COption &option, const std::string &shown, CMuxSettings &settings,
                  const std::string &value)
{
    CInputSpec *input = nullptr;
    if (option.scope == EOptionScope::global_or_input && !settings.inputs.empty()) {
        input = &settings.inputs.back();
    }
    if (option.scope == EOptionScope::input) {
        if (settings.inputs.empty()) {
            throw CUsageError(shown + " must follow the input it applies to");
        }
        input = &settings.inputs.back();
    }
    option.apply(settings, input, value);
}

// --dash writes a folder of WebM files and a manifest: what names one
// output file, or what a presentation has no place for, does not go with it.
void check_dash(const CMuxSettings &settings)
{
    // --demo fills settings.output too, so this test has to come before the one for -o; the other
    // way round, --dash d --demo x would be told about an -o that was not given.
    if (settings.demo) {
        throw CUsageError("--dash and --demo cannot be used together");
    }
    if (!settings.output.empty()) {
        throw CUsageError("--dash writes its files into the folder it names; -o does not apply");
    }
    if (settings.format_given) {
        throw CUsageError("--dash writes WebM files; --format does not apply");
    }
    // Both parts are needed: --split-keep-times alone sets keep_times and leaves the mode at none.
    if (settings.split.mode != ESplitMode::none || settings.split.keep_times) {
        throw CUsageError("--dash writes one file per track; --split does not apply");
    }
    if (!settings.chapter_files.empty() || !settings.chapters.empty()) {
        throw CUsageError("a DASH presentation has no chapters; --chapters and --chapter do not "
                          "apply to --dash");
    }
    // check returns right after this function, so its own test for missing inputs is not reached
    // and is repeated here.
    if (settings.inputs.empty()) {
        throw CUsageError("no input files given");
    }
}

// Runs once, after the last argument, because options that exclude each other may come in either
// order. The special uses go first: --help and --version, then --list, then --dash, each returning
// before the rules of an ordinary mux, which it could not meet or does not need. The first rule
// broken is the one reported.
void check(const CMuxSettings &settings)
{
    // mkvmux --help has neither output nor input and must still pass. Errors in single arguments
    // are thrown before this point, so --help beside an unknown option still fails.
    if (settings.help || settings.version) {
        return;
    }
    // Neither option can test this by itself, as the other may still follow. It stands before the
    // --list and --dash returns and so holds for them as well.
    for (const CInputSpec &input : settings.inputs) {
        if (input.disabled && input.default_choice == EDefaultChoice::yes) {
            throw CUsageError(input.path + ": a track given --disable cannot be --default yes");
        }
    }
    if (settings.list) {
        if (settings.inputs.empty()) {
            throw CUsageError("--list needs an INPUT");
        }
        // The demo flag is tested beside the output because --demo= sets the flag but leaves the
        // output empty.
        if (!settings.output.empty() || settings.demo) {
            throw CUsageError("--list writes no output: it takes no -o or --demo");
        }
        return;
    }
    if (!settings.dash_folder.empty()) {
        check_dash(settings);
        return;
    }
    // --demo sets its flag even when its value is empty, so the flag picks the message that fits
    // what was typed.
    if (settings.output.empty()) {
        throw CUsageError(settings.demo ? "--demo needs an OUTPUT file"
                                        : "no output file given (-o OUTPUT)");
    }
    if (settings.demo && !settings.inputs.empty()) {
        throw CUsageError("--demo takes no input files");
    }
    if (!settings.demo && settings.inputs.empty()) {
        throw CUsageError("no input files given");
    }
    if (is_webm_output(settings) && !settings.attachments.empty()) {
        throw CUsageError(settings.attachments.front().path +
                          ": WebM files carry no attachments (--attach); a Matroska output "
                          "(.mkv) can");
    }
    const bool split = settings.split.mode != ESplitMode::none;
    if (settings.split.keep_times && !split) {
        throw CUsageError("--split-keep-times applies only with --split");
    }
    // The part names are built from the output's name, and standard output has none to put a
    // number into.
    if (split && settings.output == "-") {
        throw CUsageError("--split writes the parts as files NAME-001.EXT, NAME-002.EXT, ...: "
                          "name the output as a file, not - (standard output)");
    }
    // Chapters may come from either list, and just their presence is tested: the --chapters files
    // have not been read at this point. --demo is let through without either.
    if (settings.split.mode == ESplitMode::chapters && settings.chapter_files.empty() &&
        settings.chapters.empty() && !settings.demo) {
        throw CUsageError("--split chapters needs chapters (--chapters FILE or --chapter "
                          "TIME=TITLE)");
    }
}

} // namespace

// Throws CUsageError at the first argument that does not fit, so settings come back only after
// check has passed too. With no arguments the loop does not run and check reports the missing
// output.
CMuxSettings parse_command_line(int argc, const char *const *argv)
{
    CMuxSettings settings;
    bool only_inputs = false;
    for (int i = 1; i < argc; ++i) {
        const std::string argument = argv[i];
        // A lone - is neither long nor short and so becomes an input, where it stands for standard
        // input; -- is neither as well and is caught below. A short option is exactly two
        // characters, so its value is the next argument.
        const bool is_long = argument.size() > 2 && argument.compare(0, 2, "--") == 0;
        const bool is_short = argument.size() == 2 && argument[0] == '-' && argument[1] != '-';
        if (only_inputs || (!is_long && !is_short)) {
            // After -- an argument with leading dashes is a path, so a file named -q can be an
            // input; options have to come before it.
            if (argument == "--") {
                only_inputs = true;
                continue;
            }
            CInputSpec input;
            input.path = argument;
            settings.inputs.push_back(input);
            continue;
        }
        std::string name = is_long ? argument.substr(2) : argument.substr(1);
        std::string value;
        bool has_inline_value = false;
        // Splits at the first equals sign, so --tag=ARTIST=Band gives the name tag and the value
        // ARTIST=Band. The flag is kept apart from the value because --title= gives an empty text
        // on purpose and must not take the next argument instead.
        if (is_long && name.find('=') != std::string::npos) {
            value = name.substr(name.find('=') + 1);
            name = name.substr(0, name.find('='));
            has_inline_value = true;
        }
        const COption *option = is_long ? find_long(name) : find_short(name[0]);
        if (option == nullptr) {
            throw CUsageError("unknown option " + argument);
        }
        // The long name, even for a short option: -o without a value is reported as --output.
        const std::string shown = std::string("--") + option->name;
        if (option->takes_value && !has_inline_value) {
            if (i + 1 >= argc) {
                throw CUsageError(shown + " needs a value");
            }
            // The next argument is taken whatever it looks like, which makes -o - and --sync -200
            // work. Stepping `i` keeps it from being read again as an input or an option.
            value = argv[++i];
        } else if (!option->takes_value && has_inline_value) {
            throw CUsageError(shown + " takes no value");
        }
        apply_option(*option, shown, settings, value);
    }
    check(settings);
    return settings;
}

// An explicit --format decides by itself: --format matroska -o a.webm gives false. Without one the
// end of the output's name decides; - for standard output has no such end, so it gives false.
bool is_webm_output(const CMuxSettings &settings)
{
    if (settings.format != EOutputFormat::automatic) {
        return settings.format == EOutputFormat::webm;
    }
    const std::string suffix = ".webm";
    const std::string &path = settings.output;
    // A shorter path must leave here: path.size() - suffix.size() is unsigned and would wrap round
    // to a huge index.
    if (path.size() < suffix.size()) {
        return false;
    }
    // Lower-cases the path's last five characters one by one, so `suffix` must itself be lower
    // case. For CLIP.WEBM the first index is 9 - 5 = 4, the dot.
    for (size_t i = 0; i < suffix.size(); ++i) {
        if (std::tolower(static_cast<unsigned char>(path[path.size() - suffix.size() + i])) !=
            suffix[i]) {
            return false;
        }
    }
    return true;
}

// Kept in step with option_table by hand; the colour options, input kinds and supported inputs
// come from calls instead. colour_options_help has to end its last line itself, because the next
// literal begins a new option at once, while input_kind_names gets its indent and line break from
// the literals around it.
std::string usage_text()
{
    return "Usage: mkvmux [options] -o OUTPUT INPUT [input options] [INPUT [input options]]...\n"
           "       mkvmux --dash DIR INPUT [input options] [INPUT [input options]]...\n"
           "       mkvmux --demo OUTPUT\n"
           "       mkvmux --list INPUT...\n"
           "\n"
           "Muxes elementary streams and simple files into a Matroska (.mkv) or WebM (.webm)\n"
           "file through the matroskaenc plug-in.\n"
           "\n"
           "Options:\n"
           "  -o, --output OUTPUT   the file to write (written to a temporary file beside\n"
           "                        it and renamed when complete; links are written\n"
           "                        through); - writes to standard output, and a pipe or\n"
           "                        a device is written in place (see below)\n"
           "  --format FORMAT       matroska (mkv) or webm; by default webm when OUTPUT ends\n"
           "                        in .webm, else matroska\n"
           "  --chapters FILE       chapters from a file of CHAPTERnn=HH:MM:SS.mmm and\n"
           "                        CHAPTERnnNAME=title lines\n"
           "  --chapter TIME=TITLE  one chapter (may be repeated)\n"
           "  --dash DIR            a DASH presentation in the folder DIR (made when it is\n"
           "                        not there): each audio and video track a WebM file of\n"
           "                        its own, each SRT or WebVTT input a WebVTT file, and\n"
           "                        DIR/manifest.mpd; files of the same names are replaced,\n"
           "                        other files in DIR left alone\n"
           "  --plugin PATH         the plug-in to load (default: libmatroskaenc.so beside\n"
           "                        the program, then in the installed library folder)\n"
           "  --demo OUTPUT         mux a few seconds of synthetic video and audio\n"
           "  --list                print each INPUT's tracks (number, type, codec,\n"
           "                        language, name, duration) and mux nothing\n"
           "  --split duration=TIME|size=SIZE|chapters\n"
           "                        write OUTPUT (NAME.EXT) as parts NAME-001.EXT,\n"
           "                        NAME-002.EXT, ..., each a complete file, cut at video\n"
           "                        key frames (without video: at any packet) once a part\n"
           "                        lasts TIME (60s, 1:30, 2m) or holds SIZE (100M, 2G), or\n"
           "                        where each chapter starts; each part's times start at\n"
           "                        0 and it carries the chapters that fall into it\n"
           "  --split-keep-times    the parts keep the times they have in the whole\n"
           "  --title TITLE         the file's title\n"
           "  --tag NAME=VALUE      a tag (may be repeated): before the first input of the\n"
           "                        whole file, after an input of its tracks, replacing\n"
           "                        the input's tags of that NAME (NAME= removes them);\n"
           "                        FLAC, Vorbis and Opus comments and an MP3's ID3v2\n"
           "                        title, artist, album and date become tags by\n"
           "                        themselves; a TITLE and the track's name agree\n"
           "                        (--name wins, then --tag TITLE=, then the input's)\n"
           "  --attach FILE         attach a file (Matroska only; may be repeated)\n"
           "  --attach-type TYPE    media type of the --attach before it, e.g. font/ttf\n"
           "                        (default: from its content or extension); the older\n"
           "                        application/x-truetype-font is written font/ttf\n"
           "  --attach-fonts        attach the fonts the styles of an SSA/ASS input name\n"
           "                        (after the input; before the first: of every one),\n"
           "                        found beside it or in a --fonts-dir\n"
           "  --fonts-dir DIR       a folder of fonts for --attach-fonts (may be repeated)\n"
           "  -q, --quiet           no progress line, summary or warnings\n"
           "  -h, --help            this text\n"
           "  --version             the program's version\n"
           "\n"
           "Input options (apply to the input they follow):\n"
           "  --language LANG       track language: an ISO 639-2 code (eng, ger) or an ISO\n"
           "                        639-1 code (en, de); default und\n"
           "  --default yes|no      whether the track is a default track (by default the\n"
           "                        first enabled track of each type is)\n"
           "  --forced              mark the track as forced (subtitles to show always)\n"
           "  --sync MS             shift the input's times by MS milliseconds; what would\n"
           "                        be presented before 0 is left out (video up to the\n"
           "                        next key frame), with a warning\n"
           "  --name NAME           track name\n"
           "  --fps RATE            frame rate of an H.264, HEVC or AV1 OBU stream: 25,\n"
           "                        30000/1001 or 29.97 (from 1/1001 to 1000); by default\n"
           "                        the rate the stream states, else 25\n"
           "  --aspect N/D|W:H      pixel aspect ratio (N/D) or display aspect ratio (W:H,\n"
           "                        e.g. 16:9) of a video track\n"
           "  --disable             mark the track as not enabled (nor default)\n" +
           colour_options_help() +
           "  --input-format KIND   read the input as KIND (its extension or content\n"
           "                        decides otherwise); KIND is one of\n"
           "                        " +
           input_kind_names() +
           "\n"
           "  --charset CHARSET     character set of an SRT, SSA/ASS or WebVTT input that\n"
           "                        is not UTF-8, e.g. windows-1252 or latin1\n"
           "  --track N[,M...]      mux only these tracks of the input, in this order\n"
           "                        (numbers as --list shows them, from 1)\n"
           "  --no-video, --no-audio, --no-subtitles\n"
           "                        leave out the input's tracks of that type\n"
           "  (the other input options apply to each selected track of the input)\n"
           "\n"
           "An INPUT of - reads standard input. A pipe (or any input that is not a regular\n"
           "file) is read in pieces as the mux goes, in bounded memory, and the output\n"
           "flows while it reads; a file is mapped. Every link of a chained Ogg file\n"
           "(cat a.ogg b.ogg) is muxed: one of the same parameters continues its track,\n"
           "one of others begins a new track (from a pipe: is left out), with a warning.\n"
           "An OUTPUT of - redirected to a regular file (> out.webm) is written there\n"
           "complete, with Duration and Cues; to a pipe, a device or a file open for\n"
           "appending (>> out.webm) it is a live file, without Duration and Cues.\n"
           "Inputs, by extension or, when it says nothing, by their content:\n" +
           supported_inputs() +
           "\n"
           "Examples:\n"
           "  mkvmux -o movie.mkv video.h264 --fps 24000/1001 audio.aac --language eng\n"
           "  mkvmux -o clip.webm video.ivf music.ogg captions.vtt --language eng\n"
           "  mkvmux -o talk.mkv talk.flac slides.srt --language deu --chapters talk.txt\n"
           "  mkvmux -o out.mkv song.mp3 --chapter 0:00=Intro --chapter 1:30=Chorus\n"
           "  mkvmux --demo demo.webm\n"
           "  mkvmux --list recording.mkv\n"
           "  mkvmux -o fixed.mkv cut-recording.mkv            (repairs a cut file)\n"
           "  mkvmux -o talk.webm recording.mkv --track 1,3 --language eng\n"
           "  mkvmux -o music.mka concert.mkv --no-video --no-subtitles\n"
           "  mkvmux --format webm -o - video.ivf > clip.webm\n"
           "  mkvmux -o parts.mkv --split duration=10m recording.h264 sound.aac\n"
           "  mkvmux -o book.mka --split chapters book.flac --chapters book.txt\n"
           "  cat part1.ogg part2.ogg > all.ogg && mkvmux -o all.mka all.ogg\n"
           "  mkvmux -o live.mka --title Live --tag ARTIST=Band song.flac --tag TITLE=Intro\n"
           "  mkvmux -o film.mkv film.h264 dub.ass --attach-fonts --fonts-dir ~/fonts\n"
           "  camera | mkvmux -o - - --input-format h264 | player -\n"
           "  mkvmux --dash site/film video-720p.ivf video-360p.ivf audio.opus subs.srt\n"
           "\n"
           "Exit status: 0 success, 1 the mux failed, 2 wrong usage.\n";
}
