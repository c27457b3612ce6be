/*
 * Checks language codes by two separate means. is_iso639_2() looks a code up in a set read from
 * the system's list on the first call and kept from then on; if reading throws, the next call
 * tries again. is_bcp47() needs no file and judges only the form of a tag.
 */
#include "tests/support/language_tags.h"

// GCC 12 takes std::regex's own automaton for uninitialised memory when
// sanitizers instrument it (a false warning of the library's code).
#if defined(__GNUC__) && !defined(__clang__)
#pragma GCC diagnostic ignored "-Wmaybe-uninitialized"
#endif

#include <fstream>
#include <iterator>
#include <regex>
#include <set>
#include <stdexcept>

namespace schema {
namespace {

constexpr size_t kCodeLength = 3;
constexpr const char *kLocalUseRange = "qaa-qtz";
constexpr const char *kLocalUseFirst = "qaa";
constexpr const char *kLocalUseLast = "qtz";

// Every value of the list's "alpha_3" and "bibliographic" keys.
std::set<std::string> read_codes()
{
    std::ifstream in(kIso639_2List);
    if (!in) {
        throw std::runtime_error(std::string("cannot read ") + kIso639_2List +
                                 " (the iso-codes package; scripts/install-deps.sh installs it)");
    }
    const std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    // Group 2 is the code. An entry with "deu" under one key and "ger" under the other puts both
    // into the set.
    static const std::regex entry("\"(alpha_3|bibliographic)\"\\s*:\\s*\"([^\"]+)\"");
    std::set<std::string> codes;
    for (auto it = std::sregex_iterator(text.begin(), text.end(), entry);
         it != std::sregex_iterator(); ++it) {
        codes.insert((*it)[2].str());
    }
    // A cut-off or differently laid out file fails here, instead of making valid codes look
    // unknown later.
    if (codes.size() < 400) {
        throw std::runtime_error(std::string(kIso639_2List) + " holds too few codes");
    }
    return codes;
}

} // namespace

bool is_iso639_2(const std::string &code)
{
    static const std::set<std::string> codes = read_codes();
    // Checked first, so that the list's own range entry "qaa-qtz" does not pass as a code.
    if (code.size() != kCodeLength) {
        return false;
    }
    // With the length fixed at 3, string order is alphabetical order: "qmz" lies in the range,
    // "qua" does not.
    if (codes.count(kLocalUseRange) != 0 && code >= kLocalUseFirst && code <= kLocalUseLast) {
        return true;
    }
    return codes.count(code) != 0;
}

// The whole tag must match, so "zh-yue-Hant-HK" passes and "en_US" does not. Subtags are not
// looked up in a registry. The grandfathered tags are spelled out because many, such as
// "i-klingon", do not fit the general pattern.
bool is_bcp47(const std::string &tag)
{
    // RFC 5646, section 2.1: langtag / privateuse / grandfathered.
    static const std::regex grammar(
        "((([a-z]{2,3}(-[a-z]{3}){0,3})|[a-z]{4}|[a-z]{5,8})" // language, extlang
        "(-[a-z]{4})?"                                        // script
        "(-([a-z]{2}|[0-9]{3}))?"                             // region
        "(-([a-z0-9]{5,8}|[0-9][a-z0-9]{3}))*"                // variants
        "(-[0-9a-wy-z](-[a-z0-9]{2,8})+)*"                    // extensions
        "(-x(-[a-z0-9]{1,8})+)?)"                             // private use
        "|(x(-[a-z0-9]{1,8})+)"                               // private use alone
        "|en-gb-oed|i-ami|i-bnn|i-default|i-enochian|i-hak|i-klingon|i-lux|i-mingo"
        "|i-navajo|i-pwn|i-tao|i-tay|i-tsu|sgn-be-fr|sgn-be-nl|sgn-ch-de"
        "|art-lojban|cel-gaulish|no-bok|no-nyn|zh-guoyu|zh-hakka|zh-min|zh-min-nan|zh-xiang",
        std::regex::icase);
    return std::regex_match(tag, grammar);
}

} // namespace schema
