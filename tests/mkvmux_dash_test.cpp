// mkvmux --dash: a WebM file per track whose every cluster a DASH index
// can name (one cue point per cluster, each cluster starting with a key
// frame, the same cluster times across renditions with the same key-frame
// times), one DateUTC for all, a side-car WebVTT file for subtitles, and a
// manifest whose byte ranges, codecs and duration are the files' own, read
// back here with the test reader. Wrong use and inputs WebM cannot carry
// fail before anything is written.
#ifndef MKVMUX_NOT_BUILT

#include <cmath>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include <csignal>
#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>
#include <algorithm>

#include <gtest/gtest.h>
#include <matroska/KaxBlock.h>
#include <matroska/KaxBlockData.h>
#include <matroska/KaxCluster.h>
#include <matroska/KaxCues.h>
#include <matroska/KaxCuesData.h>
#include <matroska/KaxInfo.h>
#include <matroska/KaxInfoData.h>
#include <matroska/KaxSegment.h>
#include <matroska/KaxTrackEntryData.h>
#include <matroska/KaxTracks.h>

#include "tests/support/ebml_reader.h"
#include "tests/support/mkvmux/encoded_streams.h"
#include "tests/support/mkvmux/harness.h"
#include "tools/synthetic_media/video_encoders.h"

