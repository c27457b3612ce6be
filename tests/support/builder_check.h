// Pieces the tests of the pure codec-configuration builders share: inputs
// in heap blocks of exactly their size (so that AddressSanitizer sees a read
// past the end) and the refusal a builder raised.
#ifndef MATROSKAENC_TESTS_SUPPORT_BUILDER_CHECK_H
#define MATROSKAENC_TESTS_SUPPORT_BUILDER_CHECK_H

#include <cstdint>
#include <cstring>
#include <initializer_list>
#include <memory>
#include <string>
#include <vector>

#include "codecs/bitstream/codec_error.h"
#include "codecs/codec_private.h"
#include "errors/base_exception.h"
#include "matroskaenc/host_constants.h"

#include <gtest/gtest.h>

namespace builder_check {

using Bytes = std::vector<uint8_t>;

inline Bytes cat(std::initializer_list<Bytes> parts)
{
    Bytes all;
    for (const Bytes &part : parts) {
        all.insert(all.end(), part.begin(), part.end());
    }
    return all;
}

// A copy in a heap block of exactly its size; data() is nullptr when empty.
class CExactBytes {
  public:
    explicit CExactBytes(const Bytes &bytes) : size_(bytes.size())
    {
        if (size_ > 0) {
            bytes_.reset(new uint8_t[size_]);
            std::memcpy(bytes_.get(), bytes.data(), size_);
        }
    }
    const uint8_t *data() const { return bytes_.get(); }
    size_t size() const { return size_; }

  private:
    std::unique_ptr<uint8_t[]> bytes_;
    size_t size_;
};

struct CRefusal {
    bool raised = false;
    int32_t code = 0;
    std::string message;
};

// Runs body; a CBaseException or a CCodecError it raises becomes the
// returned refusal. The plug-in reports a codec's refusal as a write error
// (MKV_ERROR_WRITE), so that is its code here.
template <typename Body> CRefusal refusal_of(Body &&body)
{
    try {
        body();
    } catch (CBaseException &error) {
        return {true, error.GetCode(), error.GetDescription()};
    } catch (const CCodecError &error) {
        return {true, MKV_ERROR_WRITE, error.what()};
    }
    return {};
}

// A codec context whose configuration is bytes (nullptr and 0 when empty).
inline HostCodecContext codec_with_config(const CExactBytes &bytes, int32_t channels = 0)
{
    HostCodecContext codec{};
    codec.codec_config = bytes.data();
    codec.codec_config_size = static_cast<int32_t>(bytes.size());
    codec.channels = channels;
    return codec;
}

// What build makes of config, handed over in a block of exactly its size.
inline Bytes built_by(ConfigurationBuilder build, const Bytes &config)
{
    const CExactBytes input(config);
    Bytes out;
    build(codec_with_config(input), out);
    return out;
}

// build refuses config with a write error of that message, building nothing.
inline void expect_write_refusal(ConfigurationBuilder build, const Bytes &config,
                                 const std::string &message)
{
    const CExactBytes input(config);
    Bytes out;
    const CRefusal refusal = refusal_of([&] { build(codec_with_config(input), out); });
    EXPECT_TRUE(refusal.raised);
    EXPECT_EQ(refusal.code, MKV_ERROR_WRITE);
    EXPECT_EQ(refusal.message, message);
    EXPECT_TRUE(out.empty());
}

// Names a parameterised test after its row's name field.
template <typename CRow> std::string row_name(const ::testing::TestParamInfo<CRow> &info)
{
    return info.param.name;
}

} // namespace builder_check

#endif
