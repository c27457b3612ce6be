// Robustness under faults and misuse: every allocation of a representative
// mux made to fail in turn (once, to the end of its callback, or to the end
// of the output), the byte output failing from every write on, hosts that
// call the callbacks out of order, a host that gives random records within
// its guarantees (every file it finishes held to the format's schema), and
// eight outputs muxed at once from eight threads.
//
// This binary replaces the global operator new and delete, and (outside
// AddressSanitizer and ThreadSanitizer builds, whose runtimes own them)
// malloc, calloc, realloc and free, so that the n-th allocation on a thread can be made to fail and
// live operator-new blocks can be counted (the plug-in, libebml,
// libmatroska and the stand-in host all allocate through them).
#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <initializer_list>
#include <map>
#include <random>
#include <new>
#include <string>
#include <thread>
#include <vector>

#include <execinfo.h>
#include <link.h>

#include <gtest/gtest.h>

#include <matroska/KaxBlock.h>
#include <matroska/KaxChapters.h>
#include <matroska/KaxCluster.h>
#include <matroska/KaxInfo.h>
#include <matroska/KaxSegment.h>
#include <matroska/KaxSemantic.h>

#include "host/stand_in_host.h"
#include "matroskaenc/host_constants.h"
#include "muxer/mux_context.h"
#include "tests/support/codec_fixtures.h"
#include "tests/support/ebml_reader.h"
#include "tests/support/mux_harness.h"
#include "tests/support/schema_check.h"

// ---------------------------------------------------------------------------
// Allocation hook
//
// Every block carries a header in front of it. While a thread tracks, its
// blocks are linked into a list of live tracked blocks, each marked with
// whether libebml or libmatroska asked for it: what is still on the list
// after a mux is what the mux leaked, and who allocated it.
// ---------------------------------------------------------------------------
// glibc's own allocator, under the names it exports for allocators that
// replace malloc.
extern "C" void *__libc_malloc(std::size_t size);
extern "C" void *__libc_calloc(std::size_t count, std::size_t size);
extern "C" void *__libc_realloc(void *block, std::size_t size);
extern "C" void __libc_free(void *block);

namespace {

// Under ThreadSanitizer, whose runtime owns malloc (this binary replaces it
// only elsewhere), the blocks come from malloc itself: blocks that glibc
// hands out behind the runtime's back would be reused across threads
// without the runtime seeing their release, and read as races.
#if defined(__SANITIZE_THREAD__)
void *real_malloc(std::size_t size)
{
    return std::malloc(size);
}
void real_free(void *block)
{
    std::free(block);
}
#else
void *real_malloc(std::size_t size)
{
    return __libc_malloc(size);
}
void real_free(void *block)
{
    __libc_free(block);
}
#endif

struct alignas(std::max_align_t) CBlockHeader {
    CBlockHeader *next;
    CBlockHeader *previous;
    void *base; // what malloc returned
    bool tracked;
    bool by_library;
};
constexpr std::size_t kHeaderSize = sizeof(CBlockHeader);

// How long an injected failure lasts.
enum class EFaultSpan {
    once,            // only allocation number t_fail_at fails
    to_end_of_call,  // it and every later one until its callback returns
    to_end_of_output // it and every later one, in every later callback
};

// Armed on one thread at a time: allocations are counted from 1, and the
// one numbered t_fail_at (if any) fails, with those the span adds.
thread_local bool t_armed = false;
thread_local bool t_tracking = false;
thread_local int64_t t_counted = 0;
thread_local int64_t t_fail_at = 0;
thread_local EFaultSpan t_span = EFaultSpan::once;
thread_local bool t_failing_call_over = false;
thread_local bool t_failed = false;
thread_local bool t_failed_in_library = false;
thread_local bool t_in_hook = false; // the hook's own work allocates nothing that counts

std::mutex g_tracked_mutex;
CBlockHeader g_tracked{&g_tracked, &g_tracked, nullptr, false, false};

// Code ranges of the libraries, found once.
struct CCodeRange {
    uintptr_t begin;
    uintptr_t end;
    bool library; // libebml or libmatroska; otherwise the C++ runtime
};
constexpr int kMostCodeRanges = 32;
struct CCodeRanges {
    CCodeRange ranges[kMostCodeRanges];
    int count;
};

int add_code_ranges(dl_phdr_info *info, size_t, void *data)
{
    auto &found = *static_cast<CCodeRanges *>(data);
    const char *name = info->dlpi_name != nullptr ? info->dlpi_name : "";
    const bool library =
        std::strstr(name, "libebml") != nullptr || std::strstr(name, "libmatroska.so") != nullptr;
    if (!library && std::strstr(name, "libstdc++") == nullptr) {
        return 0;
    }
    for (int i = 0; i < info->dlpi_phnum && found.count < kMostCodeRanges; ++i) {
        const ElfW(Phdr) &segment = info->dlpi_phdr[i];
        if (segment.p_type != PT_LOAD || (segment.p_flags & PF_X) == 0) {
            continue;
        }
        const uintptr_t begin = info->dlpi_addr + segment.p_vaddr;
        found.ranges[found.count++] = {begin, begin + segment.p_memsz, library};
    }
    return 0;
}

const CCodeRanges &code_ranges()
{
    static const CCodeRanges ranges = [] {
        CCodeRanges found{};
        dl_iterate_phdr(add_code_ranges, &found);
        return found;
    }();
    return ranges;
}

enum class ECodeOwner { library, runtime, other };

ECodeOwner owner_of(const void *address)
{
    const auto value = reinterpret_cast<uintptr_t>(address);
    const CCodeRanges &ranges = code_ranges();
    for (int i = 0; i < ranges.count; ++i) {
        if (value >= ranges.ranges[i].begin && value < ranges.ranges[i].end) {
            return ranges.ranges[i].library ? ECodeOwner::library : ECodeOwner::runtime;
        }
    }
    return ECodeOwner::other;
}

constexpr int kFramesInspected = 32;

// True when libebml or libmatroska asked for the allocation, directly or
// through the C++ runtime's strings and containers; `caller` is the return
// address of the operator new that was called.
bool requested_by_library(void *caller)
{
    // Looking at the stack may allocate; that is not the mux's allocation.
    const bool was_in_hook = t_in_hook;
    t_in_hook = true;
    struct CRestore {
        bool value;
        ~CRestore() { t_in_hook = value; }
    } restore{was_in_hook};
    const ECodeOwner direct = owner_of(caller);
    if (direct != ECodeOwner::runtime) {
        return direct == ECodeOwner::library;
    }
    void *frames[kFramesInspected];
    const int count = backtrace(frames, kFramesInspected);
    int frame = 0;
    while (frame < count && frames[frame] != caller) {
        ++frame;
    }
    for (; frame < count; ++frame) {
        const ECodeOwner owner = owner_of(frames[frame]);
        if (owner != ECodeOwner::runtime) {
            return owner == ECodeOwner::library;
        }
    }
    return false;
}

bool injected_failure(void *caller)
{
    if (!t_armed || t_in_hook) {
        return false;
    }
    ++t_counted;
    if (t_fail_at == 0 || t_counted < t_fail_at) {
        return false;
    }
    if (t_counted == t_fail_at) {
        t_failed = true;
        t_failed_in_library = requested_by_library(caller);
        return true;
    }
    switch (t_span) {
    case EFaultSpan::once:
        return false;
    case EFaultSpan::to_end_of_call:
        return !t_failing_call_over;
    case EFaultSpan::to_end_of_output:
        return true;
    }
    return false;
}

void *finish_block(void *base, std::size_t header_room, void *caller) noexcept
{
    if (base == nullptr) {
        return nullptr;
    }
    auto *user = static_cast<unsigned char *>(base) + header_room;
    auto *header = reinterpret_cast<CBlockHeader *>(user - kHeaderSize);
    header->base = base;
    header->tracked = t_tracking;
    header->by_library = false;
    if (t_tracking) {
        header->by_library = requested_by_library(caller);
        std::lock_guard<std::mutex> lock(g_tracked_mutex);
        header->next = g_tracked.next;
        header->previous = &g_tracked;
        g_tracked.next->previous = header;
        g_tracked.next = header;
    }
    return user;
}

void *allocate(std::size_t size, void *caller) noexcept
{
    return finish_block(real_malloc(kHeaderSize + size), kHeaderSize, caller);
}

// Aligned blocks are cut out of a larger malloc block too: a sanitizer
// runtime takes over __libc_memalign (not __libc_malloc), and its blocks
// must not reach glibc's free.
void *allocate_aligned(std::size_t size, std::align_val_t align, void *caller) noexcept
{
    const std::size_t alignment = std::max(static_cast<std::size_t>(align), kHeaderSize);
    void *base = real_malloc(alignment - 1 + kHeaderSize + size);
    if (base == nullptr) {
        return nullptr;
    }
    const auto first_user = reinterpret_cast<uintptr_t>(base) + kHeaderSize;
    const uintptr_t user = (first_user + alignment - 1) / alignment * alignment;
    return finish_block(base, user - reinterpret_cast<uintptr_t>(base), caller);
}

void release(void *block) noexcept
{
    if (block == nullptr) {
        return;
    }
    auto *header =
        reinterpret_cast<CBlockHeader *>(static_cast<unsigned char *>(block) - kHeaderSize);
    if (header->tracked) {
        std::lock_guard<std::mutex> lock(g_tracked_mutex);
        header->previous->next = header->next;
        header->next->previous = header->previous;
    }
    real_free(header->base);
}

void *throwing_new(std::size_t size, void *caller)
{
    if (injected_failure(caller)) {
        throw std::bad_alloc();
    }
    void *block = allocate(size, caller);
    if (block == nullptr) {
        throw std::bad_alloc();
    }
    return block;
}

void *throwing_aligned_new(std::size_t size, std::align_val_t align, void *caller)
{
    if (injected_failure(caller)) {
        throw std::bad_alloc();
    }
    void *block = allocate_aligned(size, align, caller);
    if (block == nullptr) {
        throw std::bad_alloc();
    }
    return block;
}

} // namespace

