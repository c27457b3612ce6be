// ISO 639-2 language codes and the ISO 639-1 codes mapped to them (from
// the iso-codes tables), and the grammar of BCP 47 language tags: what a
// track's Language and LanguageBCP47 may hold.
#include "header/language_codes.h"

#include <cctype>
#include <cstring>

namespace {

// The fields are passed to strcmp, so a code that does not exist must be "" and not null. An empty
// field cannot match, because the code searched for has two or three letters.
struct CLanguage {
    const char *terminology;   // ISO 639-2/T, the code of most languages
    const char *bibliographic; // ISO 639-2/B where it differs, else ""
    const char *two_letter;    // ISO 639-1, "" when there is none
};

// Sorted by the terminology code.
const CLanguage kLanguages[] = {
    {"aar", "", "aa"},    {"abk", "", "ab"},    {"ace", "", ""},      {"ach", "", ""},
    {"ada", "", ""},      {"ady", "", ""},      {"afa", "", ""},      {"afh", "", ""},
    {"afr", "", "af"},    {"ain", "", ""},      {"aka", "", "ak"},    {"akk", "", ""},
    {"ale", "", ""},      {"alg", "", ""},      {"alt", "", ""},      {"amh", "", "am"},
    {"ang", "", ""},      {"anp", "", ""},      {"apa", "", ""},      {"ara", "", "ar"},
    {"arc", "", ""},      {"arg", "", "an"},    {"arn", "", ""},      {"arp", "", ""},
    {"art", "", ""},      {"arw", "", ""},      {"asm", "", "as"},    {"ast", "", ""},
    {"ath", "", ""},      {"aus", "", ""},      {"ava", "", "av"},    {"ave", "", "ae"},
    {"awa", "", ""},      {"aym", "", "ay"},    {"aze", "", "az"},    {"bad", "", ""},
    {"bai", "", ""},      {"bak", "", "ba"},    {"bal", "", ""},      {"bam", "", "bm"},
    {"ban", "", ""},      {"bas", "", ""},      {"bat", "", ""},      {"bej", "", ""},
    {"bel", "", "be"},    {"bem", "", ""},      {"ben", "", "bn"},    {"ber", "", ""},
    {"bho", "", ""},      {"bih", "", "bh"},    {"bik", "", ""},      {"bin", "", ""},
    {"bis", "", "bi"},    {"bla", "", ""},      {"bnt", "", ""},      {"bod", "tib", "bo"},
    {"bos", "", "bs"},    {"bra", "", ""},      {"bre", "", "br"},    {"btk", "", ""},
    {"bua", "", ""},      {"bug", "", ""},      {"bul", "", "bg"},    {"byn", "", ""},
    {"cad", "", ""},      {"cai", "", ""},      {"car", "", ""},      {"cat", "", "ca"},
    {"cau", "", ""},      {"ceb", "", ""},      {"cel", "", ""},      {"ces", "cze", "cs"},
    {"cha", "", "ch"},    {"chb", "", ""},      {"che", "", "ce"},    {"chg", "", ""},
    {"chk", "", ""},      {"chm", "", ""},      {"chn", "", ""},      {"cho", "", ""},
    {"chp", "", ""},      {"chr", "", ""},      {"chu", "", "cu"},    {"chv", "", "cv"},
    {"chy", "", ""},      {"cmc", "", ""},      {"cnr", "", ""},      {"cop", "", ""},
    {"cor", "", "kw"},    {"cos", "", "co"},    {"cpe", "", ""},      {"cpf", "", ""},
    {"cpp", "", ""},      {"cre", "", "cr"},    {"crh", "", ""},      {"crp", "", ""},
    {"csb", "", ""},      {"cus", "", ""},      {"cym", "wel", "cy"}, {"dak", "", ""},
    {"dan", "", "da"},    {"dar", "", ""},      {"day", "", ""},      {"del", "", ""},
    {"den", "", ""},      {"deu", "ger", "de"}, {"dgr", "", ""},      {"din", "", ""},
    {"div", "", "dv"},    {"doi", "", ""},      {"dra", "", ""},      {"dsb", "", ""},
    {"dua", "", ""},      {"dum", "", ""},      {"dyu", "", ""},      {"dzo", "", "dz"},
    {"efi", "", ""},      {"egy", "", ""},      {"eka", "", ""},      {"ell", "gre", "el"},
    {"elx", "", ""},      {"eng", "", "en"},    {"enm", "", ""},      {"epo", "", "eo"},
    {"est", "", "et"},    {"eus", "baq", "eu"}, {"ewe", "", "ee"},    {"ewo", "", ""},
    {"fan", "", ""},      {"fao", "", "fo"},    {"fas", "per", "fa"}, {"fat", "", ""},
    {"fij", "", "fj"},    {"fil", "", ""},      {"fin", "", "fi"},    {"fiu", "", ""},
    {"fon", "", ""},      {"fra", "fre", "fr"}, {"frm", "", ""},      {"fro", "", ""},
    {"frr", "", ""},      {"frs", "", ""},      {"fry", "", "fy"},    {"ful", "", "ff"},
    {"fur", "", ""},      {"gaa", "", ""},      {"gay", "", ""},      {"gba", "", ""},
    {"gem", "", ""},      {"gez", "", ""},      {"gil", "", ""},      {"gla", "", "gd"},
    {"gle", "", "ga"},    {"glg", "", "gl"},    {"glv", "", "gv"},    {"gmh", "", ""},
    {"goh", "", ""},      {"gon", "", ""},      {"gor", "", ""},      {"got", "", ""},
    {"grb", "", ""},      {"grc", "", ""},      {"grn", "", "gn"},    {"gsw", "", ""},
    {"guj", "", "gu"},    {"gwi", "", ""},      {"hai", "", ""},      {"hat", "", "ht"},
    {"hau", "", "ha"},    {"haw", "", ""},      {"heb", "", "he"},    {"her", "", "hz"},
    {"hil", "", ""},      {"him", "", ""},      {"hin", "", "hi"},    {"hit", "", ""},
    {"hmn", "", ""},      {"hmo", "", "ho"},    {"hrv", "", "hr"},    {"hsb", "", ""},
    {"hun", "", "hu"},    {"hup", "", ""},      {"hye", "arm", "hy"}, {"iba", "", ""},
    {"ibo", "", "ig"},    {"ido", "", "io"},    {"iii", "", "ii"},    {"ijo", "", ""},
    {"iku", "", "iu"},    {"ile", "", "ie"},    {"ilo", "", ""},      {"ina", "", "ia"},
    {"inc", "", ""},      {"ind", "", "id"},    {"ine", "", ""},      {"inh", "", ""},
    {"ipk", "", "ik"},    {"ira", "", ""},      {"iro", "", ""},      {"isl", "ice", "is"},
    {"ita", "", "it"},    {"jav", "", "jv"},    {"jbo", "", ""},      {"jpn", "", "ja"},
    {"jpr", "", ""},      {"jrb", "", ""},      {"kaa", "", ""},      {"kab", "", ""},
    {"kac", "", ""},      {"kal", "", "kl"},    {"kam", "", ""},      {"kan", "", "kn"},
    {"kar", "", ""},      {"kas", "", "ks"},    {"kat", "geo", "ka"}, {"kau", "", "kr"},
    {"kaw", "", ""},      {"kaz", "", "kk"},    {"kbd", "", ""},      {"kha", "", ""},
    {"khi", "", ""},      {"khm", "", "km"},    {"kho", "", ""},      {"kik", "", "ki"},
    {"kin", "", "rw"},    {"kir", "", "ky"},    {"kmb", "", ""},      {"kok", "", ""},
    {"kom", "", "kv"},    {"kon", "", "kg"},    {"kor", "", "ko"},    {"kos", "", ""},
    {"kpe", "", ""},      {"krc", "", ""},      {"krl", "", ""},      {"kro", "", ""},
    {"kru", "", ""},      {"kua", "", "kj"},    {"kum", "", ""},      {"kur", "", "ku"},
    {"kut", "", ""},      {"lad", "", ""},      {"lah", "", ""},      {"lam", "", ""},
    {"lao", "", "lo"},    {"lat", "", "la"},    {"lav", "", "lv"},    {"lez", "", ""},
    {"lim", "", "li"},    {"lin", "", "ln"},    {"lit", "", "lt"},    {"lol", "", ""},
    {"loz", "", ""},      {"ltz", "", "lb"},    {"lua", "", ""},      {"lub", "", "lu"},
    {"lug", "", "lg"},    {"lui", "", ""},      {"lun", "", ""},      {"luo", "", ""},
    {"lus", "", ""},      {"mad", "", ""},      {"mag", "", ""},      {"mah", "", "mh"},
    {"mai", "", ""},      {"mak", "", ""},      {"mal", "", "ml"},    {"man", "", ""},
    {"map", "", ""},      {"mar", "", "mr"},    {"mas", "", ""},      {"mdf", "", ""},
    {"mdr", "", ""},      {"men", "", ""},      {"mga", "", ""},      {"mic", "", ""},
    {"min", "", ""},      {"mis", "", ""},      {"mkd", "mac", "mk"}, {"mkh", "", ""},
    {"mlg", "", "mg"},    {"mlt", "", "mt"},    {"mnc", "", ""},      {"mni", "", ""},
    {"mno", "", ""},      {"moh", "", ""},      {"mon", "", "mn"},    {"mos", "", ""},
    {"mri", "mao", "mi"}, {"msa", "may", "ms"}, {"mul", "", ""},      {"mun", "", ""},
    {"mus", "", ""},      {"mwl", "", ""},      {"mwr", "", ""},      {"mya", "bur", "my"},
    {"myn", "", ""},      {"myv", "", ""},      {"nah", "", ""},      {"nai", "", ""},
    {"nap", "", ""},      {"nau", "", "na"},    {"nav", "", "nv"},    {"nbl", "", "nr"},
    {"nde", "", "nd"},    {"ndo", "", "ng"},    {"nds", "", ""},      {"nep", "", "ne"},
    {"new", "", ""},      {"nia", "", ""},      {"nic", "", ""},      {"niu", "", ""},
    {"nld", "dut", "nl"}, {"nno", "", "nn"},    {"nob", "", "nb"},    {"nog", "", ""},
    {"non", "", ""},      {"nor", "", "no"},    {"nqo", "", ""},      {"nso", "", ""},
    {"nub", "", ""},      {"nwc", "", ""},      {"nya", "", "ny"},    {"nym", "", ""},
    {"nyn", "", ""},      {"nyo", "", ""},      {"nzi", "", ""},      {"oci", "", "oc"},
    {"oji", "", "oj"},    {"ori", "", "or"},    {"orm", "", "om"},    {"osa", "", ""},
    {"oss", "", "os"},    {"ota", "", ""},      {"oto", "", ""},      {"paa", "", ""},
    {"pag", "", ""},      {"pal", "", ""},      {"pam", "", ""},      {"pan", "", "pa"},
    {"pap", "", ""},      {"pau", "", ""},      {"peo", "", ""},      {"phi", "", ""},
    {"phn", "", ""},      {"pli", "", "pi"},    {"pol", "", "pl"},    {"pon", "", ""},
    {"por", "", "pt"},    {"pra", "", ""},      {"pro", "", ""},      {"pus", "", "ps"},
    {"que", "", "qu"},    {"raj", "", ""},      {"rap", "", ""},      {"rar", "", ""},
    {"roa", "", ""},      {"roh", "", "rm"},    {"rom", "", ""},      {"ron", "rum", "ro"},
    {"run", "", "rn"},    {"rup", "", ""},      {"rus", "", "ru"},    {"sad", "", ""},
    {"sag", "", "sg"},    {"sah", "", ""},      {"sai", "", ""},      {"sal", "", ""},
    {"sam", "", ""},      {"san", "", "sa"},    {"sas", "", ""},      {"sat", "", ""},
    {"scn", "", ""},      {"sco", "", ""},      {"sel", "", ""},      {"sem", "", ""},
    {"sga", "", ""},      {"sgn", "", ""},      {"shn", "", ""},      {"sid", "", ""},
    {"sin", "", "si"},    {"sio", "", ""},      {"sit", "", ""},      {"sla", "", ""},
    {"slk", "slo", "sk"}, {"slv", "", "sl"},    {"sma", "", ""},      {"sme", "", "se"},
    {"smi", "", ""},      {"smj", "", ""},      {"smn", "", ""},      {"smo", "", "sm"},
    {"sms", "", ""},      {"sna", "", "sn"},    {"snd", "", "sd"},    {"snk", "", ""},
    {"sog", "", ""},      {"som", "", "so"},    {"son", "", ""},      {"sot", "", "st"},
    {"spa", "", "es"},    {"sqi", "alb", "sq"}, {"srd", "", "sc"},    {"srn", "", ""},
    {"srp", "", "sr"},    {"srr", "", ""},      {"ssa", "", ""},      {"ssw", "", "ss"},
    {"suk", "", ""},      {"sun", "", "su"},    {"sus", "", ""},      {"sux", "", ""},
    {"swa", "", "sw"},    {"swe", "", "sv"},    {"syc", "", ""},      {"syr", "", ""},
    {"tah", "", "ty"},    {"tai", "", ""},      {"tam", "", "ta"},    {"tat", "", "tt"},
    {"tel", "", "te"},    {"tem", "", ""},      {"ter", "", ""},      {"tet", "", ""},
    {"tgk", "", "tg"},    {"tgl", "", "tl"},    {"tha", "", "th"},    {"tig", "", ""},
    {"tir", "", "ti"},    {"tiv", "", ""},      {"tkl", "", ""},      {"tlh", "", ""},
    {"tli", "", ""},      {"tmh", "", ""},      {"tog", "", ""},      {"ton", "", "to"},
    {"tpi", "", ""},      {"tsi", "", ""},      {"tsn", "", "tn"},    {"tso", "", "ts"},
    {"tuk", "", "tk"},    {"tum", "", ""},      {"tup", "", ""},      {"tur", "", "tr"},
    {"tut", "", ""},      {"tvl", "", ""},      {"twi", "", "tw"},    {"tyv", "", ""},
    {"udm", "", ""},      {"uga", "", ""},      {"uig", "", "ug"},    {"ukr", "", "uk"},
    {"umb", "", ""},      {"und", "", ""},      {"urd", "", "ur"},    {"uzb", "", "uz"},
    {"vai", "", ""},      {"ven", "", "ve"},    {"vie", "", "vi"},    {"vol", "", "vo"},
    {"vot", "", ""},      {"wak", "", ""},      {"wal", "", ""},      {"war", "", ""},
    {"was", "", ""},      {"wen", "", ""},      {"wln", "", "wa"},    {"wol", "", "wo"},
    {"xal", "", ""},      {"xho", "", "xh"},    {"yao", "", ""},      {"yap", "", ""},
    {"yid", "", "yi"},    {"yor", "", "yo"},    {"ypk", "", ""},      {"zap", "", ""},
    {"zbl", "", ""},      {"zen", "", ""},      {"zgh", "", ""},      {"zha", "", "za"},
    {"zho", "chi", "zh"}, {"znd", "", ""},      {"zul", "", "zu"},    {"zun", "", ""},
    {"zxx", "", ""},      {"zza", "", ""},
};

// qaa to qtz: reserved for local use, all valid.
constexpr char kLocalFirst[] = "qaa";
// Both ends belong to the range.
constexpr char kLocalLast[] = "qtz";
constexpr size_t kTwoLetters = 2;
constexpr size_t kThreeLetters = 3;

// The cast is needed because isalpha is undefined for a negative char. The test against 0x80 keeps
// the answer to ASCII, since isalpha follows the C locale and may accept higher bytes.
bool is_alpha(char c)
{
    return std::isalpha(static_cast<unsigned char>(c)) != 0 && static_cast<unsigned char>(c) < 0x80;
}

bool is_digit(char c)
{
    return c >= '0' && c <= '9';
}

// Unlike std::all_of this is false for empty text, so an empty string does not pass as letters or
// digits.
bool all_of(std::string_view text, bool (*test)(char))
{
    for (char c : text) {
        if (!test(c)) {
            return false;
        }
    }
    return !text.empty();
}

bool is_alnum(char c)
{
    return is_alpha(c) || is_digit(c);
}

// The cast keeps a negative char out of tolower, where it would be undefined.
char lower(char c)
{
    return static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
}

// Compares without regard to letter case. The sizes are compared first, which also keeps b[i]
// within bounds.
bool equal_folded(std::string_view a, std::string_view b)
{
    if (a.size() != b.size()) {
        return false;
    }
    for (size_t i = 0; i < a.size(); ++i) {
        if (lower(a[i]) != lower(b[i])) {
            return false;
        }
    }
    return true;
}

// Copies three bytes whatever the text's length, so from must hold a full three-letter code; a
// two-letter code has to be mapped before it comes here.
void copy_code(const char *from, char (&code)[kIso639CodeSize])
{
    std::memcpy(code, from, kThreeLetters);
    code[kThreeLetters] = '\0';
}

// The tags RFC 5646 keeps from earlier rules, outside its grammar.
constexpr const char *kGrandfatheredTags[] = {
    "en-GB-oed", "i-ami",     "i-bnn",     "i-default",  "i-enochian",  "i-hak",  "i-klingon",
    "i-lux",     "i-mingo",   "i-navajo",  "i-pwn",      "i-tao",       "i-tay",  "i-tsu",
    "sgn-BE-FR", "sgn-BE-NL", "sgn-CH-DE", "art-lojban", "cel-gaulish", "no-bok", "no-nyn",
    "zh-guoyu",  "zh-hakka",  "zh-min",    "zh-min-nan", "zh-xiang"};

// CSubtags applies this limit to each subtag it reads, so the tests for single parts need not
// repeat it.
constexpr size_t kMostSubtagLength = 8;
constexpr size_t kScriptLength = 4;
constexpr size_t kMostExtlangs = 3;

// The subtags of a tag, read in order.
class CSubtags {
  public:
    // Reads the first subtag at once, so current() can be used without a call to advance(). An
    // empty tag is done from the start. The object keeps views into the tag, whose text must
    // outlive it.
    explicit CSubtags(std::string_view tag) : rest_(tag) { advance(); }
    bool done() const { return !has_; }
    // Stays true once a malformed subtag has been read. It covers just the subtags read so far, so
    // it says something about the whole tag only after done().
    bool broken() const { return broken_; }
    std::string_view current() const { return current_; }
    // Steps to the next subtag. At the end current_ keeps the last subtag, so callers must ask
    // done() before they use current().
    void advance()
    {
        // A dash at the end leaves rest_ empty although one more, empty, subtag follows. In "en-"
        // the first step yields "en" and sets pending_empty_; the second yields "" and marks the
        // tag broken. Without the flag "en-" would read like "en".
        has_ = !rest_.empty() || pending_empty_;
        if (!has_) {
            return;
        }
        const size_t dash = rest_.find('-');
        // Without a dash, find returns npos and substr takes all that is left.
        current_ = rest_.substr(0, dash);
        pending_empty_ = dash != std::string_view::npos && dash + 1 == rest_.size();
        rest_ = dash == std::string_view::npos ? std::string_view() : rest_.substr(dash + 1);
        // Two dashes in a row give an empty subtag here, so "en--US" is broken as well.
        if (current_.empty() || current_.size() > kMostSubtagLength ||
            !all_of(current_, is_alnum)) {
            broken_ = true;
        }
    }

