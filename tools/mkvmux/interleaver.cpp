/*
 * Merges tracks by holding one pending packet for each and handing out the earliest, so no track
 * has to be read ahead further than that. The constructor fills the slots, next() picks one and
 * marks it, and refill() loads the marked slot when next() is called again. A packet passes
 * check_time() before its time is compared with another. Read errors are thrown again with the
 * track's entry of names_ in front.
 */
#include "tools/mkvmux/interleaver.h"

#include "tools/mkvmux/input_error.h"
#include "tools/mkvmux/media_time.h"
#include "tools/mkvmux/report.h"

CInterleaver::CInterleaver(std::vector<CInputTrack *> tracks, std::vector<std::string> names)
    : tracks_(std::move(tracks)), names_(std::move(names)), pending_(tracks_.size())
{
    std::vector<size_t> empty;
    for (size_t i = 0; i < tracks_.size(); ++i) {
        try {
            const CWarningScope scope(names_[i]);
            pending_[i].has_packet = tracks_[i]->next_packet(pending_[i].packet);
        } catch (const CInputError &error) {
            throw CInputError(names_[i] + ": " + error.what());
        }
        if (!pending_[i].has_packet && tracks_[i]->may_be_empty()) {
            empty.push_back(i);
            continue;
        }
        if (!pending_[i].has_packet) {
            throw CInputError(names_[i] + ": the input holds no packets");
        }
        check_time(i);
    }
    // Tracks that may be empty are muxed empty beside others, but a mux of
    // nothing at all fails.
    if (empty.size() == tracks_.size() && !empty.empty()) {
        // With no tracks at all both sizes are 0; the second half of the test lets that case
        // through, so names_[0] exists here.
        throw CInputError(names_[0] + ": the input holds no packets");
    }
    // The warnings wait until the test above has passed, so a mux that fails for lack of packets
    // does not first report its tracks as muxed empty.
    for (const size_t i : empty) {
        const CWarningScope scope(names_[i]);
        report_warning("the track " + tracks_[i]->description() +
                       " holds no packets; it is muxed empty");
    }
}

void CInterleaver::check_time(size_t track) const
{
    const CInputPacket &packet = pending_[track].packet;
    const int64_t order = packet.order_ms();
    // Decode times may lie before 0 (B-frames), presentation times never.
    if (packet.pts_ms < 0 || packet.pts_ms > kMaxTimestampMs || packet.duration_ms < 0 ||
        order < -kMaxTimestampMs || order > kMaxTimestampMs) {
        throw CInputError(names_[track] + ": packet time out of range (" +
                          std::to_string(packet.pts_ms) + " ms)");
    }
}

void CInterleaver::refill(size_t track)
{
    CPending &pending = pending_[track];
    // Taken before the packet is reset, since the order test at the end needs it.
    const int64_t previous = pending.packet.order_ms();
    pending.packet = CInputPacket();
    try {
        const CWarningScope scope(names_[track]);
        pending.has_packet = tracks_[track]->next_packet(pending.packet);
    } catch (const CInputError &error) {
        throw CInputError(names_[track] + ": " + error.what());
    }
    // Cleared at the end of a track too: with has_packet also false, next() neither reads nor
    // picks that track again.
    pending.needs_refill = false;
    if (pending.has_packet) {
        check_time(track);
    }
    // Equal times pass: after a packet at 40 ms another at 40 is accepted, one at 39 throws.
    if (pending.has_packet && pending.packet.order_ms() < previous) {
        throw CInputError(names_[track] + ": timestamps go backwards (" +
                          std::to_string(pending.packet.order_ms()) + " ms after " +
                          std::to_string(previous) + " ms)");
    }
}

bool CInterleaver::next(CInputPacket &packet, size_t &track)
{
    bool found = false;
    for (size_t i = 0; i < pending_.size(); ++i) {
        // Reading is put off to this point because it may replace the data behind the packet
        // handed out last.
        if (pending_[i].needs_refill) {
            refill(i);
        }
        // track doubles as the best choice so far and is read only once found is set. The strict
        // comparison keeps the lower number on a tie: pending times 40, 20, 20 pick track 1.
        if (pending_[i].has_packet &&
            (!found || pending_[i].packet.order_ms() < pending_[track].packet.order_ms())) {
            track = i;
            found = true;
        }
    }
    if (!found) {
        return false;
    }
    packet = pending_[track].packet;
    pending_[track].needs_refill = true;
    return true;
}

uint64_t CInterleaver::bytes_read() const
{
    uint64_t total = 0;
    for (const CInputTrack *track : tracks_) {
        total += track->bytes_read();
    }
    return total;
}

uint64_t CInterleaver::bytes_total() const
{
    uint64_t total = 0;
    for (const CInputTrack *track : tracks_) {
        total += track->bytes_total();
    }
    return total;
}
