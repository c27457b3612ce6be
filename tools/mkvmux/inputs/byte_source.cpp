/*
 * Serves views straight from a mapped file; sharing ownership of the mapping keeps it alive as
 * long as the source.
 */
#include "tools/mkvmux/inputs/byte_source.h"

#include <algorithm>

namespace {

class CHeldByteSource : public IByteSource {
  public:
    explicit CHeldByteSource(std::shared_ptr<const CMappedFile> file) : file_(std::move(file)) {}

    CByteView bytes_at(uint64_t offset, size_t size) override
    {
        const uint64_t total = file_->size();
        // Catches offsets past the end first, so the subtraction below cannot wrap.
        if (offset >= total) {
            return CByteView(file_->view().data() + total, 0);
        }
        // Cut at the end of the file: 20 bytes asked at offset 90 of 100 give 10.
        const uint64_t count = std::min<uint64_t>(size, total - offset);
        return CByteView(file_->view().data() + offset, static_cast<size_t>(count));
    }
    void forget_before(uint64_t) override {}
    uint64_t size() const override { return file_->size(); }
    const std::string &name() const override { return file_->name(); }

  private:
    std::shared_ptr<const CMappedFile> file_;
};

} // namespace

std::unique_ptr<IByteSource> held_byte_source(std::shared_ptr<const CMappedFile> file)
{
    return std::make_unique<CHeldByteSource>(std::move(file));
}
