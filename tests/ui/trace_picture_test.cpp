// SPDX-License-Identifier: GPL-3.0-or-later
// The traces of the signal view are written into the picture's pixels by
// hand: every bar must land in its column, from row to row, and nothing may
// be written outside the picture.
#include "ui/signal_view_widgets.h"

#include <gtest/gtest.h>

namespace orvane {
namespace {

constexpr QRgb kBack = 0xff101418;
constexpr QRgb kInk = 0xff50c878;

QImage Background() {
    QImage image(5, 6, QImage::Format_RGB32);
    image.fill(kBack);
    return image;
}

// The rows of column x that carry the ink, as a string of '#' and '.'.
std::string Column(const QImage& image, int x) {
    std::string rows;
    for (int y = 0; y < image.height(); ++y)
        rows += image.pixel(x, y) == kInk ? '#' : '.';
    return rows;
}

struct BarCase {
    const char* what;
    int x, from, to;
    int column;
    const char* expected; // the column's rows afterwards
};

class TracePictureBars : public ::testing::TestWithParam<BarCase> {};

TEST_P(TracePictureBars, LandInTheirColumnAndNowhereElse) {
    const BarCase& c = GetParam();
    const QImage background = Background();
    TracePicture picture;
    picture.Begin(background);
    picture.Bar(c.x, c.from, c.to, kInk);
    EXPECT_EQ(Column(picture.Image(), c.column), c.expected) << c.what;
    for (int x = 0; x < background.width(); ++x) {
        if (x != c.column) {
            EXPECT_EQ(Column(picture.Image(), x), "......") << c.what << ", column " << x;
        }
    }
}

INSTANTIATE_TEST_SUITE_P(Cases, TracePictureBars,
                         ::testing::Values(BarCase{"top down", 1, 1, 3, 1, ".###.."},
                                           BarCase{"bottom up", 1, 3, 1, 1, ".###.."},
                                           BarCase{"one row", 4, 5, 5, 4, ".....#"},
                                           BarCase{"cut at the top and the bottom", 0, -4, 40, 0,
                                                   "######"},
                                           BarCase{"wholly above", 2, -3, -1, 2, "......"},
                                           BarCase{"wholly below", 2, 6, 9, 2, "......"},
                                           BarCase{"left of the picture", -1, 0, 5, 0, "......"},
                                           BarCase{"right of the picture", 5, 0, 5, 4, "......"}));

TEST(TracePicture, EachPictureStartsFromTheBackgroundAgain) {
    QImage background = Background();
    TracePicture picture;
    picture.Begin(background);
    picture.Bar(2, 0, 5, kInk);
    picture.Begin(background);
    EXPECT_EQ(picture.Image(), background);
    // A background of another size gives a picture of that size.
    background = QImage(3, 2, QImage::Format_RGB32);
    background.fill(kBack);
    picture.Begin(background);
    picture.Bar(2, 0, 1, kInk);
    EXPECT_EQ(picture.Image().size(), QSize(3, 2));
    EXPECT_EQ(Column(picture.Image(), 2), "##");
}

} // namespace
} // namespace orvane
