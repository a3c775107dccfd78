// SPDX-License-Identifier: GPL-3.0-or-later
#include "ui/signal_view_widgets.h"

#include "ui/signal_view_model.h"

#include <QMouseEvent>
#include <QPainter>
#include <algorithm>
#include <cmath>
#include <cstring>

namespace orvane {

namespace {

// Paints the signal view's model as level meters, an oscilloscope and a spectrum with a cursor.
// The widgets keep a reference to the model and read it while painting, so it must outlive them,
// and a new picture needs a repaint after the model's update. A paint takes the cached background
// first and lays the changing marks over it, either through the painter or as column bars in a
// TracePicture. For the latter, Begin has to come before Bar, because it sets the size and wipes
// the previous traces.
const QColor kBackground(16, 20, 24);
const QColor kGrid(60, 68, 76);
const QColor kLabel(170, 178, 186);
const QColor kLeft(80, 200, 120);  // left channel
const QColor kRight(230, 170, 60); // right channel
const QColor kHold(150, 150, 230); // held values
const QColor kClipMark(220, 40, 40);

const QColor& ChannelColour(int channel) {
    return channel == 0 ? kLeft : kRight;
}

} // namespace

void TracePicture::Begin(const QImage& background) {
    // The copy below takes the background's bytes in one piece, which needs an image of the same
    // size and format. The old one is reused while both match.
    if (image_.size() != background.size() || image_.format() != background.format())
        image_ = QImage(background.size(), background.format());
    std::memcpy(image_.bits(), background.constBits(),
                static_cast<std::size_t>(background.sizeInBytes()));
}

void TracePicture::Bar(int x, int from, int to, QRgb colour) {
    if (x < 0 || x >= image_.width())
        return;
    const int top = std::max(std::min(from, to), 0);
    const int bottom = std::min(std::max(from, to), image_.height() - 1);
    // A bar wholly outside the picture ends up reversed by the clipping: rows -5 to -2 become top
    // 0 and bottom -2.
    if (top > bottom)
        return;
    // Counted in pixels, not bytes, because the pointer is a QRgb pointer. This relies on a 32-bit
    // format, as PictureBackground creates.
    const auto stride = static_cast<std::ptrdiff_t>(image_.bytesPerLine() / sizeof(QRgb));
    QRgb* pixel = reinterpret_cast<QRgb*>(image_.scanLine(top)) + x;
    for (int y = top; y <= bottom; ++y, pixel += stride)
        *pixel = colour;
}

LevelMetersWidget::LevelMetersWidget(const SignalViewModel& model, QWidget* parent)
    : QWidget(parent), model_(model) {
    setMinimumSize(90, 160);
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Expanding);
    setAttribute(Qt::WA_OpaquePaintEvent); // every pixel is painted: no background first
}

void LevelMetersWidget::paintEvent(QPaintEvent*) {
    QPainter p(this);
    const int top = 18;
    const int bottom = height() - 18;
    // Dividing by the negative floor puts loud levels at the top. At a height of 160 the scale
    // runs from row 18 to 142, so -30 dBFS lies at row 80; levels beyond either end stick to that
    // end.
    const auto yOf = [&](double dbfs) {
        const double f = std::clamp(dbfs / kFloorDbfs, 0.0, 1.0);
        return top + static_cast<int>(f * (bottom - top));
    };
    const int barWidth = 22;
    p.drawImage(0, 0, background_.For(size(), 0, [&](QPainter& b) {
        b.fillRect(rect(), kBackground);
        for (int db = 0; db >= kFloorDbfs; db -= 10) {
            b.setPen(kGrid);
            b.drawLine(0, yOf(db), width(), yOf(db));
            b.setPen(kLabel);
            b.drawText(2, yOf(db) - 1, QString::number(db));
        }
        b.setPen(kLabel);
        for (int c = 0; c < SignalViewModel::kChannels; ++c)
            b.drawText(QRect(30 + c * (barWidth + 8), bottom + 2, barWidth, 16), Qt::AlignCenter,
                       c == 0 ? QStringLiteral("L") : QStringLiteral("R"));
    }));
    for (int c = 0; c < SignalViewModel::kChannels; ++c) {
        const MeterReading& m = model_.Meter(c);
        const int x = 30 + c * (barWidth + 8);
        p.fillRect(QRect(x, yOf(m.rmsDbfs), barWidth, bottom - yOf(m.rmsDbfs)),
                   ChannelColour(c).darker(130));
        // Marks as filled bars: a wide pen's line is outlined and filled as a path.
        p.fillRect(QRect(x, yOf(m.peakDbfs) - 1, barWidth, 2), ChannelColour(c));
        // Drawn after the peak mark and one row thicker, it covers that mark completely while the
        // held level equals the peak.
        p.fillRect(QRect(x, yOf(m.holdDbfs) - 1, barWidth, 3), kHold);
        if (m.clipped)
            p.fillRect(QRect(x, 2, barWidth, top - 6), kClipMark);
    }
}

