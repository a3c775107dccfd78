// SPDX-License-Identifier: GPL-3.0-or-later
#include "resources/resource_paths.h"
#include "ui/program_icon.h"
#include "ui/wave_bitmaps.h"

#include <QColor>
#include <QFile>
#include <QImage>
#include <QProcess>
#include <QTemporaryDir>
#include <algorithm>
#include <cstdlib>
#include <gtest/gtest.h>
#include <set>
#include <stdexcept>

namespace orvane {
namespace {

// Colours of the oscilloscope pictures.
const QRgb Black = qRgb(0, 0, 0);
// Traces of the three tones (SINE, SQUARE, TRIANGULAR).
const QRgb BrightGreen = qRgb(0, 255, 0);
const QRgb White = qRgb(255, 255, 255);

// True for a green of 1 to 159 with no red or blue, which leaves out both the black screen (0) and
// the bright green trace (255).
bool IsDarkGreen(QRgb c) {
    return qRed(c) == 0 && qBlue(c) == 0 && qGreen(c) > 0 && qGreen(c) < 160;
}
// A range and not one fixed colour. White has full red and blue too, but its green of 255 is above
// the limit of 199.
bool IsPink(QRgb c) {
    return qRed(c) == 255 && qGreen(c) > 64 && qGreen(c) < 200 && qBlue(c) > 128;
}

// Gathers the distinct colours of a picture. Alpha is set to opaque, because the constants made by
// qRgb are opaque and would not equal the same colour with another alpha.
std::set<QRgb> Colours(const QImage& image) {
    std::set<QRgb> colours;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            colours.insert(image.pixel(x, y) | 0xff000000u);
    return colours;
}

// Looks for the files alone, so a missing resource shows up here by name and not only as a failed
// picture later.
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
        // QImage's comparison takes the pixel format into account, so both sides are brought to
        // the same one first.
        EXPECT_EQ(image.convertToFormat(QImage::Format_RGB32),
                  direct.convertToFormat(QImage::Format_RGB32));

        const std::set<QRgb> colours = Colours(image);
        EXPECT_EQ(image.pixel(0, 0) | 0xff000000u, Black); // the screen
        // Counts distinct dark greens and not pixels: each colour of the set adds 0 or 1, so axes
        // drawn in two shades would give 2.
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
        // Each picture is checked for what it must not have as well. For SQUARE (i = 1) green must
        // be there while white and pink must be missing.
        EXPECT_EQ(white, i == 3);
        EXPECT_EQ(pink, i == 4);
    }
}

TEST(WavePictures, AllDiffer) {
    const auto& pictures = WaveBitmaps();
    // b starts behind a, so each of the 10 pairs is compared once and no picture with itself.
    for (int a = 0; a < 5; ++a)
        for (int b = a + 1; b < 5; ++b)
            EXPECT_NE(pictures[a].toImage(), pictures[b].toImage()) << a << " " << b;
}

TEST(WavePictures, LoadedOnce) {
    // Compares addresses: both calls must return the same object, not an equal copy.
    EXPECT_EQ(&WaveBitmaps(), &WaveBitmaps());
}

// A high-density screen (device pixel ratio 2) draws the picture made at
// twice the size, the same oscilloscope in the same colours, not an enlarged
// copy; a normal screen keeps the 16 x 16 picture.
TEST(WavePictures, IconsCarryAPictureAtTwiceTheSize) {
    const char* names[] = {"SINE", "SQUARE", "TRIANGULAR", "WHITE", "PINK"};
    for (int i = 0; i < 5; ++i) {
        SCOPED_TRACE(names[i]);
        const QIcon icon = WaveIcon(i);
        const QImage normal = icon.pixmap(QSize(16, 16), 1.0).toImage();
        // The size is given in logical pixels, so 16 x 16 at ratio 2 comes out as 32 x 32 real
        // ones.
        const QImage dense = icon.pixmap(QSize(16, 16), 2.0).toImage();
        ASSERT_EQ(dense.size(), QSize(32, 32));
        EXPECT_EQ(normal.convertToFormat(QImage::Format_RGB32),
                  WaveBitmaps()[i].toImage().convertToFormat(QImage::Format_RGB32));
        const QImage twice(QString(":/pictures/%1@2x.xpm").arg(names[i]));
        EXPECT_EQ(dense.convertToFormat(QImage::Format_RGB32),
                  twice.convertToFormat(QImage::Format_RGB32));
        // Compares the sets of colours, not the pixels, so the larger picture may be drawn
        // differently but may not bring in blended shades.
        EXPECT_EQ(Colours(twice), Colours(WaveBitmaps()[i].toImage()))
            << "the same screen, axes and trace colours";
        // scaled() without further arguments repeats pixels, here each as a 2 x 2 block; a large
        // picture made that way would be equal and fail.
        EXPECT_NE(dense.convertToFormat(QImage::Format_RGB32),
                  normal.scaled(32, 32).convertToFormat(QImage::Format_RGB32))
            << "drawn anew, not enlarged";
    }
    // Only 0 to 4 are waveforms; the indexes just outside both ends must throw.
    EXPECT_THROW(WaveIcon(5), std::runtime_error);
    EXPECT_THROW(WaveIcon(-1), std::runtime_error);
}

