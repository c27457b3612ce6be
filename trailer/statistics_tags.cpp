/*
 * Reserves room for statistics tags before their values are known, and later fills it.
 * statistics_tags_room measures the tags with the widest text each value can take;
 * render_tags_with_statistics builds the real texts, measures them, and renders the host's tags,
 * the statistics and a closing Void to exactly the size of the region. Measuring and rendering
 * walk the same list of simple tags, so the two agree. A track whose uid is 0 gets no statistics
 * in either step.
 */
#include "trailer/statistics_tags.h"

#include <algorithm>
#include <charconv>
#include <cstring>
#include <limits>

#include "elements/ebml_coding.h"
#include "elements/element_ids.h"
#include "elements/tag_coding.h"
#include "header/segment_header.h"
#include "matroskaenc/format_options.h"
#include "matroskaenc/metadata_keys.h"
#include "trailer/index_elements.h"

namespace {

constexpr uint64_t kNsPerMs = 1000000;
constexpr uint64_t kNsPerSecond = 1000000000;
constexpr uint64_t kSecondsPerMinute = 60;
constexpr uint64_t kSecondsPerHour = 3600;
constexpr int64_t kSecondsPerDay = 86400;
constexpr int kNanosecondDigits = 9;
constexpr int kClockFieldDigits = 2;
constexpr int kYearDigits = 4;
constexpr long double kBitsPerByte = 8.0L;
// The widest texts each value can take: 20 decimal digits of a 64-bit
// count; hours of 64-bit nanoseconds (7 digits) and the rest of
// "HH:MM:SS.nnnnnnnnn"; "YYYY-MM-DD HH:MM:SS".
constexpr size_t kMostCountDigits = 20;
// The longest is 5124095:34:33.709551615, from the largest 64-bit count of nanoseconds: 23
// characters.
constexpr size_t kMostDurationSize = 7 + 3 + 3 + 1 + kNanosecondDigits;
constexpr size_t kDateSize = 19;
constexpr size_t kTextRoom = 32;

// A short text built in place.
class CText {
  public:
    CTagText view() const { return CTagText{data_, size_}; }
    // Does not check the room: the longest text built here has 23 characters of the 32.
    void put_char(char c) { data_[size_++] = c; }
    // Appends the number, padded with zeros in front but never cut: 7 with min_digits 2 gives
    // "07", while 5124095 keeps its 7 digits.
    void put_number(uint64_t value, int min_digits = 1)
    {
        char digits[kTextRoom];
        const auto result = std::to_chars(digits, digits + sizeof digits, value);
        const auto count = static_cast<int>(result.ptr - digits);
        for (int i = count; i < min_digits; ++i) {
            put_char('0');
        }
        for (int i = 0; i < count; ++i) {
            put_char(digits[i]);
        }
    }