  private:
    std::string_view rest_;
    std::string_view current_;
    bool has_ = false;
    bool pending_empty_ = false;
    bool broken_ = false;
};

// "x" and one or more subtags of 1 to 8 characters, to the end.
bool private_use_follows(CSubtags &subtags)
{
    // The caller stands on the "x"; this steps past it. "x" alone is false, "x-a-b" is true.
    subtags.advance();
    if (subtags.done()) {
        return false;
    }
    // Reads to the end so that broken() covers the remaining subtags too. Unlike in an extension,
    // one-character subtags are allowed here.
    while (!subtags.done()) {
        subtags.advance();
    }
    return !subtags.broken();
}

// A single letter or digit that opens an extension. "x" is left out because it opens the
// private-use part, which runs to the end of the tag.
bool is_singleton(std::string_view subtag)
{
    return subtag.size() == 1 && lower(subtag[0]) != 'x';
}

// Four characters count just when the first is a digit: "1996" is a variant, while "Latn" has the
// shape of a script. That the characters are letters or digits is checked by CSubtags.
bool is_variant(std::string_view subtag)
{
    return (subtag.size() >= 5 && subtag.size() <= kMostSubtagLength) ||
           (subtag.size() == 4 && is_digit(subtag[0]));
}

// Two letters such as "US", or three digits such as "419".
bool is_region(std::string_view subtag)
{
    return (subtag.size() == kTwoLetters && all_of(subtag, is_alpha)) ||
           (subtag.size() == kThreeLetters && all_of(subtag, is_digit));
}

} // namespace

