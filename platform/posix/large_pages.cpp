// The heap on large pages, for panelhost on Linux (glibc's allocator): the
// call-outs load with few page faults. Apart from the sound device's code, so
// that a build on another C library (the WebAssembly one) leaves it out.
#include <malloc.h>
#include <sys/mman.h>

#include <cstdint>
#include <cstdlib>

#include "platform/posix/posix_audio.h"

namespace {
// The heap below the first large page, held for the life of the process
// (volatile: a block nobody reads would otherwise not be taken at all).
void* volatile below_first_large_page = nullptr;
}  // namespace

void platform::posix::use_large_pages() {
    static bool done = false;
    if (done)
        return;
    done = true;
    // Large blocks come from the heap rather than mappings of their own, and
    // the heap grows and stays grown by the reserve at a time, so that the
    // range advised here is where they land.
    constexpr std::size_t reserve = std::size_t(16) << 20;
    constexpr std::uintptr_t large_page = std::uintptr_t(2) << 20;
    mallopt(M_MMAP_THRESHOLD, 64 << 20);
    mallopt(M_TRIM_THRESHOLD, 128 << 20);
    mallopt(M_TOP_PAD, static_cast<int>(reserve));
    void* block = std::malloc(reserve);
    if (block == nullptr)   // GCOVR_EXCL_BR_LINE: 16 MiB at start
        return;
    const auto start = reinterpret_cast<std::uintptr_t>(block);
    const std::uintptr_t from = (start + large_page - 1) & ~(large_page - 1);
    const std::uintptr_t to = (start + reserve) & ~(large_page - 1);
    // Advice only: a system without large pages keeps small ones.
    if (to > from)   // GCOVR_EXCL_BR_LINE: 16 MiB spans a large page
        ::madvise(reinterpret_cast<void*>(from), to - from, MADV_HUGEPAGE);
    std::free(block);
    // The freed reserve is the heap's top again, and the next blocks would be
    // cut from its start, below the first large page, one small page at a
    // time. The part below it is taken once and never touched, so that they
    // land in the advised range. It costs address space, not memory.
    if (from > start)   // GCOVR_EXCL_BR_LINE: a heap top on a large page boundary
        below_first_large_page = std::malloc(from - start);
}

