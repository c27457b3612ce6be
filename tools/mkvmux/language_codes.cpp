// ISO 639-2 language codes, and the ISO 639-1 codes mapped to them (from
// the iso-codes tables): what --language accepts.
#include "tools/mkvmux/language_codes.h"

#include <algorithm>
#include <cctype>

namespace {

// One language and its spellings. A missing code is an empty string and not a null pointer,
// because matroska_language compares every member with a std::string, and a comparison with null
// would be undefined. German fills all three members with "deu", "ger" and "de"; English has only
// "eng" and "en"; an entry such as "ace" has the terminology code alone.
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
// Both ends belong to the range. The table has no entry inside it: its first code with q is "que",
// which sorts after "qtz", so the range test and the table cannot disagree about a code.
constexpr char kLocalLast[] = "qtz";
// The length of the argument decides which columns it is compared with: two letters are looked up
// in two_letter only, three letters in the terminology and bibliographic columns only.
constexpr size_t kTwoLetters = 2;
constexpr size_t kThreeLetters = 3;

// Returns a lower-case copy and leaves the argument as it is. The table is all lower case and is
// compared exactly, so without this step "ENG" or "De" would not be found.
std::string lower(const std::string &text)
{
    std::string result = text;
    // The lambda takes an unsigned char because std::tolower is defined only for the values of
    // that type and EOF. Where plain char is signed, a byte above 127 in the argument would reach
    // it as a negative number. The result is an int, hence the cast back.
    std::transform(result.begin(), result.end(), result.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return result;
}

} // namespace

// Settles the argument in two steps: first the range of local codes, then the table. A
// three-letter code comes back in lower case but otherwise as given, so "GER" gives "ger" and
// "deu" gives "deu"; a two-letter code is replaced by a three-letter one, so "en" gives "eng".
// When the result is false, code keeps the value it had before the call.
bool matroska_language(const std::string &given, std::string &code)
{
    // This copy is made before code is written, so the caller may pass the same string for both
    // parameters.
    const std::string wanted = lower(given);
    // The strings are compared character by character, which puts "qab" and "qmz" inside the range
    // and "qua" outside. The length has to be tested as well: "qb" and "qabc" also sort between
    // "qaa" and "qtz", though neither has three letters.
    if (wanted.size() == kThreeLetters && wanted >= kLocalFirst && wanted <= kLocalLast) {
        code = wanted;
        return true;
    }
    // The search goes through the table from the front and stops at the first match. It does not
    // use the sorting, so an entry added out of order would still be found; a binary search put in
    // its place would depend on the order, and could not find the bibliographic or two-letter
    // codes, which are not sorted.
    for (const CLanguage &language : kLanguages) {
        // Without the length test an empty argument would equal the bibliographic member of the
        // first entry, where "" only says that there is no such code, and would be accepted as a
        // language.
        if (wanted.size() == kThreeLetters &&
            (wanted == language.terminology || wanted == language.bibliographic)) {
            // Either three-letter spelling is kept and not turned into the other: "fra" stays
            // "fra" and "fre" stays "fre", though both match the same entry.
            code = wanted;
            return true;
        }
        // The length test does the same work here, as many entries have no two-letter code and
        // hold "" in its place.
        if (wanted.size() == kTwoLetters && wanted == language.two_letter) {
            // Matroska's Language element takes the bibliographic form, so that one is preferred
            // where the entry has it. "de" finds "deu", "ger", "de" and gives "ger"; "zh" gives
            // "chi"; "ja" finds an entry whose bibliographic member begins with the terminating
            // zero, so it falls back to the terminology code "jpn".
            code = *language.bibliographic != '\0' ? language.bibliographic : language.terminology;
            return true;
        }
    }
    // Reached by codes that are not in the table, such as "xx", and by anything of another length,
    // such as "english" or a tag like "en-US": the argument is matched whole, and no part of it is
    // cut off to try again.
    return false;
}
