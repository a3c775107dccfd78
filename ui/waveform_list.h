// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QRect>
#include <functional>

class QBrush;
class QComboBox;
class QPainter;
class QPixmap;
class QString;

namespace orvane {

// Draws one item of the waveform list: rect filled with brush, the picture
// (if any) at its own size at (left + 2, top + 2) with its pure red pixels in
// the brush's colour, and the text with the painter's font and pen at
// (left + x, top + 2), x being the picture's width + 8, or 24 without one.
void DrawWaveItem(QPainter& painter, const QRect& rect, const QPixmap* picture, const QString& text,
                  const QBrush& brush);

// Draws an item of `list` at rect: index, rect, and whether it is the
// selected (highlighted) one.
using DrawItemHandler = std::function<void(QPainter&, int, const QRect&, bool)>;

// The fixed height of every item of a list drawn by the program.
inline constexpr int kDrawnItemHeight = 18;

// Makes `list` draw its items through `draw`: the items of the open list and
// the closed list's face (with the selected item, highlighted while the list
// has the focus), every item kDrawnItemHeight pixels high.
void DrawListItemsBy(QComboBox* list, DrawItemHandler draw);

} // namespace orvane
