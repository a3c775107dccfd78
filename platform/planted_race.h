// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// A data race planted on purpose in the stream code. Only the ThreadSanitizer
// check builds the stream code a second time with ORVANE_PLANTED_RACE, to show
// that its options and suppressions still fail a run for a race of ours
// (scripts/check_sanitizers.sh); in every other build these do nothing.
namespace orvane::planted_race {

#ifdef ORVANE_PLANTED_RACE
// Written without a lock by the stream's own thread after each notification
// and by the client at each write: nothing orders the two.
inline int shared = 0;
inline void OnStreamThread() {
    shared = 1;
}
inline void OnClientThread() {
    shared = 2;
}
#else
inline void OnStreamThread() {}
inline void OnClientThread() {}
#endif

} // namespace orvane::planted_race
