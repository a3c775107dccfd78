#pragma once

#include <QList>
#include <QPainter>
#include <QPixmap>
#include <QPolygon>
#include <QRect>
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
    template <class Draw> const QPixmap& For(QSize size, int key, Draw draw) {
        if (pixmap_.size() != size || key_ != key) {
            pixmap_ = QPixmap(size);
            key_ = key;
            QPainter painter(&pixmap_);
            draw(painter);
        }
        return pixmap_;
    }

private:
    QPixmap pixmap_;
    int key_ = 0;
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
    QList<QRect> bars_; // one bar per column of a trace
    PictureBackground background_;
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
    QList<QRect> bars_;                   // one bar per column of a trace
    std::vector<std::size_t> columnBins_; // the first bin of every column, and one past the last
    int columnsFor_ = 0;                  // the rate they were found for
    std::size_t columnBinCount_ = 0;
};

} // namespace orvane
