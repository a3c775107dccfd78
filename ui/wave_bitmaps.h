// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QIcon>
#include <QPixmap>
#include <array>

namespace orvane {

// The five 16 x 16 waveform pictures, loaded once from the compiled-in
// resources in the order "SINE", "SQUARE", "TRIANGULAR", "WHITE", "PINK":
// picture k at index k - 1, which is the waveform index it shows. Shared by the
// waveform list and the tab icons; needs the application object. Raises
// std::runtime_error when a picture cannot be loaded.
const std::array<QPixmap, 5>& WaveBitmaps();

// The icon of waveform index (0..4) for the waveform list and the tabs: its
// picture of WaveBitmaps and the same picture at twice the size, which a
// high-density screen draws instead of an enlarged, blurred copy. Raises
// std::runtime_error when a picture cannot be loaded or the index is out of range.
QIcon WaveIcon(int index);

} // namespace orvane