// Looks a code up without regard to case and writes three lower-case letters. A three-letter code
// in the table comes back as given, so "DEU" yields "deu" and "ger" yields "ger"; a two-letter
// code is mapped. When the result is false, code is left untouched.
bool iso639_2_code(std::string_view given, char (&code)[kIso639CodeSize])
{
    // The length test also guards the copy into wanted, which takes at most three letters and a
    // zero.
    if ((given.size() != kTwoLetters && given.size() != kThreeLetters) ||
        !all_of(given, is_alpha)) {
        return false;
    }
    // Zero-filled, so the text is terminated for strcmp after two letters as well as after three.
    char wanted[kIso639CodeSize] = {};
    for (size_t i = 0; i < given.size(); ++i) {
        wanted[i] = lower(given[i]);
    }
    // With three lower-case letters on each side, string order is alphabetical order: "qtz" is
    // inside and "qua" outside. The length test matters, since "qb" also sorts between the two
    // ends and has no third letter to copy.
    if (given.size() == kThreeLetters && std::strcmp(wanted, kLocalFirst) >= 0 &&
        std::strcmp(wanted, kLocalLast) <= 0) {
        copy_code(wanted, code);
        return true;
    }
    for (const CLanguage &language : kLanguages) {
        // Either three-letter form is accepted and kept; one is not converted into the other.
        if (given.size() == kThreeLetters && (std::strcmp(wanted, language.terminology) == 0 ||
                                              std::strcmp(wanted, language.bibliographic) == 0)) {
            copy_code(wanted, code);
            return true;
        }
        if (given.size() == kTwoLetters && std::strcmp(wanted, language.two_letter) == 0) {
            // The bibliographic code is preferred where it differs: "de" yields "ger" and "fr"
            // yields "fre", while "en", without one, yields "eng".
            copy_code(*language.bibliographic != '\0' ? language.bibliographic
                                                      : language.terminology,
                      code);
            return true;
        }
    }
    return false;
}

