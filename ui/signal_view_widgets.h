// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QImage>
#include <QPainter>
#include <QPolygon>
#include <QWidget>
#include <vector>

namespace orvane {

class SignalViewModel;

// The pictures of the signal view, each painting what the model holds.
// What does not change from picture to picture (grid, scale, labels) is
// drawn once per size into a background: painting it for every picture
// would cost more than the whole analysis.

// A widget's background picture, drawn again only when its size or the
// value it depends on (the rate of a frequency axis) changes.
class PictureBackground {
public:
    template <class Draw> const QImage& For(QSize size, int key, Draw draw) {
        if (image_.size() != size || key_ != key) {
            image_ = QImage(size, QImage::Format_RGB32);
            key_ = key;
            QPainter painter(&image_);
            draw(painter);
        }
        return image_;
    }

private:
    QImage image_;
    int key_ = 0;
};

// A background with traces over it, each trace one vertical bar a column,
// written straight into the picture's pixels. Through the painter, a bar one
// pixel wide costs a fill call for each of its rows: that was most of what
// the view cost, for traces of dense sound.
class TracePicture {
public:
    // A new picture: the background's pixels.
    void Begin(const QImage& background);
    // Column x from row `from` to row `to`, both included, in either order;
    // what lies outside the picture is left out.
    void Bar(int x, int from, int to, QRgb colour);
    const QImage& Image() const { return image_; }

private:
    QImage image_;
};

// Two vertical meters (left, right) from -60 dBFS to 0 dBFS: the RMS level as
// a bar, the peak as a line, the held peak as a thicker line, and a red mark
// over a channel that clipped lately.
class LevelMetersWidget : public QWidget {
public:
    explicit LevelMetersWidget(const SignalViewModel& model, QWidget* parent = nullptr);
    static constexpr double kFloorDbfs = -60.0;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    const SignalViewModel& model_;
    PictureBackground background_;
};

// The triggered oscilloscope: both channels from -1 to 1 full scale.
class ScopeWidget : public QWidget {
public:
    explicit ScopeWidget(const SignalViewModel& model, QWidget* parent = nullptr);

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    const SignalViewModel& model_;
    QPolygon line_;
    PictureBackground background_;
    TracePicture picture_;
};

// The spectrum on a logarithmic frequency axis from 10 Hz to half the rate
// and a dBFS axis from 0 down to -120, with the held peaks when they are on,
// and a cursor that follows the mouse and reports its frequency.
class SpectrumWidget : public QWidget {
    Q_OBJECT
public:
    explicit SpectrumWidget(const SignalViewModel& model, QWidget* parent = nullptr);
    static constexpr double kLowestHz = 10.0;
    static constexpr double kFloorDbfs = -120.0;

    // The frequency at x and back, on the logarithmic axis.
    double FrequencyAt(int x) const;
    int XOf(double hz) const;
    // The cursor's frequency, 0 when none is set.
    double CursorHz() const { return cursorHz_; }
    void SetCursorHz(double hz);

signals:
    void CursorMoved(double hz);

protected:
    void paintEvent(QPaintEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;

private:
    const SignalViewModel& model_;
    double cursorHz_ = 0.0;
    PictureBackground background_;
    TracePicture picture_;
    std::vector<std::size_t> columnBins_; // the first bin of every column, and one past the last
    int columnsFor_ = 0;                  // the rate they were found for
    std::size_t columnBinCount_ = 0;
};

} // namespace orvane