// LeakSanitizer, in a sanitizer build: what libebml and libmatroska lose
// when an allocation fails inside their constructors is theirs (the test
// tells those blocks apart); the plug-in's own leaks stay reported.
extern "C" __attribute__((visibility("default"), used)) const char *__lsan_default_suppressions()
{
    return "leak:libebml.so\nleak:libmatroska.so\n";
}

#define MATROSKAENC_CALLER __builtin_return_address(0)

void *operator new(std::size_t size)
{
    return throwing_new(size, MATROSKAENC_CALLER);
}
void *operator new[](std::size_t size)
{
    return throwing_new(size, MATROSKAENC_CALLER);
}
void *operator new(std::size_t size, const std::nothrow_t &) noexcept
{
    return injected_failure(MATROSKAENC_CALLER) ? nullptr : allocate(size, MATROSKAENC_CALLER);
}
void *operator new[](std::size_t size, const std::nothrow_t &) noexcept
{
    return injected_failure(MATROSKAENC_CALLER) ? nullptr : allocate(size, MATROSKAENC_CALLER);
}
void *operator new(std::size_t size, std::align_val_t align)
{
    return throwing_aligned_new(size, align, MATROSKAENC_CALLER);
}
void *operator new[](std::size_t size, std::align_val_t align)
{
    return throwing_aligned_new(size, align, MATROSKAENC_CALLER);
}
void *operator new(std::size_t size, std::align_val_t align, const std::nothrow_t &) noexcept
{
    return injected_failure(MATROSKAENC_CALLER) ? nullptr
                                                : allocate_aligned(size, align, MATROSKAENC_CALLER);
}
void *operator new[](std::size_t size, std::align_val_t align, const std::nothrow_t &) noexcept
{
    return injected_failure(MATROSKAENC_CALLER) ? nullptr
                                                : allocate_aligned(size, align, MATROSKAENC_CALLER);
}
void operator delete(void *block) noexcept
{
    release(block);
}
void operator delete[](void *block) noexcept
{
    release(block);
}
void operator delete(void *block, std::size_t) noexcept
{
    release(block);
}
void operator delete[](void *block, std::size_t) noexcept
{
    release(block);
}
void operator delete(void *block, const std::nothrow_t &) noexcept
{
    release(block);
}
void operator delete[](void *block, const std::nothrow_t &) noexcept
{
    release(block);
}
void operator delete(void *block, std::align_val_t) noexcept
{
    release(block);
}
void operator delete[](void *block, std::align_val_t) noexcept
{
    release(block);
}
void operator delete(void *block, std::size_t, std::align_val_t) noexcept
{
    release(block);
}
void operator delete[](void *block, std::size_t, std::align_val_t) noexcept
{
    release(block);
}
void operator delete(void *block, std::align_val_t, const std::nothrow_t &) noexcept
{
    release(block);
}
void operator delete[](void *block, std::align_val_t, const std::nothrow_t &) noexcept
{
    release(block);
}

// The C allocator: libebml and libmatroska take some of their memory from
// malloc directly. Only failures are injected here; the blocks are glibc's
// own. An AddressSanitizer or ThreadSanitizer runtime owns these functions
// itself.
#if !defined(__SANITIZE_ADDRESS__) && !defined(__SANITIZE_THREAD__)
constexpr bool kMallocFailuresInjected = true;
extern "C" void *malloc(std::size_t size)
{
    if (injected_failure(MATROSKAENC_CALLER)) {
        errno = ENOMEM;
        return nullptr;
    }
    return __libc_malloc(size);
}
extern "C" void *calloc(std::size_t count, std::size_t size)
{
    if (injected_failure(MATROSKAENC_CALLER)) {
        errno = ENOMEM;
        return nullptr;
    }
    return __libc_calloc(count, size);
}
extern "C" void *realloc(void *block, std::size_t size)
{
    if (injected_failure(MATROSKAENC_CALLER)) {
        errno = ENOMEM;
        return nullptr;
    }
    return __libc_realloc(block, size);
}
extern "C" void free(void *block)
{
    __libc_free(block);
}
#else
constexpr bool kMallocFailuresInjected = false;
#endif

namespace {

// What a tracked stretch left allocated.
struct CLeaks {
    int64_t by_library = 0; // blocks libebml or libmatroska asked for
    int64_t other = 0;      // blocks the plug-in, the host or the test asked for
};

// Tracks the allocations of this thread while it lives; leaks() lists the
// tracked blocks still allocated and stops tracking them.
class CLeakTracker {
  public:
    CLeakTracker() { t_tracking = true; }
    ~CLeakTracker() { stop(); }
    CLeakTracker(const CLeakTracker &) = delete;
    CLeakTracker &operator=(const CLeakTracker &) = delete;

    void stop() { t_tracking = false; }

    static CLeaks leaks()
    {
        CLeaks found;
        std::lock_guard<std::mutex> lock(g_tracked_mutex);
        for (CBlockHeader *block = g_tracked.next; block != &g_tracked;) {
            CBlockHeader *next = block->next;
            ++(block->by_library ? found.by_library : found.other);
            block->tracked = false;
            block = next;
        }
        g_tracked.next = g_tracked.previous = &g_tracked;
        return found;
    }
};

// Makes allocation number `fail_at` of this thread fail while it is alive
// and armed (0: none fails, only counting), and the later ones its span
// covers.
class CAllocationFault {
  public:
    explicit CAllocationFault(int64_t fail_at, EFaultSpan span = EFaultSpan::once)
    {
        t_counted = 0;
        t_fail_at = fail_at;
        t_span = span;
        t_failing_call_over = false;
        t_failed = false;
        t_failed_in_library = false;
    }
    ~CAllocationFault()
    {
        t_armed = false;
        t_fail_at = 0;
        t_span = EFaultSpan::once;
    }
    CAllocationFault(const CAllocationFault &) = delete;
    CAllocationFault &operator=(const CAllocationFault &) = delete;

