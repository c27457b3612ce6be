// The three-handler policy: each callback runs its body through
// with_handlers, which turns whatever the body throws into one report in the
// host's error sink and a -1 result. No exception leaves it.
#ifndef MATROSKAENC_ERRORS_ERROR_REPORT_H
#define MATROSKAENC_ERRORS_ERROR_REPORT_H

#include <cstdint>
#include <exception>
#include <type_traits>

#include "errors/base_exception.h"
#include "matroskaenc/host_constants.h"

constexpr int32_t kStatusFailed = -1;
constexpr const char *kUnknownExceptionMessage = "Unknown exception";

// Reports the exception being handled; line and file name the handler's site.
void report_current_exception(int32_t line, const char *file) noexcept;

// Runs body; a throw is reported once and becomes kStatusFailed. body returns
// int32_t (its status is passed through) or void (0 on success).
template <typename Body>
int32_t with_handlers(Body &&body, int32_t line = __builtin_LINE(),
                      const char *file = __builtin_FILE()) noexcept
{
    try {
        if constexpr (std::is_void_v<decltype(body())>) {
            body();
            return 0;
        } else {
            return body();
        }
    } catch (...) {
        report_current_exception(line, file);
    }
    return kStatusFailed;
}

#endif
