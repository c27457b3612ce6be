/*
 * Splits Ogg input into tracks and hands out their pages, joining streams of chained links whose
 * parameters agree. read_page() drives it: it feeds bytes to libogg's sync, and on_page() queues
 * the page found under its logical stream. assign_link() then reads a link's headers and decides
 * whether a stream starts a track, continues one or is left out. The queues hold page positions,
 * not bytes, so next_page() reads pages again from the source and release() must spare what is
 * queued. Input of known size is surveyed to its end first, then read anew.
 */
#include "tools/mkvmux/inputs/ogg_demux.h"

#include <algorithm>
#include <cstring>

#include "tools/mkvmux/report.h"

namespace {

constexpr size_t kFeedSize = 16 * 1024;
// In a page header the serial number follows the capture pattern, version, flags and granule
// position: 4 + 1 + 1 + 8 = 14.
constexpr size_t kPageSerialAt = 14;
constexpr uint8_t kTheoraHeaderFlag = 0x80;
// Where a Vorbis identification header keeps its channels and rate, an
// OpusHead its channels.
constexpr size_t kVorbisChannelsAt = 11;
constexpr size_t kVorbisRateAt = 12;
constexpr size_t kOpusChannelsAt = 9;
constexpr size_t kOpusPreSkipAt = 10;
// Opus granule positions count samples at 48 kHz, whatever the rate of the audio that was encoded.
constexpr int64_t kOpusRate = 48000;
// A Theora identification header's frame rate and granule shift.
constexpr size_t kTheoraRateAt = 22;
// The shift is five bits wide and straddles two bytes: the low two bits of this one and the high
// three of the next.
constexpr size_t kTheoraShiftAt = 40;
// The identification and setup headers tell a stream's parameters; the
// comment header (the second) does not.
constexpr size_t kSetupHeader = 2;

// Gives 0 when fewer than four bytes remain at that place, so callers must take 0 as "not known".
// The top byte is widened to unsigned before its shift, since 0x80 << 24 does not fit an int.
uint32_t le32(const std::vector<uint8_t> &bytes, size_t at)
{
    return bytes.size() < at + 4
               ? 0
               : static_cast<uint32_t>(bytes[at]) | (bytes[at + 1] << 8) | (bytes[at + 2] << 16) |
                     (static_cast<uint32_t>(bytes[at + 3]) << 24);
}

} // namespace

// Tells the codec from a stream's first packet. Each size check comes before its memcmp, so a
// short packet is not read past its end and counts as other.
EXiphCodec xiph_codec_of(const ogg_packet &packet)
{
    const auto *data = packet.packet;
    const long size = packet.bytes;
    if (size >= 7 && data[0] == 0x01 && std::memcmp(data + 1, "vorbis", 6) == 0) {
        return EXiphCodec::vorbis;
    }
    if (size >= 8 && std::memcmp(data, "OpusHead", 8) == 0) {
        return EXiphCodec::opus;
    }
    if (size >= 7 && data[0] == kTheoraHeaderFlag && std::memcmp(data + 1, "theora", 6) == 0) {
        return EXiphCodec::theora;
    }
    return EXiphCodec::other;
}

const char *xiph_codec_name(EXiphCodec kind)
{
    switch (kind) {
    case EXiphCodec::vorbis:
        return "Vorbis";
    case EXiphCodec::opus:
        return "Opus";
    case EXiphCodec::theora:
        return "Theora";
    case EXiphCodec::other:
        break;
    }
    return "other";
}

