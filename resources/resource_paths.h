// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// Where the compiled-in resources of the program live (Qt resource paths).

namespace orvane {

inline constexpr int WaveBitmapCount = 5;

// The resource of waveform picture k (1..5): "SINE", "SQUARE", "TRIANGULAR",
// "WHITE", "PINK" in this order. Null for any other k.
const char* WaveBitmapResource(int k);

// The same picture drawn at twice the size (32 x 32) for high-density screens.
// Null for any other k.
const char* WaveBitmapResource2x(int k);

// The sizes (pixels, square) at which the program icon is compiled in and
// installed, smallest first, and the resource of one of them (null for a size
// not in the list).
inline constexpr int ProgramIconSizes[] = {16, 22, 24, 32, 48, 64, 128, 256, 512};
const char* ProgramIconResource(int size);

// The name of the program's desktop entry (without ".desktop"), which is also
// the name of its icon in the icon theme.
inline constexpr const char* DesktopFileName = "org.velstra.Orvane";

// The help page of a topic: 1 the main window, 2 the settings dialog, 3 the
// About box. Null for a topic the help does not have.
const char* HelpTopicPage(int topic);

// The contents page of the help.
inline constexpr const char* HelpContentsPage = ":/help/index.html";

} // namespace orvane
