#include "kit/process_memory.h"

#include <cstddef>  // defines __GLIBC__ on the GNU C library

#if defined(__GLIBC__)
#include <malloc.h>
#endif

namespace kit {

void KeepFreedPictureMemory() {
#if defined(__GLIBC__)
    // 32 MB is the largest threshold the library accepts on 64-bit systems.
    mallopt(M_MMAP_THRESHOLD, 32 * 1024 * 1024);
    mallopt(M_TRIM_THRESHOLD, 64 * 1024 * 1024);
#endif
}

}  // namespace kit