TEST(ProgramIconTest, HasEveryInstalledSize) {
    const QIcon icon = ProgramIcon();
    ASSERT_FALSE(icon.isNull());
    for (int size : ProgramIconSizes) {
        SCOPED_TRACE(size);
        const QImage image(QString::fromUtf8(ProgramIconResource(size)));
        ASSERT_EQ(image.size(), QSize(size, size));
        // In premultiplied form a fully transparent pixel is all zero, so colours hidden behind
        // alpha 0 cannot make the pictures differ.
        const auto premultiplied = QImage::Format_ARGB32_Premultiplied;
        EXPECT_TRUE(icon.pixmap(QSize(size, size), 1.0).toImage().convertToFormat(premultiplied) ==
                    image.convertToFormat(premultiplied))
            << "the picture made for this size";
    }
    // A size outside ProgramIconSizes has no resource and gives a null pointer.
    EXPECT_EQ(ProgramIconResource(20), nullptr);
    // A high-density screen gets the picture made for its pixels.
    EXPECT_EQ(icon.pixmap(QSize(32, 32), 2.0).toImage().size(), QSize(64, 64));
}

// The PNG sizes are kept in the repository: they must still be the SVG's
// rendering (a changed SVG needs resources/icons/render_icons.sh run again).
TEST(ProgramIconTest, PngSizesAreRenderedFromTheSvg) {
    ASSERT_TRUE(QFile::exists(QStringLiteral(RSVG_CONVERT_PROGRAM))) << "rsvg-convert is missing";
    // The new renderings go to a temporary folder that is removed with dir, so the kept pictures
    // are only read.
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    for (int size : ProgramIconSizes) {
        SCOPED_TRACE(size);
        const QString out = dir.filePath(QString("%1.png").arg(size));
        QProcess rsvg;
        rsvg.start(QStringLiteral(RSVG_CONVERT_PROGRAM),
                   {"-w", QString::number(size), "-h", QString::number(size),
                    QStringLiteral(ORVANE_ICON_SVG), "-o", out});
        // Waits up to 30 seconds; the result is also false when the program could not be started.
        ASSERT_TRUE(rsvg.waitForFinished(30000));
        ASSERT_EQ(rsvg.exitCode(), 0) << rsvg.readAllStandardError().toStdString();
        const QImage fresh = QImage(out).convertToFormat(QImage::Format_ARGB32);
        const QImage kept = QImage(QString::fromUtf8(ProgramIconResource(size)))
                                .convertToFormat(QImage::Format_ARGB32);
        // Must hold before the loop, which reads both pictures at the same coordinates. A
        // rendering that could not be loaded has size 0 x 0 and stops here.
        ASSERT_EQ(fresh.size(), kept.size());
        int worst = 0; // largest difference of a channel, allowing for rounding
        for (int y = 0; y < kept.height(); ++y)
            for (int x = 0; x < kept.width(); ++x) {
                const QRgb a = fresh.pixel(x, y);
                const QRgb b = kept.pixel(x, y);
                worst =
                    std::max({worst, std::abs(qRed(a) - qRed(b)), std::abs(qGreen(a) - qGreen(b)),
                              std::abs(qBlue(a) - qBlue(b)), std::abs(qAlpha(a) - qAlpha(b))});
            }
        // The worst single channel of the whole picture decides: 100 against 108 still passes, 100
        // against 109 fails.
        EXPECT_LE(worst, 8);
    }
}

} // namespace
} // namespace orvane