namespace {

using namespace mkvmux_test;
using namespace libmatroska;
using readback::id_of;

// Both the frame rate of the generated videos and the time base of their IVF heads, so frame i is
// shown at i * 40 ms. A key interval of kFps frames is therefore one second, and the cue times
// expected below follow from it.
constexpr int kFps = 25;
constexpr int kSeconds = 4;

// Assigns to `out` rather than appending, so it must come before the first put_ivf_frame. `fourcc`
// must have four characters: the fields then add up to the 32 bytes that the head gives as its own
// length (4 + 2 + 2 + 4 + 2 + 2 + 4 + 4 + 4 + 4).
void put_ivf_head(Bytes &out, const char *fourcc, int width, int height, size_t frames)
{
    out = text_bytes("DKIF");
    put_le16(out, 0);
    put_le16(out, 32);
    const Bytes codec = text_bytes(fourcc);
    out.insert(out.end(), codec.begin(), codec.end());
    put_le16(out, static_cast<uint32_t>(width));
    put_le16(out, static_cast<uint32_t>(height));
    // Rate, then scale: 25 over 1 makes a timestamp unit 1/25 s, which lets put_ivf_frame use the
    // plain frame index as its timestamp.
    put_le32(out, kFps);
    put_le32(out, 1);
    put_le32(out, static_cast<uint32_t>(frames));
    put_le32(out, 0);
}

// Appends one frame behind its 12-byte head: the payload's size, which does not count the head,
// and a 64-bit timestamp in units of the file's time base. Index 50 is thus 2 s. The caller passes
// the indexes in rising order from 0.
void put_ivf_frame(Bytes &out, const Bytes &frame, size_t index)
{
    put_le32(out, static_cast<uint32_t>(frame.size()));
    put_le64(out, index);
    out.insert(out.end(), frame.begin(), frame.end());
}

// VP9 of the synthetic picture, a key frame every second.
Bytes vp9_ivf(int width, int height)
{
    synthetic_media::CVideoSpec spec;
    spec.width = width;
    spec.height = height;
    spec.fps = kFps;
    // 100 frames with key frames at 0, 25, 50 and 75, hence the kSeconds cue points that the
    // presentation test expects of this stream.
    spec.frames = kFps * kSeconds;
    spec.key_interval = kFps;
    const synthetic_media::CEncodedStream stream = synthetic_media::encode_vp9(spec);
    Bytes out;
    put_ivf_head(out, "VP90", width, height, stream.packets.size());
    for (size_t i = 0; i < stream.packets.size(); ++i) {
        put_ivf_frame(out, stream.packets[i].data, i);
    }
    return out;
}

// AV1 of the synthetic picture, a key frame every second.
Bytes av1_ivf(int width, int height)
{
    synthetic_media::CVideoSpec spec;
    spec.width = width;
    spec.height = height;
    spec.fps = kFps;
    // One second is enough, with a single key frame: the test that uses this stream looks at the
    // codec configuration record and the manifest, not at cue points.
    spec.frames = kFps;
    spec.key_interval = kFps;
    const synthetic_media::CEncodedStream stream =
        synthetic_media::encode_av1(spec, synthetic_media::EAv1Form::sequence_header);
    Bytes out;
    put_ivf_head(out, "AV01", width, height, stream.packets.size());
    for (size_t i = 0; i < stream.packets.size(); ++i) {
        put_ivf_frame(out, stream.packets[i].data, i);
    }
    return out;
}

// VP8 frames the reader and the plug-in take by their first bytes alone:
// a key frame every `key_interval` frames, key frames of `key_size` bytes
// and the others of `size`.
Bytes vp8_ivf(int frames, int key_interval, size_t key_size, size_t size)
{
    Bytes out;
    put_ivf_head(out, "VP80", 320, 240, static_cast<size_t>(frames));
    for (int i = 0; i < frames; ++i) {
        // Frame 0 is a key frame whatever the interval, so the stream can be decoded from its
        // start. The interval must not be 0, as it is the divisor.
        const bool key = i % key_interval == 0;
        // A key frame needs at least 10 bytes, because 7 bytes are copied in at offset 3 below;
        // other frames need at least 1. The filler is no decodable picture, which is enough for a
        // muxer that copies frames.
        Bytes frame(key ? key_size : size, 0x5A);
        // In VP8 the lowest bit of the first byte is clear for a key frame and set for the others.
        frame[0] = key ? 0x00 : 0x01;
        if (key) {
            // The VP8 key-frame start code (9D 01 2A), then width and height, low byte first:
            // 0x0140 is 320 and 0x00F0 is 240, the same size that the IVF head above gives.
            const uint8_t head[] = {0x9D, 0x01, 0x2A, 0x40, 0x01, 0xF0, 0x00};
            std::copy(std::begin(head), std::end(head), frame.begin() + 3);
        }
        put_ivf_frame(out, frame, static_cast<size_t>(i));
    }
    return out;
}

// Covers what differs between the two subtitle formats: cue numbers, which kVtt no longer has,
// commas in the times, which become points, and an arrow inside the text. WebVTT does not allow
// "-->" in cue text, so kVtt expects it as "--&gt;", while the <i> tags pass unchanged.
const char kSrt[] = "1\n00:00:00,500 --> 00:00:01,250\nFirst --> cue\n\n"
                    "2\n00:00:02,000 --> 00:00:03,500\n<i>Second</i>\nline two\n\n";
const char kVtt[] = "WEBVTT\n\n00:00:00.500 --> 00:00:01.250\nFirst --&gt; cue\n\n"
                    "00:00:02.000 --> 00:00:03.500\n<i>Second</i>\nline two\n";

// A WebVTT input's header, notes, identifiers and settings reach the
// side-car file; its times are the packets'.
const char kVttInput[] = "WEBVTT - with a header\n\nSTYLE\n::cue { color: yellow }\n\n"
                         "NOTE the first cue\n\n"
                         "intro\n00:00.500 --> 00:01.250 line:0 align:start\nHello\n\n"
                         "00:02.000 --> 00:03.500\n<v Ann>two</v>\nlines\n";
// Differs from kVttInput only in the times, which now have their hours: 00:00.500 becomes
// 00:00:00.500. The identifier "intro", the settings behind the time and the STYLE and NOTE blocks
// must stay in place and in order.
const char kVttSidecar[] = "WEBVTT - with a header\n\nSTYLE\n::cue { color: yellow }\n\n"
                           "NOTE the first cue\n\n"
                           "intro\n00:00:00.500 --> 00:00:01.250 line:0 align:start\nHello\n\n"
                           "00:00:02.000 --> 00:00:03.500\n<v Ann>two</v>\nlines\n";

// One Representation of the manifest, its attributes and children's.
struct CRepresentation {
    std::map<std::string, std::string> attributes;
    std::string base_url;
    std::string index_range;
    std::string initialization;
};

// Returns the value of the first attribute called `name` in `text`, or an empty string when there
// is none. The space put in front of the name keeps it from matching the end of a longer one:
// without it, looking for width would also hit bandwidth="...".
std::string attribute(const std::string &text, const std::string &name)
{
    const std::string key = " " + name + "=\"";
    const size_t at = text.find(key);
    if (at == std::string::npos) {
        return "";
    }
    const size_t begin = at + key.size();
    return text.substr(begin, text.find('"', begin) - begin);
}

// The text between `open` and `close` from `from` on; npos when none.
std::string between(const std::string &text, const std::string &open, const std::string &close,
                    size_t &from)
{
    // An `open` without a `close` after it counts as not found, just like a missing `open`.
    // Callers must test `from`, not the returned text, since an empty element also gives an empty
    // string.
    const size_t at = text.find(open, from);
    const size_t end = at == std::string::npos ? at : text.find(close, at + open.size());
    if (end == std::string::npos) {
        from = std::string::npos;
        return "";
    }
    // Moves past `close`, so that calling again with the same `from` finds the next match;
    // representations() walks the manifest this way.
    from = end + close.size();
    return text.substr(at + open.size(), end - at - open.size());
}

// Reads the manifest by text search, in document order, without an XML parser. It relies on each
// Representation having its own closing tag; one written as a self-closing element would be joined
// with what follows it.
std::vector<CRepresentation> representations(const std::string &mpd)
{
    std::vector<CRepresentation> found;
    size_t from = 0;
    while (true) {
        const std::string block = between(mpd, "<Representation", "</Representation>", from);
        if (from == std::string::npos) {
            return found;
        }
        CRepresentation r;
        // Only the start tag is searched for the Representation's own attributes, so that an
        // attribute of a child element cannot pass for one. The byte ranges further down belong to
        // children and are looked up in the whole block.
        const std::string head = block.substr(0, block.find('>'));
        for (const char *name :
             {"id", "codecs", "width", "height", "audioSamplingRate", "bandwidth"}) {
            // An attribute the manifest does not have is stored as an empty string, so at() with
            // one of these six names does not throw; audio, for instance, has an entry for width
            // either way.
            r.attributes[name] = attribute(head, name);
        }
        // A position of its own, because `from` already points behind this block in the whole
        // manifest.
        size_t at = 0;
        r.base_url = between(block, "<BaseURL>", "</BaseURL>", at);
        r.index_range = attribute(block, "indexRange");
        r.initialization = attribute(block, "range");
        found.push_back(r);
    }
}

// What a written file of the presentation is, read back.
struct CReadBack {
    bool complete = false;
    // Positions are offsets from the start of the file, and an end is the offset just past the
    // element's last byte. range_of() turns such a pair into the manifest's form.
    uint64_t cues_position = 0;
    uint64_t cues_end = 0;
    uint64_t tracks_end = 0;
    uint64_t info_position = 0;
    std::vector<uint64_t> clusters; // positions
    // Per cluster, whether its first block is a key frame.
    std::vector<bool> clusters_open_with_key_frames;
    std::vector<uint64_t> cue_times;
    std::vector<uint64_t> cue_clusters; // positions
    int64_t date = 0;
    double end_ms = 0; // Duration, CodecDelay and the end trim
};

// A key frame is a SimpleBlock with the key flag, or a BlockGroup that
// references no other block.
bool opens_with_key_frame(const readback::CElement &cluster)
{
    // The first block decides, of either kind; children before it, such as the cluster's
    // timestamp, are passed over. A cluster without blocks gives false, so it fails the checks
    // instead of slipping through.
    for (const readback::CElement &child : cluster.children) {
        if (child.id == id_of<KaxSimpleBlock>()) {
            return readback::decode_block(child).keyframe;
        }
        if (child.id == id_of<KaxBlockGroup>()) {
            return child.child(id_of<KaxReferenceBlock>()) == nullptr;
        }
    }
    return false;
}

// Parses a written file and flattens what the tests compare. Missing elements are reported with
// ADD_FAILURE and an early return, because googletest's ASSERT macros work only in functions that
// return void. The result is then only partly filled.
CReadBack read_back(const std::string &path)
{
    CReadBack r;
    const readback::CFile file = readback::parse_file(path);
    r.complete = file.complete;
    EXPECT_TRUE(file.complete) << path << ": " << file.problem;
    const readback::CElement *segment = file.segment();
    if (segment == nullptr) {
        ADD_FAILURE() << path << ": no Segment";
        return r;
    }
    const readback::CElement *info = segment->child(id_of<KaxInfo>());
    const readback::CElement *cues = segment->child(id_of<KaxCues>());
    const readback::CElement *tracks = segment->child(id_of<KaxTracks>());
    const std::vector<const readback::CElement *> clusters =
        segment->children_with(id_of<KaxCluster>());
    if (info == nullptr || cues == nullptr || tracks == nullptr || clusters.empty()) {
        ADD_FAILURE() << path << ": no Info, Cues, Tracks or Cluster";
        return r;
    }
    r.cues_position = cues->position;
    r.cues_end = cues->end();
    r.tracks_end = tracks->end();
    r.info_position = info->position;
    r.date = info->child(id_of<KaxDateUTC>())->int_value();
    // The sum is kept in milliseconds, taking Duration's ticks as such. CodecDelay and
    // DiscardPadding are in nanoseconds, hence the division by 1e6: an Opus delay of 312 samples
    // at 48 kHz is 6500000 ns and adds 6.5.
    r.end_ms = info->child(id_of<KaxDuration>())->float_value();
    const readback::CElement *entry = tracks->child(id_of<KaxTrackEntry>());
    if (const readback::CElement *delay = entry->child(id_of<KaxCodecDelay>())) {
        r.end_ms += static_cast<double>(delay->uint_value()) / 1e6;
    }
    // Trimming at the end of a stream sits on its last block, so the last cluster is the only one
    // to look at. A file without it, such as a video, adds nothing here.
    for (const readback::CElement *group : clusters.back()->children_with(id_of<KaxBlockGroup>())) {
        if (const readback::CElement *padding = group->child(id_of<KaxDiscardPadding>())) {
            r.end_ms += static_cast<double>(padding->int_value()) / 1e6;
        }
    }
    for (const readback::CElement *cluster : clusters) {
        r.clusters.push_back(cluster->position);
    }
    for (const readback::CElement *cluster : clusters) {
        r.clusters_open_with_key_frames.push_back(opens_with_key_frame(*cluster));
    }
    for (const readback::CElement *point : cues->children_with(id_of<KaxCuePoint>())) {
        r.cue_times.push_back(point->child(id_of<KaxCueTime>())->uint_value());
        // CueClusterPosition counts from the start of the Segment's data, not of the file. Adding
        // data_start() makes it comparable with the cluster positions collected above.
        r.cue_clusters.push_back(
            segment->data_start() +
            point->find({id_of<KaxCueTrackPositions>(), id_of<KaxCueClusterPosition>()})
                ->uint_value());
    }
    return r;
}

// Takes an end just past the last byte and writes the inclusive form that byte ranges use: 0 and
// 500 give "0-499". `end` must be greater than `first`; an end of 0 would wrap round.
std::string range_of(uint64_t first, uint64_t end)
{
    return std::to_string(first) + "-" + std::to_string(end - 1);
}

// Every cluster is a cue point's, and each starts with a key frame.
void expect_indexed_key_frame_clusters(const std::string &name, const CReadBack &r)
{
    // Comparing the whole lists finds a cluster without a cue point, a cue point too many, and cue
    // points that are repeated or out of order.
    EXPECT_EQ(r.cue_clusters, r.clusters) << name << ": one cue point per cluster";
    EXPECT_EQ(r.clusters_open_with_key_frames, std::vector<bool>(r.clusters.size(), true))
        << name << ": clusters that open with a frame that is no key frame";
}

// Runs the whole path with two VP9 renditions, Opus audio and subtitles, then checks the manifest
// against what read_back() finds in the files. Nearly all expected values come from the files
// themselves, so a change of layout does not break the test as long as the manifest follows it.
TEST(MkvmuxDash, WritesAPresentationTheManifestDescribes)
{
    const CTempDir dir;
    write_file(dir.file("high.ivf"), vp9_ivf(320, 240));
    write_file(dir.file("low.ivf"), vp9_ivf(160, 120));
    COpusSpec opus;
    opus.samples = 48000 * kSeconds;
    write_file(dir.file("audio.opus"), encode_ogg_opus(opus).file);
    write_text(dir.file("subs.srt"), kSrt);
    const std::string out = dir.file("out");
    const CRun run = run_mkvmux({"--dash", out, dir.file("high.ivf"), dir.file("low.ivf"),
                                 dir.file("audio.opus"), "--language", "eng", dir.file("subs.srt"),
                                 "--language", "ger"});
    ASSERT_EQ(run.status, 0) << run.err;
    EXPECT_NE(run.out.find(out + "/manifest.mpd: 4 representations"), std::string::npos) << run.out;

    // The folder holds our files and nothing else.
    const std::string all = run_program({"/bin/ls", "-A", out}).out;
    // With -A the listing also has names that start with a dot, so a staging folder left behind by
    // the run would fail this.
    EXPECT_EQ(all, "audio.webm\nhigh.webm\nlow.webm\nmanifest.mpd\nsubs.vtt\n");

    const Bytes vtt = read_file(out + "/subs.vtt");
    EXPECT_EQ(std::string(vtt.begin(), vtt.end()), kVtt);

    const Bytes mpd_bytes = read_file(out + "/manifest.mpd");
    const std::string mpd(mpd_bytes.begin(), mpd_bytes.end());
    EXPECT_NE(mpd.find("type=\"static\""), std::string::npos);
    EXPECT_NE(mpd.find("profiles=\"urn:mpeg:dash:profile:webm-on-demand:2012\""),
              std::string::npos);
    EXPECT_NE(mpd.find("mimeType=\"text/vtt\" lang=\"ger\""), std::string::npos) << mpd;

    // The two renditions differ in level: 320x240 is 76800 samples, past level 1.1's 73728, and
    // gets 20, while 160x120 is 19200 samples and stays at 10.
    const std::map<std::string, std::string> codecs = {
        {"high.webm", "vp09.00.20.08"}, {"low.webm", "vp09.00.10.08"}, {"audio.webm", "opus"}};
    std::map<std::string, CReadBack> files;
    double longest_ms = 0;
    for (const CRepresentation &r : representations(mpd)) {
        if (r.base_url == "subs.vtt") {
            continue;
        }
        // Stops at a name that is not expected, before codecs.at() below would throw for it.
        ASSERT_TRUE(codecs.count(r.base_url)) << r.base_url;
        const CReadBack back = read_back(out + "/" + r.base_url);
        ASSERT_TRUE(back.complete);
        EXPECT_LT(back.cues_position, back.clusters.front()) << r.base_url;
        EXPECT_EQ(r.index_range, range_of(back.cues_position, back.cues_end)) << r.base_url;
        // The initialization range runs from the first byte of the file to the end of Tracks, so a
        // player that fetches it has the track's codec data before any cluster.
        EXPECT_EQ(r.initialization, range_of(0, back.tracks_end)) << r.base_url;
        EXPECT_EQ(r.attributes.at("codecs"), codecs.at(r.base_url));
        EXPECT_LT(back.info_position, 8192u) << r.base_url;
        expect_indexed_key_frame_clusters(r.base_url, back);
        longest_ms = std::max(longest_ms, back.end_ms);
        files[r.base_url] = back;
    }
    // Without this count the loop would pass on a manifest that lists nothing. It is three and not
    // four because the subtitles were skipped.
    ASSERT_EQ(files.size(), 3u);
    // Equal cue times let a player change rendition at any subsegment. The next line checks their
    // number, with key frames at 0, 1, 2 and 3 s.
    EXPECT_EQ(files["high.webm"].cue_times, files["low.webm"].cue_times);
    EXPECT_EQ(files["high.webm"].cue_times.size(), static_cast<size_t>(kSeconds));
    EXPECT_EQ(files["high.webm"].date, files["low.webm"].date);
    EXPECT_EQ(files["high.webm"].date, files["audio.webm"].date);

    char duration[32];
    // The presentation lasts as long as its longest file, rounded up to a whole millisecond so
    // that the end is not cut off: 4006.5 ms becomes 4007 and is written PT4.007S.
    std::snprintf(duration, sizeof duration, "PT%.3fS", std::ceil(longest_ms) / 1000.0);
    EXPECT_NE(mpd.find(std::string("mediaPresentationDuration=\"") + duration + "\""),
              std::string::npos)
        << mpd;
    const std::vector<CRepresentation> listed = representations(mpd);
    const auto high = std::find_if(listed.begin(), listed.end(), [](const CRepresentation &r) {
        return r.base_url == "high.webm";
    });
    // The iterator is dereferenced next, so a missing entry has to end the test here.
    ASSERT_NE(high, listed.end());
    EXPECT_EQ(high->attributes.at("width"), "320");
    EXPECT_EQ(high->attributes.at("height"), "240");
    const auto audio = std::find_if(listed.begin(), listed.end(), [](const CRepresentation &r) {
        return r.base_url == "audio.webm";
    });
    ASSERT_NE(audio, listed.end());
    EXPECT_EQ(audio->attributes.at("audioSamplingRate"), "48000");
}

// A rendition whose groups of pictures outgrow the clusters' byte limit
// gets clusters inside them, but its cue points, and so its subsegments,
// stay at the key frames the other rendition has.
TEST(MkvmuxDash, RenditionsKeepTheirCuePointsWhenOneOutgrowsTheClusterLimit)
{
    const CTempDir dir;
    // Key frames every 2 s; 120 kB frames pass 5 MiB within each group.
    write_file(dir.file("big.ivf"), vp8_ivf(4 * kFps, 2 * kFps, 120000, 120000));
    // The same key frames, but only 50 kB in each group of 50 frames, so this rendition does not
    // reach the limit. The other has 6000000 bytes per group against 5242880.
    write_file(dir.file("small.ivf"), vp8_ivf(4 * kFps, 2 * kFps, 1000, 1000));
    const std::string out = dir.file("out");
    const CRun run = run_mkvmux({"-q", "--dash", out, dir.file("big.ivf"), dir.file("small.ivf")});
    ASSERT_EQ(run.status, 0) << run.err;
    const CReadBack big = read_back(out + "/big.webm");
    const CReadBack small = read_back(out + "/small.webm");
    EXPECT_GT(big.clusters.size(), small.clusters.size());
    EXPECT_EQ(big.cue_times, small.cue_times);
    // 100 frames with a key frame every 50: frames 0 and 50, at 0 and 2000 ms.
    EXPECT_EQ(small.cue_times, (std::vector<uint64_t>{0, 2000}));
    // Its key frames still open clusters, and only they are indexed.
    for (size_t i = 0; i < big.cue_clusters.size(); ++i) {
        // The index of the cluster that this cue point names. A position where no cluster starts
        // gives clusters.size(), which the assertion below stops before it is used as an index.
        const size_t cluster =
            std::find(big.clusters.begin(), big.clusters.end(), big.cue_clusters[i]) -
            big.clusters.begin();
        ASSERT_LT(cluster, big.clusters.size());
        EXPECT_TRUE(big.clusters_open_with_key_frames[cluster]) << big.cue_times[i];
    }
}

// AV1's codecs value: the profile, level, tier and bit depth of the
// stream's sequence header, as the file's codec configuration record has
// them.
TEST(MkvmuxDash, NamesAv1ByItsSequenceHeader)
{
    const CTempDir dir;
    write_file(dir.file("video.ivf"), av1_ivf(160, 120));
    const std::string out = dir.file("out");
    const CRun run = run_mkvmux({"-q", "--dash", out, dir.file("video.ivf")});
    ASSERT_EQ(run.status, 0) << run.err;
    const readback::CFile file = readback::parse_file(out + "/video.webm");
    ASSERT_NE(file.segment(), nullptr);
    const readback::CElement *record = file.segment()->find(
        {id_of<KaxTracks>(), id_of<KaxTrackEntry>(), id_of<KaxCodecPrivate>()});
    ASSERT_NE(record, nullptr);
    ASSERT_GE(record->data.size(), 4u);
    char codecs[32];
    // The second byte of the record holds the profile in its upper three bits and the level in the
    // lower five: 0x04 gives "av01.0.04M.08". The M and the 08 are fixed here; the check at the
    // end of the test confirms the tier from the top bit of the third byte.
    std::snprintf(codecs, sizeof codecs, "av01.%d.%02dM.08", record->data[1] >> 5,
                  record->data[1] & 0x1F);
    const Bytes mpd = read_file(out + "/manifest.mpd");
    const std::vector<CRepresentation> listed =
        representations(std::string(mpd.begin(), mpd.end()));
    ASSERT_EQ(listed.size(), 1u);
    EXPECT_EQ(listed[0].attributes.at("codecs"), codecs);
    EXPECT_EQ(record->data[2] & 0x80, 0) << "a main-tier stream";
}

TEST(MkvmuxDash, WebvttInputKeepsItsBlocksInTheSidecar)
{
    const CTempDir dir;
    // The video is there because --dash refuses a run with subtitles alone, as the OnlySubtitles
    // row below shows.
    write_file(dir.file("video.ivf"), vp8_ivf(4 * kFps, kFps, 500, 200));
    write_text(dir.file("talk.vtt"), kVttInput);
    const std::string out = dir.file("out");
    const CRun run = run_mkvmux({"-q", "--dash", out, dir.file("video.ivf"), dir.file("talk.vtt")});
    ASSERT_EQ(run.status, 0) << run.err;
    const Bytes vtt = read_file(out + "/talk.vtt");
    EXPECT_EQ(std::string(vtt.begin(), vtt.end()), kVttSidecar);
}

// dash.js looks for a file's Info in its first 8 KiB: Cues in front do not
// push it further, for many cue points (ten minutes with a key frame a
// second) nor for the uncounted ones of a pipe: the room for them lies
// before the first cluster.
TEST(MkvmuxDash, KeepsInfoWithinTheFirst8KiB)
{
    const CTempDir dir;
    // 15000 frames with 600 key frames, and so 600 cue points to find room for. The frames are
    // tiny to keep the file small.
    write_file(dir.file("long.ivf"), vp8_ivf(10 * 60 * kFps, kFps, 100, 50));
    write_file(dir.file("short.ivf"), vp8_ivf(4 * kFps, kFps, 100, 50));
    const std::string out = dir.file("out");
    CRunSetup piped;
    // The length of a pipe cannot be asked for, so the number of cue points is unknown when the
    // run starts writing. The output of this input is named stdin.webm.
    piped.in = EStream::pipe;
    piped.in_bytes = read_file(dir.file("short.ivf"));
    const CRun run = run_mkvmux(
        {"-q", "--dash", out, dir.file("long.ivf"), "-", "--input-format", "ivf"}, piped);
    ASSERT_EQ(run.status, 0) << run.err;
    for (const char *name : {"long.webm", "stdin.webm"}) {
        const CReadBack back = read_back(out + "/" + name);
        EXPECT_LT(back.info_position, 8192u) << name;
        expect_indexed_key_frame_clusters(name, back);
    }
    for (const char *name : {"long.webm", "stdin.webm"}) {
        const CReadBack back = read_back(out + "/" + name);
        // read_back() returns no clusters when it finds an element missing, and front() on an
        // empty list is undefined.
        ASSERT_FALSE(back.clusters.empty()) << name;
        EXPECT_LT(back.cues_end, back.clusters.front()) << name << ": Cues in front";
    }
}

// The finished files of the staging folder inside `folder`; empty when
// there is none.
std::vector<std::string> staged_files(const std::string &folder)
{
    std::vector<std::string> names;
    // The test below polls while the run is still starting, so a folder that does not exist yet is
    // an ordinary case and gives an empty list.
    DIR *top = ::opendir(folder.c_str());
    if (top == nullptr) {
        return names;
    }
    while (const dirent *entry = ::readdir(top)) {
        const std::string name = entry->d_name;
        // rfind with position 0 matches only at the start of the name, so this passes over entries
        // that do not begin with the staging folder's prefix.
        if (name.rfind(".mkvmux-dash-", 0) != 0) {
            continue;
        }
        if (DIR *staging = ::opendir((folder + "/" + name).c_str())) {
            while (const dirent *file = ::readdir(staging)) {
                // Leaves out "." and "..", and with them other names that start with a dot.
                if (file->d_name[0] != '.') {
                    names.push_back(file->d_name);
                }
            }
            ::closedir(staging);
        }
    }
    ::closedir(top);
    return names;
}

// A run ended by a signal leaves nothing: not the files it finished, not
// the one it was writing, not the folder it made.
TEST(MkvmuxDash, InterruptedRunLeavesNothing)
{
    const CTempDir dir;
    write_file(dir.file("first.ivf"), vp8_ivf(2 * kFps, kFps, 500, 200));
    const Bytes second = vp8_ivf(100 * kFps, kFps, 500, 200);
    const std::string out = dir.file("out");
    int input[2];
    ASSERT_EQ(::pipe(input), 0);
    const pid_t child = ::fork();
    // The child's standard input becomes the read end of the pipe, and it closes its own copy of
    // the write end, so only the parent keeps the input open. If execl fails, _exit ends the child
    // without running the test program's exit handlers, and status 127 fails the check below.
    if (child == 0) {
        ::dup2(input[0], STDIN_FILENO);
        ::close(input[0]);
        ::close(input[1]);
        const int null = ::open("/dev/null", O_WRONLY);
        ::dup2(null, STDOUT_FILENO);
        ::dup2(null, STDERR_FILENO);
        ::execl(MKVMUX_PATH, MKVMUX_PATH, "-q", "--dash", out.c_str(),
                dir.file("first.ivf").c_str(), "-", "--input-format", "ivf", nullptr);
        ::_exit(127);
    }
    ::close(input[0]);
    // The second input's head and some frames; the pipe stays open, so the
    // run waits for more with the first file finished.
    const size_t some = second.size() / 10;
    // A tenth of the 560032 bytes is 56003, which ends in the middle of a frame. It also fits in a
    // Linux pipe's default 65536 bytes, so the write does not depend on how fast the child reads.
    ASSERT_EQ(::write(input[1], second.data(), some), static_cast<ssize_t>(some));
    bool finished = false;
    // Waits up to about 10 s, in steps of 10 ms, for the first file to be finished. A signal sent
    // sooner would not show that finished files are removed too.
    for (int i = 0; i < 1000 && !finished; ++i) {
        const std::vector<std::string> staged = staged_files(out);
        finished = std::find(staged.begin(), staged.end(), "first.webm") != staged.end();
        ::usleep(10000);
    }
    // EXPECT and not ASSERT, so that after a timeout the child is still sent its signal and waited
    // for instead of being left running.
    EXPECT_TRUE(finished) << "the first file was never finished";
    ::kill(child, SIGINT);
    int status = 0;
    // The write end is closed only after the child has ended. Closed earlier, it would give the
    // run an end of input, and the run could finish by itself rather than through the signal.
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    ::close(input[1]);
    // The run must catch the signal and exit with 130 (128 + 2). Being killed by SIGINT's default
    // action would make WIFEXITED false and would leave no chance to clean up.
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 128 + SIGINT) << status;
    struct stat info {};
    EXPECT_NE(::stat(out.c_str(), &info), 0) << "the folder the run made is still there";
}