COggDemux::COggDemux(CSharedSource source) : source_(std::move(source))
{
    ogg_sync_init(&sync_);
    if (!source_->bytes(0, 4).matches(0, "OggS", 4)) {
        ogg_sync_clear(&sync_);
        throw CInputError("not an Ogg file (no \"OggS\" page)");
    }
    try {
        // With a known size the whole input can be read twice, so later links may still add
        // tracks. Otherwise reading stops as soon as the first link is assigned, and what it read
        // stays queued for next_page().
        if (source_->known_size() != kUnknownSize) {
            survey();
        } else {
            bool more = true;
            while (links_assigned_ == 0 && (more = read_page())) {
            }
            if (!more) {
                finish_input();
            }
        }
    } catch (...) {
        // The destructor does not run for an object whose constructor throws, so the sync's buffer
        // is freed here.
        ogg_sync_clear(&sync_);
        throw;
    }
    // From here on the set of tracks is fixed: a later link can continue a track but not add one.
    can_add_tracks_ = false;
}

COggDemux::~COggDemux()
{
    ogg_sync_clear(&sync_);
}

// Reads all pages once to learn the tracks, the link start times and the last granule positions,
// then rewinds. Headers, track assignments and last granules outlive the rewind; queues and sync
// state do not.
void COggDemux::survey()
{
    surveying_ = true;
    while (read_page()) {
    }
    finish_input();
    surveying_ = false;
    // Each link starts where the longest stream of the one before ends.
    link_starts_ms_.assign(static_cast<size_t>(link_) + 1, 0);
    // The list is in link order, so a link's start is final before its own streams add their
    // durations to it. With streams of 10000 and 9500 ms in link 0 and one of 5000 ms in link 1,
    // the starts are 0, 10000 and 15000.
    for (const CLogical &logical : logicals_) {
        if (logical.link < link_) {
            int64_t &next = link_starts_ms_[static_cast<size_t>(logical.link) + 1];
            next = std::max(next, link_starts_ms_[static_cast<size_t>(logical.link)] +
                                      duration_ms(logical));
        }
    }
    for (size_t link = 1; link < link_starts_ms_.size(); ++link) {
        link_starts_ms_[link] = std::max(link_starts_ms_[link], link_starts_ms_[link - 1]);
    }
    ogg_sync_clear(&sync_);
    ogg_sync_init(&sync_);
    fed_ = 0;
    // links_assigned_ is not reset along with link_: the second reading finds the links already
    // assigned and leaves their tracks as they are.
    link_ = 0;
    link_has_data_ = false;
    input_ended_ = false;
    for (CLogical &logical : logicals_) {
        // The second reading queues the pages from the first one on, header pages included, so
        // those left from the survey would come out twice.
        logical.pages.clear();
        logical.skip_pending = false;
    }
}

void COggDemux::finish_input()
{
    // Set before the links are assigned, so that read_headers() makes do with the queued pages and
    // does not try to read more.
    input_ended_ = true;
    // A link whose first pages end the input.
    while (links_assigned_ <= link_ && !logicals_.empty()) {
        assign_link(links_assigned_);
    }
}

bool COggDemux::read_page()
{
    while (true) {
        // The input position of the first byte the sync has not yet returned. With 16384 bytes
        // fed, fill at 16384 and returned at 4096, it is 4096, where the next page or skipped
        // stretch begins.
        const uint64_t offset = fed_ - static_cast<uint64_t>(sync_.fill - sync_.returned);
        ogg_page page;
        const long result = ogg_sync_pageseek(&sync_, &page);
        if (result > 0) {
            on_page(page, offset);
            return true;
        }
        // A negative result means that bytes were skipped to find a page. Whose they were is
        // unknown, so each stream is marked; a mark already pending keeps its earlier offset, and
        // the stream's next page clears it.
        if (result < 0) {
            for (CLogical &logical : logicals_) {
                if (!logical.skip_pending) {
                    logical.skip_pending = true;
                    logical.skip_offset = offset;
                }
            }
            continue;
        }
        // Needed before more input is asked for, so that the source can let go of bytes that are
        // done with.
        release();
        const CByteView held = source_->bytes(fed_, kFeedSize);
        if (held.empty()) {
            return false;
        }
        // The view may hold more than was asked for, and the sync buffer has room for count bytes
        // only.
        const size_t count = std::min(held.size(), kFeedSize);
        char *buffer = ogg_sync_buffer(&sync_, static_cast<long>(count));
        if (buffer == nullptr) {
            throw CInputError("out of memory reading Ogg pages");
        }
        std::memcpy(buffer, held.data(), count);
        ogg_sync_wrote(&sync_, static_cast<long>(count));
        fed_ += count;
    }
}

