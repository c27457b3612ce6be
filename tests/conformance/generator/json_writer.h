// A small JSON writer for the generator's manifest.
#ifndef MATROSKAENC_TESTS_CONFORMANCE_GENERATOR_JSON_WRITER_H
#define MATROSKAENC_TESTS_CONFORMANCE_GENERATOR_JSON_WRITER_H

#include <cstdint>
#include <string>
#include <vector>

namespace conformance {

class CJsonWriter {
  public:
    void begin_object();
    void end_object();
    void begin_array();
    void end_array();
    // Inside an object: the key of the next value.
    CJsonWriter &key(const std::string &name);
    void value(const std::string &text);
    void value(const char *text) { value(std::string(text)); }
    void value(int64_t number);
    void value(int number) { value(static_cast<int64_t>(number)); }
    void value(double number);
    void value(bool flag);
    void null();
    const std::string &text() const { return out_; }

  private:
    std::string out_;
    std::vector<bool> first_; // per open container: nothing written in it yet
    bool after_key_ = false;
    void separate();
};

} // namespace conformance

#endif
