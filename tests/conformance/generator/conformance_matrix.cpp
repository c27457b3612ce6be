/*
 * Builds the list of files to be muxed, each with its encoded tracks and the values a reader
 * should find in the result. A function for each codec encodes a synthetic picture or sound from a
 * spec and records the expected CodecID, size, rate and the like beside the stream. named() adds
 * language and title, file() gathers tracks into a plan, and conformance_matrix() puts the plans
 * in order, setting cluster minimum, chapters or the lack of packets where a file needs them.
 * Plans are passed by value from step to step and no changing state is shared, but building the
 * list runs all the encoders.
 */
#include "tests/conformance/generator/file_plan.h"

#include <array>
#include <stdexcept>

#include "matroskaenc/host_constants.h"
#include "tools/synthetic_media/audio_encoders.h"
#include "tools/synthetic_media/subtitle_streams.h"
#include "tools/synthetic_media/synthetic_sound.h"
#include "tools/synthetic_media/video_encoders.h"

namespace conformance {
// The matrix is made of the synthetic streams.
using namespace synthetic_media;
namespace {

// The block size asked for; the plan records the one the layout returns.
constexpr int adpcm_block_align = 2048;
constexpr int ima_adpcm_wave_tag = 0x0011;
constexpr int aac_lc_object_type = 2;
constexpr int pcm_bits = 16;
constexpr int late_start_ms = 6000;
// More than 20 clusters at one cluster per 5 s of packets.
constexpr int many_clusters_seconds = 120;
// An exclusive bound: 120 s at 5 s a cluster come to about 24 clusters, which leaves some room
// above it.
constexpr int many_clusters_min = 20;
// The profiles the encoders are set to, as readers name them.
constexpr const char *h264_profile = "High";
constexpr const char *vp9_profile = "0"; // 8-bit 4:2:0
constexpr const char *av1_profile = "Main";
constexpr const char *hevc_profile = "Main";
// The subtitle files' cues, within the first 4 s.
const std::vector<CCue> subtitle_cues = {
    {500, 1500, "First cue"},
    {1500, 2750, "Zweite Zeile: Grüße"},
    {3000, 3900, "Dernière réplique"},
};

// The WebVTT files: a cue every 400 ms, every third with a timestamp in
// its text.
// 11 s: the middle, where the readers seek, lies between two key frames.
constexpr int webvtt_seconds = 11;
constexpr int64_t webvtt_cue_step_ms = 400;

// Only cues that fit whole into the 11 s are made: the last one starts at 10400 ms, as one at
// 10800 would run past the end. That gives 27 cues, numbered from 0.
std::vector<CCue> webvtt_cues()
{
    std::vector<CCue> cues;
    for (int64_t start = 0; start + webvtt_cue_step_ms <= webvtt_seconds * 1000;
         start += webvtt_cue_step_ms) {
        const int64_t n = start / webvtt_cue_step_ms;
        std::string text = "Cue " + std::to_string(n);
        if (n % 3 == 0) {
            // The added zero keeps the seconds at two digits below ten. It is wrapped in a
            // std::string because two plain character pointers can't be added. The minutes are
            // fixed at 00, which holds while webvtt_seconds stays below a minute.
            text += " <00:" + std::string(start / 1000 + 1 < 10 ? "0" : "") +
                    std::to_string(start / 1000 + 1) + ".000>and on";
        }
        // Each cue ends 50 ms before the next begins, so no two overlap or touch: 0 to 350 ms, 400
        // to 750 ms and so on.
        cues.push_back({start, start + webvtt_cue_step_ms - 50, text});
    }
    return cues;
}

// Size and frame rate are copied from the spec the stream was encoded from, not read back from the
// stream, so both arguments must belong together. An empty profile means that none is recorded, as
// for VP8.
CTrackPlan video(uint32_t codec_id, const char *matroska_id, const CVideoSpec &wanted,
                 CEncodedStream stream, const char *profile = "")
{
    CTrackPlan t;
    t.media_type = HOST_MEDIA_VIDEO;
    t.codec_id = codec_id;
    t.width = wanted.width;
    t.height = wanted.height;
    t.fps = wanted.fps;
    t.stream = std::move(stream);
    t.matroska_codec_id = matroska_id;
    t.profile = profile;
    return t;
}

CTrackPlan vp8(const CVideoSpec &wanted)
{
    return video(HOST_CODEC_VP8, "V_VP8", wanted, encode_vp8(wanted));
}

// Both forms expect the same CodecID and profile; `form` changes only how the encoder hands over
// its stream.
CTrackPlan h264(const CVideoSpec &wanted, EH264Form form)
{
    return video(HOST_CODEC_H264, "V_MPEG4/ISO/AVC", wanted, encode_h264(wanted, form),
                 h264_profile);
}

CTrackPlan vp9(const CVideoSpec &wanted)
{
    return video(HOST_CODEC_VP9, "V_VP9", wanted, encode_vp9(wanted), vp9_profile);
}

// As with H.264, the form changes the encoder's output and none of the expected values.
CTrackPlan av1(const CVideoSpec &wanted, EAv1Form form)
{
    return video(HOST_CODEC_AV1, "V_AV1", wanted, encode_av1(wanted, form), av1_profile);
}

CTrackPlan hevc(const CVideoSpec &wanted)
{
    return video(HOST_CODEC_HEVC, "V_MPEGH/ISO/HEVC", wanted, encode_hevc(wanted), hevc_profile);
}

// `sample_format`: what the host's decoder would give for the codec.
// The channel orders of the encoders' input.
enum class EChannelOrder {
    wave,   // L R C LFE BL BR: the speakers' order in a decoder's output
    vorbis, // L C R BL BR LFE for 5.1 (Vorbis and Opus)
};
// Sizes both dimensions of the table below, one row for each channel count.
constexpr int max_layout_channels = 6;
// An index in speaker order, where the LFE comes fourth, and not in the order of a Vorbis or Opus
// stream, where it is the last channel of 5.1.
constexpr int lfe_speaker = 3;
// The speaker each channel of a Vorbis-ordered stream of 1 to 6 channels
// goes to.
constexpr std::array<std::array<int, max_layout_channels>, max_layout_channels> vorbis_speakers{
    {{0}, {0, 1}, {0, 2, 1}, {0, 1, 2, 3}, {0, 2, 1, 3, 4}, {0, 2, 1, 4, 5, 3}}};

// Gives the pitch to be heard from each speaker. Channel c of the encoder's input carries
// tone_pitch_hz(c), and the order says which speaker that channel ends at. For 5.1 in Vorbis
// order, channel 1 goes to speaker 2 and channel 5 to speaker 3, so the speakers from 0 to 5 carry
// the tones of channels 0, 2, 1, 5, 3 and 4.
std::vector<double> speaker_pitches(int channels, EChannelOrder order)
{
    // Comes first because the count, less one, picks the table row: 0 channels would turn into a
    // huge index, and more than 6 would read past the table.
    if (channels < 1 || channels > max_layout_channels) {
        throw std::runtime_error("the matrix knows speaker layouts of 1 to 6 channels only");
    }
    std::vector<double> pitches(static_cast<size_t>(channels));
    for (int c = 0; c < channels; ++c) {
        const int speaker =
            order == EChannelOrder::vorbis
                ? vorbis_speakers[static_cast<size_t>(channels - 1)][static_cast<size_t>(c)]
                : c;
        // Each table row holds every speaker exactly once, so the loop fills all entries and
        // overwrites none.
        pitches[static_cast<size_t>(speaker)] = tone_pitch_hz(c);
    }
    return pitches;
}

// Leaves the speaker pitches empty. Codecs whose stream carries the test tone add them through
// tone(); the silent ones stay without.
CTrackPlan audio(uint32_t codec_id, const char *matroska_id, const CAudioSpec &wanted,
                 int sample_format, CEncodedStream stream)
{
    CTrackPlan t;
    t.media_type = HOST_MEDIA_AUDIO;
    t.codec_id = codec_id;
    t.sample_rate = wanted.sample_rate;
    t.channels = wanted.channels;
    t.sample_format = sample_format;
    t.stream = std::move(stream);
    t.matroska_codec_id = matroska_id;
    return t;
}

// Reads the channel count from the plan, so it has to wrap a plan that audio() has already filled
// in.
CTrackPlan tone(CTrackPlan t, EChannelOrder order)
{
    t.speaker_pitches_hz = speaker_pitches(t.channels, order);
    return t;
}

CTrackPlan vorbis(const CAudioSpec &wanted)
{
    return tone(
        audio(HOST_CODEC_VORBIS, "A_VORBIS", wanted, HOST_SAMPLE_FORMAT_FLT, encode_vorbis(wanted)),
        EChannelOrder::vorbis);
}

// Differs from Vorbis only at six channels, where one speaker has no tone to expect.
CTrackPlan opus(const CAudioSpec &wanted)
{
    CTrackPlan t =
        tone(audio(HOST_CODEC_OPUS, "A_OPUS", wanted, HOST_SAMPLE_FORMAT_FLT, encode_opus(wanted)),
             EChannelOrder::vorbis);
    // The surround encoder codes the LFE channel in a narrow band: the tone
    // there is gone.
    if (wanted.channels == max_layout_channels) {
        // The pitches are already in speaker order here, hence the speaker's index and not the
        // channel's. The entry exists only in the six-channel layout, which the condition makes
        // sure of.
        t.speaker_pitches_hz[lfe_speaker] = 0;
    }
    return t;
}

// The stream is silence, so no pitches are recorded and tone() is left out.
CTrackPlan aac(const CAudioSpec &wanted)
{
    CTrackPlan t =
        audio(HOST_CODEC_AAC, "A_AAC", wanted, HOST_SAMPLE_FORMAT_FLT, silent_aac(wanted));
    t.aac_object_type = aac_lc_object_type;
    return t;
}

CTrackPlan mp3(const CAudioSpec &wanted)
{
    return audio(HOST_CODEC_MP3, "A_MPEG/L3", wanted, HOST_SAMPLE_FORMAT_FLT, silent_mp3(wanted));
}

// The bit depth is recorded for FLAC and PCM alone; the lossy codecs leave it unset.
CTrackPlan flac(const CAudioSpec &wanted)
{
    CTrackPlan t =
        tone(audio(HOST_CODEC_FLAC, "A_FLAC", wanted, HOST_SAMPLE_FORMAT_S16, encode_flac(wanted)),
             EChannelOrder::wave);
    t.bit_depth = pcm_bits;
    return t;
}

CTrackPlan pcm(const CAudioSpec &wanted)
{
    CTrackPlan t = tone(audio(HOST_CODEC_PCM_S16LE, "A_PCM/INT/LIT", wanted, HOST_SAMPLE_FORMAT_S16,
                              encode_pcm_s16le(wanted)),
                        EChannelOrder::wave);
    t.bit_depth = pcm_bits;
    return t;
}

// One layout feeds both the encoder and the plan, so block size, samples per block and bit rate
// describe the blocks really made. The layout counts bytes per second and the plan wants bits,
// hence the factor 8.
CTrackPlan ima_adpcm(const CAudioSpec &wanted)
{
    const CAdpcmLayout layout = ima_adpcm_layout(wanted, adpcm_block_align);
    CTrackPlan t = tone(audio(HOST_CODEC_ADPCM_IMA_WAV, "A_MS/ACM", wanted, HOST_SAMPLE_FORMAT_S16,
                              encode_ima_adpcm(wanted, layout)),
                        EChannelOrder::wave);
    t.wave_format_tag = ima_adpcm_wave_tag;
    t.block_align = layout.block_align;
    t.frame_size = layout.samples_per_block;
    t.bit_rate = layout.bytes_per_second * 8;
    return t;
}

// Sets neither picture nor sound values; the cues and their times are in the stream.
CTrackPlan subtitle(uint32_t codec_id, const char *matroska_id, CEncodedStream stream)
{
    CTrackPlan t;
    t.media_type = HOST_MEDIA_SUBTITLE;
    t.codec_id = codec_id;
    t.stream = std::move(stream);
    t.matroska_codec_id = matroska_id;
    return t;
}

// Wraps any track plan. Tracks that don't pass through it keep the plan's default language and
// name.
CTrackPlan named(CTrackPlan t, const char *language, const char *name)
{
    t.language = language;
    t.name = name;
    return t;
}

CFilePlan file(const char *name, bool webm, std::vector<CTrackPlan> tracks)
{
    CFilePlan f;
    f.name = name;
    f.webm = webm;
    f.tracks = std::move(tracks);
    return f;
}

// The rate is widened to 64 bits before multiplying, so a long duration can't overflow an int.
// `start_ms` shifts the start and leaves the number of samples as it is.
CAudioSpec seconds_of_audio(int rate, int channels, int seconds, int64_t start_ms = 0)
{
    CAudioSpec wanted;
    wanted.sample_rate = rate;
    wanted.channels = channels;
    wanted.samples = static_cast<int64_t>(rate) * seconds;
    wanted.start_ms = start_ms;
    return wanted;
}

// The key interval is whole frames, rounded down: 45 at 30 fps, but 37 at 25 fps. With 4 s at 30
// fps the key frames are asked for at 0, 45 and 90, and the middle, frame 60, lies between two of
// them. A changed duration or frame rate should be checked against this.
CVideoSpec seconds_of_video(int width, int height, int fps, int seconds, int64_t start_ms = 0)
{
    CVideoSpec wanted;
    wanted.width = width;
    wanted.height = height;
    wanted.fps = fps;
    wanted.frames = fps * seconds;
    wanted.start_ms = start_ms;
    // Key frames every 1.5 s: the middle of these files, where the readers
    // seek, lies between two key frames.
    wanted.key_interval = fps * 3 / 2;
    return wanted;
}

// Only sets a flag: the tracks keep their encoded streams.
CFilePlan without_packets(CFilePlan f)
{
    f.with_packets = false;
    return f;
}

} // namespace

// The order here is the order in which the plans are returned. Every call encodes all the streams
// again, so callers should keep the result.
std::vector<CFilePlan> conformance_matrix()
{
    // Two specs of the same size and length, 120 and 100 frames, shared by the short files below.
    const CVideoSpec qvga30 = seconds_of_video(320, 240, 30, 4);
    const CVideoSpec qvga25 = seconds_of_video(320, 240, 25, 4);
    std::vector<CFilePlan> m;

    m.push_back(file("webm_vp8.webm", true, {named(vp8(qvga30), "eng", "Colour bars")}));
    m.push_back(file("webm_vp8_vorbis.webm", true,
                     {vp8(qvga25), named(vorbis(seconds_of_audio(44100, 2, 4)), "ger", "Töne")}));
    m.push_back(file("webm_vorbis.webm", true,
                     {named(vorbis(seconds_of_audio(48000, 2, 5)), "fre", "Son")}));
    {
        CFilePlan f = file("webm_many_clusters.webm", true,
                           {vp8(seconds_of_video(160, 120, 15, many_clusters_seconds)),
                            vorbis(seconds_of_audio(22050, 1, many_clusters_seconds))});
        // The only plan here that asks for a minimum of clusters.
        f.min_clusters = many_clusters_min;
        m.push_back(std::move(f));
    }
    // Both tracks get the same late start, so sound and picture stay together at 6 s.
    m.push_back(file("webm_late_start.webm", true,
                     {vp8(seconds_of_video(320, 240, 30, 4, late_start_ms)),
                      vorbis(seconds_of_audio(44100, 2, 4, late_start_ms))}));
    // The audio is just one second long, as no packet of it is to be written.
    m.push_back(without_packets(
        file("webm_no_packets.webm", true, {vp8(qvga30), vorbis(seconds_of_audio(44100, 2, 1))})));
    m.push_back(file("webm_vp9_opus.webm", true,
                     {named(vp9(qvga30), "eng", "VP9 bars"),
                      named(opus(seconds_of_audio(48000, 2, 4)), "eng", "Opus stereo")}));
    // WebVTT beside VP9 and Opus, in both kinds of file: the files play and
    // append through a MediaSource in pieces that cut through clusters and
    // cues, as they do without it.
    for (const bool webm : {true, false}) {
        // Both files hold the same media; only the subtitle's expected CodecID changes with the
        // kind of file. The 11 s of video at 30 fps have their middle at frame 165, between the
        // key frames asked for at 135 and 180.
        m.push_back(
            file(webm ? "webm_vp9_opus_webvtt.webm" : "mkv_vp9_opus_webvtt.mkv", webm,
                 {vp9(seconds_of_video(320, 240, 30, webvtt_seconds)),
                  opus(seconds_of_audio(48000, 2, webvtt_seconds)),
                  named(subtitle(HOST_CODEC_WEBVTT, webm ? "D_WEBVTT/SUBTITLES" : "S_TEXT/WEBVTT",
                                 webvtt_subtitles(webvtt_cues())),
                        "eng", "Captions")}));
    }
    m.push_back(
        file("webm_av1_opus.webm", true,
             {av1(qvga25, EAv1Form::sequence_header), opus(seconds_of_audio(48000, 1, 4))}));

    // This file and the next hold H.264 in its two input forms under one expected CodecID.
    m.push_back(file("mkv_h264_annexb.mkv", false,
                     {named(h264(qvga25, EH264Form::annex_b), "eng", "Start codes")}));
    m.push_back(file("mkv_h264_avcc.mkv", false,
                     {named(h264(qvga30, EH264Form::avcc), "und", "Decoder configuration")}));
    m.push_back(file("mkv_aac.mkv", false,
                     {named(aac(seconds_of_audio(44100, 2, 4)), "jpn", "AAC silence")}));
    m.push_back(file("mkv_mp3.mkv", false,
                     {named(mp3(seconds_of_audio(44100, 2, 4)), "eng", "MP3 silence")}));
    m.push_back(file("mkv_flac.mkv", false,
                     {named(flac(seconds_of_audio(48000, 2, 4)), "ita", "FLAC tone")}));
    m.push_back(
        file("mkv_pcm.mkv", false, {named(pcm(seconds_of_audio(48000, 2, 3)), "spa", "PCM tone")}));
    m.push_back(file("mkv_acm_ima_adpcm.mkv", false,
                     {named(ima_adpcm(seconds_of_audio(44100, 2, 4)), "por", "ADPCM tone")}));
    // The two subtitle tracks share one list of cues, so they should show the same lines at the
    // same times. The last cue ends at 3900 ms, inside the 4 s of video.
    m.push_back(file("mkv_subtitles.mkv", false,
                     {vp8(qvga30),
                      named(subtitle(HOST_CODEC_TEXT, "S_TEXT/UTF8", text_subtitles(subtitle_cues)),
                            "fre", "Sous-titres"),
                      named(subtitle(HOST_CODEC_SSA, "S_TEXT/ASS", ass_subtitles(subtitle_cues)),
                            "eng", "Styled")}));
    {
        CFilePlan f = file("mkv_chapters.mkv", false,
                           {h264(seconds_of_video(320, 240, 30, 5), EH264Form::avcc)});
        // Starts in milliseconds, all within the 5 s of video; the last chapter has one second
        // left to it.
        f.chapters = {{0, "Opening"}, {2000, "Middle — Mitte"}, {4000, "End"}};
        m.push_back(std::move(f));
    }
    // Uses the other AV1 form than the WebM file above, so both are in the matrix.
    m.push_back(file("mkv_av1.mkv", false,
                     {named(av1(qvga30, EAv1Form::temporal_unit_head), "ger", "AV1 Balken")}));
    m.push_back(file("mkv_hevc.mkv", false, {named(hevc(qvga25), "eng", "Start codes")}));
    // Six channels take opus() through its LFE case, and its pitches through the 5.1 row of the
    // speaker table.
    m.push_back(file("mkv_opus_5_1.mkv", false,
                     {named(opus(seconds_of_audio(48000, 6, 4)), "fre", "Opus 5.1")}));
    m.push_back(without_packets(
        file("mkv_no_packets.mkv", false,
             {h264(qvga30, EH264Form::annex_b), aac(seconds_of_audio(48000, 2, 1))})));
    return m;
}

} // namespace conformance
