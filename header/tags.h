// The Tags of the file's head: the host's tags of the whole file (the
// format-level options) and of each track (its stream metadata), and room
// for the statistics the trailer adds to every track. They are written
// after the Chapters, the room for the Cues and the Attachments, before
// the first cluster: Tags
// holding the host's Tag elements (when there are any), then a Void as
// large as the statistics can be, so that the trailer rewrites both in
// place in one write and a file cut short before it reads as written.
#ifndef MATROSKAENC_HEADER_TAGS_H
#define MATROSKAENC_HEADER_TAGS_H

#include <cstdint>
#include <optional>
#include <vector>

#include <ebml/IOCallback.h>

#include "header/tag_list.h"
#include "header/track_table.h"
#include "matroskaenc/host_records.h"

// The host's tags, read before anything is written.
struct CHostTags {
    CTagList global;
    std::vector<CTagList> tracks; // one per stream; empty for attachments
};

// The file's tags (read with the format-level options) and the tracks'
// from their stream metadata. Raises, naming the entry, for a tag that is
// not NAME=VALUE. A track's tags named as the statistics are left out.
CHostTags read_host_tags(const HostFormatContext &context, CTagList global);

class CHeadTags {
  public:
    // `statistics_room`: the bytes the trailer's Tag elements take at most;
    // 0 when it adds none (an output that cannot seek back).
    CHeadTags(const CHostTags &tags, const CTrackTable &tracks, uint64_t statistics_room);

    // Writes the Tags and the Void at the output's position.
    void write(libebml::IOCallback &io);

    // Where the Tags (or, without host tags, the Void) begin; nothing when
    // the head wrote neither.
    const std::optional<uint64_t> &position() const { return position_; }
    // Bytes of the Tags and the Void together.
    uint64_t region_size() const { return region_size_; }
    // The host's Tag elements, rendered: the Tags' data in the head.
    const std::vector<uint8_t> &tag_bytes() const { return tag_bytes_; }
    // Room of region_size() bytes the trailer renders the region into;
    // none when the head left no room for statistics.
    bool has_room() const { return !scratch_.empty(); }
    uint8_t *scratch() { return scratch_.data(); }

  private:
    std::vector<uint8_t> tag_bytes_;
    uint64_t region_size_ = 0;
    std::optional<uint64_t> position_;
    std::vector<uint8_t> scratch_;
};

#endif
