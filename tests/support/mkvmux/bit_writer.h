// Bits of H.264 and HEVC syntax written one by one, for streams a test
// shapes field by field: fixed-width fields, Exp-Golomb codes, and a NAL
// unit made of them behind a start code.
#ifndef MATROSKAENC_TESTS_SUPPORT_MKVMUX_BIT_WRITER_H
#define MATROSKAENC_TESTS_SUPPORT_MKVMUX_BIT_WRITER_H

#include <cstddef>
#include <cstdint>
#include <vector>

namespace mkvmux_test {

class CBitWriter {
  public:
    void put(uint32_t value, int count)
    {
        for (int i = count - 1; i >= 0; --i) {
            bits_.push_back(((value >> i) & 1) != 0);
        }
    }
    void ue(uint32_t value)
    {
        const uint32_t code = value + 1;
        int length = 0;
        while ((code >> length) > 1) {
            ++length;
        }
        put(0, length);
        put(code, length + 1);
    }
    // The bits with the stop bit, behind a start code.
    std::vector<uint8_t> nal()
    {
        bits_.push_back(true);
        while (bits_.size() % 8 != 0) {
            bits_.push_back(false);
        }
        std::vector<uint8_t> out = {0, 0, 0, 1};
        for (size_t i = 0; i < bits_.size(); i += 8) {
            uint8_t byte = 0;
            for (size_t j = 0; j < 8; ++j) {
                byte = static_cast<uint8_t>((byte << 1) | (bits_[i + j] ? 1 : 0));
            }
            out.push_back(byte);
        }
        bits_.clear();
        return out;
    }

  private:
    std::vector<bool> bits_;
};

// The SPS NAL unit of a 320x240 Baseline stream (level 3.0, SPS 0,
// picture order count type 2, one reference frame, no VUI).
inline std::vector<uint8_t> baseline_sps_320x240()
{
    CBitWriter bits;
    bits.put(0x67, 8); // SPS: Baseline, level 3.0
    bits.put(66, 8);
    bits.put(0, 8);
    bits.put(30, 8);
    bits.ue(0);     // sps id
    bits.ue(0);     // log2_max_frame_num - 4
    bits.ue(2);     // picture order count type 2
    bits.ue(1);     // max refs
    bits.put(0, 1); // gaps
    bits.ue(19);    // 320 wide
    bits.ue(14);    // 240 high
    bits.put(1, 1); // frame_mbs_only
    bits.put(1, 1); // direct_8x8
    bits.put(0, 1); // no cropping
    bits.put(0, 1); // no VUI
    return bits.nal();
}

} // namespace mkvmux_test

#endif
