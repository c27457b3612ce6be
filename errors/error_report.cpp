/*
 * Hands the exception being handled to the host's error sink. It must be called from inside a
 * catch block, since rethrowing with no current exception ends the program.
 */
#include "errors/error_report.h"

#include <string>

namespace {

IVandrelException *sink() noexcept
{
    return GetVandrelException();
}

} // namespace

void report_current_exception(int32_t line, const char *file) noexcept
{
    IVandrelException *error_sink = sink();
    // Without a sink the report is dropped.
    if (error_sink == nullptr) {
        return;
    }
    // Every report names this module, whatever path the build gave the file.
    std::string location;
    // Building the text may itself throw, which would end the program in a noexcept function.
    try {
        location = std::string(MATROSKAENC_MODULE "/") + file;
    } catch (...) {
        location.clear();
    }
    const char *where = location.empty() ? MATROSKAENC_MODULE : location.c_str();
    try {
        // Rethrowing lets the handlers below sort the exception by type; a CBaseException keeps
        // its own line and file.
        throw;
    } catch (CBaseException &error) {
        error_sink->CopyError(&error);
    } catch (const std::exception &error) {
        error_sink->SetError(MKV_ERROR_STD_EXCEPTION, error.what(), line, where);
    } catch (...) {
        error_sink->SetError(MKV_ERROR_WRITE, kUnknownExceptionMessage, line, where);
    }
}
