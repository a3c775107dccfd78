#include "ui/wave_bitmaps.h"

#include <QColor>
#include <QFile>
#include <QImage>
#include <gtest/gtest.h>
#include <set>

namespace orvane {
namespace {

// Colours of the oscilloscope pictures.
const QRgb Black = qRgb(0, 0, 0);
const QRgb BrightGreen = qRgb(0, 255, 0);
const QRgb White = qRgb(255, 255, 255);

bool IsDarkGreen(QRgb c) {
    return qRed(c) == 0 && qBlue(c) == 0 && qGreen(c) > 0 && qGreen(c) < 160;
}
bool IsPink(QRgb c) {
    return qRed(c) == 255 && qGreen(c) > 64 && qGreen(c) < 200 && qBlue(c) > 128;
}

std::set<QRgb> Colours(const QImage& image) {
    std::set<QRgb> colours;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            colours.insert(image.pixel(x, y) | 0xff000000u);
    return colours;
}

TEST(WavePictures, FiveResourcesCompiledIn) {
    for (const char* name : {"SINE", "SQUARE", "TRIANGULAR", "WHITE", "PINK"})
        EXPECT_TRUE(QFile::exists(QString(":/pictures/%1.xpm").arg(name))) << name;
}

TEST(WavePictures, LoadedInOrderAsSixteenBySixteenOscilloscopes) {
    const auto& pictures = WaveBitmaps();
    const char* names[] = {"SINE", "SQUARE", "TRIANGULAR", "WHITE", "PINK"};
    for (int i = 0; i < 5; ++i) {
        SCOPED_TRACE(names[i]);
        const QImage image = pictures[i].toImage();
        ASSERT_EQ(image.size(), QSize(16, 16));
        // Picture k belongs to waveform k - 1: the same pixels as its resource.
        const QImage direct(QString(":/pictures/%1.xpm").arg(names[i]));
        EXPECT_EQ(image.convertToFormat(QImage::Format_RGB32),
                  direct.convertToFormat(QImage::Format_RGB32));

        const std::set<QRgb> colours = Colours(image);
        EXPECT_EQ(image.pixel(0, 0) | 0xff000000u, Black); // the screen
        int darkGreen = 0;
        for (QRgb c : colours)
            darkGreen += IsDarkGreen(c);
        EXPECT_EQ(darkGreen, 1) << "one axis colour";
        const bool green = colours.count(BrightGreen) > 0;
        const bool white = colours.count(White) > 0;
        bool pink = false;
        for (QRgb c : colours)
            pink = pink || IsPink(c);
        // The trace: bright green for the three tones, white and pink for the noises.
        EXPECT_EQ(green, i < 3);
        EXPECT_EQ(white, i == 3);
        EXPECT_EQ(pink, i == 4);
    }
}

TEST(WavePictures, AllDiffer) {
    const auto& pictures = WaveBitmaps();
    for (int a = 0; a < 5; ++a)
        for (int b = a + 1; b < 5; ++b)
            EXPECT_NE(pictures[a].toImage(), pictures[b].toImage()) << a << " " << b;
}

TEST(WavePictures, LoadedOnce) {
    EXPECT_EQ(&WaveBitmaps(), &WaveBitmaps());
}

} // namespace
} // namespace orvane
