/*
 * Serves a file held in full as a byte source whose views run from an offset to the file's end,
 * which source_bytes then cuts to a count.
 */
#include "tools/mkvmux/inputs/held_byte_source.h"

#include <algorithm>

namespace {

class CHeldByteSource : public IByteSource {
  public:
    explicit CHeldByteSource(std::shared_ptr<const CMappedFile> file) : file_(std::move(file)) {}

    CByteView bytes(uint64_t offset, size_t) override
    {
        const uint64_t size = file_->size();
        // Past the end the view is empty: offset 12 in a 10-byte file gives 10, size 0.
        const uint64_t at = std::min(offset, size);
        return CByteView(file_->view().data() + at, static_cast<size_t>(size - at));
    }
    bool has(uint64_t offset, size_t count) override
    {
        // Subtracting after the offset check cannot wrap, as offset + count could.
        return offset <= file_->size() && count <= file_->size() - offset;
    }
    // Earlier offsets stay readable, since file_ shares ownership of the whole file.
    void release(uint64_t) override {}
    uint64_t known_size() const override { return file_->size(); }
    uint64_t bytes_arrived() const override { return file_->size(); }
    const std::string &name() const override { return file_->name(); }

  private:
    std::shared_ptr<const CMappedFile> file_;
};

} // namespace

CSharedSource held_byte_source(std::shared_ptr<const CMappedFile> file)
{
    return std::make_shared<CHeldByteSource>(std::move(file));
}

CByteView source_bytes(IByteSource &source, uint64_t offset, size_t count)
{
    const CByteView view = source.bytes(offset, count);
    return view.size() > count ? CByteView(view.data(), count) : view;
}
