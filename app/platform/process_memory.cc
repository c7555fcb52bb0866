#include "app/platform/process_memory.h"

#include <cstdlib>  // names the C library (__GLIBC__)

#if defined(__GLIBC__)
#include <malloc.h>
#endif

namespace gradeloom {

void returnBigBuffersAtOnce() {
#if defined(__GLIBC__)
  // Setting the bound turns off glibc's raising of it.
  mallopt(M_MMAP_THRESHOLD, 128 * 1024);
#endif
}

}  // namespace gradeloom