    void arm() { t_armed = true; }
    // Ends the callback: a failure that lasts to the end of its call stops.
    void disarm()
    {
        t_armed = false;
        if (t_failed) {
            t_failing_call_over = true;
        }
    }
    bool failed() const { return t_failed; }
    // The failed allocation was asked for inside libebml or libmatroska.
    bool failed_in_library() const { return t_failed_in_library; }
    int64_t counted() const { return t_counted; }
};

// ---------------------------------------------------------------------------
// The representative mux: every media type, chapters, several clusters
// ---------------------------------------------------------------------------

const std::vector<uint8_t> kSps = {0x67, 0x42, 0xC0, 0x1E, 0xD9, 0x00, 0xA0, 0x47, 0xFE, 0xC8};
const std::vector<uint8_t> kPps = {0x68, 0xCE, 0x38, 0x80};

std::vector<uint8_t> annex_b(std::initializer_list<std::vector<uint8_t>> units)
{
    std::vector<uint8_t> bytes;
    for (const auto &unit : units) {
        bytes.insert(bytes.end(), {0, 0, 0, 1});
        bytes.insert(bytes.end(), unit.begin(), unit.end());
    }
    return bytes;
}

std::vector<uint8_t> vorbis_config()
{
    const std::vector<uint8_t> id(30, 0x01), comment(12, 0x03), setup(300, 0x05);
    std::vector<uint8_t> config = {2, static_cast<uint8_t>(id.size()),
                                   static_cast<uint8_t>(comment.size())};
    for (const auto *header : {&id, &comment, &setup}) {
        config.insert(config.end(), header->begin(), header->end());
    }
    return config;
}

// A subpicture unit with a visible area, shown from date 0 to date 100.
std::vector<uint8_t> dvd_unit()
{
    return {0x00, 0x20, 0x00, 0x08, 0x11, 0x22, 0x33, 0x44, 0x00, 0x00, 0x00,
            0x1A, 0x01, 0x05, 0x00, 0x02, 0xCF, 0x00, 0x01, 0xDF, 0x06, 0x00,
            0x04, 0x00, 0x06, 0xFF, 0x00, 0x64, 0x00, 0x1A, 0x02, 0xFF};
}

std::vector<uint8_t> text(const std::string &value)
{
    return std::vector<uint8_t>(value.begin(), value.end());
}

struct CMuxScript {
    const char *name;
    bool webm;
    std::vector<harness::CPacketSpec> packets;
};

harness::CPacketSpec packet(int32_t stream, int64_t pts, std::vector<uint8_t> data,
                            uint32_t flags = 0, int32_t duration = 0, int64_t subtitle_duration = 0)
{
    harness::CPacketSpec wanted;
    wanted.stream = stream;
    wanted.pts = pts;
    wanted.data = std::move(data);
    wanted.flags = flags;
    wanted.duration = duration;
    wanted.subtitle_duration = subtitle_duration;
    return wanted;
}

constexpr int64_t kVideoStepMs = 500;
// 0 to 20 s, then a pause longer than a block's 16-bit offset, then 50 to
// 56 s: clusters at 0, 5500, 11000, 16500, 50000 and 55500.
constexpr int kVideoPacketsBeforePause = 40;
constexpr int kVideoPacketsAfterPause = 13;
constexpr int64_t kResumeMs = 50000;
constexpr int kKeyFrameEvery = 4;

// Streams 0 H.264 (Annex-B), 1 Vorbis, 2 AAC, 3 text, 4 SSA/ASS, 5 DVD,
// 6 an attached font; WebM: 0 VP8, 1 Vorbis. Both have a title and tags of
// the file and of a track.
void add_streams(harness::COutput &out, bool webm)
{
    out.set_format_option("title", "Robust");
    out.set_format_option("tag:1", "ARTIST=Somebody");
    out.set_format_option("tag:2", "DATE_RELEASED=2024");
    if (webm) {
        out.add_video(HOST_CODEC_VP8, 320, 240);
        HostStream &vorbis = out.add_audio(HOST_CODEC_VORBIS, 48000, 2);
        out.set_config(vorbis, vorbis_config());
        out.set_metadata(vorbis, "tag:1", "TITLE=Sound");
        return;
    }
    HostStream &video = out.add_video(HOST_CODEC_H264, 640, 360);
    out.set_config(video, annex_b({kSps, kPps}));
    out.set_metadata(video, "language", "eng");
    out.set_metadata(video, "description", "camera");
    video.pixel_aspect_num = 4;
    video.pixel_aspect_den = 3;
    HostStream &vorbis = out.add_audio(HOST_CODEC_VORBIS, 48000, 2);
    out.set_config(vorbis, vorbis_config());
    HostStream &aac = out.add_audio(HOST_CODEC_AAC, 24000, 2);
    out.set_config(aac, {0x13, 0x10, 0x56, 0xE5, 0x98});
    HostStream &subtitles = out.add_stream(HOST_MEDIA_SUBTITLE, HOST_CODEC_TEXT);
    out.set_metadata(subtitles, "language", "ger");
    out.add_stream(HOST_MEDIA_SUBTITLE, HOST_CODEC_SSA);
    out.add_stream(HOST_MEDIA_SUBTITLE, HOST_CODEC_DVD_SUBTITLE);
    out.add_attachment("font.ttf", "font/ttf", std::vector<uint8_t>(64, 0x46));
    out.set_metadata(video, "tag:1", "COMMENT=camera one");
    out.add_chapter(0, 1, 1000, 0, "Anfang");
    out.add_chapter(1, 1, 1000, 6000, "Mitte");
}

CMuxScript representative_script(bool webm)
{
    CMuxScript script{webm ? "webm" : "matroska", webm, {}};
    for (int i = 0; i < kVideoPacketsBeforePause + kVideoPacketsAfterPause; ++i) {
        const int64_t pts = i < kVideoPacketsBeforePause
                                ? i * kVideoStepMs
                                : kResumeMs + (i - kVideoPacketsBeforePause) * kVideoStepMs;
        const bool key = i % kKeyFrameEvery == 0;
        std::vector<uint8_t> frame(200 + i, static_cast<uint8_t>(i));
        if (!webm) {
            frame = annex_b({{static_cast<uint8_t>(key ? 0x65 : 0x41), 0x88, 0x84, 0x21},
                             std::vector<uint8_t>(100 + i, 0x5A)});
        }
        script.packets.push_back(packet(0, pts, frame, key ? HOST_PACKET_FLAG_KEY : 0,
                                        static_cast<int32_t>(kVideoStepMs)));
        script.packets.push_back(packet(1, pts + 20, std::vector<uint8_t>(64, 0x33), 0, 20));
        if (!webm) {
            script.packets.push_back(packet(2, pts + 30, std::vector<uint8_t>(48, 0x44), 0, 21));
        }
    }
    if (!webm) {
        script.packets.push_back(packet(3, 1000, text("Guten Tag"), 0, 0, 1500));
        script.packets.push_back(
            packet(4, 3000,
                   text("Dialogue: 0,0:00:03.00,0:00:04.50,Default,,0,0,0,,Hallo\r\n"
                        "Dialogue: 1,0:00:03.00,0:00:05.00,Default,,0,0,0,,Welt")));
        script.packets.push_back(packet(5, 9000, dvd_unit()));
        script.packets.push_back(packet(3, 12000, text("Auf Wiedersehen"), 0, 0, 2000));
        script.packets.push_back(packet(3, 52000, text("Wieder da"), 0, 0, 1000));
    }
    return script;
}

// Muxes both scripts once untracked, so that state the libraries, the host
// and the test framework build on first use (and keep) is not taken for a
// leak.
void warm_up()
{
    static const bool done = [] {
        SCOPED_TRACE("warm-up");
        SCOPED_TRACE("nested traces");
        for (bool webm : {false, true}) {
            const CMuxScript script = representative_script(webm);
            harness::COutput out(webm ? harness::webm() : harness::matroska());
            add_streams(out, webm);
            out.header();
            for (const harness::CPacketSpec &wanted : script.packets) {
                out.packet(wanted);
            }
            out.trailer();
        }
        return true;
    }();
    (void)done;
}

size_t cluster_count(const readback::CFile &file)
{
    const readback::CElement *segment = file.segment();
    return segment == nullptr
               ? 0
               : segment->children_with(readback::id_of<libmatroska::KaxCluster>()).size();
}

// One callback's result and what the sink received during it.
struct CCallResult {
    int32_t status = 0;
    int32_t reports = 0;
    int32_t code = 0;
    bool escaped = false; // an exception left the callback
};

template <typename Call> CCallResult observed(Call &&call)
{
    CCallResult result;
    harness::reset_sink();
    try {
        result.status = call();
    } catch (...) {
        result.escaped = true;
    }
    const harness::CSinkState sink = harness::sink_state();
    result.reports = sink.reports;
    result.code = sink.code;
    return result;
}

// What one mux of a script did, callback by callback.
struct CMuxRun {
    std::vector<CCallResult> calls; // header, packets..., trailer
    bool context_created = false;   // the header left a muxer context in the slot
    bool slot_empty_after_trailer = false;
    bool all_time_bases_recorded = true;
    int32_t output_error = 0;
    std::vector<uint8_t> bytes;
    bool fault_hit = false;        // the injected allocation failure happened
    bool fault_in_library = false; // inside libebml or libmatroska
    size_t fault_call = 0;         // in this call
    int64_t allocations = 0;       // allocations counted while armed
    CLeaks leaks;                  // blocks the mux left allocated
};

// Room for the whole file, so that the host's memory output never grows
// while allocations fail: every byte the plug-in hands over is kept.
constexpr int64_t kOutputRoom = 4 << 20;

// Muxes the script, arming `fault` only around the callbacks so that the
// harness's own allocations never fail.
CMuxRun run_script(const CMuxScript &script, CAllocationFault &fault, int64_t fail_writes_after = 0)
{
    CMuxRun run;
    run.calls.reserve(script.packets.size() + 2);
    CLeakTracker tracker;
    {
        harness::COutput out(script.webm ? harness::webm() : harness::matroska());
        add_streams(out, script.webm);
        host_output_reserve(out.output(), kOutputRoom);
        if (fail_writes_after > 0) {
            host_output_fail_writes_after(out.output(), fail_writes_after);
        }

        auto armed_call = [&](auto &&call) {
            const bool failed_before = fault.failed();
            CCallResult result = observed([&] {
                fault.arm();
                const int32_t status = call();
                fault.disarm();
                return status;
            });
            fault.disarm();
            if (!failed_before && fault.failed()) {
                run.fault_hit = true;
                run.fault_in_library = fault.failed_in_library();
                run.fault_call = run.calls.size();
            }
            run.calls.push_back(result);
        };
        armed_call([&] { return out.header(); });
        run.context_created = out.slot_value() != nullptr;
        for (size_t i = 0; i < out.context().stream_count; ++i) {
            if (host_stream_time_base(out.context().streams[i], nullptr, nullptr, nullptr) == 0) {
                run.all_time_bases_recorded = false;
            }
        }
        for (const harness::CPacketSpec &wanted : script.packets) {
            armed_call([&] { return out.packet(wanted); });
        }
        armed_call([&] { return out.trailer(); });
        run.slot_empty_after_trailer = out.slot_value() == nullptr;
        run.output_error = host_output_error(out.output());
        tracker.stop();
        run.bytes = out.bytes();
    }
    run.leaks = CLeakTracker::leaks();
    run.allocations = fault.counted();
    return run;
}

bool header_succeeded(const CMuxRun &run)
{
    return run.calls.front().status == 0;
}

// Every callback returned 0 or -1, no exception left one, and every -1 was
// reported exactly once: where it happened, or (for the trailer of an
// output whose header failed) when the header failed. A 0 with one report
// is a packet that lost only its cue point.
void expect_sound_calls(const CMuxRun &run)
{
    for (size_t i = 0; i < run.calls.size(); ++i) {
        const CCallResult &call = run.calls[i];
        SCOPED_TRACE("callback " + std::to_string(i));
        EXPECT_FALSE(call.escaped) << "an exception left the callback";
        EXPECT_TRUE(call.status == 0 || call.status == -1) << call.status;
        EXPECT_LE(call.reports, 1) << "a failure was reported more than once";
        const bool trailer = i + 1 == run.calls.size();
        if (i > 0 && !run.context_created) {
            // Without a context the callbacks find the slot empty.
            EXPECT_EQ(call.status, -1);
        } else if (trailer && !header_succeeded(run)) {
            EXPECT_EQ(call.status, -1);
            EXPECT_EQ(call.reports, 0) << "the trailer hid the header's report";
        } else if (call.status == -1) {
            EXPECT_EQ(call.reports, 1) << "a failure was not reported";
            EXPECT_NE(call.code, 0);
        }
    }
    EXPECT_TRUE(run.slot_empty_after_trailer) << "write_trailer kept the muxer context";
}

// A block as the file holds it: its track and its absolute time.
using CBlockKey = std::pair<uint64_t, int64_t>;

std::vector<CBlockKey> blocks_in(const readback::CFile &file)
{
    std::vector<CBlockKey> keys;
    for (const readback::CFileBlock &block : readback::blocks_of(file)) {
        keys.emplace_back(block.track, block.time);
    }
    std::sort(keys.begin(), keys.end());
    return keys;
}

// The blocks the packets that returned 0 make: one per packet, one per
// dialogue line of an SSA/ASS packet.
std::vector<CBlockKey> blocks_of_accepted_packets(const CMuxScript &script, const CMuxRun &run)
{
    std::vector<CBlockKey> keys;
    for (size_t i = 0; i < script.packets.size(); ++i) {
        if (run.calls[i + 1].status != 0) {
            continue;
        }
        const harness::CPacketSpec &packet = script.packets[i];
        const auto track = static_cast<uint64_t>(packet.stream + 1);
        const auto lines = static_cast<size_t>(
            std::count(packet.data.begin(), packet.data.end(), static_cast<uint8_t>('\n')));
        const bool ssa = !script.webm && packet.stream == 4;
        for (size_t line = 0; line < (ssa ? lines + 1 : 1); ++line) {
            keys.emplace_back(track, packet.pts);
        }
    }
    std::sort(keys.begin(), keys.end());
    return keys;
}

struct CFaultRow {
    const char *name;
    bool webm;
    EFaultSpan span;
};

void PrintTo(const CFaultRow &row, std::ostream *out)
{
    *out << row.name;
}

class AllocationFailure : public testing::TestWithParam<CFaultRow> {};

// Allocation n of the mux fails (alone, or with all that follow in its
// callback, or with all that follow to the end of the output), for n = 1,
// 2, ... until a mux needs fewer. Whatever fails: no crash, no abort, no
// leak of the plug-in's, one report per failure, and once the header is
// written the trailer finishes a file that holds every packet for which
// write_packet returned 0.
TEST_P(AllocationFailure, EveryAllocationPointFailsCleanly)
{
    const CFaultRow &row = GetParam();
    const CMuxScript script = representative_script(row.webm);
    warm_up();
    CMuxRun reference;
    {
        CAllocationFault none(0);
        reference = run_script(script, none);
    }
    const readback::CFile reference_file = readback::parse(reference.bytes);
    ASSERT_TRUE(reference_file.complete) << reference_file.problem;
    ASSERT_GE(cluster_count(reference_file), 6u);
    ASSERT_EQ(blocks_in(reference_file), blocks_of_accepted_packets(script, reference));

    int64_t points = 0;
    int64_t library_leak_points = 0;
    int64_t lost_packets = 0;
    for (int64_t n = 1;; ++n) {
        SCOPED_TRACE("allocation " + std::to_string(n) + " fails");
        CAllocationFault fault(n, row.span);
        const CMuxRun run = run_script(script, fault);
        // libebml's masters and Unicode strings are not exception-safe: a
        // failure inside their constructors loses the blocks they had built.
        // Nothing the plug-in, the host or the test allocated may leak, and
        // the libraries leak only when a failure hit them.
        EXPECT_EQ(run.leaks.other, 0) << "the mux leaked";
        if (!run.fault_hit) {
            EXPECT_EQ(run.leaks.by_library, 0) << "the mux leaked library elements";
            break;
        }
        ++points;
        if (run.leaks.by_library > 0) {
            ++library_leak_points;
        }
        expect_sound_calls(run);
        EXPECT_EQ(run.output_error, 0) << "the host's output failed";

        const readback::CFile file = readback::parse(run.bytes);
        if (header_succeeded(run)) {
            EXPECT_EQ(run.calls.back().status, 0) << "the trailer failed";
            EXPECT_TRUE(file.complete) << file.problem;
            const std::vector<CBlockKey> expected = blocks_of_accepted_packets(script, run);
            EXPECT_EQ(blocks_in(file), expected) << "the file is not the accepted packets";
            lost_packets += static_cast<int64_t>(script.packets.size()) -
                            std::count_if(run.calls.begin() + 1, run.calls.end() - 1,
                                          [](const CCallResult &call) { return call.status == 0; });
        }
        // After one failure in a packet, every later packet is written.
        if (row.span != EFaultSpan::to_end_of_output && run.fault_call > 0) {
            for (size_t i = run.fault_call + 1; i < run.calls.size(); ++i) {
                EXPECT_EQ(run.calls[i].status, 0) << "callback " << i << " after the failure";
            }
        }
        if (HasFailure()) {
            break; // the first failing point says enough
        }
    }
    std::printf("[ figures  ] %s: %lld allocation points injected%s, %lld of them inside "
                "libebml/libmatroska leaking there; %lld packets refused in all\n",
                row.name, static_cast<long long>(points),
                kMallocFailuresInjected ? " (operator new and malloc)" : " (operator new)",
                static_cast<long long>(library_leak_points), static_cast<long long>(lost_packets));
    EXPECT_GT(points, 100);
}

INSTANTIATE_TEST_SUITE_P(
    Outputs, AllocationFailure,
    testing::Values(CFaultRow{"MatroskaOnce", false, EFaultSpan::once},
                    CFaultRow{"MatroskaToEndOfCall", false, EFaultSpan::to_end_of_call},
                    CFaultRow{"MatroskaToEndOfOutput", false, EFaultSpan::to_end_of_output},
                    CFaultRow{"WebmOnce", true, EFaultSpan::once},
                    CFaultRow{"WebmToEndOfCall", true, EFaultSpan::to_end_of_call},
                    CFaultRow{"WebmToEndOfOutput", true, EFaultSpan::to_end_of_output}),
    [](const testing::TestParamInfo<CFaultRow> &row) { return std::string(row.param.name); });

// ---------------------------------------------------------------------------
// Host faults: the byte output fails from its n-th write on
// ---------------------------------------------------------------------------

class WriteFailure : public testing::TestWithParam<bool> {};

// The plug-in cannot see a failing write (the host records it); whatever
// the output does, the callbacks stay sound and nothing leaks.
TEST_P(WriteFailure, EveryWritePointFailsCleanly)
{
    const CMuxScript script = representative_script(GetParam());
    warm_up();
    int64_t points = 0;
    for (int64_t n = 1;; ++n) {
        SCOPED_TRACE("writes fail from write " + std::to_string(n) + " on");
        CAllocationFault none(0);
        const CMuxRun run = run_script(script, none, n);
        EXPECT_EQ(run.leaks.other + run.leaks.by_library, 0) << "the mux leaked";
        if (run.output_error == 0) {
            break; // the mux wrote fewer times
        }
        ++points;
        EXPECT_EQ(run.output_error, EIO);
        expect_sound_calls(run);
        // What reached the output before the failure is an interrupted file;
        // reading it must not crash.
        const readback::CFile file = readback::parse(run.bytes);
        if (n > 1) {
            EXPECT_NE(file.ebml_head(), nullptr);
        }
        if (HasFailure()) {
            break;
        }
    }
    std::printf("[ figures  ] %s: %lld write-failure points tried\n", script.name,
                static_cast<long long>(points));
    EXPECT_GT(points, 100);
}

INSTANTIATE_TEST_SUITE_P(Outputs, WriteFailure, testing::Values(false, true),
                         [](const testing::TestParamInfo<bool> &row) {
                             return row.param ? "Webm" : "Matroska";
                         });

// ---------------------------------------------------------------------------
// Host misuse: callbacks out of order
// ---------------------------------------------------------------------------

enum class EStep { header, packet, null_packet, trailer };

struct CExpectedCall {
    EStep step;
    int32_t status;
    int32_t reports; // reports into the sink during the call
    bool writes;     // the output may grow
};

struct CMisuseRow {
    const char *name;
    bool webm;
    uint32_t video_codec;
    std::vector<CExpectedCall> calls;
};

class HostMisuse : public testing::TestWithParam<CMisuseRow> {};

TEST_P(HostMisuse, CallsOutOfOrderFailWithoutHarm)
{
    const CMisuseRow &row = GetParam();
    warm_up();
    CLeakTracker tracker;
    {
        harness::COutput out(row.webm ? harness::webm() : harness::matroska());
        out.add_video(row.video_codec);
        const harness::CPacketSpec frame =
            packet(0, 0, std::vector<uint8_t>(32, 7), HOST_PACKET_FLAG_KEY, 40);
        int32_t last_trailer = -1;
        for (size_t i = 0; i < row.calls.size(); ++i) {
            const CExpectedCall &expected = row.calls[i];
            SCOPED_TRACE("call " + std::to_string(i));
            const int64_t size_before = host_output_size(out.output());
            const CCallResult call = observed([&]() -> int32_t {
                switch (expected.step) {
                case EStep::header:
                    return out.header();
                case EStep::packet:
                    return out.packet(frame);
                case EStep::null_packet:
                    return out.descriptor()->write_packet(&out.context(), nullptr);
                case EStep::trailer:
                    break;
                }
                return last_trailer = out.trailer();
            });
            EXPECT_FALSE(call.escaped);
            EXPECT_EQ(call.status, expected.status);
            EXPECT_EQ(call.reports, expected.reports);
            if (!expected.writes) {
                EXPECT_EQ(host_output_size(out.output()), size_before) << "the call wrote";
            }
        }
        EXPECT_EQ(out.slot_value(), nullptr);
        if (last_trailer == 0) {
            const readback::CFile file = readback::parse(out.bytes());
            EXPECT_TRUE(file.complete) << file.problem;
        }
        tracker.stop();
    }
    const CLeaks leaks = CLeakTracker::leaks();
    EXPECT_EQ(leaks.other + leaks.by_library, 0) << "the output leaked";
}

constexpr EStep kHeader = EStep::header;
constexpr EStep kPacket = EStep::packet;
constexpr EStep kNullPacket = EStep::null_packet;
constexpr EStep kTrailer = EStep::trailer;

INSTANTIATE_TEST_SUITE_P(
    Sequences, HostMisuse,
    testing::Values(
        // WebM refuses H.264: the header fails, and so does all that follows;
        // the trailer releases the context without a report of its own.
        CMisuseRow{"PacketsAfterAFailedHeader",
                   true,
                   HOST_CODEC_H264,
                   {{kHeader, -1, 1, true},
                    {kPacket, -1, 1, false},
                    {kPacket, -1, 1, false},
                    {kTrailer, -1, 0, false},
                    {kTrailer, -1, 0, false}}},
        CMisuseRow{"TrailerTwice",
                   false,
                   HOST_CODEC_MPEG4,
                   {{kHeader, 0, 0, true},
                    {kPacket, 0, 0, true},
                    {kTrailer, 0, 0, true},
                    {kTrailer, -1, 0, false}}},
        CMisuseRow{"PacketAfterTheTrailer",
                   false,
                   HOST_CODEC_MPEG4,
                   {{kHeader, 0, 0, true}, {kTrailer, 0, 0, true}, {kPacket, -1, 0, false}}},
        CMisuseRow{"PacketBeforeTheHeader",
                   false,
                   HOST_CODEC_MPEG4,
                   {{kPacket, -1, 0, false},
                    {kTrailer, -1, 0, false},
                    {kHeader, 0, 0, true},
                    {kPacket, 0, 0, true},
                    {kTrailer, 0, 0, true}}},
        CMisuseRow{"NoPacketRecord",
                   false,
                   HOST_CODEC_MPEG4,
                   {{kHeader, 0, 0, true},
                    {kNullPacket, -1, 1, false},
                    {kPacket, 0, 0, true},
                    {kTrailer, 0, 0, true}}},
        // A second header is refused and leaves the first context as it was:
        // its output goes on and ends as a complete file, nothing leaks.
        CMisuseRow{"HeaderTwice",
                   false,
                   HOST_CODEC_MPEG4,
                   {{kHeader, 0, 0, true},
                    {kHeader, -1, 1, false},
                    {kPacket, 0, 0, true},
                    {kTrailer, 0, 0, true}}}),
    [](const testing::TestParamInfo<CMisuseRow> &row) { return std::string(row.param.name); });

// A host that never calls write_trailer destroys the slot with the context
// in it. All that stays allocated is what that context holds: releasing it
// leaves nothing behind, and the bytes written so far read as a file cut
// short.
TEST(HostMisuse, AbandonedOutputHoldsNothingButItsContext)
{
    const CMuxScript script = representative_script(false);
    warm_up();
    CLeakTracker tracker;
    CMkvMuxContext *abandoned = nullptr;
    std::vector<uint8_t> written;
    {
        harness::COutput out(harness::matroska());
        add_streams(out, false);
        ASSERT_EQ(out.header(), 0);
        for (const harness::CPacketSpec &wanted : script.packets) {
            ASSERT_EQ(out.packet(wanted), 0);
        }
        abandoned = static_cast<CMkvMuxContext *>(out.slot_value());
        *static_cast<void **>(out.context().muxer_slot) = nullptr; // the host lets go
        tracker.stop();
        written = out.bytes();
    }
    ASSERT_NE(abandoned, nullptr);
    delete abandoned;
    const CLeaks leaks = CLeakTracker::leaks();
    EXPECT_EQ(leaks.other + leaks.by_library, 0) << "more than the context was left behind";

    const readback::CFile file = readback::parse(written);
    ASSERT_TRUE(file.complete) << file.problem;
    ASSERT_NE(file.segment(), nullptr);
    EXPECT_TRUE(file.segment()->unknown_size);
    EXPECT_GE(cluster_count(file), 2u) << "the clusters closed before the host stopped";
}

// ---------------------------------------------------------------------------
// A random host: records within the host's guarantees (valid references,
// zero-terminated texts, packets in time order on streams that exist), with
// any values in them; every file it finishes must keep the format's schema
// ---------------------------------------------------------------------------

constexpr int kRandomOutputs = 10000;
constexpr uint32_t kRandomHostSeed = 20240618u;
constexpr int kMostRandomStreams = 5;
constexpr int kMostRandomChapters = 3;
constexpr int kMostRandomPackets = 24;
constexpr int kMostPtsStep = 400;
constexpr int kMostPacketBytes = 160;
constexpr size_t kFaultKindsShown = 40;

class CRandomHost {
  public:
    explicit CRandomHost(uint32_t seed) : random_(seed) {}