// Finds the stream by serial within the current link only, as another link may use the same serial
// again. Searching from the back can stop at the first older link. In the reading after a survey,
// streams of later links are already listed and are passed over.
int COggDemux::logical_of(int serial, bool begins, uint64_t offset, const ogg_page &page)
{
    for (size_t i = logicals_.size(); i > 0; --i) {
        const CLogical &logical = logicals_[i - 1];
        if (logical.link == link_ && logical.serial == serial) {
            return static_cast<int>(i - 1);
        }
        if (logical.link < link_) {
            break;
        }
    }
    if (!begins) {
        return -1; // a page of no stream begun in this link
    }
    CLogical logical;
    logical.serial = serial;
    logical.link = link_;
    logical.first_page = offset;
    // A temporary stream unpacks the first packet just to tell the codec. The page itself is
    // queued by on_page() and read again for the headers.
    COggStream stream(serial);
    ogg_page copy = page;
    ogg_stream_pagein(stream.get(), &copy);
    ogg_packet packet;
    if (ogg_stream_packetout(stream.get(), &packet) == 1) {
        logical.kind = xiph_codec_of(packet);
    }
    logicals_.push_back(std::move(logical));
    return static_cast<int>(logicals_.size() - 1);
}

void COggDemux::on_page(const ogg_page &page, uint64_t offset)
{
    const bool begins = ogg_page_bos(&page) != 0;
    bool group_done = false;
    // A link is a group of beginning pages followed by data. For the pages begin, begin, data,
    // begin, the first three belong to link 0, the third completes its group, and the fourth opens
    // link 1.
    if (begins && link_has_data_) {
        ++link_; // a stream begins after the link's data: the next link
        link_has_data_ = false;
    } else if (!begins && !link_has_data_) {
        link_has_data_ = true;
        group_done = true;
    }
    const int index = logical_of(ogg_page_serialno(&page), begins, offset, page);
    if (index >= 0) {
        CLogical &logical = logicals_[static_cast<size_t>(index)];
        // Pages nobody will take are not queued, as they would hold back release(). During the
        // survey a stream needs its pages only until its headers are read; after that its granule
        // positions are enough.
        const bool kept = !logical.dropped && logical.kind != EXiphCodec::other &&
                          !(logical.track >= 0 && tracks_[logical.track].forgotten) &&
                          !(surveying_ && logical.headers_read);
        if (kept) {
            COggPageRef ref;
            ref.offset = offset;
            ref.header_size = static_cast<size_t>(page.header_len);
            ref.body_size = static_cast<size_t>(page.body_len);
            ref.after_skip = logical.skip_pending;
            ref.skip_offset = logical.skip_offset;
            logical.pages.push_back(ref);
        }
        logical.skip_pending = false;
        const int64_t granule = ogg_page_granulepos(&page);
        // A granule position of -1 means that no packet ends on the page, so the last real one is
        // kept.
        if (granule >= 0) {
            logical.last_granule = granule;
        }
    }
    // Assigned only now, so that the page is in its queue before the
    // headers of the link's streams are read on.
    if (group_done && !assigning_) {
        while (links_assigned_ <= link_) {
            assign_link(links_assigned_);
        }
    }
}

ogg_page COggDemux::page_at(const COggPageRef &ref)
{
    const CByteView bytes = source_->bytes(ref.offset, ref.header_size + ref.body_size)
                                .sub(0, ref.header_size + ref.body_size);
    ogg_page page;
    // ogg_page wants non-const pointers, but they point into the source's bytes, which are only
    // read. The body follows the header directly.
    page.header = const_cast<unsigned char *>(bytes.data());
    page.header_len = static_cast<long>(ref.header_size);
    page.body = const_cast<unsigned char *>(bytes.data() + ref.header_size);
    page.body_len = static_cast<long>(ref.body_size);
    return page;
}

