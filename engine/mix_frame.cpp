#include "engine/synthesis.h"

namespace orvane {

void MixFrame(EngineState& state, std::int16_t& left, std::int16_t& right) {
    left = MixChannel(state, 0);
    right = MixChannel(state, 1);
}

} // namespace orvane
