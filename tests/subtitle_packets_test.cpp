// Subtitle packets: the SSA/ASS line duration, the DVD subpicture duration
// and the SSA/ASS dialogue blocks a whole mux writes.
#include "codecs/subtitle_packets.h"

#include <cstring>
#include <memory>
#include <optional>
#include <ostream>
#include <string>
#include <utility>
#include <vector>

#include <gtest/gtest.h>
#include <matroska/KaxBlock.h>
#include <matroska/KaxCluster.h>
#include <matroska/KaxSegment.h>
#include <matroska/KaxSemantic.h>

#include "matroskaenc/host_constants.h"
#include "tests/support/ebml_reader.h"
#include "tests/support/mux_harness.h"
#include "tests/support/schema_checked_outputs.h"

namespace {

// Every file these tests finish is held to the format's schema.
const harness::CSchemaCheckedOutputs kSchemaChecked;

// A heap copy of exactly the given bytes, so that the address sanitizer
// reports any read past them.
class CExactBuffer {
  public:
    // An empty string still gives a non-null address, because new[] of zero elements returns one,
    // so EmptyInputGivesZero hands over a valid pointer with size 0.
    explicit CExactBuffer(const std::string &bytes)
        : size_(bytes.size()), bytes_(new uint8_t[bytes.size()])
    {
        std::memcpy(bytes_.get(), bytes.data(), size_);
    }
    explicit CExactBuffer(const std::vector<uint8_t> &bytes)
        : size_(bytes.size()), bytes_(new uint8_t[bytes.size()])
    {
        std::memcpy(bytes_.get(), bytes.data(), size_);
    }
    // The pointer belongs to this object and dangles once it is gone, so the buffer has to outlive
    // the call that reads it.
    const uint8_t *data() const { return bytes_.get(); }
    size_t size() const { return size_; }