void COggDemux::read_headers(CLogical &logical, size_t index)
{
    if (logical.headers_read) {
        return;
    }
    // Counts pages with taken rather than popping them: the header pages stay queued and
    // next_page() hands them out again.
    const size_t count = logical.kind == EXiphCodec::opus ? kOpusHeaderCount : kXiphHeaderCount;
    COggStream stream(logical.serial);
    size_t taken = 0;
    // The list of logical streams may grow (and move) as pages are read on:
    // the stream is looked up by its index each time.
    while (logicals_[index].headers.size() < count) {
        CLogical &current = logicals_[index];
        if (taken < current.pages.size()) {
            ogg_page page = page_at(current.pages[taken++]);
            ogg_stream_pagein(stream.get(), &page);
            ogg_packet packet;
            while (current.headers.size() < count &&
                   ogg_stream_packetout(stream.get(), &packet) == 1) {
                current.headers.emplace_back(packet.packet, packet.packet + packet.bytes);
            }
            continue;
        }
        // Once a later link has begun, no further page can belong to this stream. It is then left
        // with fewer headers than count, which assign_link() checks for links after the first.
        if (input_ended_ || link_ > current.link || !read_page()) {
            break;
        }
    }
    logicals_[index].headers_read = true;
}

bool COggDemux::same_parameters(const CLogical &a, const CLogical &b) const
{
    // Equal header counts also make the index into b below valid. A differing comment header alone
    // does not split a track.
    if (a.kind != b.kind || a.headers.empty() || a.headers.size() != b.headers.size()) {
        return false;
    }
    if (a.headers[0] != b.headers[0]) {
        return false;
    }
    return a.kind == EXiphCodec::opus ||
           (a.headers.size() > kSetupHeader && a.headers[kSetupHeader] == b.headers[kSetupHeader]);
}

std::string COggDemux::describe(const CLogical &logical) const
{
    const std::string name = xiph_codec_name(logical.kind);
    if (logical.headers.empty()) {
        return name;
    }
    const std::vector<uint8_t> &head = logical.headers[0];
    if (logical.kind == EXiphCodec::vorbis && head.size() > kVorbisRateAt + 4) {
        return name + " " + std::to_string(le32(head, kVorbisRateAt)) + " Hz " +
               std::to_string(head[kVorbisChannelsAt]) + " ch";
    }
    if (logical.kind == EXiphCodec::opus && head.size() > kOpusChannelsAt) {
        return name + " " + std::to_string(head[kOpusChannelsAt]) + " ch";
    }
    return name;
}

void COggDemux::assign_link(int link)
{
    assigning_ = true;
    ++links_assigned_;
    const std::string where = "a chained Ogg link at byte ";
    // Reading headers can lengthen logicals_, so the loop goes by index, reads the size anew each
    // round, and takes its reference only after read_headers() has returned.
    for (size_t i = 0; i < logicals_.size(); ++i) {
        if (logicals_[i].link != link || logicals_[i].track >= 0 || logicals_[i].dropped) {
            continue;
        }
        if (logicals_[i].kind == EXiphCodec::other) {
            logicals_[i].dropped = true;
            if (can_add_tracks_) {
                ++others_;
            } else {
                report_warning(where + std::to_string(logicals_[i].first_page) +
                               " holds a stream of another codec: left out");
            }
            continue;
        }
        read_headers(logicals_[i], i);
        CLogical &logical = logicals_[i];
        if (link == 0) {
            add_track(i);
            continue;
        }
        const size_t count = logical.kind == EXiphCodec::opus ? kOpusHeaderCount : kXiphHeaderCount;
        if (logical.headers.size() < count) {
            logical.dropped = true;
            report_warning(where + std::to_string(logical.first_page) + ": its " +
                           describe(logical) + " stream ends within its headers: left out");
            continue;
        }
        if (continue_track(i)) {
            continue;
        }
        if (can_add_tracks_) {
            report_warning(where + std::to_string(logical.first_page) + " holds " +
                           describe(logical) +
                           " with other parameters than the tracks before it: it begins a new "
                           "track");
            add_track(i);
        } else {
            logical.dropped = true;
            logical.pages.clear();
            report_warning(where + std::to_string(logical.first_page) + " holds " +
                           describe(logical) +
                           " with other parameters than the tracks before it, and a track "
                           "cannot be added once the mux of a stream has begun: its packets are "
                           "left out (mux a file of the same bytes to keep them)");
        }
    }
    assigning_ = false;
}