// Another run into the same folder replaces our files and leaves the rest.
TEST(MkvmuxDash, ReplacesItsOwnFilesOnly)
{
    const CTempDir dir;
    write_file(dir.file("video.ivf"), vp8_ivf(2 * kFps, kFps, 500, 200));
    const std::string out = dir.file("out");
    // The folder exists beforehand, so the run must accept it and may not treat it as its own to
    // clear.
    ASSERT_EQ(::mkdir(out.c_str(), 0777), 0);
    write_text(out + "/notes.txt", "mine");
    write_text(out + "/video.webm", "an older file");
    const CRun run = run_mkvmux({"-q", "--dash", out, dir.file("video.ivf")});
    ASSERT_EQ(run.status, 0) << run.err;
    EXPECT_EQ(run_program({"/bin/ls", "-A", out}).out, "manifest.mpd\nnotes.txt\nvideo.webm\n");
    const Bytes notes = read_file(out + "/notes.txt");
    EXPECT_EQ(std::string(notes.begin(), notes.end()), "mine");
    // The old content was plain text, so a complete parse shows that the file was replaced and not
    // kept or appended to.
    EXPECT_TRUE(readback::parse_file(out + "/video.webm").complete);
}

// One refused command line. `status` is 2 for options that do not fit together and 1 for inputs or
// folders that cannot be used; `message` is a part of what must appear on standard error.
struct CDashErrorRow {
    std::string name;
    // Makes the inputs in dir; returns the arguments.
    std::function<std::vector<std::string>(const CTempDir &)> args;
    int status;
    std::string message;
};

