#include "platform/foundation/Memory.h"

#include <malloc.h>

namespace foundation {

void Memory::keepFreedMemory()
{
    // Up to 256 MB freed at the top of the heap stays mapped, and blocks below 32 MB come from the heap
    // rather than from mappings of their own (which are unmapped on every free).
    mallopt(M_TRIM_THRESHOLD, 256 << 20);
    mallopt(M_MMAP_THRESHOLD, 32 << 20);
}

}