void COggDemux::add_track(size_t logical)
{
    CTrack track;
    track.kind = logicals_[logical].kind;
    track.logicals.push_back(static_cast<int>(logical));
    logicals_[logical].track = static_cast<int>(tracks_.size());
    tracks_.push_back(track);
}

// A track whose stream is of the link before continues with the first
// stream of the same parameters.
bool COggDemux::continue_track(size_t logical)
{
    CLogical &next = logicals_[logical];
    for (size_t t = 0; t < tracks_.size(); ++t) {
        CTrack &track = tracks_[t];
        const CLogical &last = logicals_[static_cast<size_t>(track.logicals.back())];
        // A track already continued in this link has its last stream there and no longer matches.
        // Two streams with equal headers thus go to two different tracks, in order. A track that
        // missed a link is not taken up again.
        if (!track.forgotten && last.link == next.link - 1 && same_parameters(last, next)) {
            track.logicals.push_back(static_cast<int>(logical));
            next.track = static_cast<int>(t);
            return true;
        }
    }
    return false;
}

void COggDemux::release()
{
    // The survey of a file reads it through once; reading starts again from
    // the start after it, so nothing may be let go meanwhile.
    if (surveying_) {
        return;
    }
    // A page that began in bytes fed to the sync but not yet returned as a
    // page is read again from the source when it is taken.
    uint64_t keep = fed_ - static_cast<uint64_t>(sync_.fill - sync_.returned);
    for (const CLogical &logical : logicals_) {
        if (!logical.pages.empty()) {
            keep = std::min(keep, logical.pages.front().offset);
        }
    }
    source_->release(keep);
}

// Gives the track's next page, or tells that it moves to its stream in the next link, or that it
// has ended. The stream is looked up anew each round because read_page() may lengthen logicals_;
// the track reference holds, since tracks are no longer added after construction.
COggDemux::ENext COggDemux::next_page(size_t index, ogg_page &page, COggPageRef &ref)
{
    CTrack &track = tracks_[index];
    while (true) {
        CLogical &logical = logicals_[static_cast<size_t>(track.logicals[track.current])];
        if (!logical.pages.empty()) {
            ref = logical.pages.front();
            logical.pages.pop_front();
            page = page_at(ref);
            track.taken_last = ogg_page_eos(&page) != 0;
            return ENext::page;
        }
        // A stream may lack its end-of-stream page; a later link or the end of the input ends it
        // as well.
        const bool ended = track.taken_last || link_ > logical.link || input_ended_;
        if (ended && track.current + 1 < track.logicals.size()) {
            ++track.current;
            track.taken_last = false;
            return ENext::next_link;
        }
        // Its stream has ended: only the next link may go on with it.
        if (ended && (input_ended_ || links_assigned_ > logical.link + 1)) {
            return ENext::end;
        }
        if (!read_page()) {
            // Sets input_ended_, so the next round returns instead of reading again.
            finish_input();
        }
    }
}

