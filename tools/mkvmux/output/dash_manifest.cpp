/*
 * Builds the text of a static DASH manifest with one Period from a list of representations.
 * mpd_text writes the head, then groups the representations that same_set finds alike into
 * adaptation sets and lets representation_text write each member. Values from the caller pass
 * through escaped on their way into the text, directly or by way of attribute. The result is
 * returned as a string, and the media files themselves are not opened.
 */
#include "tools/mkvmux/output/dash_manifest.h"

#include <cstdio>

namespace {

constexpr int64_t kNsPerMs = 1000000;
constexpr int64_t kMsPerSecond = 1000;
const char kProfile[] = "urn:mpeg:dash:profile:webm-on-demand:2012";
const char kChannelScheme[] = "urn:mpeg:dash:23003:3:audio_channel_configuration:2011";

// Each input character is replaced once and the output is not scanned again, so an inserted
// ampersand is not escaped twice. Apostrophes can stay, because attribute encloses values in
// double quotes.
std::string escaped(const std::string &text)
{
    std::string out;
    for (const char c : text) {
        switch (c) {
        case '&':
            out += "&amp;";
            break;
        case '<':
            out += "&lt;";
            break;
        case '>':
            out += "&gt;";
            break;
        case '"':
            out += "&quot;";
            break;
        default:
            out += c;
        }
    }
    return out;
}

// Begins with a space, so calls can be chained straight after an element's name or one another.
std::string attribute(const char *name, const std::string &value)
{
    return std::string(" ") + name + "=\"" + escaped(value) + "\"";
}

std::string attribute(const char *name, uint64_t value)
{
    return attribute(name, std::to_string(value));
}

std::string range_text(const CByteRange &range)
{
    return std::to_string(range.first) + "-" + std::to_string(range.last);
}

const char *content_type(EDashContent content)
{
    switch (content) {
    case EDashContent::video:
        return "video";
    case EDashContent::audio:
        return "audio";
    case EDashContent::text:
        return "text";
    }
    return "";
}

const char *mime_type(EDashContent content)
{
    switch (content) {
    case EDashContent::video:
        return "video/webm";
    case EDashContent::audio:
        return "audio/webm";
    case EDashContent::text:
        return "text/vtt";
    }
    return "";
}

// The codec's family: "vp09" of "vp09.00.20.08".
std::string codec_family(const std::string &codecs)
{
    // Without a dot, find gives npos and substr returns the whole text, so "opus" is its own
    // family.
    return codecs.substr(0, codecs.find('.'));
}

bool same_set(const CDashRepresentation &a, const CDashRepresentation &b)
{
    return a.content == b.content && codec_family(a.codecs) == codec_family(b.codecs) &&
           a.language == b.language;
}

std::string representation_text(const CDashRepresentation &r)
{
    std::string out =
        "      <Representation" + attribute("id", r.id) + attribute("bandwidth", r.bandwidth);
    // An empty value leaves the attribute out instead of writing it empty.
    if (!r.codecs.empty()) {
        out += attribute("codecs", r.codecs);
    }
    if (r.content == EDashContent::video) {
        out += attribute("width", r.width) + attribute("height", r.height);
    } else if (r.content == EDashContent::audio) {
        out += attribute("audioSamplingRate", r.sampling_rate);
    }
    out += ">\n";
    if (r.content == EDashContent::audio && r.channels > 0) {
        out += "        <AudioChannelConfiguration" + attribute("schemeIdUri", kChannelScheme) +
               attribute("value", r.channels) + "/>\n";
    }
    out += "        <BaseURL>" + escaped(r.file) + "</BaseURL>\n";
    // A text track is named by its BaseURL alone; the index and initialization ranges are written
    // for video and audio only.
    if (r.content != EDashContent::text) {
        out += "        <SegmentBase" + attribute("indexRange", range_text(r.index)) +
               ">\n          <Initialization" + attribute("range", range_text(r.initialization)) +
               "/>\n        </SegmentBase>\n";
    }
    return out + "      </Representation>\n";
}

} // namespace

std::string mpd_duration(int64_t ns)
{
    // Rounds up to whole milliseconds, so a positive duration is not stated too short: 1500000001
    // ns becomes 1501 ms and "PT1.501S". Expects a value of zero or more.
    const int64_t ms = (ns + kNsPerMs - 1) / kNsPerMs;
    char text[48];
    std::snprintf(text, sizeof text, "PT%lld.%03lldS", static_cast<long long>(ms / kMsPerSecond),
                  static_cast<long long>(ms % kMsPerSecond));
    return text;
}

std::string mpd_text(const CDashManifest &manifest)
{
    std::string out = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n";
    out += "<MPD xmlns=\"urn:mpeg:dash:schema:mpd:2011\"" + attribute("type", "static") +
           attribute("mediaPresentationDuration", mpd_duration(manifest.duration_ns)) +
           attribute("minBufferTime", mpd_duration(manifest.min_buffer_ns)) +
           attribute("profiles", kProfile) + ">\n";
    out += "  <Period" + attribute("id", "0") + attribute("start", "PT0S") + ">\n";
    const std::vector<CDashRepresentation> &all = manifest.representations;
    // Marks what an earlier set has taken in, so each representation is written once; sets appear
    // in the order of their first members.
    std::vector<bool> written(all.size(), false);
    for (size_t i = 0; i < all.size(); ++i) {
        if (written[i]) {
            continue;
        }
        const CDashRepresentation &first = all[i];
        out += "    <AdaptationSet" + attribute("contentType", content_type(first.content)) +
               attribute("mimeType", mime_type(first.content));
        if (!first.language.empty()) {
            out += attribute("lang", first.language);
        }
        if (first.content != EDashContent::text) {
            // These two attributes promise players that subsegments line up across the set and
            // begin at a point where decoding can start. They are written without looking at the
            // subsegments, so the caller must pass only files for which they hold.
            out += attribute("subsegmentAlignment", "true") +
                   attribute("subsegmentStartsWithSAP", "1");
        }
        out += ">\n";
        if (first.content == EDashContent::text) {
            out += "      <Role" + attribute("schemeIdUri", "urn:mpeg:dash:role:2011") +
                   attribute("value", "subtitle") + "/>\n";
        }
        // Starts at i itself, which matches its own set, so a set has at least one member and the
        // first is written first. Later matches are pulled forward even when other representations
        // lie between them.
        for (size_t k = i; k < all.size(); ++k) {
            if (!written[k] && same_set(first, all[k])) {
                out += representation_text(all[k]);
                written[k] = true;
            }
        }
        out += "    </AdaptationSet>\n";
    }
    return out + "  </Period>\n</MPD>\n";
}
