/*
 * Plane geometry on points and angles, plus a routine that paints a polygon as rows of rectangles.
 * Angles are held in degrees and converted only around the trigonometric calls. With y growing
 * downwards, a positive cross product means a turn to the right, which the side and winding tests
 * rely on. For a fill, `polygonFill` cuts the outline along the middle of each row, pairs the
 * sorted crossings and passes each pair to `fill_span`; an outside fill first joins the screen
 * rectangle to the outline.
 */
#include "toolkit/mathlib.hpp"

#include <algorithm>
#include <cmath>
#include <numbers>

namespace mathlib {

namespace {
constexpr double kPi = std::numbers::pi;
// Twice the signed area of the triangle o, a, b: (0,0), (1,0), (0,1) gives 1, and swapping a and b
// gives -1.
double cross(Point o, Point a, Point b) {
    return (a.x - o.x) * (b.y - o.y) - (a.y - o.y) * (b.x - o.x);
}
}  // namespace

double lengthOf(Point a, Point b) {
    return std::hypot(b.x - a.x, b.y - a.y);
}

double convertDegreesToRadians(double d) {
    return d * kPi / 180;
}

double convertRadiansToDegrees(double r) {
    return r * 180 / kPi;
}

double clamp(double v, double low, double high) {
    if (v < low) return low;
    if (v > high) return high;
    return v;
}

Point rotateTo(Point p, double angle) {
    double r = convertDegreesToRadians(angle);
    return {p.x * std::cos(r) - p.y * std::sin(r), p.x * std::sin(r) + p.y * std::cos(r)};
}

Point rotateAboutPoint(Point p, Point centre, double angle, bool whole) {
    Point r = rotateTo({p.x - centre.x, p.y - centre.y}, angle);
    Point out{r.x + centre.x, r.y + centre.y};
    // Rounding comes after the shift back, so the final coordinates are whole even about a
    // fractional centre.
    if (whole) out = {std::round(out.x), std::round(out.y)};
    return out;
}

// `atan2` gives -180 to 180; negative results move up a turn, so (0, -1) gives 270, not -90.
double angleOfPoint(Point p) {
    double a = convertRadiansToDegrees(std::atan2(p.y, p.x));
    return a < 0 ? a + 360 : a;
}

double angleBetweenPoints(Point a, Point b) {
    return angleOfPoint({b.x - a.x, b.y - a.y});
}

double angleOf(Point a, Point b) {
    return convertRadiansToDegrees(std::atan2(b.y - a.y, b.x - a.x));
}

// Without `maximum` the result lies exactly `length` from the origin. With it, `length` becomes
// the lower limit: for 10 and 50, a distance of 5 becomes 10, 30 stays and 80 becomes 50.
Point extrudeToLen(Point origin, Point p, double length, std::optional<double> maximum) {
    double d = lengthOf(origin, p);
    double target = length;
    if (maximum) {
        if (d < length)
            target = length;
        else if (d > *maximum)
            target = *maximum;
        else
            return p;
    }
    // A point on the origin has no direction to extend along, and the division below needs a
    // non-zero distance.
    if (d == 0) return origin;
    double f = target / d;
    return {origin.x + (p.x - origin.x) * f, origin.y + (p.y - origin.y) * f};
}

// Signed turn from b to a: 350 and 10 differ by 340, which wraps to -20. Only one turn is
// corrected, so both angles should come from the same 360 degree range.
double smallestAngleDiff(double a, double b) {
    double d = a - b;
    if (d > 180)
        d -= 360;
    else if (d < -180)
        d += 360;
    return d;
}

// The angle at corner a by the cosine rule, 0 to 180 without a sign; b and c must both differ from
// a.
double angleAt(Point a, Point b, Point c) {
    double ab = lengthOf(a, b), ac = lengthOf(a, c), bc = lengthOf(b, c);
    return convertRadiansToDegrees(std::acos((ab * ab + ac * ac - bc * bc) / (2 * ab * ac)));
}

bool isPointInAngle(Point a, Point b, Point c, Point p) {
    // The two part angles add up to the whole only when p lies between the arms: in a 90 degree
    // corner, 30 + 60 passes and 20 + 110 does not. Rounding to whole degrees absorbs
    // floating-point error.
    return std::round(angleAt(a, b, c)) >= std::round(angleAt(a, b, p)) + std::round(angleAt(a, c, p));
}

double fractionOf(double a, double b) {
    return b / a;
}

double percentageOf(double a, double b) {
    return 100 * b / a;
}

Point midPoint(const std::vector<Point>& points) {
    Point sum;
    for (Point p : points) sum = {sum.x + p.x, sum.y + p.y};
    // Dividing by 1 for an empty list yields (0, 0) instead of NaN.
    double n = points.empty() ? 1 : static_cast<double>(points.size());
    return {sum.x / n, sum.y / n};
}

Point midPoint(const platform::GroupPtr& group) {
    std::vector<Point> points;
    for (auto& child : group->children()) points.push_back({child->x, child->y});
    return midPoint(points);
}

Point midPointOfRect(Point a, Point b) {
    return {(a.x + b.x) / 2, (a.y + b.y) / 2};
}

Point midPointOfShape(const std::vector<double>& flat) {
    std::vector<Point> points;
    for (size_t i = 0; i + 1 < flat.size(); i += 2) points.push_back({flat[i], flat[i + 1]});
    return midPoint(points);
}

std::pair<bool, double> isOnRight(Point a, Point b, Point p) {
    double c = cross(a, b, p);
    // The size of c is the distance from the line times the length of ab; a point on the line
    // counts as not right.
    return {c > 0, c};
}

Point reflect(Point a, Point b, Point p) {
    double dx = b.x - a.x, dy = b.y - a.y;
    double t = ((p.x - a.x) * dx + (p.y - a.y) * dy) / (dx * dx + dy * dy);
    Point q{a.x + t * dx, a.y + t * dy};  // the foot on the whole line, not only the segment
    return {2 * q.x - p.x, 2 * q.y - p.y};
}

std::optional<Point> doLinesIntersect(Point a, Point b, Point c, Point d) {
    double denom = (b.x - a.x) * (d.y - c.y) - (b.y - a.y) * (d.x - c.x);
    // Parallel segments report no crossing, even when they overlap.
    if (denom == 0) return std::nullopt;
    double t = ((c.x - a.x) * (d.y - c.y) - (c.y - a.y) * (d.x - c.x)) / denom;
    double u = ((c.x - a.x) * (b.y - a.y) - (c.y - a.y) * (b.x - a.x)) / denom;
    // t and u are the fractions along ab and cd; both must lie in 0 to 1, so touching end points
    // count.
    if (t < 0 || t > 1 || u < 0 || u > 1) return std::nullopt;
    return Point{a.x + t * (b.x - a.x), a.y + t * (b.y - a.y)};
}

Point GetClosestPoint(Point a, Point b, Point p) {
    double dx = b.x - a.x, dy = b.y - a.y;
    double len2 = dx * dx + dy * dy;
    if (len2 == 0) return a;
    // Clamping keeps the foot of the perpendicular on the segment, so points beyond an end get
    // that end.
    double t = std::clamp(((p.x - a.x) * dx + (p.y - a.y) * dy) / len2, 0.0, 1.0);
    return {a.x + t * dx, a.y + t * dy};
}

bool pointInCircle(Point p, Point centre, double radius) {
    return lengthOf(p, centre) < radius;
}

bool pointInPolygon(const Polygon& polygon, Point p) {
    bool inside = false;
    for (size_t i = 0, j = polygon.size() - 1; i < polygon.size(); j = i++) {
        Point a = polygon[i], b = polygon[j];
        // Counts edges crossed by a ray to the right; an odd count means inside. The y test also
        // skips horizontal edges, so the division never meets a zero height.
        if ((a.y > p.y) != (b.y > p.y) && p.x < (b.x - a.x) * (p.y - a.y) / (b.y - a.y) + a.x)
            inside = !inside;
    }
    return inside;
}

bool pointInPolygons(const std::vector<Polygon>& polygons, Point p) {
    return std::any_of(polygons.begin(), polygons.end(),
                       [&](const Polygon& poly) { return pointInPolygon(poly, p); });
}

bool isPolyClockwise(const Polygon& polygon) {
    double sum = 0;
    // Sums a fan of triangles from the first vertex, giving twice the signed area; a unit square
    // yields 2 or -2.
    for (size_t k = 0; k + 1 < polygon.size(); ++k) sum += cross(polygon[0], polygon[k], polygon[k + 1]);
    return sum > 0;
}

namespace {

// The outline with the screen rectangle spliced in at the vertex nearest the content origin.
Polygon with_outside(const Polygon& points) {
    const auto& m = platform::display::metrics();
    size_t nearest = 0;
    for (size_t i = 1; i < points.size(); ++i)
        if (lengthOf(points[i], {0, 0}) < lengthOf(points[nearest], {0, 0})) nearest = i;
    double x0 = m.screenOriginX, y0 = m.screenOriginY;
    double x1 = x0 + m.viewableContentWidth, y1 = y0 + m.viewableContentHeight;
    Polygon out(points.begin(), points.begin() + static_cast<long>(nearest) + 1);
    for (Point corner : {Point{x0, y0}, Point{x1, y0}, Point{x1, y1}, Point{x0, y1}, Point{x0, y0}})
        out.push_back(corner);
    // The nearest vertex is repeated, so the path leaves and returns along one seam, whose two
    // crossings cancel in the pairing.
    out.insert(out.end(), points.begin() + static_cast<long>(nearest), points.end());
    return out;
}

std::vector<double> crossings(const Polygon& poly, double y) {
    std::vector<double> xs;
    for (size_t i = 0, j = poly.size() - 1; i < poly.size(); j = i++) {
        Point a = poly[i], b = poly[j];
        if ((a.y > y) != (b.y > y)) xs.push_back(a.x + (y - a.y) * (b.x - a.x) / (b.y - a.y));
    }
    std::sort(xs.begin(), xs.end());
    return xs;
}

// Rectangles are placed by their centre. Per cell, the last one is trimmed: 0 to 25 with width 10
// gives 10, 10 and 5.
void fill_span(const platform::GroupPtr& g, double x0, double x1, double y, const FillOptions& o) {
    auto add = [&](double a, double b) {
        auto r = platform::display::newRect(g, (a + b) / 2, y + o.row_height / 2, b - a, o.row_height);
        if (o.colour)
            r->fill = *o.colour;
        else
            r->setFillColor(platform::random().unit(), platform::random().unit(), platform::random().unit());
    };
    if (!o.per_cell) return add(x0, x1);
    for (double x = x0; x < x1; x += o.cell_width) add(x, std::min(x + o.cell_width, x1));
}

}  // namespace

platform::GroupPtr polygonFill(const Polygon& points, const FillOptions& options) {
    auto group = platform::display::newGroup();
    // A zero or negative row height would keep the row loop from ever reaching the bottom.
    if (points.size() < 3 || options.row_height <= 0) return group;
    Polygon poly = options.outside ? with_outside(points) : points;
    auto [lo, hi] = std::minmax_element(poly.begin(), poly.end(), [](Point a, Point b) { return a.y < b.y; });
    for (double y = lo->y; y <= hi->y; y += options.row_height) {
        auto xs = crossings(poly, y + options.row_height / 2);
        for (size_t i = 0; i + 1 < xs.size(); i += 2) fill_span(group, xs[i], xs[i + 1], y, options);
    }
    return group;
}

Point forcesByAngle(double force, double angle) {
    // The negated angle makes positive angles point up the screen: force 10 at 90 gives about (0,
    // -10).
    double r = convertDegreesToRadians(-angle);
    return {std::cos(r) * force, std::sin(r) * force};
}

}  // namespace mathlib
