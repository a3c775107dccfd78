#include "ui/signal_view_widgets.h"

#include "ui/signal_view_model.h"

#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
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
}

void LevelMetersWidget::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.fillRect(rect(), kBackground);
    const int top = 18;
    const int bottom = height() - 18;
    const auto yOf = [&](double dbfs) {
        const double f = std::clamp(dbfs / kFloorDbfs, 0.0, 1.0);
        return top + static_cast<int>(f * (bottom - top));
    };
    p.setPen(kGrid);
    for (int db = 0; db >= kFloorDbfs; db -= 10) {
        p.drawLine(0, yOf(db), width(), yOf(db));
        p.setPen(kLabel);
        p.drawText(2, yOf(db) - 1, QString::number(db));
        p.setPen(kGrid);
    }
    const int barWidth = 22;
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
        p.setPen(kLabel);
        p.drawText(QRect(x, bottom + 2, barWidth, 16), Qt::AlignCenter,
                   c == 0 ? QStringLiteral("L") : QStringLiteral("R"));
    }
}

ScopeWidget::ScopeWidget(const SignalViewModel& model, QWidget* parent)
    : QWidget(parent), model_(model) {
    setMinimumSize(240, 160);
}

void ScopeWidget::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.fillRect(rect(), kBackground);
    p.setPen(kGrid);
    for (int i = 1; i < 10; ++i)
        p.drawLine(width() * i / 10, 0, width() * i / 10, height());
    for (int i = 1; i < 4; ++i)
        p.drawLine(0, height() * i / 4, width(), height() * i / 4);
    p.setRenderHint(QPainter::Antialiasing);
    for (int c = SignalViewModel::kChannels - 1; c >= 0; --c) {
        const std::vector<float>& samples = model_.Scope(c);
        if (samples.size() < 2)
            continue;
        QPainterPath path;
        const double xStep =
            static_cast<double>(width() - 1) / static_cast<double>(samples.size() - 1);
        const double half = (height() - 1) / 2.0;
        // Many samples per pixel: one point per sample would cost more than it shows.
        const std::size_t step =
            std::max<std::size_t>(1, samples.size() / (2 * std::max(width(), 1)));
        for (std::size_t i = 0; i < samples.size(); i += step) {
            const QPointF point(static_cast<double>(i) * xStep, half - samples[i] * half);
            if (i == 0)
                path.moveTo(point);
            else
                path.lineTo(point);
        }
        p.setPen(QPen(ChannelColour(c), 1.2));
        p.drawPath(path);
    }
}

SpectrumWidget::SpectrumWidget(const SignalViewModel& model, QWidget* parent)
    : QWidget(parent), model_(model) {
    setMinimumSize(360, 180);
    setMouseTracking(true);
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
    p.fillRect(rect(), kBackground);
    const auto yOf = [&](double dbfs) {
        return std::clamp(dbfs / kFloorDbfs, 0.0, 1.0) * (height() - 1);
    };
    p.setPen(kGrid);
    for (int db = 0; db >= kFloorDbfs; db -= 20) {
        p.drawLine(0, static_cast<int>(yOf(db)), width(), static_cast<int>(yOf(db)));
        p.setPen(kLabel);
        p.drawText(2, static_cast<int>(yOf(db)) + 12,
                   QString::number(db) + QStringLiteral(" dBFS"));
        p.setPen(kGrid);
    }
    for (double decade = 10.0; decade < model_.Rate() / 2.0; decade *= 10.0) {
        for (int m = 1; m < 10; ++m) {
            const int x = XOf(decade * m);
            p.setPen(m == 1 ? kLabel : kGrid);
            p.drawLine(x, 0, x, height());
            if (m == 1)
                p.drawText(x + 2, height() - 4,
                           decade >= 1000 ? QString::number(decade / 1000) + QStringLiteral(" kHz")
                                          : QString::number(decade) + QStringLiteral(" Hz"));
        }
    }
    // Each column shows the largest level of the bins it covers.
    const double binHz = model_.BinHz();
    const auto column = [&](const std::vector<float>& levels, QPolygonF& line) {
        line.clear();
        for (int x = 0; x < width(); ++x) {
            auto from = static_cast<std::size_t>(std::lround(FrequencyAt(x) / binHz));
            auto to = static_cast<std::size_t>(std::lround(FrequencyAt(x + 1) / binHz));
            from = std::min(from, levels.size() - 1);
            to = std::clamp(to, from, levels.size() - 1);
            const float level =
                *std::max_element(levels.begin() + static_cast<std::ptrdiff_t>(from),
                                  levels.begin() + static_cast<std::ptrdiff_t>(to) + 1);
            line << QPointF(x, yOf(level));
        }
    };
    QPolygonF line;
    if (model_.SpectrumHold()) {
        p.setPen(QPen(kHold, 1));
        for (int c = 0; c < SignalViewModel::kChannels; ++c) {
            column(model_.SpectrumPeaks(c), line);
            p.drawPolyline(line);
        }
    }
    for (int c = SignalViewModel::kChannels - 1; c >= 0; --c) {
        column(model_.Spectrum(c), line);
        p.setPen(QPen(ChannelColour(c), 1));
        p.drawPolyline(line);
    }
    if (cursorHz_ > 0.0) {
        p.setPen(QPen(Qt::white, 1, Qt::DashLine));
        const int x = XOf(cursorHz_);
        p.drawLine(x, 0, x, height());
    }
}

} // namespace orvane
