// SPDX-License-Identifier: GPL-3.0-or-later
#include "ui/waveform_list.h"

#include <QAbstractItemDelegate>
#include <QBrush>
#include <QComboBox>
#include <QEvent>
#include <QImage>
#include <QPainter>
#include <QPixmap>
#include <QStyleOptionComboBox>
#include <QStylePainter>

namespace orvane {

namespace {

// The picture with its pure red pixels in `colour`: red marks what takes the
// background of the item.
QImage WithRedAs(const QPixmap& picture, const QColor& colour) {
    // ARGB32 stores each pixel as one unpremultiplied 32-bit value, which lets the loop below walk
    // a scan line as QRgb. The work is done on a copy, so the shared pixmap keeps its red.
    QImage image = picture.toImage().convertToFormat(QImage::Format_ARGB32);
    const QRgb red = qRgb(255, 0, 0);
    for (int y = 0; y < image.height(); ++y) {
        auto* line = reinterpret_cast<QRgb*>(image.scanLine(y));
        for (int x = 0; x < image.width(); ++x) {
            // The comparison includes alpha, which qRgb sets to 255: a half-transparent red or a
            // shade such as (254, 0, 0) is left as it is.
            if (line[x] == red)
                line[x] = colour.rgba();
        }
    }
    return image;
}

class DrawnItemDelegate : public QAbstractItemDelegate {
public:
    DrawnItemDelegate(QObject* parent, DrawItemHandler draw)
        : QAbstractItemDelegate(parent), FDraw(std::move(draw)) {}

    void paint(QPainter* painter, const QStyleOptionViewItem& option,
               const QModelIndex& index) const override {
        // The view goes on using this painter for other items, so a pen or font changed by the
        // handler must not leak out.
        painter->save();
        FDraw(*painter, index.row(), option.rect, option.state & QStyle::State_Selected);
        painter->restore();
    }

    QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex&) const override {
        return QSize(option.rect.width(), kDrawnItemHeight);
    }

private:
    DrawItemHandler FDraw;
};

// Paints the closed list: the style's frame and arrow, and the selected item
// drawn by the program in the edit field's place.
class DrawnFacePainter : public QObject {
public:
    DrawnFacePainter(QComboBox* list, DrawItemHandler draw)
        : QObject(list), FList(list), FDraw(std::move(draw)) {
        // The filter is a child of the list it watches, so it lives exactly as long as the list
        // needs it.
        list->installEventFilter(this);
    }

protected:
    bool eventFilter(QObject*, QEvent* event) override {
        if (event->type() != QEvent::Paint)
            return false;
        QStylePainter painter(FList);
        QStyleOptionComboBox option;
        // initFrom copies just the general widget state, such as the palette and whether the list
        // is enabled; the combo box fields must be filled in by hand.
        option.initFrom(FList);
        option.editable = false;
        option.frame = true;
        option.subControls = QStyle::SC_All;
        painter.drawComplexControl(QStyle::CC_ComboBox, option);
        const QRect field = FList->style()->subControlRect(QStyle::CC_ComboBox, &option,
                                                           QStyle::SC_ComboBoxEditField, FList);
        // Centres the item in the edit field: a field 22 high puts it 2 pixels down. In a field
        // lower than the item the offset is negative and the item sticks out evenly above and
        // below.
        const QRect item(field.left(), field.top() + (field.height() - kDrawnItemHeight) / 2,
                         field.width(), kDrawnItemHeight);
        const bool highlighted = FList->hasFocus();
        // With nothing selected the index is -1, which the handler never gets to see; the place is
        // filled with the base colour instead.
        if (FList->currentIndex() >= 0) {
            FDraw(painter, FList->currentIndex(), item, highlighted);
        } else {
            painter.fillRect(item, FList->palette().base());
        }
        // Returning true ends the paint event here; otherwise the combo box would paint its own
        // face over this one.
        return true;
    }

private:
    QComboBox* FList;
    DrawItemHandler FDraw;
};

} // namespace

void DrawWaveItem(QPainter& painter, const QRect& rect, const QPixmap* picture, const QString& text,
                  const QBrush& brush) {
    painter.fillRect(rect, brush);
    int x = 24;
    if (picture && !picture->isNull()) {
        painter.drawImage(QPoint(rect.left() + 2, rect.top() + 2),
                          WithRedAs(*picture, brush.color()));
        // A picture 16 wide gives 24, the same as the default, so texts line up with and without a
        // picture. The device-independent size keeps this true for a high-density pixmap.
        x = static_cast<int>(picture->deviceIndependentSize().width()) + 8;
    }
    const QRect textRect(rect.left() + x, rect.top() + 2, rect.width() - x, rect.height() - 2);
    painter.drawText(textRect, Qt::AlignLeft | Qt::AlignTop | Qt::TextSingleLine, text);
}

// The delegate serves the open list and the event filter the closed face. The delegate must get
// its copy of the handler first, since the second line moves it away. setItemDelegate takes no
// ownership; passing the list as parent is what gets the delegate deleted.
void DrawListItemsBy(QComboBox* list, DrawItemHandler draw) {
    list->setItemDelegate(new DrawnItemDelegate(list, draw));
    new DrawnFacePainter(list, std::move(draw));
}

} // namespace orvane
