#pragma once

namespace tovrelin {

// glibc raises its mmap threshold after the first large block is freed; from then on blocks of
// up to 32 MiB come from the heap. The field's text layout for a long password grows by
// reallocation, and on the heap every step copies it, old and new resident together. A fixed
// threshold keeps large blocks mapped: they grow in place and go back to the system when
// freed. MALLOC_MMAP_THRESHOLD_, where the user set it, stays in charge.
void keep_large_blocks_mapped();

} // namespace tovrelin
