// SPDX-License-Identifier: GPL-3.0-or-later
#include "tests/support/allocation_counter.h"

#include <atomic>

extern "C" {
// Puts counting versions of malloc, calloc, realloc and free in front of glibc's own, which are
// reached through their __libc_ names because calling the plain ones from here would recurse. The
// counters and the armed failure are atomics, as any thread may allocate. Only malloc asks
// ShouldFail, so calloc and realloc do not use up an armed failure.
void* __libc_malloc(std::size_t size);
void* __libc_calloc(std::size_t count, std::size_t size);
void* __libc_realloc(void* block, std::size_t size);
void __libc_free(void* block);
}

namespace {

std::atomic<long> gAllocations{0};
std::atomic<long> gFrees{0};
// Fail allocations of exactly this size once `gFailSkip` more have passed.
std::atomic<std::size_t> gFailSize{0};
std::atomic<int> gFailSkip{0};

bool ShouldFail(std::size_t size) {
    // Size 0 means that nothing is armed, so a malloc(0) must not match it.
    if (size == 0 || gFailSize.load(std::memory_order_relaxed) != size) {
        return false;
    }
    // fetch_sub returns the value before the subtraction: with a skip of 2, matching calls see 2,
    // 1 and 0, and the third one fails.
    if (gFailSkip.fetch_sub(1) > 0) {
        return false;
    }
    gFailSize = 0;
    return true;
}

} // namespace

extern "C" void* malloc(std::size_t size) {
    gAllocations.fetch_add(1, std::memory_order_relaxed);
    return ShouldFail(size) ? nullptr : __libc_malloc(size);
}

extern "C" void* calloc(std::size_t count, std::size_t size) {
    gAllocations.fetch_add(1, std::memory_order_relaxed);
    return __libc_calloc(count, size);
}

extern "C" void* realloc(void* block, std::size_t size) {
    gAllocations.fetch_add(1, std::memory_order_relaxed);
    return __libc_realloc(block, size);
}

extern "C" void free(void* block) {
    if (block) {
        gFrees.fetch_add(1, std::memory_order_relaxed);
    }
    __libc_free(block);
}

namespace orvane::allocation_counter {

long Allocations() {
    return gAllocations.load();
}

long Frees() {
    return gFrees.load();
}

void FailAllocationOfSize(std::size_t size, int skip) {
    // The skip goes first because storing the size arms the failure; in the other order another
    // thread could match with an old skip.
    gFailSkip = skip;
    gFailSize = size;
}

bool FailurePending() {
    return gFailSize.load() != 0;
}

} // namespace orvane::allocation_counter
