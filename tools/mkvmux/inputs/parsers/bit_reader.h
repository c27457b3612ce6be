// mkvmux's bit reader: the codecs' reader (codecs/bitstream/bit_reader.h),
// whose faults throw CInputError.
#ifndef MATROSKAENC_TOOLS_MKVMUX_INPUTS_PARSERS_BIT_READER_H
#define MATROSKAENC_TOOLS_MKVMUX_INPUTS_PARSERS_BIT_READER_H

#include <string>

#include "codecs/bitstream/bit_reader.h"
#include "tools/mkvmux/input_error.h"

// Fault policy handed to CBitReaderOf as its template argument. Each handler throws and is marked
// noreturn, so control never comes back to the read that failed.
struct CInputBitFaults {
    [[noreturn]] static void truncated(const char *) { throw CInputError("truncated bit field"); }
    [[noreturn]] static void code_too_long(const char *)
    {
        throw CInputError("Exp-Golomb code too long");
    }
    [[noreturn]] static void out_of_range(const char *field)
    {
        // The field name leads the message: "width" gives "width out of range".
        throw CInputError(std::string(field) + " out of range");
    }
};

using CBitReader = CBitReaderOf<CInputBitFaults>;

#endif