// googletest prints a test's parameter with this operator when it finds one in the type's
// namespace; otherwise it would dump the row's bytes.
std::ostream &operator<<(std::ostream &out, const CDashErrorRow &row)
{
    return out << row.name;
}

class MkvmuxDashError : public testing::TestWithParam<CDashErrorRow> {};

TEST_P(MkvmuxDashError, FailsBeforeAnythingIsWritten)
{
    const CTempDir dir;
    write_file(dir.file("video.ivf"), vp8_ivf(kFps, kFps, 500, 200));
    write_file(dir.file("video.h264"), sample_h264());
    write_file(dir.file("subs.srt"), sample_srt());
    write_file(dir.file("subs.ass"), sample_ass());
    write_text(dir.file("file"), "a file");
    // Taken after the inputs are made and before the run, so the comparison at the end finds an
    // output folder or a staging folder left by the refused run. A row's `args` must therefore
    // create no files.
    const std::vector<std::string> before = dir.entries();
    const CRun run = run_mkvmux(GetParam().args(dir));
    EXPECT_EQ(run.status, GetParam().status) << run.err;
    EXPECT_NE(run.err.find(GetParam().message), std::string::npos) << run.err;
    EXPECT_EQ(dir.entries(), before);
}

// For rows whose output folder could be made, so that the refusal comes from `rest` alone. Rows
// about the folder itself build their arguments without it.
std::vector<std::string> dash_args(const CTempDir &dir, std::vector<std::string> rest)
{
    std::vector<std::string> args = {"--dash", dir.file("out")};
    args.insert(args.end(), rest.begin(), rest.end());
    return args;
}

