// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// A region of a kernel file compiled for AVX2 and FMA: every function defined
// between ORVANE_BEGIN_AVX2_FMA and ORVANE_END_AVX2_FMA carries that target,
// templates from a kernel header included there among them, so that they and
// the intrinsics they call can be inlined into one another. The headers such
// a file needs otherwise are included before the region, with no target of
// their own. (FMA is only used where asked for: the build does not contract.)

#if defined(__clang__)
#define ORVANE_BEGIN_AVX2_FMA                                                                      \
    _Pragma("clang attribute push(__attribute__((target(\"avx2,fma\"))), apply_to = function)")
#define ORVANE_END_AVX2_FMA _Pragma("clang attribute pop")
#else
#define ORVANE_BEGIN_AVX2_FMA _Pragma("GCC push_options") _Pragma("GCC target(\"avx2,fma\")")
#define ORVANE_END_AVX2_FMA _Pragma("GCC pop_options")
#endif
