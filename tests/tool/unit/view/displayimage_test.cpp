// SPDX-License-Identifier: LGPL-2.1-or-later
// Tests of CDisplayImage: each frame depth turned into the picture the view paints, pixel by pixel.
#include "view/displayimage.h"

#include <QtCore/QtEndian>

#include <gtest/gtest.h>

#include <cstdlib>

namespace {

constexpr int Width = 3; // odd, and unlike the height, so a wrong stride or a transposition shows
constexpr int Height = 2;

// Every byte differs from its neighbours, so swapped channels, bytes or rows show.
CFrameImage makeFrame(int nBitsPerPixel)
{
    CFrameImage frame;
    frame.nWidth = Width;
    frame.nHeight = Height;
    frame.nBitsPerPixel = nBitsPerPixel;
    frame.baPixels.resize(static_cast<int>(frame.byteCount()));
    for (int i = 0; i < frame.baPixels.size(); ++i)
        frame.baPixels[i] = static_cast<char>((i * 37 + 11) & 0xFF);
    return frame;
}

// What the screen should show: a gray sample as that gray (a 16-bit one scaled to 8 bits),
// colour as R, G, B.
QRgb expectedColour(const CFrameImage& frame, int nX, int nY)
{
    const uchar* p = reinterpret_cast<const uchar*>(frame.baPixels.constData()) + (nY * Width + nX) * frame.bytesPerPixel();
    switch (frame.nBitsPerPixel) {
    case 8: return qRgb(p[0], p[0], p[0]);
    case 16: {
        const int nGray = qRound(qFromUnaligned<quint16>(p) / 257.0);
        return qRgb(nGray, nGray, nGray);
    }
    default: return qRgb(p[0], p[1], p[2]);
    }
}

// Within one step of rounding on each channel.
bool isAlike(QRgb nShown, QRgb nExpected)
{
    return std::abs(qRed(nShown) - qRed(nExpected)) <= 1 && std::abs(qGreen(nShown) - qGreen(nExpected)) <= 1
        && std::abs(qBlue(nShown) - qBlue(nExpected)) <= 1;
}

class DisplayImageDepthTest : public ::testing::TestWithParam<int> {};

// Catches a depth shown in the wrong format: 16-bit samples by the wrong byte, colour
// channels swapped, the alpha byte taken for a colour, or rows at the wrong stride.
TEST_P(DisplayImageDepthTest, ShowsEveryPixelAsTheCameraSentIt)
{
    const CFrameImage frame = makeFrame(GetParam());
    const QImage image = CDisplayImage::fromFrame(frame);
    ASSERT_FALSE(image.isNull());
    ASSERT_EQ(image.size(), QSize(Width, Height));
    for (int y = 0; y < Height; ++y) {
        for (int x = 0; x < Width; ++x)
            EXPECT_TRUE(isAlike(image.pixel(x, y), expectedColour(frame, x, y))) << "at " << x << "," << y;
    }
}

INSTANTIATE_TEST_SUITE_P(Depths, DisplayImageDepthTest, ::testing::Values(8, 16, 24, 32),
    [](const ::testing::TestParamInfo<int>& testInfo) { return "Bits" + std::to_string(testInfo.param); });

// Catches the picture still reading the frame's buffer after the frame has moved on.
TEST(DisplayImageTest, OwnsItsPixels)
{
    CFrameImage frame = makeFrame(8);
    const QImage image = CDisplayImage::fromFrame(frame);
    const QRgb before = image.pixel(0, 0);
    frame.baPixels.fill('\x5A');
    EXPECT_EQ(image.pixel(0, 0), before);
}

struct BadFrame {
    const char* name;
    int nBitsPerPixel;
    int nMissingBytes;
};

class DisplayImageBadFrameTest : public ::testing::TestWithParam<BadFrame> {};

// Catches a frame of an unknown depth, or one whose pixels fall short of its geometry, read
// past its end instead of refused.
TEST_P(DisplayImageBadFrameTest, GivesNoPicture)
{
    CFrameImage frame = makeFrame(8);
    frame.nBitsPerPixel = GetParam().nBitsPerPixel;
    frame.baPixels.resize(static_cast<int>(frame.byteCount()) - GetParam().nMissingBytes);
    EXPECT_TRUE(CDisplayImage::fromFrame(frame).isNull());
}

INSTANTIATE_TEST_SUITE_P(Frames, DisplayImageBadFrameTest,
    ::testing::Values(BadFrame{"TwelveBits", 12, 0}, BadFrame{"ShortGray", 8, 1}, BadFrame{"ShortColour", 24, 3},
                      BadFrame{"NoPixels", 8, Width * Height}),
    [](const ::testing::TestParamInfo<BadFrame>& testInfo) { return std::string(testInfo.param.name); });

} // namespace