    bool chance(int percent) { return below(100) < static_cast<uint32_t>(percent); }
    uint32_t below(uint32_t bound) { return static_cast<uint32_t>(random_() % bound); }
    int32_t any_int32() { return static_cast<int32_t>(random_()); }
    template <typename T> T pick(std::initializer_list<T> values)
    {
        return *(values.begin() + below(static_cast<uint32_t>(values.size())));
    }

    // Mostly what an encoder would give, else an edge or any value.
    int32_t dimension()
    {
        if (chance(70)) {
            return 1 + static_cast<int32_t>(below(4096));
        }
        return pick<int32_t>({0, -1, -240, INT32_MIN, INT32_MAX, any_int32()});
    }
    int32_t sample_rate()
    {
        if (chance(70)) {
            return pick<int32_t>({8000, 22050, 44100, 48000, 96000});
        }
        return pick<int32_t>({0, -1, -48000, INT32_MIN, INT32_MAX, any_int32()});
    }
    int32_t channels()
    {
        if (chance(70)) {
            return pick<int32_t>({1, 2, 6, 8});
        }
        return pick<int32_t>({0, -1, -2, INT32_MIN, 255, any_int32()});
    }

    // Any zero-terminated text: a code of the format's form, other codes and
    // tags, printable words, bytes of UTF-8 and bytes of nothing in particular.
    std::string text(bool language)
    {
        switch (below(language ? 8 : 4)) {
        case 0:
            return "";
        case 1:
            return random_bytes(1 + below(40));
        case 2:
            return pick<const char *>({"caf\xC3\xA9", "\xE6\x97\xA5\xE6\x9C\xAC",
                                       "Ton \xE2\x99\xAA",
                                       "long text of a track name with more words"});
        case 3:
            return printable(1 + below(12));
        case 4:
            return pick<const char *>({"eng", "ger", "deu", "fre", "jpn", "und", "mul", "qaa"});
        case 5:
            return pick<const char *>({"en", "de", "en-US", "pt-BR", "zh-Hant-TW", "sr-Latn"});
        case 6:
            return pick<const char *>({"ENG", "english", "xyz", "e", "en_US", "d\xC3\xA9u"});
        default:
            return printable(3);
        }
    }

