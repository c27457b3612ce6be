// The per-output muxer context: one per output, created by write_header and
// destroyed by write_trailer. It owns the host output and libebml's adapter
// over it, where the file's head put its elements, the head's Tags that the
// trailer completes and, once the header is written, the packet writer that
// owns everything up to the trailer.
#ifndef MATROSKAENC_MUXER_MUX_CONTEXT_H
#define MATROSKAENC_MUXER_MUX_CONTEXT_H

#include <memory>
#include <optional>

#include "header/doc_kind.h"
#include "header/segment_layout.h"
#include "header/tags.h"
#include "matroskaenc/host_records.h"
#include "muxer/byte_io_callback.h"
#include "packets/packet_writer.h"

class CMkvMuxContext {
  public:
    explicit CMkvMuxContext(HostFormatContext *format_context);
    CMkvMuxContext(const CMkvMuxContext &) = delete;
    CMkvMuxContext &operator=(const CMkvMuxContext &) = delete;

    // The three steps of an output; each raises a CBaseException (or a
    // standard exception) on failure, which the callback reports.
    void WriteHeader();
    // (Inline: it is on every packet's path.)
    void WritePacket(const HostPacket *packet)
    {
        if (packet == nullptr || state_ != EState::open) {
            refuse_packet(packet);
        }
        packets_->write(*packet);
    }
    void WriteTrailer();

    // True when WriteHeader was called and did not finish: the failure was
    // reported then, and the output takes nothing more.
    bool header_failed() const { return state_ == EState::header_failed; }

  private:
    enum class EState { created, header_failed, open };

    // Raises for a packet the output cannot take: none, or no header.
    [[noreturn]] void refuse_packet(const HostPacket *packet) const;

    HostFormatContext *format_context_;
    CHostOutput output_;
    CFFByteIOCallback io_; // over output_, for the elements libebml renders
    EDocKind kind_ = EDocKind::matroska;
    bool seekable_ = false;
    CSegmentLayout layout_;
    std::unique_ptr<CHeadTags> tags_;
    // Held in place, one load nearer to each packet than behind a pointer.
    std::optional<CPacketWriter> packets_;
    EState state_ = EState::created;
};

#endif
