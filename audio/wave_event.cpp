// SPDX-License-Identifier: GPL-3.0-or-later
#include "audio/wave_event.h"

#include <array>
#include <atomic>
#include <bit>
#include <cstdint>
#include <new>

#if defined(__SANITIZE_THREAD__)
#include <sanitizer/tsan_interface.h>
#endif

namespace orvane {

namespace {

// 256 slots: far more than the notifications any number of streams can have
// waiting (an open, one per buffer, a close).
constexpr int kWords = 4;
constexpr std::size_t kSlotSize = 64;
// Guarantees that a plain WaveEvent fits one slot, so the heap branch in operator new is left for
// larger derived events and a full pool.
static_assert(sizeof(WaveEvent) <= kSlotSize);

// Bit b of word w stands for the slot at byte (w * 64 + b) * 64 of the storage; Take and Give must
// agree on this mapping.
struct Pool {
    alignas(std::max_align_t) std::array<std::byte, kWords * 64 * kSlotSize> storage;
    std::array<std::atomic<std::uint64_t>, kWords> used{}; // bit set: slot taken

    bool Owns(const void* p) const {
        auto* b = static_cast<const std::byte*>(p);
        return b >= storage.data() && b < storage.data() + storage.size();
    }

    void* Take() {
        for (int w = 0; w < kWords; ++w) {
            std::uint64_t bits = used[w].load(std::memory_order_relaxed);
            // A failed exchange reloads `bits`, so each retry looks for the lowest free bit again:
            // with bits 0b1011, countr_one gives 2 and the mask is 0b100. A full word moves the
            // search on to the next one.
            while (bits != ~std::uint64_t{0}) {
                const int bit = std::countr_one(bits);
                const std::uint64_t mask = std::uint64_t{1} << bit;
                // Acquire pairs with the release in Give: what the last owner did in the slot is
                // over before it is used again.
                if (used[w].compare_exchange_weak(bits, bits | mask, std::memory_order_acquire,
                                                  std::memory_order_relaxed)) {
                    return storage.data() + (w * 64 + bit) * kSlotSize;
                }
            }
        }
        return nullptr;
    }

    void Give(void* p) {
        // A block at byte offset 4288 is slot 67, hence bit 3 of word 1.
        const auto index =
            static_cast<std::size_t>(static_cast<std::byte*>(p) - storage.data()) / kSlotSize;
        used[index / 64].fetch_and(~(std::uint64_t{1} << (index % 64)), std::memory_order_release);
    }
};

Pool& ThePool() {
    static Pool pool;
    return pool;
}

} // namespace

QEvent::Type WaveEvent::Type() {
    static const QEvent::Type type = static_cast<QEvent::Type>(QEvent::registerEventType());
    return type;
}

void WaveEvent::MarkPosted() const {
#if defined(__SANITIZE_THREAD__)
    __tsan_release(const_cast<WaveEvent*>(this));
#endif
}

void WaveEvent::MarkReceived() const {
#if defined(__SANITIZE_THREAD__)
    __tsan_acquire(const_cast<WaveEvent*>(this));
#endif
}

void* WaveEvent::operator new(std::size_t size) {
    if (size <= kSlotSize) {
        if (void* p = ThePool().Take()) {
            return p;
        }
    }
    return ::operator new(size);
}

void WaveEvent::operator delete(void* block) {
    // The address decides, not the size: a small event may also have come from the heap when the
    // pool was full.
    if (ThePool().Owns(block)) {
        ThePool().Give(block);
    } else {
        ::operator delete(block);
    }
}

} // namespace orvane
