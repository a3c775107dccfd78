// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "platform/wave_out.h"

#include <QEvent>
#include <cstddef>

namespace orvane {

// A device notification on its way to the GUI thread. Qt takes posted events
// by pointer and deletes them after delivery; these come from a fixed pool so
// that posting one allocates nothing while buffers circulate (the pool only
// falls back to the heap if it is ever exhausted).
class WaveEvent : public QEvent {
public:
    WaveEvent(WaveMessage message, WaveOutHandle handle, WaveHeader* header)
        : QEvent(Type()), message(message), handle(handle), header(header) {}

    static QEvent::Type Type();

    // Qt's posted-event queue orders everything the device thread wrote before
    // posting (the event, the header it returns) before the GUI thread reads
    // it. Qt is not built with ThreadSanitizer, so in such a build these two
    // tell it about that ordering; elsewhere they are empty.
    void MarkPosted() const;
    void MarkReceived() const;

    static void* operator new(std::size_t size);
    static void operator delete(void* block);

    const WaveMessage message;
    const WaveOutHandle handle;
    WaveHeader* const header;
};

} // namespace orvane
