#include "tools/mkvmux/plugin_report.h"

#include "codecs/webm_codecs.h"
#include "host/stand_in_host.h"
#include "matroskaenc/error_sink.h"

namespace {

constexpr char kStreamPrefix[] = "Stream ";

// The message without the line end and the full stop at its end.
std::string trimmed_message(std::string message)
{
    while (!message.empty() && (message.back() == '\n' || message.back() == '\r' ||
                                message.back() == ' ' || message.back() == '.')) {
        message.pop_back();
    }
    return message;
}

bool ends_with(const std::string &text, const std::string &end)
{
    return text.size() >= end.size() &&
           text.compare(text.size() - end.size(), end.size(), end) == 0;
}

// Reads "Stream N: " at the message's start into the stream's index and
// the rest; false when the message is not about a stream of the mux.
bool split_stream(const std::string &message, size_t stream_count, size_t &index, std::string &rest)
{
    const size_t prefix = sizeof kStreamPrefix - 1;
    if (message.compare(0, prefix, kStreamPrefix) != 0) {
        return false;
    }
    size_t end = prefix;
    size_t value = 0;
    while (end < message.size() && message[end] >= '0' && message[end] <= '9' &&
           end - prefix < 10) {
        value = value * 10 + static_cast<size_t>(message[end] - '0');
        ++end;
    }
    if (end == prefix || message.compare(end, 2, ": ") != 0 || value >= stream_count) {
        return false;
    }
    index = value;
    rest = message.substr(end + 2);
    return true;
}

// "WebM cannot carry H.264 video; only VP8, … are supported for WebM" in
// mkvmux's words: what WebM carries, and what to write instead.
std::string plain_webm_refusal(const std::string &rest, const std::string &advice)
{
    const std::string tail =
        std::string(kWebmRefusalOnly) + kWebmCodecList + trimmed_message(kWebmRefusalEnd);
    if (rest.compare(0, sizeof kWebmRefusalStart - 1, kWebmRefusalStart) != 0 ||
        !ends_with(rest, tail)) {
        return rest;
    }
    return rest.substr(0, rest.size() - tail.size()) + "; it carries " + kWebmCodecList +
           (advice.empty() ? "" : " (" + advice + ")");
}

std::string origin_name(const CStreamOrigin &origin)
{
    if (origin.input_tracks <= 1) {
        return origin.input;
    }
    return origin.input + " (track " + std::to_string(origin.track + 1) + " of " +
           std::to_string(origin.input_tracks) + ")";
}

} // namespace

CPluginReport plugin_report(int32_t status, const CReportContext &context,
                            const std::string &detail)
{
    CPluginReport report;
    if (host_error_report_count() == 0) {
        report.text = "status " + std::to_string(status) + " (the plug-in reported no cause)";
        return report;
    }
    IVandrelException *sink = GetVandrelException();
    const std::string message = trimmed_message(sink->GetDescription());
    size_t index = 0;
    std::string rest;
    const std::vector<CStreamOrigin> &streams = context.streams;
    if (split_stream(message, streams.size(), index, rest)) {
        report.about_input = true;
        report.text = origin_name(streams[index]) + ": " + (detail.empty() ? "" : detail + ": ") +
                      plain_webm_refusal(rest, context.webm_advice);
        return report;
    }
    report.text = "error " + std::to_string(sink->GetCode()) + ": " + message + ".";
    return report;
}
