/*
 * Reports queued serial input as new when the count grew, or when a read took bytes yet some
 * remain.
 */
#include "pc_internal.h"

namespace pc {

bool internal::NewBytes(int queued, unsigned reads, int* seen, unsigned* seen_reads) {
    bool news = queued > *seen || (queued > 0 && reads != *seen_reads);
    *seen = queued;
    *seen_reads = reads;
    return news;
}

}  // namespace pc