ScopeWidget::ScopeWidget(const SignalViewModel& model, QWidget* parent)
    : QWidget(parent), model_(model) {
    setMinimumSize(240, 160);
    setAttribute(Qt::WA_OpaquePaintEvent);
}

void ScopeWidget::paintEvent(QPaintEvent*) {
    QPainter p(this);
    const QImage& background = background_.For(size(), 0, [&](QPainter& b) {
        b.fillRect(rect(), kBackground);
        b.setPen(kGrid);
        // Nine lines make ten divisions, so at a time base of 10 ms one division is 1 ms. The
        // middle one of the three horizontal lines marks zero.
        for (int i = 1; i < 10; ++i)
            b.drawLine(width() * i / 10, 0, width() * i / 10, height());
        for (int i = 1; i < 4; ++i)
            b.drawLine(0, height() * i / 4, width(), height() * i / 4);
    });
    const double half = (height() - 1) / 2.0;
    // Full scale 1 maps to row 0 and -1 to the last row. The model's samples stay within that
    // range, so there is no clamping.
    const auto yOf = [&](float sample) { return static_cast<int>(half - sample * half); };
    // Both channels hold as many samples: the time base's.
    const auto count = static_cast<int>(model_.Scope(0).size());
    // With no more samples than pixels, a polyline joins the single samples. It needs two of them,
    // since the spacing divides by count - 1; with fewer, the grid stands alone.
    if (count <= width()) {
        p.drawImage(0, 0, background);
        for (int c = SignalViewModel::kChannels - 1; c >= 0 && count >= 2; --c) {
            const std::vector<float>& samples = model_.Scope(c);
            p.setPen(QPen(ChannelColour(c), 0));
            line_.clear();
            for (int i = 0; i < count; ++i)
                line_ << QPoint(i * (width() - 1) / (count - 1), yOf(samples[i]));
            p.drawPolyline(line_);
        }
        return;
    }
    // Where samples are denser than pixels, each column is one bar over the
    // lowest and highest of its samples, stretched to meet the bar before it:
    // the picture of the polyline through all of them, each pixel drawn once.
    picture_.Begin(background);
    const int columns = width();
    // Right before left, so that the left channel lies on top where the traces cross.
    for (int c = SignalViewModel::kChannels - 1; c >= 0; --c) {
        const std::vector<float>& samples = model_.Scope(c);
        const QRgb colour = ChannelColour(c).rgb();
        int lastTop = 0;
        // A bottom above the top means that there is no bar before the first column.
        int lastBottom = -1;
        for (int x = 0; x < columns; ++x) {
            // With 960 samples on 400 columns, column 1 takes samples 2 and 3, and column 2 takes
            // 4 to 6. The ranges meet without gaps, and the last one ends at count.
            const int from = x * count / columns;
            const int to = std::max(from + 1, (x + 1) * count / columns);
            const auto [low, high] =
                std::minmax_element(samples.begin() + from, samples.begin() + to);
            int top = yOf(*high);
            int bottom = yOf(*low);
            // If the bar before covers rows 10 to 20 and this one 40 to 50, it is stretched to 20
            // to 50, so a steep edge leaves no hole.
            if (lastBottom >= lastTop) {
                top = std::min(top, lastBottom);
                bottom = std::max(bottom, lastTop);
            }
            picture_.Bar(x, top, bottom, colour);
            lastTop = top;
            lastBottom = bottom;
        }
    }
    p.drawImage(0, 0, picture_.Image());
}

SpectrumWidget::SpectrumWidget(const SignalViewModel& model, QWidget* parent)
    : QWidget(parent), model_(model) {
    setMinimumSize(360, 180);
    // Without tracking, Qt sends move events only while a button is held, and the cursor would not
    // follow a free mouse.
    setMouseTracking(true);
    setAttribute(Qt::WA_OpaquePaintEvent);
}

// Equal steps in x multiply the frequency by equal factors. At a rate of 48000 the axis ends at
// 24000 Hz and its middle is about 490 Hz, the geometric mean with 10 Hz. Positions outside the
// widget, as in a drag, give the nearest end.
double SpectrumWidget::FrequencyAt(int x) const {
    const double highest = model_.Rate() / 2.0;
    const double f = std::clamp(static_cast<double>(x) / std::max(width() - 1, 1), 0.0, 1.0);
    return kLowestHz * std::pow(highest / kLowestHz, f);
}

