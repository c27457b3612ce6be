// The pages of an Ogg input, read once from its byte source for all of its
// tracks, and the links of a chained file (one file after another: each
// link's streams begin with their first pages, and end before the next
// link begins).
//
// Every Vorbis, Opus or Theora stream of the first link is a track. A
// stream of a later link continues the track of an earlier link's stream
// of the same codec and parameters (the same identification and setup
// headers); one with other parameters becomes a track of its own, with a
// warning. A file's links are all known before the mux (the demuxer walks
// the file once at its opening); a stream's later links are met as the mux
// goes, when no track can be added any more: a stream of such a link that
// continues no track is left out, with a warning.
//
// A track takes the pages of its stream in order; pages of the other
// tracks read on the way wait for them in the source's window (their
// offsets are kept, not their bytes), so the window spans the distance
// between the streams.
#ifndef MATROSKAENC_TOOLS_MKVMUX_INPUTS_OGG_DEMUX_H
#define MATROSKAENC_TOOLS_MKVMUX_INPUTS_OGG_DEMUX_H

#include <cstddef>
#include <cstdint>
#include <deque>
#include <string>
#include <vector>

#include <ogg/ogg.h>

#include "tools/mkvmux/inputs/byte_source.h"

enum class EXiphCodec { vorbis, opus, theora, other };

// Header packets of Vorbis and Theora; Opus has two.
constexpr int kXiphHeaderCount = 3;
constexpr int kOpusHeaderCount = 2;

// A page of the input, by where it lies.
// An ogg_stream_state released however the scope that holds it ends.
class COggStream {
  public:
    explicit COggStream(int serial) { ogg_stream_init(&state_, serial); }
    ~COggStream() { ogg_stream_clear(&state_); }
    COggStream(const COggStream &) = delete;
    COggStream &operator=(const COggStream &) = delete;

    ogg_stream_state *get() { return &state_; }
    const ogg_stream_state *get() const { return &state_; }

  private:
    ogg_stream_state state_{};
};

struct COggPageRef {
    uint64_t offset = 0;
    size_t header_size = 0;
    size_t body_size = 0;
    uint64_t skip_offset = 0; // where bytes the sync skipped before it begin
    bool after_skip = false;
};

class COggDemux {
  public:
    // Reads the first link's first pages (a file: all its links) and finds
    // the tracks; throws CInputError when the input is no Ogg file.
    explicit COggDemux(CSharedSource source);
    ~COggDemux();
    COggDemux(const COggDemux &) = delete;
    COggDemux &operator=(const COggDemux &) = delete;

    size_t track_count() const { return tracks_.size(); }
    // Where a track begins on the file's time line, ms: a track of a later
    // link begins where the links before it end (0 for the first link's).
    int64_t track_start_ms(size_t track) const;
    EXiphCodec track_kind(size_t track) const { return tracks_[track].kind; }
    // Streams of codecs no track takes, left out.
    size_t other_streams() const { return others_; }

    // What next_page found.
    enum class ENext {
        page,      // the track's next page
        next_link, // its stream ended and a stream of a later link goes on with it
        end,       // the track has no more pages
    };
    // The next page of the track's stream (built over the source's bytes,
    // valid until the track's next call).
    ENext next_page(size_t track, ogg_page &page, COggPageRef &ref);
    // The serial number of the track's stream now.
    int track_serial(size_t track) const;
    // The track's stream ended with its end-of-stream page.
    bool saw_last_page(size_t track) const;
    // A track that is gone: its pages are no longer kept.
    void forget(size_t track);
    // After a track's end: the bytes at the input's end that form no page
    // (0 before the end), where they begin, and the serial number of their
    // page.
    size_t unread_bytes(uint64_t &offset, int &serial) const;
    uint64_t bytes_read() const { return fed_; }
    uint64_t bytes_total() const { return progress_total(*source_); }

  private:
    // A logical stream of one link.
    struct CLogical {
        int serial = 0;
        int link = 0;
        uint64_t first_page = 0;
        EXiphCodec kind = EXiphCodec::other;
        std::vector<std::vector<uint8_t>> headers;
        bool headers_read = false;
        int track = -1; // -1: none (yet)
        bool dropped = false;
        std::deque<COggPageRef> pages; // read, not yet taken by the track
        bool skip_pending = false;     // the sync skipped bytes since its last page
        uint64_t skip_offset = 0;
        int64_t last_granule = -1; // of its last page that has one
    };
    struct CTrack {
        EXiphCodec kind = EXiphCodec::other;
        std::vector<int> logicals; // in link order
        size_t current = 0;        // index into logicals
        bool taken_last = false;   // its current stream's last page was taken
        bool forgotten = false;
    };

    // Reads the next page of the input; false at its end.
    bool read_page();
    void on_page(const ogg_page &page, uint64_t offset);
    // The stream of the page's serial number in the current link (a new
    // one for a first page); -1 for none.
    int logical_of(int serial, bool begins, uint64_t offset, const ogg_page &page);
    ogg_page page_at(const COggPageRef &ref);
    // The streams of link (whose first pages are all read) find their
    // tracks.
    void assign_link(int link);
    void add_track(size_t logical);
    bool continue_track(size_t logical);
    // Reads the stream's header packets from its pages (reading on as
    // needed); they stay queued for its track.
    void read_headers(CLogical &logical, size_t index);
    bool same_parameters(const CLogical &a, const CLogical &b) const;
    std::string describe(const CLogical &logical) const;
    // Lets the source drop what no queued page and the sync need.
    void release();
    // Reads the whole file once for its links, then starts again.
    void survey();
    // How long a stream lasts by its last granule position, ms.
    int64_t duration_ms(const CLogical &logical) const;
    void finish_input();

    CSharedSource source_;
    ogg_sync_state sync_{};
    uint64_t fed_ = 0;
    std::vector<CLogical> logicals_;
    std::vector<CTrack> tracks_;
    int link_ = 0;
    int links_assigned_ = 0;
    bool link_has_data_ = false; // a page that is no first page came in this link
    bool input_ended_ = false;
    bool can_add_tracks_ = true;
    bool surveying_ = false;
    bool assigning_ = false;
    size_t others_ = 0;
    std::vector<int64_t> link_starts_ms_; // of a file's links
};

// The codec a stream's first packet shows.
EXiphCodec xiph_codec_of(const ogg_packet &packet);
const char *xiph_codec_name(EXiphCodec kind);

#endif
