#include "kit/process_memory.h"

#include <cstddef>  // defines __GLIBC__ on the GNU C library
#include <cstdint>
#include <cstdlib>

#if defined(__GLIBC__)
#include <malloc.h>
#include <sys/mman.h>
#include <unistd.h>
#endif

namespace kit {

namespace {

#if defined(__GLIBC__)
constexpr std::size_t kLargePage = 2 * 1024 * 1024;
constexpr std::size_t kHeapStep = 64 * 1024 * 1024;

// The heap grows by a whole step now, and the kernel is asked to back that
// step with large pages where it can: a start touches tens of megabytes of
// fresh picture memory (the back buffer, the first pictures, the renderer's
// frame), and under a hypervisor each 4 KB page fault costs tens of
// microseconds, hundreds of times what a 2 MB one costs per byte.
void BackHeapWithLargePages() {
    mallopt(M_TOP_PAD, static_cast<int>(kHeapStep));
    const auto before = reinterpret_cast<std::uintptr_t>(sbrk(0));
    // A block the heap cannot hold yet makes it grow by the step; freed, it
    // stays in the heap, which is trimmed only above the step.
    // (Through a volatile pointer, so the compiler keeps the pair.)
    void* volatile grow = std::malloc(1024 * 1024);
    std::free(grow);
    const auto after = reinterpret_cast<std::uintptr_t>(sbrk(0));
    // Nothing is advised unless the heap really grew there by about the step.
    if (after < before + kHeapStep / 2) return;
    const std::uintptr_t first = (before + kLargePage - 1) & ~(kLargePage - 1);
    const std::uintptr_t last = after & ~(kLargePage - 1);
    // Where large pages are off, the kernel says no and small pages serve.
    if (last > first) madvise(reinterpret_cast<void*>(first), last - first, MADV_HUGEPAGE);
}
#endif

}  // namespace

void KeepFreedPictureMemory() {
#if defined(__GLIBC__)
    // 32 MB is the largest threshold the library accepts on 64-bit systems.
    mallopt(M_MMAP_THRESHOLD, 32 * 1024 * 1024);
    mallopt(M_TRIM_THRESHOLD, 64 * 1024 * 1024);
    // One heap for every thread: pictures decoded on worker threads would
    // otherwise be kept, once freed, in heaps of the workers' own, which the
    // main thread's next pictures never reuse.
    mallopt(M_ARENA_MAX, 1);
    BackHeapWithLargePages();
#endif
}

}  // namespace kit
