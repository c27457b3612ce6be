// Ogg pages for the fixtures, paged by libogg.
#include <ogg/ogg.h>

#include "tests/support/mkvmux/encoded_streams.h"

namespace mkvmux_test {

struct COggPages::CState {
    ogg_stream_state stream{};
};

COggPages::COggPages(int serial, int packets_per_page)
    : state_(new CState), packets_per_page_(packets_per_page)
{
    ogg_stream_init(&state_->stream, serial);
}

COggPages::~COggPages()
{
    ogg_stream_clear(&state_->stream);
    delete state_;
}

// A header is flushed at once, so it shares no page with the audio after it. The first packet of
// all is marked as the beginning of the stream.
void COggPages::header(const Bytes &packet)
{
    ogg_packet out{};
    out.packet = const_cast<uint8_t *>(packet.data());
    out.bytes = static_cast<long>(packet.size());
    out.b_o_s = number_ == 0;
    out.granulepos = 0;
    out.packetno = number_++;
    ogg_stream_packetin(&state_->stream, &out);
    write_pages(true);
}

void COggPages::packet(const Bytes &data, int64_t granule, bool last)
{
    ogg_packet out{};
    out.packet = const_cast<uint8_t *>(data.data());
    out.bytes = static_cast<long>(data.size());
    out.e_o_s = last;
    out.granulepos = granule;
    out.packetno = number_++;
    ogg_stream_packetin(&state_->stream, &out);
    // With 3 packets per page, pages go out after the third and the sixth packet; the last packet
    // flushes whatever is waiting. write_pages resets the count.
    write_pages(last || ++pending_ == packets_per_page_);
}

void COggPages::write_pages(bool flush)
{
    if (!flush) {
        return;
    }
    pending_ = 0;
    ogg_page page;
    // One flush can give several pages, as a large packet spans more than one.
    while (ogg_stream_flush(&state_->stream, &page) != 0) {
        // Taken before the page is appended, so it is the offset of the page's first byte.
        pages_.push_back(bytes_.size());
        bytes_.insert(bytes_.end(), page.header, page.header + page.header_len);
        bytes_.insert(bytes_.end(), page.body, page.body + page.body_len);
    }
}

} // namespace mkvmux_test