  private:
    size_t size_;
    std::unique_ptr<uint8_t[]> bytes_;
};

// ---------------------------------------------------------------------------
// ssa_dialogue_duration

struct CDialogueCase {
    // Becomes the last part of the GoogleTest name, so it has to be unique among the rows and made
    // of letters and digits.
    const char *name;
    // A std::string rather than a C string, so that a line can hold a zero byte and still know its
    // full length.
    std::string line;
    // Bytes handed over; npos hands over the whole line.
    size_t size;
    // Milliseconds, signed because an end before the start gives a negative difference.
    int32_t expected;
};

// GoogleTest finds this by argument-dependent lookup, so it has to stay in the namespace of
// CDialogueCase; without it a failing row would be printed as raw bytes.
void PrintTo(const CDialogueCase &row, std::ostream *out)
{
    *out << row.name;
}

constexpr size_t kWholeLine = std::string::npos;
// An array, so that sizeof still counts what follows the zero byte; building a string from a plain
// pointer would stop at it. The zero sits right after the start time, so the text ends before an
// end time and the expected duration is 0.
constexpr char kWithZeroByte[] = "Dialogue: 0,0:00:01.50\0,0:00:04.00,x";

std::vector<CDialogueCase> dialogue_cases()
{
    const std::string full = "Dialogue: 0,0:00:01.50,0:00:04.00,Default,,0,0,0,,Hello";
    // Cutting 3 characters removes ".05" and leaves no fraction to read, hence 0. Cutting 1 leaves
    // "04.0", which reads as 400 hundredths: 400 - 150 = 250, or 2500 ms. A read past the cut
    // would find 405 and give 2550 instead.
    const std::string ends_in_digits = "Dialogue: 0,0:00:01.50,0:00:04.05";
    // The expected values count in hundredths of a second, times 10. The fraction is added as a
    // plain number of hundredths whatever its digit count: "01.500" is 100 + 500 = 600, so 6000
    // ms. The result wraps to 32 bits: 1000 hours are 3600000000 ms, which becomes -694967296. An
    // hour of -2147483648 still fits the 32-bit field and cancels out in the difference, leaving
    // one hundredth, or 10 ms, while 2147483648 does not fit and gives 0.
    return {
        {"StartAndEndGiveTheDifference", full, kWholeLine, 2500},
        {"ThreeDigitFractionCountsAsHundredths", "Dialogue: 0,0:00:00.00,0:00:01.500,Default",
         kWholeLine, 6000},
        {"EndBeforeStartIsNegative", "Dialogue: 0,0:00:04.00,0:00:01.50,Default", kWholeLine,
         -2500},
        {"HoursAndMinutesCount", "Dialogue: 0,1:02:03.04,2:04:06.08,x", kWholeLine,
         ((3600 + 2 * 60 + 3) * 100 + 4) * 10},
        {"AnySeparatorBeforeTheFraction", "Dialogue: 0,0:00:01,50,0:00:04:00,x", kWholeLine, 2500},
        {"WhiteSpaceAndSignsBeforeNumbers", "Dialogue: 0, 0:00:+01.50,\t0:00:04.-00,x", kWholeLine,
         2500},
        {"WhiteSpaceMayCrossTheLineEnd", "Dialogue: 0,0:00:01.50,\r\n0:00:04.00", kWholeLine, 2500},
        {"TimesThatDoNotParseGiveZero", "Dialogue: 0,abc,0:00:04.00,Default", kWholeLine, 0},
        {"NoLabelBeforeTheFirstCommaGivesZero", ",0:00:01.50,0:00:04.00,x", kWholeLine, 0},
        {"NoCommaGivesZero", "Dialogue: 0", kWholeLine, 0},
        {"SignWithoutDigitsGivesZero", "Dialogue: 0,0:00:01.50,0:-:04.00,x", kWholeLine, 0},
        {"NumberBeyond32BitsGivesZero", "Dialogue: 0,0:00:01.50,2147483648:00:04.00,x", kWholeLine,
         0},
        {"LargestHoursStillRead", "Dialogue: 0,-2147483648:00:00.00,-2147483648:00:00.01,x",
         kWholeLine, 10},
        {"DifferenceWrapsTo32Bits", "Dialogue: 0,0:00:00.00,1000:00:00.00,x", kWholeLine,
         static_cast<int32_t>(3600000000LL - 4294967296LL)},
        {"LineCutBeforeTheEndFractionGivesZero", ends_in_digits, ends_in_digits.size() - 3, 0},
        {"LineCutInsideTheEndFractionReadsWhatIsThere", ends_in_digits, ends_in_digits.size() - 1,
         2500},
        {"ZeroByteEndsTheText", std::string(kWithZeroByte, sizeof(kWithZeroByte) - 1), kWholeLine,
         0},
        {"EmptyInputGivesZero", "", kWholeLine, 0},
    };
}

class SsaDialogueDuration : public testing::TestWithParam<CDialogueCase> {};

TEST_P(SsaDialogueDuration, ReadsStartAndEndWithinTheBytesGiven)
{
    const CDialogueCase &row = GetParam();
    // The cut happens before the heap copy, so the block ends where the given bytes end and
    // reading the rest of the line is an out-of-bounds read, not a silent success.
    const std::string bytes = row.size == kWholeLine ? row.line : row.line.substr(0, row.size);
    const CExactBuffer buffer(bytes);
    EXPECT_EQ(ssa_dialogue_duration(buffer.data(), buffer.size()), row.expected);
}

// ValuesIn copies the rows, so the temporary vector returned by dialogue_cases() need not live on.
INSTANTIATE_TEST_SUITE_P(Lines, SsaDialogueDuration, testing::ValuesIn(dialogue_cases()),
                         [](const testing::TestParamInfo<CDialogueCase> &param_info) {
                             return std::string(param_info.param.name);
                         });

// ---------------------------------------------------------------------------
// dvd_subtitle_duration

// A control sequence to lay out; by default it links to the sequence after
// it, the last one to itself.
struct CSpuSequence {
    // The defaulted links let a row be written as just {date, commands}. The commands are laid out
    // as given with no end command added, so a row can stop the packet in the middle of a command.
    CSpuSequence(uint16_t date_value, std::vector<uint8_t> command_bytes,
                 std::optional<size_t> link_index = std::nullopt,
                 std::optional<uint32_t> link_offset = std::nullopt)
        : date(date_value), commands(std::move(command_bytes)), next_index(link_index),
          next_raw(link_offset)
    {
    }
    // Counted in units of 1024/90 ms, so 450 stands for 5120 ms.
    uint16_t date;
    std::vector<uint8_t> commands;
    std::optional<size_t> next_index; // links to that sequence instead
    // Wins over next_index when both are set, and may point outside the packet.
    std::optional<uint32_t> next_raw; // links to that offset instead
};

// Selects the header layout as well as the width of the offsets inside the sequences.
enum class EOffsetWidth { bits16, bits32 };

// Writes the lowest `width` bytes of value, highest first: 0x1234 with width 2 gives 12 34. Bits
// above that width are dropped. The same vector is returned, so a helper can end with the call.
std::vector<uint8_t> &append_be(std::vector<uint8_t> &bytes, uint32_t value, int width)
{
    // shift has to be signed: it reaches -8 after the last byte, which is what ends the loop.
    for (int shift = (width - 1) * 8; shift >= 0; shift -= 8) {
        bytes.push_back(static_cast<uint8_t>(value >> shift));
    }
    return bytes;
}

// Bytes of pixel data between the header and the control sequences, which
// the pixel offsets of visible() point at.
constexpr size_t kPixelBytes = 4;

// A subpicture unit: header (size and first sequence offset), pixel bytes,
// then the sequences one after the other.
std::vector<uint8_t> build_spu(EOffsetWidth width, const std::vector<CSpuSequence> &sequences,
                               std::optional<uint32_t> first_raw = std::nullopt)
{
    const int offset_size = width == EOffsetWidth::bits16 ? 2 : 4;
    // Two 2-byte fields make 4; a 2-byte zero and two 4-byte fields make 10. This has to match
    // what is appended below, or the computed offsets point at the wrong bytes.
    const size_t header_size = width == EOffsetWidth::bits16 ? 4 : 10;
    // The start offsets are worked out in a pass of their own, because a sequence stores the
    // offset of the one after it, before that one has been written.
    std::vector<size_t> starts;
    size_t total = header_size + kPixelBytes;
    for (const CSpuSequence &sequence : sequences) {
        starts.push_back(total);
        // Date, next offset and commands. In the 16-bit layout the first sequence starts at 4 + 4
        // = 8; with 14 command bytes it takes 2 + 2 + 14 = 18, so the second starts at 26.
        total += 2 + static_cast<size_t>(offset_size) + sequence.commands.size();
    }
    // at(0) is evaluated even when first_raw is given, so an empty list of sequences throws; at
    // least one is required.
    const uint32_t first = first_raw.value_or(static_cast<uint32_t>(starts.at(0)));

    std::vector<uint8_t> bytes;
    if (width == EOffsetWidth::bits16) {
        append_be(bytes, static_cast<uint32_t>(total), 2);
        append_be(bytes, first, 2);
    } else {
        // The 32-bit layout puts a zero where the 16-bit one has its size, and the real size
        // follows in 4 bytes.
        append_be(bytes, 0, 2);
        append_be(bytes, static_cast<uint32_t>(total), 4);
        append_be(bytes, first, 4);
    }
    bytes.resize(bytes.size() + kPixelBytes, 0);
    for (size_t i = 0; i < sequences.size(); ++i) {
        const CSpuSequence &sequence = sequences[i];
        // The last sequence points at itself, which marks the end of the chain; a link to an
        // earlier one builds a cycle.
        size_t next_index = i + 1 < sequences.size() ? i + 1 : i;
        if (sequence.next_index) {
            next_index = *sequence.next_index;
        }
        // The index is looked up even when next_raw replaces it, so next_index has to name an
        // existing sequence in either case.
        const uint32_t next =
            sequence.next_raw.value_or(static_cast<uint32_t>(starts.at(next_index)));
        append_be(bytes, sequence.date, 2);
        append_be(bytes, next, offset_size);
        bytes.insert(bytes.end(), sequence.commands.begin(), sequence.commands.end());
    }
    return bytes;
}

std::vector<uint8_t> join(std::initializer_list<std::vector<uint8_t>> parts)
{
    std::vector<uint8_t> out;
    for (const std::vector<uint8_t> &part : parts) {
        out.insert(out.end(), part.begin(), part.end());
    }
    return out;
}

const std::vector<uint8_t> kStart = {0x01};
const std::vector<uint8_t> kStop = {0x02};
const std::vector<uint8_t> kEnd = {0xFF};

// Packs each pair of coordinates as two 12-bit numbers in three bytes, so they have to lie in 0 to
// 4095. For x from 0 to 719 (0x2CF) the bytes are 00 02 CF; for 10 and 10 they are 00 A0 0A. The
// command byte is a parameter because 0x05 and 0x85 share this layout.
std::vector<uint8_t> area(uint8_t command, int x1, int x2, int y1, int y2)
{
    return {command,
            static_cast<uint8_t>(x1 >> 4),
            static_cast<uint8_t>(((x1 & 0x0F) << 4) | (x2 >> 8)),
            static_cast<uint8_t>(x2 & 0xFF),
            static_cast<uint8_t>(y1 >> 4),
            static_cast<uint8_t>(((y1 & 0x0F) << 4) | (y2 >> 8)),
            static_cast<uint8_t>(y2 & 0xFF)};
}

std::vector<uint8_t> pixel_offsets(uint16_t top, uint16_t bottom)
{
    std::vector<uint8_t> bytes = {0x06};
    append_be(bytes, top, 2);
    return append_be(bytes, bottom, 2);
}

// The same pair as pixel_offsets() but 4 bytes each, so the command has 8 argument bytes instead
// of 4.
std::vector<uint8_t> long_pixel_offsets(uint32_t top, uint32_t bottom)
{
    std::vector<uint8_t> bytes = {0x86};
    append_be(bytes, top, 4);
    return append_be(bytes, bottom, 4);
}

// A display area of 720 x 480 with its pixel data.
std::vector<uint8_t> visible()
{
    // Both commands are in one sequence on purpose: the rows below expect a failure when the area
    // and the pixel offsets are missing or split over two sequences. Together they take 7 + 5 = 12
    // bytes.
    return join({area(0x05, 0, 719, 0, 479), pixel_offsets(4, 6)});
}

// A command and `count` argument bytes that would end the command list if
// they were read as commands.
std::vector<uint8_t> with_arguments(uint8_t command, size_t count, uint8_t filler = 0xFF)
{
    // The filler covers the command byte too, which is then overwritten; a count of 2 for command
    // 0x03 gives 03 FF FF.
    std::vector<uint8_t> bytes(count + 1, filler);
    bytes[0] = command;
    return bytes;
}

// 88 * 1024 / 90 = 1001.2, 450 * 1024 / 90 = 5120, 100 * 1024 / 90 = 1137.7
constexpr uint16_t kDate1001 = 88;
constexpr uint16_t kDate5120 = 450;
// This date shows that the result is cut and not rounded: 1137.7 has to come out as 1137, where
// rounding would give 1138.
constexpr uint16_t kDate1137 = 100;

// Shown from 0 to 5120 ms: a start sequence with the area, a stop sequence
// whose commands are `stop_commands`.
std::vector<uint8_t> shown_until_5120(EOffsetWidth width, const std::vector<uint8_t> &stop_commands)
{
    // The area and pixel data go in the first sequence, so the packet already counts as visible
    // and stop_commands alone decides the outcome. They are the packet's last bytes, which lets a
    // row test what happens when arguments run out.
    return build_spu(width, {{0, join({kStart, visible(), kEnd})}, {kDate5120, stop_commands}});
}

// The packet with its 16-bit first offset moved so that the date and the
// next offset end exactly at the packet's end.
std::vector<uint8_t> first_sequence_at_end(std::vector<uint8_t> packet)
{
    // For a packet of 32 bytes the first offset becomes 28: bytes 28 to 31 are taken as date and
    // next offset, and no byte is left for a command. Bytes 2 and 3 hold that offset in the 16-bit
    // layout only, so a 32-bit packet must not be passed here.
    const size_t first = packet.size() - 4;
    packet[2] = static_cast<uint8_t>(first >> 8);
    packet[3] = static_cast<uint8_t>(first & 0xFF);
    return packet;
}

struct CDvdCase {
    std::string name;
    std::vector<uint8_t> packet;
    bool succeeds;
    // Milliseconds, compared only when succeeds is true; failing rows just fill it with 0.
    int32_t duration;
};

void PrintTo(const CDvdCase &row, std::ostream *out)
{
    *out << row.name << " (" << readback::hex(row.packet) << ")";
}

struct CCommandArguments {
    const char *name;
    uint8_t command;
    // Argument bytes after the command byte, which is not counted.
    size_t needs;
};

// Each entry becomes three rows in dvd_cases(): arguments skipped, arguments ending exactly at the
// packet's end, and one argument byte too few.
const std::vector<CCommandArguments> kCommandsWithArguments = {
    {"Palette", 0x03, 2},       {"Alpha", 0x04, 2},
    {"Area", 0x05, 6},          {"PixelOffsets", 0x06, 4},
    {"LongPalette", 0x83, 768}, {"LongAlpha", 0x84, 256},
    {"LongArea", 0x85, 6},      {"LongPixelOffsets", 0x86, 8},
};

std::vector<CDvdCase> dvd_cases()
{
    const EOffsetWidth w16 = EOffsetWidth::bits16;
    const EOffsetWidth w32 = EOffsetWidth::bits32;
    // 32 bytes in all: header and pixels 8, first sequence 18, second 6. Two failing rows are
    // derived from it, one cut to 9 bytes and one with its first offset moved.
    const std::vector<uint8_t> shown = shown_until_5120(w16, join({kStop, kEnd}));
    // The duration is the last stop date minus the last start date, each 0 until its command is
    // met: a start at 1137 without a stop gives -1137. Equal x values count as width 1 but equal y
    // values as height 0, so 10, 10, 20, 20 fails and 10, 10, 20, 21 passes. A first offset
    // outside the packet fails the call, while a bad next offset only ends the chain and keeps
    // what was read. A cycle has to end as well, without changing the result.
    std::vector<CDvdCase> rows = {
        {"NineBytesFail", std::vector<uint8_t>(shown.begin(), shown.begin() + 9), false, 0},
        {"StartZeroStopAt450Gives5120", shown, true, 5120},
        {"StopDate88Gives1001",
         build_spu(w16, {{0, join({kStart, visible(), kEnd})}, {kDate1001, join({kStop, kEnd})}}),
         true, 1001},
        {"ThirtyTwoBitOffsetsGive5120", shown_until_5120(w32, join({kStop, kEnd})), true, 5120},
        {"StartAboveZeroWithoutStopIsNegative",
         build_spu(w16, {{kDate1137, join({kStart, visible(), kEnd})}}), true, -1137},
        {"AreaWithoutPixelOffsetFails",
         build_spu(w16, {{0, join({kStart, area(0x05, 0, 719, 0, 479), kEnd})},
                         {kDate5120, join({kStop, kEnd})}}),
         false, 0},
        {"PixelOffsetWithoutAreaFails",
         build_spu(w16, {{0, join({kStart, pixel_offsets(4, 6), kEnd})},
                         {kDate5120, join({kStop, kEnd})}}),
         false, 0},
        {"WidthOneHeightZeroFails",
         build_spu(w16, {{0, join({kStart, area(0x05, 10, 10, 20, 20), pixel_offsets(4, 6)})}}),
         false, 0},
        {"WidthOneHeightOneIsVisible",
         build_spu(w16, {{0, join({kStart, area(0x05, 10, 10, 20, 21), pixel_offsets(4, 6)})},
                         {kDate5120, kStop}}),
         true, 5120},
        {"LongAreaSetsTheArea",
         build_spu(w16, {{0, join({kStart, area(0x85, 0, 719, 0, 479), pixel_offsets(4, 6)})},
                         {kDate5120, kStop}}),
         true, 5120},
        {"LongPixelOffsetCounts",
         build_spu(w32, {{0, join({kStart, area(0x05, 0, 719, 0, 479), long_pixel_offsets(4, 6)})},
                         {kDate5120, kStop}}),
         true, 5120},
        {"NegativeLongPixelOffsetFails",
         build_spu(w32, {{0, join({kStart, area(0x05, 0, 719, 0, 479),
                                   long_pixel_offsets(0x80000000u, 6)})},
                         {kDate5120, kStop}}),
         false, 0},
        {"AreaInALaterSequenceCounts",
         build_spu(w16, {{0, join({kStart, kEnd})}, {kDate5120, join({kStop, visible()})}}), true,
         5120},
        {"AreaAndPixelOffsetInDifferentSequencesFail",
         build_spu(w16, {{0, join({kStart, area(0x05, 0, 719, 0, 479), kEnd})},
                         {kDate5120, join({kStop, pixel_offsets(4, 6)})}}),
         false, 0},
        {"LastStartAndStopWin",
         build_spu(w16, {{0, join({kStart, kStop, visible()})},
                         {kDate1001, join({kStart, kEnd})},
                         {kDate5120, kStop}}),
         true, 5120 - 1001},
        {"FirstSequenceWithoutRoomForACommandFails", first_sequence_at_end(shown), false, 0},
        {"FirstOffsetOutsideFails", build_spu(w16, {{0, join({visible(), kStop})}}, 0xFFF0), false,
         0},
        {"NegativeThirtyTwoBitFirstOffsetFails",
         build_spu(w32, {{0, join({kStart, visible(), kEnd})}}, 0xFFFFFFF0u), false, 0},
        {"NextOffsetOutsideEndsTheChain",
         build_spu(
             w16, {{0, join({kStart, visible(), kEnd}), std::nullopt, 0xFFF0}, {kDate5120, kStop}}),
         true, 0},
        {"NegativeThirtyTwoBitNextOffsetEndsTheChain",
         build_spu(w32, {{0, join({kStart, visible(), kEnd}), std::nullopt, 0xFFFFFFF0u},
                         {kDate5120, kStop}}),
         true, 0},
        {"CycleBackToTheFirstSequenceEnds",
         build_spu(w16, {{0, join({kStart, visible(), kEnd})}, {kDate5120, kStop, size_t{0}}}),
         true, 5120},
        {"CycleIntoALaterSequenceEnds",
         build_spu(w16, {{0, join({kStart, visible(), kEnd})},
                         {kDate1001, join({kStart, kEnd})},
                         {kDate5120, kStop, size_t{1}}}),
         true, 5120 - 1001},
        {"NoOpCommandIsSkipped", shown_until_5120(w16, {0x00, 0x02}), true, 5120},
    };
    // A stop command follows each ending byte. It must not be reached, so the stop date stays 0
    // and the duration is 0; reading on would give 5120.
    for (const uint8_t ending : {0x07, 0x82, 0x87, 0xFF}) {
        // The number is printed in decimal, so 0x82 appears in the name as 130.
        rows.push_back({"Command" + std::to_string(ending) + "EndsTheList",
                        shown_until_5120(w16, {ending, 0x02}), true, 0});
    }
    for (const CCommandArguments &command : kCommandsWithArguments) {
        const std::string name = command.name;
        // Argument bytes of 0xFF would end the list if read as commands:
        // the stop after them is reached only when they are skipped.
        rows.push_back(
            {name + "ArgumentsAreSkipped",
             shown_until_5120(w16, join({with_arguments(command.command, command.needs), kStop})),
             true, 5120});
        // The stop comes first here, so the command's last argument is the packet's last byte. A
        // bounds check that is off by one would refuse this row.
        rows.push_back({name + "WithExactlyItsArgumentsAtTheEnd",
                        shown_until_5120(
                            w16, join({kStop, with_arguments(command.command, command.needs, 0)})),
                        true, 5120});
        // One argument byte short has to fail the whole call, although the start and stop were
        // already read and would give 5120.
        rows.push_back({name + "NeedingMoreThanRemainFails",
                        shown_until_5120(w16, join({kStop, with_arguments(command.command,
                                                                          command.needs - 1, 0)})),
                        false, 0});
    }
    return rows;
}

class DvdSubtitleDuration : public testing::TestWithParam<CDvdCase> {};

TEST_P(DvdSubtitleDuration, ReadsTheControlSequences)
{
    const CDvdCase &row = GetParam();
    const CExactBuffer buffer(row.packet);
    // A value no row expects, so a call that reports success without setting the duration fails
    // the comparison below.
    int32_t duration = 12345;
    const bool succeeded =
        dvd_subtitle_duration(buffer.data(), static_cast<int32_t>(buffer.size()), duration);
    // Stops the test when the outcome differs, since the duration would then mean nothing.
    ASSERT_EQ(succeeded, row.succeeds);
    if (row.succeeds) {
        EXPECT_EQ(duration, row.duration);
    }
}

INSTANTIATE_TEST_SUITE_P(Packets, DvdSubtitleDuration, testing::ValuesIn(dvd_cases()),
                         [](const testing::TestParamInfo<CDvdCase> &param_info) {
                             return param_info.param.name;
                         });

// ---------------------------------------------------------------------------
// write_ssa_packet, through a whole mux read back with libmatroska's parser

struct CSsaPacket {
    int64_t pts;
    std::string text;
};

struct CWrittenBlock {
    std::string payload;
    int64_t timestamp; // cluster timecode plus the block's relative one
    // Tells a missing BlockDuration from one that holds 0; duration is 0 in both cases.
    bool has_duration;
    uint64_t duration;
};

struct CSsaMuxResult {
    std::vector<CWrittenBlock> blocks;
    // The stream's counter after the trailer: the start value plus the number of blocks written.
    int64_t frame_counter = 0;
    // Stays 0 when the file has no Duration element.
    double segment_duration = 0;
};

constexpr char kSsaHeader[] = "[Script Info]\nScriptType: v4.00+\n\n[Events]\n"
                              "Format: Layer, Start, End, Style, Name, MarginL, MarginR, "
                              "MarginV, Effect, Text\n";

std::vector<CWrittenBlock> read_blocks(const readback::CElement &segment)
{
    using namespace libmatroska;
    std::vector<CWrittenBlock> blocks;
    for (const readback::CElement *cluster : segment.children_with(readback::id_of<KaxCluster>())) {
        const readback::CElement *timecode = cluster->child(readback::id_of<KaxClusterTimecode>());
        const int64_t cluster_timecode =
            timecode != nullptr ? static_cast<int64_t>(timecode->uint_value()) : 0;
        // A SimpleBlock has no place for a duration, so subtitles have to be written as
        // BlockGroups. Finding one fails the test here, as it would otherwise be missing from the
        // result unnoticed.
        EXPECT_TRUE(cluster->children_with(readback::id_of<KaxSimpleBlock>()).empty());
        for (const readback::CElement *group :
             cluster->children_with(readback::id_of<KaxBlockGroup>())) {
            const readback::CElement *block = group->child(readback::id_of<KaxBlock>());
            if (block == nullptr) {
                // ASSERT macros need a function returning void, so this records the failure and
                // skips the group instead of dereferencing a null block.
                ADD_FAILURE() << "BlockGroup without a Block";
                continue;
            }
            const readback::CBlockView view = readback::decode_block(*block);
            const readback::CElement *duration = group->child(readback::id_of<KaxBlockDuration>());
            blocks.push_back({std::string(view.frame.begin(), view.frame.end()),
                              cluster_timecode + view.timecode, duration != nullptr,
                              duration != nullptr ? duration->uint_value() : 0});
        }
    }
    return blocks;
}

// Muxes the packets as one SSA/ASS stream whose frame counter starts at
// `frame_counter` and reads the file back.
CSsaMuxResult mux_ssa(const std::vector<CSsaPacket> &packets, int64_t frame_counter)
{
    CSsaMuxResult result;
    harness::COutput output;
    // The reference is used again after the trailer to read the counter, so output has to stay
    // alive until then.
    HostStream &stream = output.add_stream(HOST_MEDIA_SUBTITLE, HOST_CODEC_SSA);
    // The size minus 1 leaves the literal's terminating zero out of the configuration.
    output.set_config(stream,
                      std::vector<uint8_t>(kSsaHeader, kSsaHeader + sizeof(kSsaHeader) - 1));
    // Set before the first packet, since this number becomes the read order at the start of the
    // first block's payload.
    stream.frame_counter = frame_counter;

    EXPECT_EQ(output.header(), 0);
    for (const CSsaPacket &packet : packets) {
        EXPECT_EQ(output.packet(0, packet.pts,
                                std::vector<uint8_t>(packet.text.begin(), packet.text.end())),
                  0);
    }
    // The trailer has to come before the bytes are parsed, because the file is checked as
    // complete.
    EXPECT_EQ(output.trailer(), 0);
    result.frame_counter = stream.frame_counter;

    const readback::CFile file = readback::parse(output.bytes());
    EXPECT_TRUE(file.complete) << file.problem;
    const readback::CElement *segment = file.segment();
    if (segment == nullptr) {
        ADD_FAILURE() << "no Segment:\n" << readback::dump(file);
        // The blocks are still empty here, so the caller's ASSERT on their count ends the test
        // before it indexes them.
        return result;
    }
    result.blocks = read_blocks(*segment);
    using namespace libmatroska;
    if (const readback::CElement *duration =
            segment->find({readback::id_of<KaxInfo>(), readback::id_of<KaxDuration>()})) {
        result.segment_duration = duration->float_value();
    }
    return result;
}

TEST(CSsaPacket, SingleLineBecomesOneBlockWithReadOrderAndLayer)
{
    // The label and both times disappear from the payload: the counter 7 and the layer 0 take
    // their place, and the rest of the line follows unchanged.
    const CSsaMuxResult result =
        mux_ssa({{1000, "Dialogue: 0,0:00:01.50,0:00:04.00,Default,,0,0,0,,Hello"}}, 7);
    ASSERT_EQ(result.blocks.size(), 1u);
    EXPECT_EQ(result.blocks[0].payload, "7,0,Default,,0,0,0,,Hello");
    EXPECT_TRUE(result.blocks[0].has_duration);
    EXPECT_EQ(result.blocks[0].duration, 2500u);
    EXPECT_EQ(result.blocks[0].timestamp, 1000);
    EXPECT_EQ(result.frame_counter, 8);
    // The packet's end time: its pts plus the largest line duration.
    EXPECT_DOUBLE_EQ(result.segment_duration, 3500.0);
}

TEST(CSsaPacket, CrLfLinesBecomeBlocksInReadOrderWithThePacketsPts)
{
    // The lines begin at 1 s by their own text, yet both blocks get the packet's pts of 200. The
    // end time uses the longer line: 200 + 3000 = 3200.
    const CSsaMuxResult result =
        mux_ssa({{200, "Dialogue: 1,0:00:01.00,0:00:02.00,Default,,0,0,0,,One\r\n"
                       "Dialogue: 2,0:00:01.00,0:00:04.00,Top,,0,0,0,,Two\r\n"}},
                41);
    ASSERT_EQ(result.blocks.size(), 2u);
    EXPECT_EQ(result.blocks[0].payload, "41,1,Default,,0,0,0,,One");
    EXPECT_EQ(result.blocks[0].duration, 1000u);
    EXPECT_EQ(result.blocks[1].payload, "42,2,Top,,0,0,0,,Two");
    EXPECT_EQ(result.blocks[1].duration, 3000u);
    EXPECT_EQ(result.blocks[0].timestamp, 200);
    EXPECT_EQ(result.blocks[1].timestamp, 200);
    EXPECT_EQ(result.frame_counter, 43);
    EXPECT_DOUBLE_EQ(result.segment_duration, 3200.0);
}

TEST(CSsaPacket, LineWithUnreadableTimesIsWrittenWithDurationZero)
{
    // Unreadable times do not drop the line; it is written with an explicit BlockDuration of 0.
    const CSsaMuxResult result = mux_ssa({{0, "Dialogue: 0,soon,later,Default,,0,0,0,,Text"}}, 0);
    ASSERT_EQ(result.blocks.size(), 1u);
    EXPECT_EQ(result.blocks[0].payload, "0,0,Default,,0,0,0,,Text");
    EXPECT_TRUE(result.blocks[0].has_duration);
    EXPECT_EQ(result.blocks[0].duration, 0u);
}

TEST(CSsaPacket, LineWithFewerThanThreeCommasEndsThePacket)
{
    // The second line has one comma, so the third is dropped although it is well formed, and its
    // 9000 ms do not reach the segment duration. The second packet begins with an empty line,
    // which also has too few commas, so it writes no block.
    const CSsaMuxResult result =
        mux_ssa({{0, "Dialogue: 0,0:00:00.00,0:00:01.00,A,,0,0,0,,First\n"
                     "Dialogue: 0,0:00:00.00\n"
                     "Dialogue: 0,0:00:00.00,0:00:09.00,A,,0,0,0,,Dropped\n"},
                 {5000, "\nDialogue: 0,0:00:00.00,0:00:01.00,A,,0,0,0,,AfterEmptyLine"}},
                3);
    ASSERT_EQ(result.blocks.size(), 1u);
    EXPECT_EQ(result.blocks[0].payload, "3,0,A,,0,0,0,,First");
    EXPECT_EQ(result.frame_counter, 4);
    // The stopping line's duration still counts: its times, read across
    // the line end, give 1000 ms for the second packet.
    EXPECT_DOUBLE_EQ(result.segment_duration, 6000.0);
}

TEST(CSsaPacket, LineWithoutLabelKeepsTheLayerOfTheLineBefore)
{
    // Only "Dialogue:" is taken as a label here: the 9 after "Comment:" is ignored and -3 is kept.
    // The read order, unlike the layer, runs on into the next packet.
    const CSsaMuxResult result =
        mux_ssa({{0, "Dialogue: -3,0:00:00.00,0:00:01.00,A,,0,0,0,,Labelled\n"
                     "Comment: 9,0:00:00.00,0:00:01.00,B,,0,0,0,,Unlabelled"},
                 {100, "Unlabelled: 5,0:00:00.00,0:00:01.00,C,,0,0,0,,NewPacket"}},
                0);
    ASSERT_EQ(result.blocks.size(), 3u);
    EXPECT_EQ(result.blocks[0].payload, "0,-3,A,,0,0,0,,Labelled");
    EXPECT_EQ(result.blocks[1].payload, "1,-3,B,,0,0,0,,Unlabelled");
    // The layer starts again at 0 for every packet.
    EXPECT_EQ(result.blocks[2].payload, "2,0,C,,0,0,0,,NewPacket");
}

TEST(CSsaPacket, LongTextIsKeptWhole)
{
    // Long enough to show up a fixed-size line buffer that cuts the text.
    const std::string text(5000, 'x');
    const CSsaMuxResult result =
        mux_ssa({{0, "Dialogue: 0,0:00:00.00,0:00:01.00,Default,,0,0,0,," + text}}, 12);
    ASSERT_EQ(result.blocks.size(), 1u);
    EXPECT_EQ(result.blocks[0].payload, "12,0,Default,,0,0,0,," + text);
}

TEST(CSsaPacket, EndBeforeStartGivesDurationZeroAndDoesNotLowerTheEndTime)
{
    // The first line's difference is -2500, written as 0 because a block's duration is unsigned.
    // The largest of the two is 200, so the end time is 1000 + 200 = 1200.
    const CSsaMuxResult result =
        mux_ssa({{1000, "Dialogue: 0,0:00:04.00,0:00:01.50,Default,,0,0,0,,Backwards\n"
                        "Dialogue: 0,0:00:01.00,0:00:01.20,Default,,0,0,0,,Short"}},
                0);
    ASSERT_EQ(result.blocks.size(), 2u);
    EXPECT_TRUE(result.blocks[0].has_duration);
    EXPECT_EQ(result.blocks[0].duration, 0u);
    EXPECT_EQ(result.blocks[1].duration, 200u);
    EXPECT_DOUBLE_EQ(result.segment_duration, 1200.0);
}

TEST(CSsaPacket, LastLineWithoutLineEndIsWritten)
{
    // Only the first three commas separate fields to be replaced; the comma inside the text is
    // kept.
    const CSsaMuxResult result =
        mux_ssa({{0, "Dialogue: 0,0:00:00.00,0:00:01.00,A,,0,0,0,,One\n"
                     "Dialogue: 4,0:00:00.00,0:00:02.00,A,,0,0,0,,Two, with commas\r"}},
                0);
    ASSERT_EQ(result.blocks.size(), 2u);
    EXPECT_EQ(result.blocks[0].payload, "0,0,A,,0,0,0,,One");
    // A carriage return without a line feed is text.
    EXPECT_EQ(result.blocks[1].payload, "1,4,A,,0,0,0,,Two, with commas\r");
}

} // namespace