// Turns the last granule position into a length, by the codec's own way of counting; 0 when
// headers or granule are missing. Vorbis counts samples: 441000 at 44100 Hz gives 10000 ms.
int64_t COggDemux::duration_ms(const CLogical &logical) const
{
    if (logical.headers.empty() || logical.last_granule < 0) {
        return 0;
    }
    const std::vector<uint8_t> &head = logical.headers[0];
    switch (logical.kind) {
    case EXiphCodec::vorbis: {
        const uint32_t rate = le32(head, kVorbisRateAt);
        return rate == 0 ? 0 : logical.last_granule * 1000 / rate;
    }
    case EXiphCodec::opus: {
        // The pre-skip samples are counted in the granule position but not played: (480312 - 312)
        // * 1000 / 48000 = 10000 ms.
        const int64_t pre_skip = head.size() > kOpusPreSkipAt + 1
                                     ? head[kOpusPreSkipAt] | (head[kOpusPreSkipAt + 1] << 8)
                                     : 0;
        return std::max<int64_t>(0, logical.last_granule - pre_skip) * 1000 / kOpusRate;
    }
    case EXiphCodec::theora: {
        if (head.size() < kTheoraShiftAt + 2) {
            return 0;
        }
        const auto be32 = [&head](size_t at) {
            return (static_cast<int64_t>(head[at]) << 24) | (head[at + 1] << 16) |
                   (head[at + 2] << 8) | head[at + 3];
        };
        const int64_t num = be32(kTheoraRateAt);
        const int64_t den = be32(kTheoraRateAt + 4);
        const int shift = ((head[kTheoraShiftAt] & 0x03) << 3) | (head[kTheoraShiftAt + 1] >> 5);
        // The high part is the number of the last key frame, the low part the frames since it.
        // With shift 6, granule 645 is 10 and 5, so frame 15. At 25 frames per second that makes
        // 600 ms when counting from 1, and 640 ms when counting from 0.
        const int64_t frame =
            (logical.last_granule >> shift) + (logical.last_granule & ((int64_t{1} << shift) - 1));
        // From version 3.2.1 on, granule positions count frames from 1.
        const bool from_one =
            head[7] > 3 || (head[7] == 3 && (head[8] > 2 || (head[8] == 2 && head[9] >= 1)));
        const int64_t frames = from_one ? frame : frame + 1;
        return num == 0 ? 0 : frames * den * 1000 / num;
    }
    case EXiphCodec::other:
        break;
    }
    return 0;
}

// The start of the link in which the track's first stream lies. Only the survey works out link
// starts, so input of unknown size gives 0.
int64_t COggDemux::track_start_ms(size_t track) const
{
    const int link = logicals_[static_cast<size_t>(tracks_[track].logicals[0])].link;
    return static_cast<size_t>(link) < link_starts_ms_.size()
               ? link_starts_ms_[static_cast<size_t>(link)]
               : 0;
}

int COggDemux::track_serial(size_t track) const
{
    const CTrack &t = tracks_[track];
    return logicals_[static_cast<size_t>(t.logicals[t.current])].serial;
}

// Speaks of the stream being read now: moving on to the next link clears it.
bool COggDemux::saw_last_page(size_t track) const
{
    return tracks_[track].taken_last;
}

// Empties the queues so that they no longer hold back release(). The mark keeps on_page() from
// filling them again and continue_track() from adding streams.
void COggDemux::forget(size_t track)
{
    tracks_[track].forgotten = true;
    for (const int logical : tracks_[track].logicals) {
        logicals_[static_cast<size_t>(logical)].pages.clear();
    }
}

size_t COggDemux::unread_bytes(uint64_t &offset, int &serial) const
{
    // Bytes left over only count at the end of the input.
    const size_t left = input_ended_ ? static_cast<size_t>(sync_.fill - sync_.returned) : 0;
    offset = fed_ - left;
    serial = -1;
    // The serial can be read only if the remainder reaches past byte 17 of a page header;
    // otherwise it stays -1.
    if (left >= kPageSerialAt + 4) {
        const unsigned char *at = sync_.data + sync_.returned + kPageSerialAt;
        serial = static_cast<int>(static_cast<uint32_t>(at[0]) | (at[1] << 8) | (at[2] << 16) |
                                  (static_cast<uint32_t>(at[3]) << 24));
    }
    return left;
}
