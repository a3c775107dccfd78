// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/pulse_device_list.h"

#include "platform/pulse_connection.h"

#include <pulse/introspect.h>
#include <pulse/operation.h>

namespace orvane {

namespace {

// Asks the sound server for its sinks and waits for the whole list within one time limit.
// ListPulseOutputs connects, sends the request under the loop's lock and waits; OnSink then runs
// on the loop's thread once per sink, filling the shared SinkListing, and its closing call sets
// done and signals the waiter.
struct SinkListing {
    PulseConnection* connection = nullptr;
    std::vector<ListedDevice> devices;
    bool done = false;
};

void OnSink(pa_context*, const pa_sink_info* info, int eol, void* data) {
    auto* listing = static_cast<SinkListing*>(data);
    // Nonzero marks the final call, which carries no sink; a negative value means an error and
    // ends the wait too.
    if (eol != 0) {
        listing->done = true;
        listing->connection->Signal();
        return;
    }
    if (info && info->name) {
        const char* shown =
            info->description && *info->description ? info->description : info->name;
        AppendListedDevice(listing->devices, info->name, shown);
    }
}

} // namespace

PulseOutputs ListPulseOutputs(std::chrono::milliseconds patience) {
    PulseOutputs outputs;
    // Declared before the connection, so that it outlives the loop's thread,
    // whose callbacks write into it.
    SinkListing listing;
    PulseConnection connection;
    listing.connection = &connection;
    const auto start = std::chrono::steady_clock::now();
    const WaveResult connected = connection.Connect("Orvane", patience);
    if (connected != wave_result::Ok) {
        outputs.error = PulseErrorText(connected);
        return outputs;
    }
    // Added before the request is sent, so it stands ahead of the sinks.
    listing.devices.push_back({"", kDefaultOutputName});
    {
        PulseConnection::LoopLock lock(connection);
        pa_operation* op = pa_context_get_sink_info_list(connection.Context(), OnSink, &listing);
        if (!op) {
            outputs.error = PulseErrorText(connection.LastError());
            return outputs;
        }
        // Gives up only this reference; the request itself goes on.
        pa_operation_unref(op); // the listing is told by its callback
    }
    // Connecting and listing share the patience: of 1000 ms, a connect that took 300 leaves 700.
    // An overrun is raised to 0, and WaitUntil still checks done.
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
        patience - (std::chrono::steady_clock::now() - start));
    const bool answered = connection.WaitUntil([&] { return listing.done; },
                                               std::max(left, std::chrono::milliseconds(0)));
    if (!answered) {
        outputs.error = PulseErrorText(kServerNoAnswer);
        return outputs;
    }
    outputs.reachable = true;
    // A size of 1 means only the default entry is there; devices then stays empty although
    // reachable is true.
    if (listing.devices.size() > 1) {
        outputs.devices = std::move(listing.devices);
    } // a server without outputs has nothing that can play
    return outputs;
}

} // namespace orvane
