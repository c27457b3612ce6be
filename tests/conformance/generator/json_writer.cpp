/*
 * Builds JSON text in one string, with separate() placing commas, line breaks and indents before
 * each value or opening bracket. A stack with one flag per open container tells it whether a comma
 * is due, so every begin call needs its matching end call.
 */
#include "tests/conformance/generator/json_writer.h"

#include <cstdio>

namespace conformance {

void CJsonWriter::separate()
{
    if (after_key_) {
        after_key_ = false;
        return;
    }
    if (!first_.empty()) {
        if (!first_.back()) {
            out_ += ',';
        }
        first_.back() = false;
        out_ += '\n';
        out_.append(first_.size() * 2, ' ');
    }
}

void CJsonWriter::begin_object()
{
    separate();
    out_ += '{';
    first_.push_back(true);
}

void CJsonWriter::end_object()
{
    first_.pop_back();
    out_ += '}';
}

void CJsonWriter::begin_array()
{
    separate();
    out_ += '[';
    first_.push_back(true);
}

void CJsonWriter::end_array()
{
    first_.pop_back();
    out_ += ']';
}

CJsonWriter &CJsonWriter::key(const std::string &name)
{
    // Writing the key as a value gives it the comma, indent and escaping; the flag is set only
    // afterwards, so that the next value stays on the key's line.
    value(name);
    out_ += ": ";
    after_key_ = true;
    return *this;
}

void CJsonWriter::value(const std::string &text)
{
    separate();
    out_ += '"';
    for (unsigned char c : text) {
        if (c == '"' || c == '\\') {
            out_ += '\\';
            out_ += static_cast<char>(c);
        } else if (c < 0x20) {
            char escaped[8];
            std::snprintf(escaped, sizeof escaped, "\\u%04x", c);
            out_ += escaped;
        } else {
            out_ += static_cast<char>(c); // UTF-8 passes through
        }
    }
    out_ += '"';
}

void CJsonWriter::value(int64_t number)
{
    separate();
    out_ += std::to_string(number);
}

void CJsonWriter::value(double number)
{
    separate();
    char text[32];
    // Six significant digits are kept: 261.6256 becomes 261.626.
    std::snprintf(text, sizeof text, "%.6g", number);
    out_ += text;
}

void CJsonWriter::value(bool flag)
{
    separate();
    out_ += flag ? "true" : "false";
}

void CJsonWriter::null()
{
    separate();
    out_ += "null";
}

} // namespace conformance
