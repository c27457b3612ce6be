// The error record raised inside the plug-in and kept by the host's sink.
#ifndef MATROSKAENC_ERRORS_BASE_EXCEPTION_H
#define MATROSKAENC_ERRORS_BASE_EXCEPTION_H

#include <cstdint>
#include <string>

#include "matroskaenc/error_sink.h"

// Module name every error of this plug-in carries as its file.
#define MATROSKAENC_MODULE "matroskaenc"

class CBaseException final : public IVandrelException {
  public:
    CBaseException() = default;
    CBaseException(int32_t code, const char *description, int32_t line, const char *file);
    CBaseException(const CBaseException &) = default;
    CBaseException &operator=(const CBaseException &) = default;
    ~CBaseException() = default;

    int32_t GetCode() override;
    const char *GetDescription() override;
    const char *GetLocation(int32_t *line) override;
    void SetError(int32_t code, const char *description, int32_t line, const char *file) override;
    void ClearError() override;
    void CopyError(IVandrelException *other) override;

  private:
    int32_t code_ = 0;
    std::string description_;
    int32_t line_ = 0;
    std::string file_;
};

// Raises a CBaseException naming this source line and the module.
#define MKV_RAISE(code, message)                                                                   \
    throw CBaseException((code), (message), __LINE__, MATROSKAENC_MODULE "/" __FILE__)

#endif
