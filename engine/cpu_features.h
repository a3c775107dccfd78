#pragma once

namespace orvane {

// Whether this processor runs AVX2 code; the vectorised estimates choose their
// kernel by it, so a baseline x86-64 build still runs everywhere.
inline bool CpuHasAvx2() {
    static const bool has = [] {
        __builtin_cpu_init();
        return __builtin_cpu_supports("avx2") != 0;
    }();
    return has;
}

} // namespace orvane
