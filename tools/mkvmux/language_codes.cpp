// ISO 639-2 language codes, and the ISO 639-1 codes mapped to them: what
// --language accepts, by the plug-in's own table.
#include "tools/mkvmux/language_codes.h"

#include "header/language_codes.h"

bool matroska_language(const std::string &given, std::string &code)
{
    char found[kIso639CodeSize];
    if (!iso639_2_code(given, found)) {
        return false;
    }
    code = found;
    return true;
}