// The arguments are functions because the rows are built before a test has its temporary folder,
// so paths can be formed only once the test runs.
INSTANTIATE_TEST_SUITE_P(
    Cases, MkvmuxDashError,
    testing::Values(
        CDashErrorRow{"WithAnOutputFile",
                      [](const CTempDir &d) {
                          return dash_args(d, {"-o", d.file("x.webm"), d.file("video.ivf")});
                      },
                      2, "-o does not apply"},
        CDashErrorRow{"WithChapters",
                      [](const CTempDir &d) {
                          return dash_args(d, {"--chapter", "0:00=Start", d.file("video.ivf")});
                      },
                      2, "has no chapters"},
        CDashErrorRow{"WithAFormat",
                      [](const CTempDir &d) {
                          return dash_args(d, {"--format", "webm", d.file("video.ivf")});
                      },
                      2, "--format does not apply"},
        CDashErrorRow{"OnlySubtitles",
                      [](const CTempDir &d) { return dash_args(d, {d.file("subs.srt")}); }, 2,
                      "needs an audio or video input"},
        CDashErrorRow{"H264",
                      [](const CTempDir &d) {
                          // The first input is fine by itself. The second must be refused before
                          // anything of the first is written, which the comparison of the folder's
                          // entries checks.
                          return dash_args(d, {d.file("video.ivf"), d.file("video.h264")});
                      },
                      1,
                      "video.h264: WebM cannot carry H.264 video; it carries VP8, VP9 and AV1 "
                      "video, Vorbis and Opus audio and WebVTT subtitles"},
        CDashErrorRow{"SsaSubtitles",
                      [](const CTempDir &d) {
                          return dash_args(d, {d.file("video.ivf"), d.file("subs.ass")});
                      },
                      1, "subs.ass: its subtitles"},
        CDashErrorRow{
            "AFileForTheFolder",
            [](const CTempDir &d) {
                return std::vector<std::string>{"--dash", d.file("file"), d.file("video.ivf")};
            },
            1, "exists and is not a folder"},
        CDashErrorRow{"AFolderWithoutParent",
                      [](const CTempDir &d) {
                          // Two levels are missing here, and the run makes only the last one; it
                          // does not create parents.
                          return std::vector<std::string>{"--dash", d.file("missing/out"),
                                                          d.file("video.ivf")};
                      },
                      1, "cannot make the folder"}),
    [](const testing::TestParamInfo<CDashErrorRow> &row) { return row.param.name; });

} // namespace

#endif
