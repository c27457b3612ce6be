/*
 * Turns a file plan into container bytes by driving a muxer module, then parses those bytes to
 * find the clusters. mux_file adds the tracks and chapters, clears the shared sink, and runs
 * header, packets and trailer in that order, with each step's status passing through check_step.
 * The position of a track in the plan serves as its stream number, so tracks have to be added in
 * plan order. The first step that fails throws, and no partial result is returned.
 */
#include "tests/conformance/generator/file_muxer.h"

#include <algorithm>
#include <stdexcept>
#include <string>

#include <matroska/KaxCluster.h>

#include "tests/support/ebml_reader.h"
#include "tests/support/mux_harness.h"

namespace conformance {
namespace {

// Points at a packet by its track's position in the plan and its own position in that track's
// stream, so sorting moves small records rather than packet data. It holds good only while the
// plan's vectors stay unchanged.
struct CPacketRef {
    int64_t pts;
    size_t track;
    size_t index;
};

// Throws instead of returning null, so mux_file can hand the result straight to the output.
const MuxerDescriptor *module_descriptor(bool webm)
{
    std::string why;
    const MuxerDescriptor *descriptor = harness::loaded_descriptor(webm, &why);
    if (descriptor == nullptr) {
        throw std::runtime_error(
            "the plug-in module " MATROSKAENC_PLUGIN_PATH " could not be loaded: " + why);
    }
    return descriptor;
}

// A step passes only if both its status and the sink's code are 0; a step that returns 0 but
// leaves an error in the sink still throws. The sink's state is not tied to a plan, so it has to
// be reset before the first step of a file.
void check_step(const CFilePlan &plan, const std::string &step, int32_t status)
{
    const harness::CSinkState sink = harness::sink_state();
    if (status == 0 && sink.code == 0) {
        return;
    }
    throw std::runtime_error(plan.name + ": " + step + " returned " + std::to_string(status) +
                             ", error " + std::to_string(sink.code) + " \"" + sink.description +
                             "\"");
}

void add_track(harness::COutput &out, const CTrackPlan &t)
{
    HostStream &stream = out.add_stream(t.media_type, t.codec_id);
    HostCodecContext &codec = *stream.codec;
    codec.width = t.width;
    codec.height = t.height;
    codec.sample_rate = t.sample_rate;
    codec.channels = t.channels;
    codec.bit_rate = t.bit_rate;
    codec.block_align = t.block_align;
    codec.frame_size = t.frame_size;
    codec.sample_format = t.sample_format;
    out.set_config(stream, t.stream.config);
    if (!t.language.empty()) {
        out.set_metadata(stream, "language", t.language.c_str());
    }
    if (!t.name.empty()) {
        out.set_metadata(stream, "description", t.name.c_str());
    }
}

// Every packet of every track, in time order; on equal times the earlier
// track goes first.
std::vector<CPacketRef> interleaved(const CFilePlan &plan)
{
    std::vector<CPacketRef> order;
    for (size_t t = 0; t < plan.tracks.size(); ++t) {
        for (size_t i = 0; i < plan.tracks[t].stream.packets.size(); ++i) {
            order.push_back({plan.tracks[t].stream.packets[i].pts_ms, t, i});
        }
    }
    // The list is built track by track, so a stable sort by time alone keeps the lower track first
    // on ties. With track 0 at 0 and 40 ms and track 1 at 0 and 20 ms, the order is 0/0, 1/0,
    // 1/20, 0/40 (track/time).
    std::stable_sort(order.begin(), order.end(),
                     [](const CPacketRef &a, const CPacketRef &b) { return a.pts < b.pts; });
    return order;
}

harness::CPacketSpec packet_spec(const CTrackPlan &t, size_t track,
                                 const synthetic_media::CEncodedPacket &p)
{
    harness::CPacketSpec wanted;
    wanted.stream = static_cast<int32_t>(track);
    wanted.pts = p.pts_ms;
    wanted.data = p.data;
    wanted.flags = p.key ? HOST_PACKET_FLAG_KEY : 0u;
    // A subtitle's duration goes into a field of its own, and the general duration keeps its
    // default.
    if (t.media_type == HOST_MEDIA_SUBTITLE) {
        wanted.subtitle_duration = p.duration_ms;
    } else {
        wanted.duration = p.duration_ms;
    }
    return wanted;
}

// Bytes without a Segment give an empty list rather than an error, and a cluster without a
// timecode is listed with time 0.
std::vector<CClusterPlace> find_clusters(const std::vector<uint8_t> &bytes)
{
    const readback::CFile file = readback::parse(bytes);
    const readback::CElement *segment = file.segment();
    std::vector<CClusterPlace> places;
    if (segment == nullptr) {
        return places;
    }
    for (const readback::CElement *cluster :
         segment->children_with(readback::id_of<libmatroska::KaxCluster>())) {
        const readback::CElement *timecode =
            cluster->child(readback::id_of<libmatroska::KaxClusterTimecode>());
        places.push_back({cluster->position, timecode != nullptr ? timecode->uint_value() : 0});
    }
    return places;
}

} // namespace

CMuxedFile mux_file(const CFilePlan &plan)
{
    harness::COutput out(module_descriptor(plan.webm));
    for (const CTrackPlan &t : plan.tracks) {
        add_track(out, t);
    }
    for (size_t i = 0; i < plan.chapters.size(); ++i) {
        out.add_chapter(static_cast<int32_t>(i), 1, 1000, plan.chapters[i].start_ms,
                        plan.chapters[i].title.c_str());
    }

    CMuxedFile muxed;
    // Without this, an error left in the sink by an earlier file would make check_step fail this
    // file's header.
    harness::reset_sink();
    check_step(plan, "write_header", out.header());
    if (plan.with_packets) {
        for (const CPacketRef &ref : interleaved(plan)) {
            const CTrackPlan &t = plan.tracks[ref.track];
            const synthetic_media::CEncodedPacket &p = t.stream.packets[ref.index];
            check_step(plan, "write_packet at " + std::to_string(p.pts_ms) + " ms",
                       out.packet(packet_spec(t, ref.track, p)));
            // The packet written last need not end last: a subtitle at 1000 ms lasting 3000 ms
            // ends at 4000, after a video packet at 2000 ms that ends at 2040. A plan without
            // packets leaves the duration at 0.
            muxed.duration_ms = std::max(muxed.duration_ms, p.pts_ms + p.duration_ms);
        }
    }
    check_step(plan, "write_trailer", out.trailer());
    // Taken after the trailer step, so that the size and the parsed clusters describe the finished
    // file.
    muxed.bytes = out.bytes();
    muxed.clusters = find_clusters(muxed.bytes);
    return muxed;
}

} // namespace conformance
