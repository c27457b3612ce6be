/*
 * Writes each Matroska cluster's head straight to the output and goes back to fill in its size
 * once the blocks have been written. Opening a cluster records where its head begins; that
 * position later yields both the offset given to a block's cue point and the place of the size
 * field. A switch closes the old cluster before opening the next, because the old size is measured
 * from where the output then stands.
 */
#include "packets/cluster_writer.h"

#include "elements/ebml_coding.h"
#include "elements/element_ids.h"

namespace {

constexpr size_t kClusterSizeLength = kMaxSizeLength;
constexpr size_t kClusterHeadBytes = kMaxIdLength + kClusterSizeLength + kMaxIntegerElementSize;

} // namespace

CClusterWriter::CClusterWriter(CHostOutput &output, const COptions &options)
    : output_(output), options_(options)
{
}

void CClusterWriter::open_first()
{
    if (options_.lists_clusters) {
        relative_positions_.make_room();
    }
    open_at(0);
    first_relative_position_ = relative_position_;
}

void CClusterWriter::switch_to(int64_t timecode)
{
    // The only step that can fail, made before anything changes.
    if (options_.lists_clusters) {
        relative_positions_.make_room();
    }
    finish_open_cluster();
    open_at(timecode);
}

// Must run before the block is written, since the output's position is taken as the block's start.
// With a head at 1000 and a 4-byte ID, data starts at 1012, so a block at 1030 gets relative
// position 18.
CBlockPlace CClusterWriter::place_block()
{
    const uint64_t data_start = position_ + id_length(kIdCluster) + kClusterSizeLength;
    const CBlockPlace place{relative_position_,
                            static_cast<uint64_t>(output_.position()) - data_start, !holds_block_};
    holds_block_ = true;
    return place;
}

void CClusterWriter::close() noexcept
{
    finish_open_cluster();
}

// The head: the ID, an 8-byte size field holding "unknown" until the
// cluster closes, and the ClusterTimecode.
void CClusterWriter::open_at(int64_t timecode)
{
    position_ = static_cast<uint64_t>(output_.position());
    relative_position_ = position_ - options_.segment_data_start;
    uint8_t head[kClusterHeadBytes];
    CByteCursor cursor(head);
    cursor.put_id(kIdCluster);
    cursor.put_size(kUnknownSize8, kClusterSizeLength);
    cursor.put_uint_element(kIdClusterTimecode, static_cast<uint64_t>(timecode));
    output_.write(head, cursor.written());
    if (options_.lists_clusters) {
        relative_positions_.add(relative_position_); // room was made beforehand
    }
    timecode_ = timecode;
    counted_bytes_ = 0;
    holds_block_ = false;
    open_ = true;
}

// Writes the closed cluster's size into its head, when the output can seek.
void CClusterWriter::finish_open_cluster() noexcept
{
    if (!open_) {
        return;
    }
    // Cleared before the seekable test, so that closing again does nothing on either kind of
    // output.
    open_ = false;
    if (!options_.seekable) {
        return;
    }
    // Taken before seeking back: it gives the size, and the last seek returns here so that the
    // next cluster follows the data instead of overwriting it.
    const uint64_t end = static_cast<uint64_t>(output_.position());
    const uint64_t data_start = position_ + id_length(kIdCluster) + kClusterSizeLength;
    uint8_t size_field[kClusterSizeLength];
    CByteCursor cursor(size_field);
    cursor.put_size(end - data_start, kClusterSizeLength);
    output_.seek_to(static_cast<int64_t>(position_ + id_length(kIdCluster)));
    output_.write(size_field, cursor.written());
    output_.seek_to(static_cast<int64_t>(end));
}