// Frequencies below the axis land on column 0, but those above half the rate land past the right
// edge. The model's lowest rate of 1000 keeps the divisor above zero.
int SpectrumWidget::XOf(double hz) const {
    const double highest = model_.Rate() / 2.0;
    const double f = std::log(std::max(hz, kLowestHz) / kLowestHz) / std::log(highest / kLowestHz);
    return static_cast<int>(std::lround(f * (width() - 1)));
}

void SpectrumWidget::SetCursorHz(double hz) {
    cursorHz_ = hz;
    update();
    emit CursorMoved(hz);
}

void SpectrumWidget::mouseMoveEvent(QMouseEvent* event) {
    SetCursorHz(FrequencyAt(event->position().toPoint().x()));
}

void SpectrumWidget::mousePressEvent(QMouseEvent* event) {
    SetCursorHz(FrequencyAt(event->position().toPoint().x()));
}

void SpectrumWidget::paintEvent(QPaintEvent*) {
    QPainter p(this);
    const auto yOf = [&](double dbfs) {
        return static_cast<int>(std::clamp(dbfs / kFloorDbfs, 0.0, 1.0) * (height() - 1));
    };
    // The rate is the key because it moves the frequency lines even when the size stays the same.
    picture_.Begin(background_.For(size(), model_.Rate(), [&](QPainter& b) {
        b.fillRect(rect(), kBackground);
        for (int db = 0; db >= kFloorDbfs; db -= 20) {
            b.setPen(kGrid);
            b.drawLine(0, yOf(db), width(), yOf(db));
            b.setPen(kLabel);
            b.drawText(2, yOf(db) + 12, QString::number(db) + QStringLiteral(" dBFS"));
        }
        for (double decade = 10.0; decade < model_.Rate() / 2.0; decade *= 10.0) {
            for (int m = 1; m < 10; ++m) {
                const int x = XOf(decade * m);
                b.setPen(m == 1 ? kLabel : kGrid);
                b.drawLine(x, 0, x, height());
                if (m == 1)
                    b.drawText(x + 2, height() - 4,
                               decade >= 1000
                                   ? QString::number(decade / 1000) + QStringLiteral(" kHz")
                                   : QString::number(decade) + QStringLiteral(" Hz"));
            }
        }
    }));
    // Each column shows the largest level of the bins it covers; which bins
    // those are changes only with the size and the rate.
    const std::size_t bins = model_.Spectrum(0).size();
    const auto columns = static_cast<std::size_t>(width());
    if (columnBins_.size() != columns + 1 || columnsFor_ != model_.Rate() ||
        columnBinCount_ != bins) {
        // One entry more than there are columns gives the last column an end as well. The limit of
        // bins - 1 keeps the indices valid where rounding would go past the last bin.
        columnBins_.resize(columns + 1);
        for (std::size_t x = 0; x <= columns; ++x)
            columnBins_[x] =
                std::min(bins - 1, static_cast<std::size_t>(std::lround(
                                       FrequencyAt(static_cast<int>(x)) / model_.BinHz())));
        columnsFor_ = model_.Rate();
        columnBinCount_ = bins;
    }
    // Each column is a bar from the level of the column before to its own:
    // the trace as a line would draw it.
    const auto trace = [&](const std::vector<float>& levels, const QColor& colour) {
        int last = -1;
        for (std::size_t x = 0; x < columns; ++x) {
            const auto from = levels.begin() + static_cast<std::ptrdiff_t>(columnBins_[x]);
            const auto to = levels.begin() + static_cast<std::ptrdiff_t>(columnBins_[x + 1]);
            // The end bin is included: entries 10 and 13 cover bins 10 to 13. At low frequencies
            // neighbouring columns often share a bin, and the range would otherwise be empty.
            const int y = yOf(*std::max_element(from, std::max(from, to) + 1));
            picture_.Bar(static_cast<int>(x), last < 0 ? y : last, y, colour.rgb());
            last = y;
        }
    };
    // Held peaks go first, so the live traces stay visible where both meet.
    if (model_.SpectrumHold()) {
        for (int c = 0; c < SignalViewModel::kChannels; ++c)
            trace(model_.SpectrumPeaks(c), kHold);
    }
    for (int c = SignalViewModel::kChannels - 1; c >= 0; --c)
        trace(model_.Spectrum(c), ChannelColour(c));
    p.drawImage(0, 0, picture_.Image());
    if (cursorHz_ > 0.0) {
        p.setPen(QPen(Qt::white, 1, Qt::DashLine));
        // The cursor is kept as a frequency and placed anew at each paint, so it stays on its tone
        // when the size or the rate changes.
        const int x = XOf(cursorHz_);
        p.drawLine(x, 0, x, height());
    }
}

} // namespace orvane
