/*
 * Keeps one error as a code, a line and its own copies of the description and file texts. The
 * constructor and CopyError both store through SetError, so null texts become empty strings in one
 * place.
 */
#include "errors/base_exception.h"

CBaseException::CBaseException(int32_t code, const char *description, int32_t line,
                               const char *file)
{
    SetError(code, description, line, file);
}

int32_t CBaseException::GetCode()
{
    return code_;
}

// The pointer is good only until the record is next changed or destroyed.
const char *CBaseException::GetDescription()
{
    return description_.c_str();
}

const char *CBaseException::GetLocation(int32_t *line)
{
    // A caller that wants only the file may pass null.
    if (line != nullptr) {
        *line = line_;
    }
    return file_.c_str();
}

void CBaseException::SetError(int32_t code, const char *description, int32_t line, const char *file)
{
    code_ = code;
    description_ = description != nullptr ? description : "";
    line_ = line;
    file_ = file != nullptr ? file : "";
}

void CBaseException::ClearError()
{
    code_ = 0;
    description_.clear();
}

void CBaseException::CopyError(IVandrelException *other)
{
    // Null or the record itself leaves the error unchanged.
    if (other == nullptr || other == this) {
        return;
    }
    int32_t line = 0;
    // Copy the file text first: the other record may hand out its own storage.
    std::string file = other->GetLocation(&line);
    std::string description = other->GetDescription();
    SetError(other->GetCode(), description.c_str(), line, file.c_str());
}
