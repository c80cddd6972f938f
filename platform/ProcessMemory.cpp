#include "platform/ProcessMemory.h"

#include <cstdlib> // defines __GLIBC__ where the C library is glibc
#if defined(__GLIBC__)
#include <malloc.h>
#endif

namespace tavrix::platform {

void keepLargeAllocationsReturnable() {
#if defined(__GLIBC__)
    ::mallopt(M_MMAP_THRESHOLD, kOwnMappingBytes);
#endif
}

void returnFreeMemory() {
#if defined(__GLIBC__)
    ::malloc_trim(0);
#endif
}

} // namespace tavrix::platform
