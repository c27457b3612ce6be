// A JSON object built key by key, written in insertion order.
#ifndef MATROSKAENC_BENCH_JSON_WRITER_H
#define MATROSKAENC_BENCH_JSON_WRITER_H

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

namespace bench {

class CJsonObject {
  public:
    CJsonObject &number(const std::string &key, double value);
    CJsonObject &integer(const std::string &key, int64_t value);
    CJsonObject &text(const std::string &key, const std::string &value);
    CJsonObject &object(const std::string &key, const CJsonObject &value);

    // The object, one member per line; nested objects are indented.
    std::string render() const;

  private:
    void add(const std::string &key, std::string rendered);
    std::vector<std::pair<std::string, std::string>> members_;
};

} // namespace bench

#endif
