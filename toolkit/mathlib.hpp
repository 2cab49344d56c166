// Geometry helpers on points {x, y}; angles in degrees unless the name says radians.
#pragma once

#include <optional>
#include <utility>
#include <vector>

#include "platform/display.hpp"

namespace mathlib {

// Equality compares both coordinates exactly, so computed points that differ by a rounding error
// are unequal.
struct Point {
    double x = 0, y = 0;
    bool operator==(const Point&) const = default;
};
using Polygon = std::vector<Point>;

double lengthOf(Point a, Point b);
double convertDegreesToRadians(double d);
double convertRadiansToDegrees(double r);
double clamp(double v, double low, double high);
Point rotateTo(Point p, double angle);
Point rotateAboutPoint(Point p, Point centre, double angle, bool whole = false);
double angleOfPoint(Point p);  // 0 to 360
// The direction from a to b, 0 to 360, not the angle between two vectors; `angleOf` gives the same
// direction with a sign.
double angleBetweenPoints(Point a, Point b);
double angleOf(Point a, Point b);  // -180 to 180
Point extrudeToLen(Point origin, Point p, double length, std::optional<double> maximum = std::nullopt);
double smallestAngleDiff(double a, double b);
double angleAt(Point a, Point b, Point c);
bool isPointInAngle(Point a, Point b, Point c, Point p);
// b as a fraction of a, so 4 and 1 give 0.25; a must not be zero.
double fractionOf(double a, double b);
double percentageOf(double a, double b);
Point midPoint(const std::vector<Point>& points);
Point midPoint(const platform::GroupPtr& group);  // of the group's children
Point midPointOfRect(Point a, Point b);
// Reads x, y pairs in turn; an odd number left at the end is ignored.
Point midPointOfShape(const std::vector<double>& flat);
std::pair<bool, double> isOnRight(Point a, Point b, Point p);
Point reflect(Point a, Point b, Point p);
std::optional<Point> doLinesIntersect(Point a, Point b, Point c, Point d);
Point GetClosestPoint(Point a, Point b, Point p);
bool pointInCircle(Point p, Point centre, double radius);
bool pointInPolygon(const Polygon& polygon, Point p);
bool pointInPolygons(const std::vector<Polygon>& polygons, Point p);
bool isPolyClockwise(const Polygon& polygon);
struct FillOptions {
    // Fills the visible screen around the outline instead of its interior.
    bool outside = false;
    bool per_cell = false;
    // `cell_width` matters only with `per_cell` and must then be positive, as the fill advances by
    // it.
    double cell_width = 10, row_height = 10;
    // When unset, each rectangle gets its own random colour.
    std::optional<platform::Color> colour;
};
platform::GroupPtr polygonFill(const Polygon& points, const FillOptions& options);
Point forcesByAngle(double force, double angle);

}  // namespace mathlib
