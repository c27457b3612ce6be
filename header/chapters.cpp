#include "header/chapters.h"

#include <algorithm>
#include <ctime>

#include <matroska/KaxChapters.h>
#include <matroska/KaxSemantic.h>

#include "header/text_conversion.h"
#include "matroskaenc/host_services.h"
#include "matroskaenc/metadata_keys.h"

using namespace libebml;
using namespace libmatroska;

namespace {

constexpr const char *kMetadataTitle = MKV_METADATA_TITLE;
constexpr const char *kChapterLanguage = "eng";
constexpr int32_t kNanosecondsPerSecond = 1000000000;
// A UID of 0 is not allowed; what would come out as 0 is written as this.
constexpr uint64_t kSmallestUid = 1;

// First draw of the runtime's classic linear congruential generator seeded
// with the clock: a number below 32768.
constexpr uint32_t kLcgMultiplier = 214013;
constexpr uint32_t kLcgIncrement = 2531011;
constexpr uint32_t kLcgShift = 16;
constexpr uint32_t kLcgMask = 0x7FFF;

uint64_t nonzero_uid(uint64_t uid)
{
    return uid != 0 ? uid : kSmallestUid;
}

} // namespace

uint64_t edition_uid_for(uint32_t seconds)
{
    const uint32_t state = seconds * kLcgMultiplier + kLcgIncrement;
    return nonzero_uid((state >> kLcgShift) & kLcgMask);
}

namespace {

void clear_children(EbmlMaster &master)
{
    for (EbmlElement *child : master.GetElementList()) {
        delete child;
    }
    master.RemoveAll();
}

// The edition holds exactly the children added here: libmatroska also
// creates EditionFlagOrdered, which this file does not carry.
void start_edition(KaxEditionEntry &edition, EDocKind kind)
{
    clear_children(edition);
    if (kind == EDocKind::webm) {
        return;
    }
    AddNewChild<KaxEditionFlagHidden>(edition).SetValue(0);
    AddNewChild<KaxEditionFlagDefault>(edition).SetValue(1);
    AddNewChild<KaxEditionUID>(edition).SetValue(
        edition_uid_for(static_cast<uint32_t>(std::time(nullptr))));
}

void fill_atom(KaxChapterAtom &atom, const HostChapter &chapter, EDocKind kind)
{
    if (kind == EDocKind::webm) {
        clear_children(atom);
    }
    const int32_t uid = static_cast<int32_t>(static_cast<uint32_t>(chapter.id) + 1u);
    GetChild<KaxChapterUID>(atom).SetValue(
        nonzero_uid(static_cast<uint64_t>(static_cast<int64_t>(uid))));
    // ChapterTimeStart is unsigned: a start before 0 (or the saturated value
    // of a zero divisor) is the start of the file.
    const int64_t start_ns = host_rescale(chapter.start, chapter.time_base_num,
                                          chapter.time_base_den, 1, kNanosecondsPerSecond);
    GetChild<KaxChapterTimeStart>(atom).SetValue(
        static_cast<uint64_t>(std::max<int64_t>(start_ns, 0)));
    if (kind == EDocKind::matroska) {
        GetChild<KaxChapterFlagHidden>(atom).SetValue(0);
        GetChild<KaxChapterFlagEnabled>(atom).SetValue(1);
    }
    const HostMetadataTag *title = host_metadata_get(chapter.metadata, kMetadataTitle, nullptr, 0);
    if (title == nullptr) {
        return;
    }
    KaxChapterDisplay &display = GetChild<KaxChapterDisplay>(atom);
    GetChild<KaxChapterString>(display).SetValue(utf8_to_utfstring(title->value));
    GetChild<KaxChapterLanguage>(display).SetValue(kChapterLanguage);
}

} // namespace

std::optional<uint64_t> write_chapters(IOCallback &io, const HostFormatContext &context,
                                       EDocKind kind)
{
    if (context.chapter_count == 0) {
        return std::nullopt;
    }
    KaxChapters chapters;
    KaxEditionEntry &edition = GetChild<KaxEditionEntry>(chapters);
    start_edition(edition, kind);
    for (uint32_t i = 0; i < context.chapter_count; ++i) {
        fill_atom(AddNewChild<KaxChapterAtom>(edition), *context.chapters[i], kind);
    }
    chapters.Render(io, true, false, false);
    return chapters.GetElementPosition();
}
