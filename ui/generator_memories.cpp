// The main window: the four memory presets.

#include "ui/generator_window.h"
#include "ui_generator.h"

namespace orvane {

void TGenerator::StoreBankInMemories() {
    for (int k = 1; k <= MemPresetCount; ++k)
        MemStore(FMemories, k, FEngine);
}

} // namespace orvane
