// SPDX-License-Identifier: GPL-3.0-or-later
#include "engine/avx2_kernels.h"

#include <atomic>

namespace orvane {

namespace {

// Hands out the processor's kernel table, looked up once, or null while a process-wide switch
// forbids it.
std::atomic<bool> avx2Allowed{true};

} // namespace

const Avx2Kernels* Avx2KernelsInUse() {
    static const Avx2Kernels* const available = Avx2KernelsOfProcessor();
    // Relaxed order is enough, since the flag publishes no other data.
    return avx2Allowed.load(std::memory_order_relaxed) ? available : nullptr;
}

void AllowAvx2Kernels(bool allowed) {
    avx2Allowed.store(allowed, std::memory_order_relaxed);
}

} // namespace orvane
