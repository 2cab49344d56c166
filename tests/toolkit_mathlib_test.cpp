/*
 * Checks plane geometry helpers against small inputs that can be worked out by hand. Angles go in
 * and come out in degrees. Results that pass through sine and cosine are compared within 1e-9,
 * while the rest are compared exactly or to the last few bits.
 */
#include <gtest/gtest.h>

#include "toolkit/mathlib.hpp"

namespace {

using mathlib::Point;

TEST(Geometry, DistancesAnglesAndClamps) {
    EXPECT_DOUBLE_EQ(mathlib::lengthOf({0, 0}, {3, 4}), 5);
    EXPECT_DOUBLE_EQ(mathlib::convertDegreesToRadians(180), std::numbers::pi);
    EXPECT_DOUBLE_EQ(mathlib::convertRadiansToDegrees(std::numbers::pi / 2), 90);
    EXPECT_EQ(mathlib::clamp(-1, 0, 5), 0);
    EXPECT_EQ(mathlib::clamp(7, 0, 5), 5);
    EXPECT_EQ(mathlib::clamp(3, 0, 5), 3);
    // The same downward direction reads 270 from one helper and -90 from the other, so their angle
    // ranges differ and they can't be swapped.
    EXPECT_DOUBLE_EQ(mathlib::angleOfPoint({0, -1}), 270);
    EXPECT_DOUBLE_EQ(mathlib::angleOf({0, 0}, {0, -1}), -90);
    EXPECT_DOUBLE_EQ(mathlib::angleBetweenPoints({1, 1}, {2, 1}), 0);
    // The difference is first minus second, wrapped to the short way round: 350 - 10 = 340, and
    // 340 - 360 = -20.
    EXPECT_DOUBLE_EQ(mathlib::smallestAngleDiff(350, 10), -20);
    EXPECT_NEAR(mathlib::angleAt({0, 0}, {1, 0}, {0, 1}), 90, 1e-9);
    EXPECT_DOUBLE_EQ(mathlib::percentageOf(200, 50), 25);
    EXPECT_DOUBLE_EQ(mathlib::fractionOf(200, 50), 0.25);
}

TEST(Geometry, RotationsReflectionsAndForces) {
    Point r = mathlib::rotateTo({1, 0}, 90);
    EXPECT_NEAR(r.x, 0, 1e-9);
    EXPECT_NEAR(r.y, 1, 1e-9);
    // The offset from the centre, (1, 0), turns into (0, 1), and adding (1, 1) back gives (1, 2).
    EXPECT_EQ(mathlib::rotateAboutPoint({2, 1}, {1, 1}, 90, true), (Point{1, 2}));
    Point m = mathlib::reflect({0, 0}, {1, 0}, {3, 2});
    EXPECT_NEAR(m.x, 3, 1e-9);
    EXPECT_NEAR(m.y, -2, 1e-9);
    // A force at 90 degrees has a negative y, which points up on a screen whose y grows downwards.
    Point f = mathlib::forcesByAngle(2, 90);
    EXPECT_NEAR(f.x, 0, 1e-9);
    EXPECT_NEAR(f.y, -2, 1e-9);
    // The vector is 5 long, so reaching 10 doubles it and x becomes 6.
    Point e = mathlib::extrudeToLen({0, 0}, {3, 4}, 10);
    EXPECT_NEAR(e.x, 6, 1e-9);
    EXPECT_EQ(mathlib::extrudeToLen({0, 0}, {3, 4}, 1, 10.0), (Point{3, 4}));
}

TEST(Geometry, SegmentsPolygonsAndCircles) {
    auto cross = mathlib::doLinesIntersect({0, 0}, {2, 2}, {0, 2}, {2, 0});
    ASSERT_TRUE(cross);
    EXPECT_EQ(*cross, (Point{1, 1}));
    EXPECT_FALSE(mathlib::doLinesIntersect({0, 0}, {1, 0}, {0, 1}, {1, 1}));
    EXPECT_EQ(mathlib::GetClosestPoint({0, 0}, {10, 0}, {5, 5}), (Point{5, 0}));
    mathlib::Polygon square = {{0, 0}, {10, 0}, {10, 10}, {0, 10}};
    EXPECT_TRUE(mathlib::pointInPolygon(square, {5, 5}));
    EXPECT_FALSE(mathlib::pointInPolygon(square, {15, 5}));
    EXPECT_TRUE(mathlib::pointInPolygons({{{20, 20}, {30, 20}, {30, 30}}, square}, {1, 1}));
    // Clockwise is meant as seen with y growing downwards; with y upwards this same order of
    // corners would run the other way.
    EXPECT_TRUE(mathlib::isPolyClockwise(square));
    EXPECT_TRUE(mathlib::pointInCircle({1, 0}, {0, 0}, 2));
    // A point exactly one radius from the centre counts as outside.
    EXPECT_FALSE(mathlib::pointInCircle({2, 0}, {0, 0}, 2));
    EXPECT_TRUE(mathlib::isOnRight({0, 0}, {1, 0}, {0, 1}).first);
    EXPECT_TRUE(mathlib::isPointInAngle({0, 0}, {1, 0}, {0, 1}, {1, 1}));
    EXPECT_EQ(mathlib::midPointOfShape({0, 0, 10, 0, 10, 10, 0, 10}), (Point{5, 5}));
    EXPECT_EQ(mathlib::midPointOfRect({0, 0}, {4, 2}), (Point{2, 1}));
}

}  // namespace