  private:
    char data_[kTextRoom] = {};
    size_t size_ = 0;
};

CTagText literal(const char *text)
{
    return CTagText{text, std::strlen(text)};
}

// A text of `size` characters: the widest a value can be.
CTagText widest(size_t size)
{
    // Only the length counts, as these texts are measured and not rendered; `size` must stay
    // within kTextRoom.
    static const char kFill[kTextRoom] = {};
    return CTagText{kFill, size};
}

// The brace initialisers below rely on this order, and since the fields share one type, a swap
// would compile unnoticed.
struct CStatisticsTexts {
    CTagText bps;
    CTagText duration;
    CTagText frames;
    CTagText bytes;
    CTagText date;
};

// The track's simple tags, in their order.
template <typename Visit> void for_each_simple_tag(const CStatisticsTexts &texts, Visit visit)
{
    // A tag added here is counted in the reserved room as well as rendered, because both go
    // through this list.
    visit(literal(MKV_TAG_BPS), texts.bps);
    visit(literal(MKV_TAG_DURATION), texts.duration);
    visit(literal(MKV_TAG_NUMBER_OF_FRAMES), texts.frames);
    visit(literal(MKV_TAG_NUMBER_OF_BYTES), texts.bytes);
    visit(literal(MKV_TAG_STATISTICS_WRITING_APP), literal(kWritingApp));
    visit(literal(MKV_TAG_STATISTICS_WRITING_DATE_UTC), texts.date);
    visit(literal(MKV_TAG_STATISTICS_TAGS), literal(MKV_STATISTICS_TAG_NAMES));
}

uint64_t simple_tags_size(const CStatisticsTexts &texts)
{
    uint64_t size = 0;
    for_each_simple_tag(
        texts, [&](CTagText name, CTagText value) { size += simple_tag_size(name, value); });
    return size;
}

uint64_t statistics_tag_size(uint64_t track_uid, const CStatisticsTexts &texts)
{
    return tag_size(track_uid, simple_tags_size(texts));
}

void put_statistics_tag(CByteCursor &cursor, uint64_t track_uid, const CStatisticsTexts &texts)
{
    put_tag_start(cursor, track_uid, simple_tags_size(texts));
    for_each_simple_tag(
        texts, [&](CTagText name, CTagText value) { put_simple_tag(cursor, name, value); });
}

// From where the track begins to play (not before the segment's start) to
// where its last block ends, both less what the decoder drops at the
// start.
uint64_t duration_ns(const CTrackStatistics &counts, const CTrack &track)
{
    if (counts.frames == 0) {
        return 0;
    }
    const auto delay = static_cast<long double>(track.codec_delay_ns);
    const long double ns_per_ms = kNsPerMs;
    // For a track from 0 to 1000 ms with a delay of 6.5 ms, the end is 993.5 ms and the start,
    // -6.5 ms, is raised to 0, so it lasts 993.5 ms. Beginning at 20 ms it would last 993.5 - 13.5
    // = 980 ms.
    const long double end = static_cast<long double>(counts.end_ms) * ns_per_ms - delay;
    const long double start =
        std::max(0.0L, static_cast<long double>(counts.first_ms) * ns_per_ms - delay);
    constexpr auto kMost = static_cast<long double>(std::numeric_limits<uint64_t>::max());
    if (end <= start) {
        return 0;
    }
    // Compared before the cast, since converting a floating value that does not fit uint64_t is
    // undefined.
    return end - start >= kMost ? std::numeric_limits<uint64_t>::max()
                                : static_cast<uint64_t>(end - start);
}

uint64_t bits_per_second(uint64_t bytes, uint64_t ns)
{
    if (ns == 0) {
        return 0;
    }
    // Floating point keeps the product from wrapping, and the added half rounds to nearest: 1000
    // bytes in 3 s are 2666.67 bit/s, given as 2667.
    const long double bps = static_cast<long double>(bytes) * kBitsPerByte *
                                static_cast<long double>(kNsPerSecond) /
                                static_cast<long double>(ns) +
                            0.5L;
    constexpr auto kMost = static_cast<long double>(std::numeric_limits<uint64_t>::max());
    return bps >= kMost ? std::numeric_limits<uint64_t>::max() : static_cast<uint64_t>(bps);
}

void put_duration(CText &text, uint64_t ns)
{
    // 3723004000000 ns are 3723 s and 4000000 ns, which gives "01:02:03.004000000".
    const uint64_t seconds = ns / kNsPerSecond;
    text.put_number(seconds / kSecondsPerHour, kClockFieldDigits);
    text.put_char(':');
    text.put_number(seconds % kSecondsPerHour / kSecondsPerMinute, kClockFieldDigits);
    text.put_char(':');
    text.put_number(seconds % kSecondsPerMinute, kClockFieldDigits);
    text.put_char('.');
    text.put_number(ns % kNsPerSecond, kNanosecondDigits);
}

// The civil date of a day counted from 1970-01-01 (the proleptic Gregorian
// calendar, in eras of 400 years).
void put_date(CText &text, int64_t seconds)
{
    // Needs seconds of 0 or more, which clamped_date ensures: division truncates towards zero, so
    // earlier times would land on the wrong day.
    const int64_t days = seconds / kSecondsPerDay;
    const int64_t in_day = seconds % kSecondsPerDay;
    // Counts from 0000-03-01 instead. With years that begin in March, a leap day is the last day
    // of its year and shifts no month. 2000-02-29 is day 11016, so z is 730484, era 4 and
    // day_of_era 146096, the last of its era.
    const int64_t z = days + 719468;
    const int64_t era = z / 146097;
    const int64_t day_of_era = z - era * 146097;
    // Takes out the leap days so that dividing by 365 gives whole years: (146096 - 100 + 4 - 1) /
    // 365 = 399 in that example, and day_of_year becomes 365.
    const int64_t year_of_era =
        (day_of_era - day_of_era / 1460 + day_of_era / 36524 - day_of_era / 146096) / 365;
    const int64_t day_of_year =
        day_of_era - (365 * year_of_era + year_of_era / 4 - year_of_era / 100);
    // Five months from March on have 153 days, in the pattern 31, 30, 31, 30, 31. Day 365 gives
    // index 11, and day 365 - 337 + 1 = 29.
    const int64_t month_index = (5 * day_of_year + 2) / 153;
    const int64_t day = day_of_year - (153 * month_index + 2) / 5 + 1;
    // Index 0 is March; 10 and 11 are January and February, which belong to the next civil year,
    // hence the 1 added below. Index 11 gives month 2 of 399 + 1600 + 1 = 2000.
    const int64_t month = month_index < 10 ? month_index + 3 : month_index - 9;
    const int64_t year = year_of_era + era * 400 + (month <= 2 ? 1 : 0);
    text.put_number(static_cast<uint64_t>(year), kYearDigits);
    text.put_char('-');
    text.put_number(static_cast<uint64_t>(month), kClockFieldDigits);
    text.put_char('-');
    text.put_number(static_cast<uint64_t>(day), kClockFieldDigits);
    text.put_char(' ');
    text.put_number(static_cast<uint64_t>(in_day / kSecondsPerHour), kClockFieldDigits);
    text.put_char(':');
    text.put_number(static_cast<uint64_t>(in_day % kSecondsPerHour / kSecondsPerMinute),
                    kClockFieldDigits);
    text.put_char(':');
    text.put_number(static_cast<uint64_t>(in_day % kSecondsPerMinute), kClockFieldDigits);
}

// A track's statistics as texts; `room` keeps those built here.
CStatisticsTexts texts_of(const CTrackStatistics &counts, const CTrack &track, const CText &date,
                          CText (&room)[4])
{
    // The bit rate and the duration tag share this value. The texts are appended, so `room` must
    // arrive empty, and it must live as long as the result is used.
    const uint64_t ns = duration_ns(counts, track);
    room[0].put_number(bits_per_second(counts.bytes, ns));
    put_duration(room[1], ns);
    room[2].put_number(counts.frames);
    room[3].put_number(counts.bytes);
    return CStatisticsTexts{room[0].view(), room[1].view(), room[2].view(), room[3].view(),
                            date.view()};
}

const CStatisticsTexts kWidestTexts{widest(kMostCountDigits), widest(kMostDurationSize),
                                    widest(kMostCountDigits), widest(kMostCountDigits),
                                    widest(kDateSize)};

int64_t clamped_date(int64_t now)
{
    return now < 0 ? 0 : now > MKV_MAX_DATE_UTC ? MKV_MAX_DATE_UTC : now;
}

} // namespace