    std::vector<uint8_t> bytes(size_t count)
    {
        std::vector<uint8_t> data(count);
        for (uint8_t &byte : data) {
            byte = static_cast<uint8_t>(random_());
        }
        return data;
    }

  private:
    std::string random_bytes(size_t count)
    {
        std::string value;
        while (value.size() < count) {
            const auto byte = static_cast<char>(1 + below(255)); // no zero: the text's end
            value += byte;
        }
        return value;
    }
    std::string printable(size_t count)
    {
        std::string value;
        while (value.size() < count) {
            value += static_cast<char>(' ' + below(95));
        }
        return value;
    }

    std::mt19937 random_;
};

std::vector<uint8_t> flac_config()
{
    // fLaC, the last-block STREAMINFO head and STREAMINFO: blocks of 4096,
    // 44100 Hz, 2 channels, 16 bits, no sample count, no MD5.
    std::vector<uint8_t> config = {'f',  'L',  'a',  'C',  0x80, 0x00, 0x00, 0x22, 0x10,
                                   0x00, 0x10, 0x00, 0,    0,    0,    0,    0,    0,
                                   0x0A, 0xC4, 0x42, 0xF0, 0,    0,    0,    0};
    config.resize(42, 0);
    return config;
}

const char *const kSsaScript = "[Script Info]\r\nScriptType: v4.00+\r\n\r\n[V4+ Styles]\r\n"
                               "Format: Name, Fontname, Fontsize\r\nStyle: Default,Arial,20\r\n"
                               "\r\n[Events]\r\nFormat: Layer, Start, End, Style, Name, MarginL, "
                               "MarginR, MarginV, Effect, Text\r\n";

// A stream of a codec the output may or may not carry, with the
// configuration its codec takes (now and then another one), and packets
// that look like the codec's.
struct CRandomStream {
    int32_t media_type;
    uint32_t codec_id;
};

CRandomStream random_stream_kind(CRandomHost &host, bool webm)
{
    // Now and then a codec of the tables the plug-in has no builder for, or
    // one it knows nothing of.
    if (host.chance(8)) {
        const int32_t media =
            host.pick<int32_t>({HOST_MEDIA_VIDEO, HOST_MEDIA_AUDIO, HOST_MEDIA_SUBTITLE});
        return {media,
                host.pick<uint32_t>({HOST_CODEC_MPEG1VIDEO, HOST_CODEC_MPEG2VIDEO, HOST_CODEC_MJPEG,
                                     HOST_CODEC_RAWVIDEO, HOST_CODEC_MSMPEG4V3, HOST_CODEC_SVQ3,
                                     HOST_CODEC_THEORA, HOST_CODEC_CINEPAK, HOST_CODEC_PCM_F32LE,
                                     HOST_CODEC_PCM_S24BE, HOST_CODEC_PCM_ALAW, HOST_CODEC_ADPCM_MS,
                                     HOST_CODEC_MP2, HOST_CODEC_DTS, HOST_CODEC_ADPCM_WMA1,
                                     HOST_CODEC_GSM_MS, 1000u, 99999u})};
    }
    if (webm && host.chance(80)) {
        return host.pick<CRandomStream>({{HOST_MEDIA_VIDEO, HOST_CODEC_VP8},
                                         {HOST_MEDIA_VIDEO, HOST_CODEC_VP9},
                                         {HOST_MEDIA_VIDEO, HOST_CODEC_AV1},
                                         {HOST_MEDIA_AUDIO, HOST_CODEC_VORBIS},
                                         {HOST_MEDIA_AUDIO, HOST_CODEC_OPUS},
                                         {HOST_MEDIA_SUBTITLE, HOST_CODEC_WEBVTT}});
    }
    return host.pick<CRandomStream>({{HOST_MEDIA_VIDEO, HOST_CODEC_VP8},
                                     {HOST_MEDIA_VIDEO, HOST_CODEC_VP9},
                                     {HOST_MEDIA_VIDEO, HOST_CODEC_AV1},
                                     {HOST_MEDIA_VIDEO, HOST_CODEC_H264},
                                     {HOST_MEDIA_VIDEO, HOST_CODEC_HEVC},
                                     {HOST_MEDIA_VIDEO, HOST_CODEC_MPEG4},
                                     {HOST_MEDIA_VIDEO, HOST_CODEC_H263},
                                     {HOST_MEDIA_VIDEO, HOST_CODEC_SVQ1},
                                     {HOST_MEDIA_AUDIO, HOST_CODEC_VORBIS},
                                     {HOST_MEDIA_AUDIO, HOST_CODEC_OPUS},
                                     {HOST_MEDIA_AUDIO, HOST_CODEC_AAC},
                                     {HOST_MEDIA_AUDIO, HOST_CODEC_MP3},
                                     {HOST_MEDIA_AUDIO, HOST_CODEC_AC3},
                                     {HOST_MEDIA_AUDIO, HOST_CODEC_FLAC},
                                     {HOST_MEDIA_AUDIO, HOST_CODEC_PCM_S16LE},
                                     {HOST_MEDIA_AUDIO, HOST_CODEC_ADPCM_IMA_WAV},
                                     {HOST_MEDIA_SUBTITLE, HOST_CODEC_TEXT},
                                     {HOST_MEDIA_SUBTITLE, HOST_CODEC_SSA},
                                     {HOST_MEDIA_SUBTITLE, HOST_CODEC_DVD_SUBTITLE},
                                     {HOST_MEDIA_SUBTITLE, HOST_CODEC_WEBVTT}});
}

std::vector<uint8_t> config_for(CRandomHost &host, uint32_t codec_id)
{
    if (host.chance(5)) {
        return host.bytes(host.below(64));
    }
    switch (codec_id) {
    case HOST_CODEC_AV1:
        return codec_fixtures::av1_sequence_header_obu(codec_fixtures::kAv1MainPayload);
    case HOST_CODEC_H264:
        return annex_b({kSps, kPps});
    case HOST_CODEC_HEVC:
        return codec_fixtures::kHevcAnnexB;
    case HOST_CODEC_MPEG4:
        return {0x00, 0x00, 0x01, 0xB0, 0x01};
    case HOST_CODEC_SVQ1:
        return {0x53, 0x56, 0x51, 0x31};
    case HOST_CODEC_VORBIS:
        return vorbis_config();
    case HOST_CODEC_OPUS:
        return host.chance(50) ? codec_fixtures::kOpusStereoHead
                               : codec_fixtures::kOpusSurroundHead;
    case HOST_CODEC_AAC:
        return {0x12, 0x10};
    case HOST_CODEC_FLAC:
        return flac_config();
    case HOST_CODEC_SSA:
        return text(kSsaScript);
    case HOST_CODEC_WEBVTT:
        return text(host.chance(50) ? "WEBVTT" : "WEBVTT\n\nSTYLE\n::cue { color: red }");
    default:
        return {};
    }
}

std::vector<uint8_t> payload_for(CRandomHost &host, const CRandomStream &kind, bool key)
{
    const size_t size = 1 + host.below(kMostPacketBytes);
    switch (kind.codec_id) {
    case HOST_CODEC_H264:
        return annex_b(
            {{static_cast<uint8_t>(key ? 0x65 : 0x41), 0x88, 0x84, 0x21}, host.bytes(size)});
    case HOST_CODEC_SSA:
        return text("Dialogue: 0,0:00:01.00,0:00:02.50,Default,,0,0,0,,Hallo");
    case HOST_CODEC_TEXT:
        return text(host.pick<const char *>({"Guten Tag", "caf\xC3\xA9", "-"}));
    case HOST_CODEC_DVD_SUBTITLE:
        return dvd_unit();
    case HOST_CODEC_WEBVTT:
        return text(host.pick<const char *>(
            {"Hello", "NOTE checked\n\nintro\nline:0 align:start\nHello\n<00:01.500>world",
             "\n\nplain text"}));
    default:
        return host.bytes(size);
    }
}

void add_random_stream(CRandomHost &host, harness::COutput &out, bool webm,
                       std::vector<CRandomStream> &kinds)
{
    const CRandomStream kind = random_stream_kind(host, webm);
    kinds.push_back(kind);
    HostStream &stream = out.add_stream(kind.media_type, kind.codec_id);
    HostCodecContext &codec = *stream.codec;
    if (kind.media_type == HOST_MEDIA_VIDEO) {
        codec.width = host.dimension();
        codec.height = host.dimension();
        if (host.chance(30)) {
            stream.pixel_aspect_num =
                host.chance(70) ? 1 + static_cast<int32_t>(host.below(40)) : host.any_int32();
            stream.pixel_aspect_den =
                host.chance(70) ? 1 + static_cast<int32_t>(host.below(40)) : host.any_int32();
        }
        codec.coding_flags = host.chance(20) ? HOST_CODING_FLAG_INTERLACED_DCT : 0u;
    } else if (kind.media_type == HOST_MEDIA_AUDIO) {
        codec.sample_rate = host.sample_rate();
        codec.channels = kind.codec_id == HOST_CODEC_OPUS && host.chance(80) ? 2 : host.channels();
        codec.sample_format = host.chance(80) ? -1 : static_cast<int32_t>(host.below(12));
        codec.block_align = host.chance(80) ? 0 : host.any_int32();
    }
    codec.bit_rate = host.chance(50) ? 0 : host.any_int32();
    stream.track_flags = host.below(4);
    out.set_config(stream, config_for(host, kind.codec_id));
    if (host.chance(70)) {
        out.set_metadata(stream, "language", host.text(true).c_str());
    }
    if (host.chance(40)) {
        out.set_metadata(stream, "description", host.text(false).c_str());
    }
    if (host.chance(20)) {
        out.set_metadata(stream, "default", host.pick<const char *>({"0", "1"}));
    }
    if (host.chance(20)) {
        out.set_metadata(stream, "forced", host.pick<const char *>({"0", "1"}));
    }
    if (host.chance(15)) {
        out.set_metadata(stream, "default_duration",
                         std::to_string(1 + host.below(100000000)).c_str());
    }
    if (host.chance(10)) {
        out.set_metadata(stream, "codec_delay", std::to_string(host.below(100000000)).c_str());
    }
    if (kind.codec_id == HOST_CODEC_WEBVTT && host.chance(50)) {
        out.set_metadata(
            stream, "webvtt_kind",
            host.pick<const char *>({"subtitles", "captions", "descriptions", "metadata"}));
    }
}

// What the random outputs came to.
struct CRandomFigures {
    int finished = 0;
    int faulty = 0;
    std::map<std::string, int> faults; // "kind: element" -> count
};

std::string element_of(const std::string &path)
{
    const size_t last = path.rfind('\\');
    std::string name = last == std::string::npos ? path : path.substr(last + 1);
    const size_t index = name.find('[');
    return index == std::string::npos ? name : name.substr(0, index);
}

// Muxes one random output; a finished file is held to the schema.
void mux_random_output(CRandomHost &host, CRandomFigures &figures)
{
    const bool webm = host.chance(40);
    harness::COutput out(webm ? harness::webm() : harness::matroska());
    // A live output (one that cannot seek back) now and then, and the
    // format-level options.
    if (host.chance(15)) {
        out.use_output(host_output_open_memory_stream());
    }
    if (host.chance(15)) {
        out.set_format_option("cue_points", host.pick<const char *>({"key_frames", "clusters"}));
    }
    if (host.chance(15)) {
        out.set_format_option("date_utc", std::to_string(host.below(4000000000u)).c_str());
    }
    std::vector<CRandomStream> kinds;
    const uint32_t stream_count = host.chance(10) ? 0 : 1 + host.below(kMostRandomStreams);
    for (uint32_t i = 0; i < stream_count; ++i) {
        add_random_stream(host, out, webm, kinds);
    }
    const uint32_t chapter_count = host.chance(70) ? 0 : 1 + host.below(kMostRandomChapters);
    for (uint32_t i = 0; i < chapter_count; ++i) {
        out.add_chapter(host.any_int32(), 1, 1000, host.below(60000),
                        host.chance(80) ? host.text(false).c_str() : nullptr);
    }
    if (out.header() != 0) {
        out.trailer();
        return;
    }
    const int packet_count =
        stream_count == 0 ? 0 : static_cast<int>(host.below(kMostRandomPackets));
    int64_t pts = 0;
    for (int i = 0; i < packet_count; ++i) {
        const auto stream = static_cast<int32_t>(host.below(stream_count));
        const CRandomStream &kind = kinds[static_cast<size_t>(stream)];
        const bool key = i == 0 || host.chance(30);
        const auto duration = static_cast<int32_t>(host.below(100));
        harness::CPacketSpec wanted =
            packet(stream, pts, payload_for(host, kind, key), key ? HOST_PACKET_FLAG_KEY : 0,
                   kind.media_type == HOST_MEDIA_SUBTITLE ? 0 : duration,
                   kind.media_type == HOST_MEDIA_SUBTITLE ? duration : 0);
        out.packet(wanted);
        pts += host.below(kMostPtsStep);
    }
    if (out.trailer() != 0) {
        return;
    }
    ++figures.finished;
    const std::vector<schema::CFault> faults = schema::check(out.bytes());
    if (faults.empty()) {
        return;
    }
    ++figures.faulty;
    for (const schema::CFault &fault : faults) {
        ++figures
              .faults[std::string(schema::fault_name(fault.kind)) + ": " + element_of(fault.path)];
    }
    if (figures.faulty <= 3) {
        ADD_FAILURE() << "a finished " << (webm ? "WebM" : "Matroska")
                      << " file breaks the schema:\n"
                      << schema::describe(faults);
    }
}

TEST(RandomHost, EveryFinishedFileKeepsTheSchema)
{
    CRandomHost host(kRandomHostSeed);
    CRandomFigures figures;
    for (int i = 0; i < kRandomOutputs; ++i) {
        mux_random_output(host, figures);
    }
    std::string kinds;
    std::vector<std::pair<int, std::string>> sorted;
    for (const auto &entry : figures.faults) {
        sorted.emplace_back(entry.second, entry.first);
    }
    std::sort(sorted.rbegin(), sorted.rend());
    for (size_t i = 0; i < sorted.size() && i < kFaultKindsShown; ++i) {
        kinds += "\n    " + std::to_string(sorted[i].first) + " x " + sorted[i].second;
    }
    std::printf("[ figures  ] %d random outputs, %d finished, %d of them breaking the schema%s\n",
                kRandomOutputs, figures.finished, figures.faulty, kinds.c_str());
    EXPECT_EQ(figures.faulty, 0);
    EXPECT_GT(figures.finished, kRandomOutputs / 5) << "too few outputs were finished";
}

// ---------------------------------------------------------------------------
// Concurrency: eight outputs muxed at once from eight threads
// ---------------------------------------------------------------------------

constexpr int kConcurrentOutputs = 8;
constexpr int kConcurrencyAttempts = 3;

struct CMuxedBytes {
    std::vector<int32_t> statuses;
    std::vector<uint8_t> bytes;
};

CMuxedBytes mux_alone(const CMuxScript &script)
{
    CMuxedBytes muxed;
    harness::COutput out(script.webm ? harness::webm() : harness::matroska());
    add_streams(out, script.webm);
    muxed.statuses.push_back(out.header());
    for (const harness::CPacketSpec &wanted : script.packets) {
        muxed.statuses.push_back(out.packet(wanted));
    }
    muxed.statuses.push_back(out.trailer());
    muxed.bytes = out.bytes();
    return muxed;
}

// The bytes with the values that come from the clock or the random source
// zeroed: DateUTC, SegmentUID, EditionUID, the FileUIDs and the statistics'
// writing dates. `edition_uid_size` receives the width of the EditionUID,
// which depends on its value.
std::vector<uint8_t> without_clock_values(const std::vector<uint8_t> &bytes,
                                          uint64_t &edition_uid_size)
{
    using namespace libmatroska;
    std::vector<uint8_t> masked = bytes;
    const readback::CFile file = readback::parse(bytes);
    const readback::CElement *segment = file.segment();
    if (segment == nullptr) {
        return masked;
    }
    auto zero = [&](const readback::CElement *element) {
        if (element == nullptr) {
            return;
        }
        std::fill(masked.begin() + static_cast<std::ptrdiff_t>(element->data_start()),
                  masked.begin() + static_cast<std::ptrdiff_t>(element->end()), 0);
    };
    const uint32_t info = readback::id_of<KaxInfo>();
    zero(segment->find({info, readback::id_of<KaxDateUTC>()}));
    zero(segment->find({info, readback::id_of<KaxSegmentUID>()}));
    const readback::CElement *edition_uid =
        segment->find({readback::id_of<KaxChapters>(), readback::id_of<KaxEditionEntry>(),
                       readback::id_of<KaxEditionUID>()});
    edition_uid_size = edition_uid != nullptr ? edition_uid->data_size : 0;
    zero(edition_uid);
    for (const readback::CElement *attachments :
         segment->children_with(readback::id_of<KaxAttachments>())) {
        for (const readback::CElement *file_entry :
             attachments->children_with(readback::id_of<KaxAttached>())) {
            zero(file_entry->child(readback::id_of<KaxFileUID>()));
        }
    }
    for (const readback::CElement *tags : segment->children_with(readback::id_of<KaxTags>())) {
        for (const readback::CElement *tag : tags->children_with(readback::id_of<KaxTag>())) {
            for (const readback::CElement *simple :
                 tag->children_with(readback::id_of<KaxTagSimple>())) {
                const readback::CElement *name = simple->child(readback::id_of<KaxTagName>());
                if (name != nullptr && name->string_value() == "_STATISTICS_WRITING_DATE_UTC") {
                    zero(simple->child(readback::id_of<KaxTagString>()));
                }
            }
        }
    }
    return masked;
}

TEST(Concurrency, EightOutputsFromEightThreadsEqualOneMuxedAlone)
{
    const CMuxScript script = representative_script(false);
    for (int attempt = 1; attempt <= kConcurrencyAttempts; ++attempt) {
        const CMuxedBytes alone = mux_alone(script);
        const readback::CFile alone_file = readback::parse(alone.bytes);
        ASSERT_TRUE(alone_file.complete) << alone_file.problem;
        ASSERT_NE(alone_file.segment()->find({readback::id_of<libmatroska::KaxChapters>()}),
                  nullptr);

        std::vector<CMuxedBytes> outputs(kConcurrentOutputs);
        std::atomic<int> waiting{kConcurrentOutputs};
        std::vector<std::thread> threads;
        for (int i = 0; i < kConcurrentOutputs; ++i) {
            threads.emplace_back([&, i] {
                // All threads start muxing together.
                waiting.fetch_sub(1);
                while (waiting.load() > 0) {
                    std::this_thread::yield();
                }
                outputs[static_cast<size_t>(i)] = mux_alone(script);
            });
        }
        for (std::thread &thread : threads) {
            thread.join();
        }

        uint64_t alone_uid_size = 0;
        const std::vector<uint8_t> expected = without_clock_values(alone.bytes, alone_uid_size);
        bool uid_width_changed = false;
        for (int i = 0; i < kConcurrentOutputs; ++i) {
            SCOPED_TRACE("output " + std::to_string(i));
            const CMuxedBytes &output = outputs[static_cast<size_t>(i)];
            EXPECT_EQ(output.statuses, alone.statuses);
            uint64_t uid_size = 0;
            const std::vector<uint8_t> masked = without_clock_values(output.bytes, uid_size);
            if (uid_size != alone_uid_size) {
                // The clock moved on to a second whose EditionUID is wider
                // or narrower: the layout differs, so try again.
                uid_width_changed = true;
                continue;
            }
            EXPECT_TRUE(masked == expected)
                << "output " << i << " differs from the one muxed alone";
        }
        if (!uid_width_changed || HasFailure()) {
            std::printf(
                "[ figures  ] %d concurrent outputs, each equal to the output muxed alone\n",
                kConcurrentOutputs);
            return;
        }
    }
    FAIL() << "the EditionUID changed width in every attempt";
}

} // namespace
