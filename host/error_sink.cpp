// The host's error sink: one record per thread, behaving as the plug-in's
// CBaseException. The plug-in reports into it from noexcept handlers, also
// while allocations fail, so it keeps its texts in fixed arrays and neither
// allocates nor throws. The record is constant-initialised and trivially
// destructible, so reaching it from a new thread runs no constructor and
// registers no destructor.
#include <cstddef>
#include <cstring>

#include "host/host_api.h"
#include "host/stand_in_host.h"
#include "matroskaenc/error_sink.h"

namespace {

constexpr size_t kTextSize = HOST_ERROR_TEXT_SIZE;

bool is_utf8_continuation(char byte) noexcept
{
    return (static_cast<unsigned char>(byte) & 0xC0u) == 0x80u;
}

// Copies text (NULL: empty) into target, cut to fit at a character boundary.
// text may be target itself.
void store_text(char (&target)[kTextSize], const char *text) noexcept
{
    if (text == nullptr) {
        target[0] = '\0';
        return;
    }
    size_t length = strnlen(text, kTextSize);
    if (length == kTextSize) {
        length = kTextSize - 1;
        while (length > 0 && is_utf8_continuation(text[length])) {
            --length;
        }
    }
    std::memmove(target, text, length);
    target[length] = '\0';
}

class CHostErrorSink final : public IVandrelException {
  public:
    constexpr CHostErrorSink() = default;

    int32_t GetCode() noexcept override { return code_; }
    const char *GetDescription() noexcept override { return description_; }

    const char *GetLocation(int32_t *line) noexcept override
    {
        if (line != nullptr) {
            *line = line_;
        }
        return file_;
    }

    void SetError(int32_t code, const char *description, int32_t line,
                  const char *file) noexcept override
    {
        code_ = code;
        store_text(description_, description);
        line_ = line;
        store_text(file_, file);
        ++report_count_;
    }

    void ClearError() noexcept override
    {
        code_ = 0;
        description_[0] = '\0';
    }

    void CopyError(IVandrelException *other) noexcept override
    {
        if (other == nullptr || other == this) {
            return;
        }
        int32_t line = 0;
        // The other record's file text is copied before it is asked again.
        char file[kTextSize];
        store_text(file, other->GetLocation(&line));
        const char *description = other->GetDescription();
        SetError(other->GetCode(), description, line, file);
    }

    void reset() noexcept
    {
        code_ = 0;
        description_[0] = '\0';
        line_ = 0;
        file_[0] = '\0';
        report_count_ = 0;
    }

    int32_t report_count() const noexcept { return report_count_; }

  private:
    int32_t code_ = 0;
    char description_[kTextSize] = {};
    int32_t line_ = 0;
    char file_[kTextSize] = {};
    int32_t report_count_ = 0;
};

thread_local CHostErrorSink t_sink;

} // namespace

HOST_API IVandrelException *GetVandrelException(void)
{
    return &t_sink;
}

HOST_API void host_error_reset(void)
{
    t_sink.reset();
}

HOST_API int32_t host_error_report_count(void)
{
    return t_sink.report_count();
}