// Checks the form of a tag by consuming its parts in their fixed order; an optional part that does
// not match is skipped, and whatever is left at the end makes the tag fail. "zh-Hant-TW" passes as
// language, script, region. "en-US-Latn" fails, because the script's turn is over once "US" is
// taken as the region. The codes themselves are not looked up, so an unknown language of the right
// shape passes.
bool is_bcp47_tag(std::string_view tag)
{
    // Must come before the grammar, which would refuse some of these: "i-klingon" has a one-letter
    // language, and "oed" in "en-GB-oed" is too short for a variant.
    for (const char *grandfathered : kGrandfatheredTags) {
        if (equal_folded(tag, grandfathered)) {
            return true;
        }
    }
    CSubtags subtags(tag);
    if (subtags.done()) {
        return false;
    }
    // A tag may consist of private use alone, without a language.
    if (equal_folded(subtags.current(), "x")) {
        return private_use_follows(subtags);
    }
    // language: 2-3 letters with up to three extlangs, 4 letters or 5-8 letters.
    const std::string_view language = subtags.current();
    // There is no upper limit here: a language of nine letters gets past this test, but CSubtags
    // has marked it broken and the last line refuses it.
    if (!all_of(language, is_alpha) || language.size() < kTwoLetters) {
        return false;
    }
    subtags.advance();
    // Extended language subtags may follow a language of two or three letters, not a longer one.
    // In "zh-yue-HK" the loop takes "yue" and stops at "HK", which has two letters.
    if (language.size() <= kThreeLetters) {
        for (size_t extlangs = 0;
             extlangs < kMostExtlangs && !subtags.done() &&
             subtags.current().size() == kThreeLetters && all_of(subtags.current(), is_alpha);
             ++extlangs) {
            subtags.advance();
        }
    }
    // The letters test leaves a four-character variant such as "1996" for the variant loop.
    if (!subtags.done() && subtags.current().size() == kScriptLength &&
        all_of(subtags.current(), is_alpha)) {
        subtags.advance();
    }
    if (!subtags.done() && is_region(subtags.current())) {
        subtags.advance();
    }
    while (!subtags.done() && is_variant(subtags.current())) {
        subtags.advance();
    }
    // Each round takes one extension: a singleton and its parts. "en-a-bbb-b-ccc" goes through
    // twice.
    while (!subtags.done() && is_singleton(subtags.current())) {
        subtags.advance();
        size_t parts = 0;
        // A one-character subtag ends the extension, since it opens the next one or the
        // private-use part. An empty subtag stops the loop too, and the tag then fails below.
        for (; !subtags.done() && subtags.current().size() >= kTwoLetters; ++parts) {
            subtags.advance();
        }
        // An extension needs at least one part, so "en-a" and "en-a-x-foo" are refused.
        if (parts == 0) {
            return false;
        }
    }
    if (!subtags.done() && equal_folded(subtags.current(), "x")) {
        return private_use_follows(subtags) && !subtags.broken();
    }
    // Both tests are needed: done() refuses subtags that fitted no part, and broken() refuses
    // malformed ones that were consumed on the way.
    return subtags.done() && !subtags.broken();
}

// Without a dash, find gives npos and the whole tag is returned. The result is a view into the
// caller's text and is not checked: "en-GB" gives "en", but "x-foo" gives "x" and "i-klingon"
// gives "i", which iso639_2_code refuses for their length.
std::string_view bcp47_language(std::string_view tag)
{
    return tag.substr(0, tag.find('-'));
}
