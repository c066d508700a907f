/*
 * Checks the desktop views' pure geometry helpers against fixed numbers: the ground view's row
 * marker and resize grip, the level indicator's stored value, label, warning and bar width, and
 * the custom view's progress wedge, split divider limits, title bar placement and cell image
 * rectangle.
 */
#include "desktop/kit/CustomViewGeometry.h"
#include "desktop/kit/GroundViewGeometry.h"
#include "desktop/kit/LevelIndicatorValue.h"

#include <gtest/gtest.h>

TEST(GroundViewGeometry, MarkerMovesOneRowPitchPerRowAndStopsAtTheFourthPlace)
{
    // Each row adds 52 to a start of 101, so row 2 gives 101 + 2 × 52 = 205. Rows past 3 stay at
    // 257, and a negative row stays at 101.
    const std::pair<int, double> offsets[] = {{0, 101}, {1, 153}, {2, 205}, {3, 257}, {7, 257}, {-1, 101}};
    for (const auto &[row, offset] : offsets)
        EXPECT_DOUBLE_EQ(GroundViewGeometry::markerOffset(row), offset) << row;
    EXPECT_DOUBLE_EQ(GroundViewGeometry::markerRect(2).top() - GroundViewGeometry::markerRect(1).top(), 52.0);
    EXPECT_EQ(GroundViewGeometry::markerRect(0).size(), QSizeF(5, 48));
}

TEST(GroundViewGeometry, ResizeStaysWithinTheWindowLimits)
{
    const QSizeF start(800, 600), minimum(700, 500), maximum(1200, 900);
    struct Case
    {
        QPointF delta;
        QSizeF size;
    };
    // Each drag delta is added to the 800 × 600 start and the result is held between 700 × 500 and
    // 1200 × 900. For example, 900 added to both sides gives 1700 × 1500, which becomes 1200 ×
    // 900.
    const Case cases[] = {
        {{50, 40}, {850, 640}},
        {{-400, -300}, {700, 500}},  // dragged below the minimum: stops there
        {{900, 900}, {1200, 900}},
        {{0, 0}, {800, 600}},
    };
    for (const Case &c : cases)
        EXPECT_EQ(GroundViewGeometry::resizedSize(start, c.delta, minimum, maximum), c.size);
    // The 16 × 16 grip sits 21.5 back from the bottom-right corner, at 778.5, 578.5.
    EXPECT_EQ(GroundViewGeometry::gripRect({800, 600}), QRectF(800 - 21.5, 600 - 21.5, 16, 16));
}

TEST(LevelIndicatorValue, ClampsHighValuesIgnoresNegativeOnesAndWarnsFrom99)
{
    LevelIndicatorValue value;
    value.setPercentage(42);
    EXPECT_EQ(value.text(), "42 %");
    value.setPercentage(150);
    EXPECT_EQ(value.storedPercentage(), 100);
    EXPECT_EQ(value.text(), "100 %");
    EXPECT_TRUE(value.isWarning());
    EXPECT_DOUBLE_EQ(value.barWidth(200), 200);
    value.setPercentage(-5);
    EXPECT_EQ(value.storedPercentage(), 100) << "a negative value changes nothing";
    value.setPercentage(0);
    EXPECT_EQ(value.text(), "0 %");
    // percentage() is the drawn value, while text() and storedPercentage() keep the set one. That
    // is why barWidth(200) gives 2 for a stored 0.
    EXPECT_EQ(value.percentage(), 1) << "an empty bar is still drawn 1 % wide";
    EXPECT_DOUBLE_EQ(value.barWidth(200), 2);
    value.setPercentage(98);
    EXPECT_FALSE(value.isWarning());
    value.setPercentage(99);
    EXPECT_TRUE(value.isWarning());
}

TEST(CustomViewGeometry, ProgressWedgeAndSplitLimitsAndTitleBarPlacement)
{
    // The wedge is the value's share of the range times 360 degrees, so 50 of 0..100 gives 180.
    EXPECT_DOUBLE_EQ(CustomViewGeometry::progressWedgeDegrees(50, 0, 100), 180);
    EXPECT_DOUBLE_EQ(CustomViewGeometry::progressWedgeDegrees(100, 0, 100), 360);
    EXPECT_DOUBLE_EQ(CustomViewGeometry::progressWedgeDegrees(0, 0, 100), 0);
    EXPECT_DOUBLE_EQ(CustomViewGeometry::progressWedgeDegrees(5, 5, 5), 0) << "an empty range draws no wedge";

    const auto sideBySide = CustomViewGeometry::splitDividerRange(0, 1000, 1000, true);
    EXPECT_DOUBLE_EQ(sideBySide.minimum, 500);
    EXPECT_DOUBLE_EQ(sideBySide.maximum, 550);
    const auto stacked = CustomViewGeometry::splitDividerRange(0, 600, 600, false);
    EXPECT_DOUBLE_EQ(stacked.minimum, 160);
    EXPECT_DOUBLE_EQ(stacked.maximum, 480);

    EXPECT_DOUBLE_EQ(CustomViewGeometry::titleBarViewX(900, 180), 700) << "x asked for does not move the view";
    EXPECT_TRUE(CustomViewGeometry::titleBarViewFollowsRightEdge(300, 500));
    EXPECT_FALSE(CustomViewGeometry::titleBarViewFollowsRightEdge(200, 500));

    EXPECT_EQ(CustomViewGeometry::cellImageRect({10, 20, 200, 21}), QRectF(13, 23, 16, 16));
}
