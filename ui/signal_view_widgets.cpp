#include "ui/signal_view_widgets.h"

#include "ui/signal_view_model.h"

#include <QMouseEvent>
#include <QPainter>
#include <algorithm>
#include <cmath>

namespace orvane {

namespace {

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
    const auto yOf = [&](double dbfs) {
        const double f = std::clamp(dbfs / kFloorDbfs, 0.0, 1.0);
        return top + static_cast<int>(f * (bottom - top));
    };
    const int barWidth = 22;
    p.drawPixmap(0, 0, background_.For(size(), 0, [&](QPainter& b) {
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
        p.setPen(QPen(ChannelColour(c), 2));
        p.drawLine(x, yOf(m.peakDbfs), x + barWidth, yOf(m.peakDbfs));
        p.setPen(QPen(kHold, 3));
        p.drawLine(x, yOf(m.holdDbfs), x + barWidth, yOf(m.holdDbfs));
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
    // A grid without text: drawn each time, cheaper than copying a picture of it.
    p.fillRect(rect(), kBackground);
    p.setPen(kGrid);
    for (int i = 1; i < 10; ++i)
        p.drawLine(width() * i / 10, 0, width() * i / 10, height());
    for (int i = 1; i < 4; ++i)
        p.drawLine(0, height() * i / 4, width(), height() * i / 4);
    const double half = (height() - 1) / 2.0;
    for (int c = SignalViewModel::kChannels - 1; c >= 0; --c) {
        const std::vector<float>& samples = model_.Scope(c);
        const auto count = static_cast<int>(samples.size());
        if (count < 2)
            continue;
        // Where samples are denser than pixels, each column gets the lowest
        // and the highest of its samples: the same picture for far fewer points.
        line_.clear();
        const int columns = std::min(count, width());
        for (int x = 0; x < columns; ++x) {
            const int from = x * count / columns;
            const int to = std::max(from + 1, (x + 1) * count / columns);
            const auto [low, high] =
                std::minmax_element(samples.begin() + from, samples.begin() + to);
            const int px = columns == count ? x * (width() - 1) / (count - 1) : x;
            line_ << QPoint(px, static_cast<int>(half - *high * half));
            if (to - from > 1)
                line_ << QPoint(px, static_cast<int>(half - *low * half));
        }
        p.setPen(QPen(ChannelColour(c), 0));
        p.drawPolyline(line_);
    }
}

SpectrumWidget::SpectrumWidget(const SignalViewModel& model, QWidget* parent)
    : QWidget(parent), model_(model) {
    setMinimumSize(360, 180);
    setMouseTracking(true);
    setAttribute(Qt::WA_OpaquePaintEvent);
}

double SpectrumWidget::FrequencyAt(int x) const {
    const double highest = model_.Rate() / 2.0;
    const double f = std::clamp(static_cast<double>(x) / std::max(width() - 1, 1), 0.0, 1.0);
    return kLowestHz * std::pow(highest / kLowestHz, f);
}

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
    p.drawPixmap(0, 0, background_.For(size(), model_.Rate(), [&](QPainter& b) {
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
        columnBins_.resize(columns + 1);
        for (std::size_t x = 0; x <= columns; ++x)
            columnBins_[x] =
                std::min(bins - 1, static_cast<std::size_t>(std::lround(
                                       FrequencyAt(static_cast<int>(x)) / model_.BinHz())));
        columnsFor_ = model_.Rate();
        columnBinCount_ = bins;
    }
    const auto trace = [&](const std::vector<float>& levels) {
        line_.clear();
        for (std::size_t x = 0; x < columns; ++x) {
            const auto from = levels.begin() + static_cast<std::ptrdiff_t>(columnBins_[x]);
            const auto to = levels.begin() + static_cast<std::ptrdiff_t>(columnBins_[x + 1]);
            line_ << QPoint(static_cast<int>(x),
                            yOf(*std::max_element(from, std::max(from, to) + 1)));
        }
        p.drawPolyline(line_);
    };
    if (model_.SpectrumHold()) {
        p.setPen(QPen(kHold, 0));
        for (int c = 0; c < SignalViewModel::kChannels; ++c)
            trace(model_.SpectrumPeaks(c));
    }
    for (int c = SignalViewModel::kChannels - 1; c >= 0; --c) {
        p.setPen(QPen(ChannelColour(c), 0));
        trace(model_.Spectrum(c));
    }
    if (cursorHz_ > 0.0) {
        p.setPen(QPen(Qt::white, 1, Qt::DashLine));
        const int x = XOf(cursorHz_);
        p.drawLine(x, 0, x, height());
    }
}

} // namespace orvane
