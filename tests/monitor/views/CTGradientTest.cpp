// The gradient object of the drawing kit.

#include "monitor/views/drawing/CTGradient.h"

#include <gtest/gtest.h>

#include <cmath>

namespace {

using Color = CTGradient::Color;

// Opaque pure red and blue, components in red, green, blue, alpha order from 0 to 1.
const Color kRed{1, 0, 0, 1};
const Color kBlue{0, 0, 1, 1};

// Compares each channel within 1e-6 and labels a failure with `what`.
void expectColor(const Color &actual, const Color &expected, const char *what)
{
    EXPECT_NEAR(actual.red, expected.red, 1e-6) << what;
    EXPECT_NEAR(actual.green, expected.green, 1e-6) << what;
    EXPECT_NEAR(actual.blue, expected.blue, 1e-6) << what;
    EXPECT_NEAR(actual.alpha, expected.alpha, 1e-6) << what;
}

TEST(CTGradientTest, Evaluations)
{
    // Black to white at 0.25 gives 0.25 in every colour channel, so plain blending is linear per
    // channel.
    expectColor(CTGradient::gradientWithBeginningColor({0, 0, 0, 1}, {1, 1, 1, 1}).colorAtPosition(0.25),
                {0.25, 0.25, 0.25, 1}, "linear");
    expectColor(CTGradient().colorAtPosition(0.5), {1, 1, 1, 1}, "no stops: opaque white");

    const CTGradient redBlue = CTGradient::gradientWithBeginningColor(kRed, kBlue);
    // Red has hue 0 and blue 240; going up through the hues the midpoint is 120, green, while
    // going the other way round through 360 the midpoint is 300, magenta.
    expectColor(redBlue.gradientWithBlendingMode(CTGradient::Chromatic).colorAtPosition(0.5), {0, 1, 0, 1},
                "chromatic passes green (hue 120)");
    expectColor(redBlue.gradientWithBlendingMode(CTGradient::InverseChromatic).colorAtPosition(0.5), {1, 0, 1, 1},
                "inverse passes magenta (hue 300)");

    // A grey stop takes its neighbour's hue: grey to red keeps the hue of red.
    const CTGradient greyRed = CTGradient::gradientWithBeginningColor({0.5, 0.5, 0.5, 1}, kRed)
                                   .gradientWithBlendingMode(CTGradient::Chromatic);
    // A grey stop has no hue, so the blend keeps red's hue 0, and saturation runs from 0 to 1,
    // giving 0.5 at the middle.
    const CTGradient::Hsv middle = CTGradient::transformRGB_HSV(greyRed.colorAtPosition(0.5));
    EXPECT_NEAR(middle.hue, 0, 1e-6);
    EXPECT_NEAR(middle.saturation, 0.5, 1e-6);
}

TEST(CTGradientTest, HueTurnsAtThreeHundredSixty)
{
    // Hue 360 wraps round to the same red as hue 0.
    expectColor(CTGradient::transformHSV_RGB({360, 1, 1, 1}), kRed, "360 is red again");
    expectColor(CTGradient::transformHSV_RGB({0, 1, 1, 1}), kRed, "0");
    // Equal components have no hue, reported as NaN.
    EXPECT_TRUE(std::isnan(CTGradient::transformRGB_HSV({0.3, 0.3, 0.3, 1}).hue));
    // Red is largest and blue half of it, so the hue is 60 × (0 − 0.5) = −30, wrapped to 330.
    EXPECT_NEAR(CTGradient::transformRGB_HSV({1, 0, 0.5, 1}).hue, 330, 1e-6);
}

TEST(CTGradientTest, StopsKeepTheirOrderAndRangeErrorsSayWhich)
{
    // Stops are ordered by position: green at 0.2 comes first, then red and blue, both at 0.5, in
    // the order they were added.
    const CTGradient three =
        CTGradient().addColorStop(kRed, 0.5).addColorStop(kBlue, 0.5).addColorStop({0, 1, 0, 1}, 0.2);
    ASSERT_EQ(three.stops().size(), 3);
    EXPECT_EQ(three.stops()[1].color, kRed) << "equal positions keep the order they were added in";
    EXPECT_EQ(three.stops()[2].color, kBlue);

    CTGradient::RangeError error;
    // No stop sits at 0.7, so nothing is returned and the error names the method; the original
    // gradient is left as it was.
    EXPECT_FALSE(three.removeColorStopAtPosition(0.7, &error));
    EXPECT_TRUE(error.text.contains("removeColorStopAtPosition")) << error.text.toStdString();
    EXPECT_EQ(three.stops().size(), 3) << "nothing changes";
    // Of the two stops at 0.5 the first added, red, is removed, leaving green then blue.
    const auto removed = three.removeColorStopAtPosition(0.5);
    ASSERT_TRUE(removed);
    EXPECT_EQ(removed->stops().size(), 2);
    EXPECT_EQ(removed->stops()[1].color, kBlue) << "the first stop at that position goes";

    // Index 3 is past the last of three stops and −1 is below the first; each error names its
    // method.
    EXPECT_FALSE(three.colorStopAtIndex(3, &error));
    EXPECT_TRUE(error.text.contains("colorStopAtIndex")) << error.text.toStdString();
    EXPECT_FALSE(three.removeColorStopAtIndex(-1, &error));
    EXPECT_TRUE(error.text.contains("removeColorStopAtIndex"));
}

TEST(CTGradientTest, CodingRoundTrip)
{
    const CTGradient original =
        CTGradient::aquaSelectedGradient().gradientWithBlendingMode(CTGradient::InverseChromatic);
    const auto decoded = CTGradient::decode(original.encode());
    ASSERT_TRUE(decoded);
    EXPECT_EQ(decoded->stops(), original.stops());
    EXPECT_EQ(decoded->blendingMode(), CTGradient::InverseChromatic);
    QVariantMap damaged = original.encode();
    // A stored element count that does not match the encoded stops makes decoding fail.
    damaged.insert("CTGradientElementCount", 7);
    EXPECT_FALSE(CTGradient::decode(damaged));
    EXPECT_EQ(CTGradient::hydrogenSpectrumGradient().stops().size(), 12);
}

TEST(CTGradientTest, FillAxis)
{
    // At 0 degrees the axis runs along the full width and at 90 degrees along the full height.
    const QRectF rect(0, 0, 100, 50);
    EXPECT_EQ(CTGradient::fillAxis(rect, 0), QLineF(0, 0, 100, 0));
    EXPECT_EQ(CTGradient::fillAxis(rect, 90), QLineF(0, 0, 0, 50));
    // At 45 degrees the axis spans the rectangle's projection: through the centre, (w + h) / sqrt 2 long.
    const QLineF diagonal = CTGradient::fillAxis(rect, 45);
    // For the 100 × 50 rectangle the axis is 150 / √2, about 106.07 long, centred at (50, 25).
    EXPECT_NEAR(diagonal.length(), 150 / std::sqrt(2.0), 1e-9);
    EXPECT_NEAR(diagonal.center().x(), 50, 1e-9);
    EXPECT_NEAR(diagonal.center().y(), 25, 1e-9);
}

}  // namespace
