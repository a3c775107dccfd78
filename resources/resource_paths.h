#pragma once

// Where the compiled-in resources of the program live (Qt resource paths).

namespace orvane {

inline constexpr int WaveBitmapCount = 5;

// The resource of waveform picture k (1..5): "SINE", "SQUARE", "TRIANGULAR",
// "WHITE", "PINK" in this order. Null for any other k.
const char* WaveBitmapResource(int k);

// The help page of a topic: 1 the main window, 2 the settings dialog, 3 the
// About box. Null for a topic the help does not have.
const char* HelpTopicPage(int topic);

// The contents page of the help.
inline constexpr const char* HelpContentsPage = ":/help/index.html";

} // namespace orvane