uint64_t statistics_tags_room(const CTrackTable &tracks) noexcept
{
    uint64_t room = 0;
    for (const CTrack &track : tracks) {
        if (track.uid != 0) {
            room += statistics_tag_size(track.uid, kWidestTexts);
        }
    }
    return room;
}

size_t render_tags_with_statistics(CHeadTags &tags, const CTrackTable &tracks,
                                   const std::vector<CTrackStatistics> &statistics,
                                   int64_t now) noexcept
{
    // Statistics are matched to tracks by index, so differing counts are refused like a missing
    // region; nothing has been rendered by then.
    if (!tags.position() || !tags.has_room() || statistics.size() != tracks.size()) {
        return 0;
    }
    CText date;
    put_date(date, clamped_date(now));
    const std::vector<uint8_t> &host_tags = tags.tag_bytes();
    uint64_t data_size = host_tags.size();
    // Measures with the real texts, because the size field precedes the data. The loop further
    // down builds the same texts again rather than keeping them for each track.
    for (size_t i = 0; i < tracks.size(); ++i) {
        CText room[4];
        if (tracks[i].uid != 0) {
            data_size +=
                statistics_tag_size(tracks[i].uid, texts_of(statistics[i], tracks[i], date, room));
        }
    }
    const uint64_t region = tags.region_size();
    size_t size_length = coded_size_length(data_size);
    const uint64_t total = id_length(kIdTags) + size_length + data_size;
    if (total > region) {
        return 0; // cannot be: the room holds the widest statistics
    }
    // One byte left over is no Void: the size field takes it.
    if (region - total == 1) {
        ++size_length;
    }

    uint8_t *out = tags.scratch();
    // Supplies the zeros of the Void's data, as only its head is rendered below.
    std::memset(out, 0, region);
    CByteCursor cursor(out);
    cursor.put_id(kIdTags);
    cursor.put_size(data_size, size_length);
    if (!host_tags.empty()) {
        cursor.put_bytes(host_tags.data(), host_tags.size());
    }
    for (size_t i = 0; i < tracks.size(); ++i) {
        CText room[4];
        if (tracks[i].uid != 0) {
            put_statistics_tag(cursor, tracks[i].uid,
                               texts_of(statistics[i], tracks[i], date, room));
        }
    }
    // What is left here is at least 2 bytes, as render_void_head needs; a full region gets no
    // Void.
    if (cursor.written() < region) {
        render_void_head(out + cursor.written(), region - cursor.written());
    }
    return static_cast<size_t>(region);
}
