/*
 * Encodes the synthetic pictures to HEVC through libx265, at 8 bits or more a sample. The
 * library's function table for the wanted bit depth is fetched once, and later library calls,
 * releases included, go through it. The parameters are completed, colour signalling included,
 * before the encoder opens; its VPS, SPS and PPS become the configuration. Frames are then drawn
 * into one set of planes, encoded and collected in turn, and a flush runs until no picture comes
 * out.
 */
#include <memory>
#include <stdexcept>
#include <string>

#include <x265.h>

#include "tools/synthetic_media/synthetic_picture.h"
#include "tools/synthetic_media/video_encoders.h"

// LeakSanitizer, in a sanitizer build of a program that encodes HEVC:
// Debian's libx265 (3.5) keeps some of every encoder's memory after
// x265_encoder_close, x265_param_free and x265_cleanup; that is its own.
extern "C" __attribute__((visibility("default"), used)) const char *__lsan_default_suppressions()
{
    // The LeakSanitizer runtime finds this function by its name, hence the C linkage and
    // visibility. The line drops reports of leaks whose stack passes through a module matching
    // libx265.so.
    return "leak:libx265.so\n";
}

namespace synthetic_media {
namespace {

// NAL unit types of H.265, used to check that the headers are complete.
constexpr int nal_type_vps = 32;
constexpr int nal_type_sps = 33;
constexpr int nal_type_pps = 34;
// Halves both chroma dimensions: 320 x 240 luma goes with 160 x 120 chroma.
constexpr int chroma_shift = 1; // 4:2:0

// The library's functions for one bit depth (its 8-bit, 10-bit and 12-bit
// builds), as x265_api_get gives them.
const x265_api &api_of(int bit_depth)
{
    // Null when the installed library has no build for this depth.
    const x265_api *api = x265_api_get(bit_depth);
    if (api == nullptr) {
        throw std::runtime_error("libx265: no encoder of " + std::to_string(bit_depth) + " bits");
    }
    return *api;
}

// The closers carry the function table because an object must be released by the same build of the
// library that created it.
struct CParamCloser {
    const x265_api *api;
    void operator()(x265_param *param) const { api->param_free(param); }
};
struct CEncoderCloser {
    const x265_api *api;
    void operator()(x265_encoder *encoder) const { api->encoder_close(encoder); }
};
struct CPictureCloser {
    const x265_api *api;
    void operator()(x265_picture *picture) const { api->picture_free(picture); }
};

// Sets an option by its x265 command-line name, with the value as text. An unknown name or a value
// that doesn't parse throws, so no setting is dropped silently.
void set(const x265_api &api, x265_param *param, const char *name, const char *value)
{
    if (api.param_parse(param, name, value) != 0) {
        throw std::runtime_error(std::string("libx265: cannot set ") + name + " to " + value);
    }
}

// The colour description, range and HDR10 SEI (with every key frame).
void signal_hevc_colour(const x265_api &api, x265_param *param, const CColourSpec &colour)
{
    // Left out when undescribed, so x265's defaults stand.
    if (colour.described()) {
        set(api, param, "colorprim", std::to_string(colour.primaries).c_str());
        set(api, param, "transfer", std::to_string(colour.transfer).c_str());
        set(api, param, "colormatrix", std::to_string(colour.matrix).c_str());
    }
    if (colour.full_range) {
        set(api, param, "range", "full");
    }
    if (!colour.hdr) {
        return;
    }
    const CHdrMetadata &hdr = *colour.hdr;
    // The numbers go in unscaled, since CHdrMetadata has the units x265 expects. The text needs
    // green, blue, red, white point and then luminance, largest first.
    const std::string display =
        "G(" + std::to_string(hdr.green_x) + "," + std::to_string(hdr.green_y) + ")B(" +
        std::to_string(hdr.blue_x) + "," + std::to_string(hdr.blue_y) + ")R(" +
        std::to_string(hdr.red_x) + "," + std::to_string(hdr.red_y) + ")WP(" +
        std::to_string(hdr.white_x) + "," + std::to_string(hdr.white_y) + ")L(" +
        std::to_string(hdr.max_luminance) + "," + std::to_string(hdr.min_luminance) + ")";
    set(api, param, "master-display", display.c_str());
    set(api, param, "max-cll",
        (std::to_string(hdr.max_cll) + "," + std::to_string(hdr.max_fall)).c_str());
}

// Builds the whole parameter set for the encoder. The preset comes first because it overwrites the
// fields with its own values; the wanted ones are laid over it, and the profile is applied last.
std::unique_ptr<x265_param, CParamCloser> parameters(const x265_api &api, const CVideoSpec &wanted)
{
    std::unique_ptr<x265_param, CParamCloser> param(api.param_alloc(), CParamCloser{&api});
    // A failed allocation stops the test here, before the preset is applied to null.
    if (!param || api.param_default_preset(param.get(), "ultrafast", "zerolatency") != 0) {
        throw std::runtime_error("libx265: no preset");
    }
    param->sourceWidth = wanted.width;
    param->sourceHeight = wanted.height;
    param->fpsNum = static_cast<uint32_t>(wanted.fps);
    param->fpsDenom = 1;
    param->internalCsp = X265_CSP_I420;
    // Both limits equal the interval at which encode_hevc() asks for IDR pictures.
    param->keyframeMax = wanted.key_interval;
    param->keyframeMin = wanted.key_interval;
    // No scene-cut detection, so a change of picture doesn't add key frames of its own.
    param->scenecutThreshold = 0;
    // Closed groups make x265's key frames IDR pictures, the one type collect() marks as key.
    param->bOpenGOP = 0;
    // Without B-frames the coding order is the display order, and one timestamp per packet is
    // enough.
    param->bframes = 0;
    // Units carry start codes, in the configuration as in the packets.
    param->bAnnexB = 1;
    // The parameter sets stay out of the key frames; configuration() hands them over once.
    param->bRepeatHeaders = 0;
    param->logLevel = X265_LOG_ERROR;
    // One thread: the files come out the same on every machine.
    set(api, param.get(), "pools", "none");
    set(api, param.get(), "frame-threads", "1");
    signal_hevc_colour(api, param.get(), wanted.colour);
    const char *profile = wanted.colour.bit_depth > 8 ? "main10" : "main";
    if (api.param_apply_profile(param.get(), profile) != 0) {
        throw std::runtime_error("libx265: no profile");
    }
    return param;
}

// Joins the header units in the order x265 gives them, start codes included. Units of other types
// are kept too; the flags only make sure that none of the three required sets is absent.
std::vector<uint8_t> configuration(const x265_api &api, x265_encoder *encoder)
{
    x265_nal *nals = nullptr;
    uint32_t count = 0;
    if (api.encoder_headers(encoder, &nals, &count) < 0) {
        throw std::runtime_error("libx265: no headers");
    }
    std::vector<uint8_t> config;
    bool vps = false;
    bool sps = false;
    bool pps = false;
    for (uint32_t i = 0; i < count; ++i) {
        const int type = static_cast<int>(nals[i].type);
        vps = vps || type == nal_type_vps;
        sps = sps || type == nal_type_sps;
        pps = pps || type == nal_type_pps;
        config.insert(config.end(), nals[i].payload, nals[i].payload + nals[i].sizeBytes);
    }
    if (!vps || !sps || !pps) {
        throw std::runtime_error("libx265: headers without VPS, SPS or PPS");
    }
    return config;
}

// Makes one packet of the units of one coded picture. x265 gives each unit its own payload pointer
// and size, so they are appended one after another.
void collect(const CVideoSpec &wanted, const x265_nal *nals, uint32_t count,
             const x265_picture &coded, CEncodedStream &out)
{
    // No units means the encoder took a picture without giving one out.
    if (count == 0) {
        return;
    }
    // Input pictures are stamped with their index, so this is the frame number of the picture that
    // came out.
    const int n = static_cast<int>(coded.pts);
    CEncodedPacket packet = frame_packet(wanted, n, coded.sliceType == X265_TYPE_IDR);
    for (uint32_t i = 0; i < count; ++i) {
        packet.data.insert(packet.data.end(), nals[i].payload, nals[i].payload + nals[i].sizeBytes);
    }
    out.packets.push_back(std::move(packet));
}

// The input picture's planes, of 8 bits or (for a 10-bit stream) 16 bits a
// sample, drawn frame by frame.
class CInputPlanes {
  public:
    explicit CInputPlanes(const CVideoSpec &wanted)
        : wanted_(wanted), chroma_width_(wanted.width >> chroma_shift),
          chroma_height_(wanted.height >> chroma_shift)
    {
        // In samples, not bytes: 320 x 240 gives 76800 for luma and 19200 for each chroma plane.
        const size_t sizes[3] = {static_cast<size_t>(wanted.width * wanted.height),
                                 static_cast<size_t>(chroma_width_ * chroma_height_),
                                 static_cast<size_t>(chroma_width_ * chroma_height_)};
        for (int p = 0; p < 3; ++p) {
            // Only the set of planes for the stream's depth gets memory; the other stays empty.
            narrow_[p].resize(wide() ? 0 : sizes[p]);
            wide_[p].resize(wide() ? sizes[p] : 0);
        }
    }
    // Hands x265 raw pointers into the vectors. These aren't resized after the constructor, so
    // attaching once is enough, but this object must live as long as the picture is being encoded.
    void attach(x265_picture &input)
    {
        const int widths[3] = {wanted_.width, chroma_width_, chroma_width_};
        for (int p = 0; p < 3; ++p) {
            input.planes[p] = wide() ? static_cast<void *>(wide_[p].data()) : narrow_[p].data();
            // x265 counts strides in bytes: 320 samples a row make 640 at 10 bits.
            input.stride[p] = widths[p] * (wide() ? 2 : 1);
        }
        input.bitDepth = wanted_.colour.bit_depth;
    }
    void draw(uint32_t code)
    {
        // Here the strides count samples, unlike those in attach(), since the picture's pointers
        // are typed.
        const int strides[3] = {wanted_.width, chroma_width_, chroma_width_};
        if (wide()) {
            draw_wide_picture({{wide_[0].data(), wide_[1].data(), wide_[2].data()},
                               {strides[0], strides[1], strides[2]},
                               wanted_.width,
                               wanted_.height,
                               wanted_.colour.bit_depth},
                              code);
        } else {
            draw_picture({{narrow_[0].data(), narrow_[1].data(), narrow_[2].data()},
                          {strides[0], strides[1], strides[2]},
                          wanted_.width,
                          wanted_.height},
                         code);
        }
    }

