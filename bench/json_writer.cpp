/*
 * Builds JSON text for an object, piece by piece. Each setter turns its value into finished JSON
 * text at once, stores it beside its key through add and returns the object, so calls can be
 * chained. Rendering only joins those pieces, so a nested object is a snapshot: what is added to
 * it later does not show in its parent. Keys are not checked for duplicates.
 */
#include "bench/json_writer.h"

#include <cmath>
#include <cstdio>

namespace bench {

namespace {

constexpr int kIndentWidth = 2;
constexpr unsigned kFirstPrintable = 0x20;

std::string quoted(const std::string &value)
{
    std::string out = "\"";
    for (const char c : value) {
        const auto byte = static_cast<unsigned char>(c);
        if (c == '"' || c == '\\') {
            out += '\\';
            out += c;
        } else if (byte < kFirstPrintable) {
            char escape[8];
            std::snprintf(escape, sizeof(escape), "\\u%04x", byte);
            out += escape;
        } else {
            out += c;
        }
    }
    return out + "\"";
}

} // namespace

void CJsonObject::add(const std::string &key, std::string rendered)
{
    members_.emplace_back(key, std::move(rendered));
}

CJsonObject &CJsonObject::number(const std::string &key, double value)
{
    // JSON has no NaN or infinity, so a ratio over zero comes out as null.
    if (!std::isfinite(value)) {
        add(key, "null");
        return *this;
    }
    char text[64];
    // Four significant digits: 0.123456 becomes 0.1235. 12345.6 would read 1.235e+04, so the
    // branch below writes 12346 instead.
    std::snprintf(text, sizeof(text), "%.4g", value);
    // Large figures keep all their integer digits.
    if (std::fabs(value) >= 1e4) {
        std::snprintf(text, sizeof(text), "%.0f", value);
    }
    add(key, text);
    return *this;
}

CJsonObject &CJsonObject::integer(const std::string &key, int64_t value)
{
    add(key, std::to_string(value));
    return *this;
}

CJsonObject &CJsonObject::text(const std::string &key, const std::string &value)
{
    add(key, quoted(value));
    return *this;
}

CJsonObject &CJsonObject::object(const std::string &key, const CJsonObject &value)
{
    add(key, value.render());
    return *this;
}

std::string CJsonObject::render() const
{
    if (members_.empty()) {
        return "{}";
    }
    const std::string inner(static_cast<size_t>(kIndentWidth), ' ');
    std::string out = "{\n";
    for (size_t i = 0; i < members_.size(); ++i) {
        // A nested object's lines are indented one level deeper.
        std::string nested;
        // A raw line break here is layout: quoted escapes those inside strings, so the added
        // indent cannot alter a value.
        for (const char c : members_[i].second) {
            nested += c;
            if (c == '\n') {
                nested += inner;
            }
        }
        out += inner + quoted(members_[i].first) + ": " + nested;
        out += i + 1 < members_.size() ? ",\n" : "\n";
    }
    return out + "}";
}

} // namespace bench
