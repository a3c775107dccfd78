// SPDX-License-Identifier: GPL-3.0-or-later
// Builds for processors other than x86-64: no AVX2 kernels, the portable ones
// run everywhere.

#include "engine/avx2_kernels.h"

namespace orvane {

const Avx2Kernels* Avx2KernelsOfProcessor() {
    return nullptr;
}

} // namespace orvane