  private:
    bool wide() const { return wanted_.colour.bit_depth > 8; }

    // A reference, so the specification must outlive the planes.
    const CVideoSpec &wanted_;
    int chroma_width_;
    int chroma_height_;
    std::vector<uint8_t> narrow_[3];
    std::vector<uint16_t> wide_[3];
};

} // namespace

CEncodedStream encode_hevc(const CVideoSpec &wanted)
{
    const x265_api &api = api_of(wanted.colour.bit_depth);
    const auto param = parameters(api, wanted);
    // Declared after the parameters, so the encoder is closed before they are freed.
    std::unique_ptr<x265_encoder, CEncoderCloser> encoder(api.encoder_open(param.get()),
                                                          CEncoderCloser{&api});
    if (!encoder) {
        throw std::runtime_error("libx265: encoder not opened");
    }
    CEncodedStream out;
    out.config = configuration(api, encoder.get());

    std::unique_ptr<x265_picture, CPictureCloser> input(api.picture_alloc(), CPictureCloser{&api});
    x265_picture coded;
    if (!input) {
        throw std::runtime_error("libx265: no picture");
    }
    // Resets the picture's fields from the parameters, so it must run before attach() fills in
    // planes, strides and depth.
    api.picture_init(param.get(), input.get());
    api.picture_init(param.get(), &coded);
    CInputPlanes planes(wanted);
    planes.attach(*input);

    x265_nal *nals = nullptr;
    uint32_t count = 0;
    for (int n = 0; n < wanted.frames; ++n) {
        // Redraws the same buffers in place; x265 copies the input picture when it takes it, so
        // earlier frames aren't disturbed.
        planes.draw(frame_code(wanted, n));
        input->pts = n;
        // With the interval at 30, frames 0, 30, 60 and 90 are forced to IDR. The interval must
        // not be 0.
        input->sliceType = n % wanted.key_interval == 0 ? X265_TYPE_IDR : X265_TYPE_AUTO;
        if (api.encoder_encode(encoder.get(), &nals, &count, input.get(), &coded) < 0) {
            throw std::runtime_error("libx265: encode failed");
        }
        collect(wanted, nals, count, coded, out);
    }
    // A null picture asks for what the encoder still holds. The result is negative on failure and
    // 0 once nothing is left, which ends the loop.
    for (;;) {
        const int done = api.encoder_encode(encoder.get(), &nals, &count, nullptr, &coded);
        if (done < 0) {
            throw std::runtime_error("libx265: flush failed");
        }
        if (done == 0) {
            break;
        }
        collect(wanted, nals, count, coded, out);
    }
    return out;
}

} // namespace synthetic_media
