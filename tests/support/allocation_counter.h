// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// Counts every allocation of the process: a program linked with this library
// has its malloc, calloc, realloc and free replaced by counting ones, C++
// allocations included. Only where nothing else owns malloc (not under the
// sanitizers).

#include <cstddef>

namespace orvane::allocation_counter {

// Calls of malloc, calloc and realloc so far.
long Allocations();
// Calls of free with a block so far.
long Frees();

// The malloc of exactly `size` bytes (not 0) that comes after `skip` more of
// that size returns null, once.
void FailAllocationOfSize(std::size_t size, int skip);
// Whether the failure armed last has not happened yet.
bool FailurePending();

} // namespace orvane::allocation_counter
