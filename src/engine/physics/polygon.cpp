/*
 * Checks that an outline is a simple polygon and cuts it into convex pieces with a limited number
 * of vertices. checkSimplePolygon explains the first problem it finds; convexPieces expects an
 * outline that passes it, clips triangles off and merges them again where the result stays convex.
 * Both measure against one tolerance derived from the outline's size.
 */
#include "engine/physics/polygon.h"

#include <algorithm>
#include <cmath>

namespace clamber {

namespace {

// Positive when b lies counter-clockwise from a; its size is twice the area of the triangle they
// span.
float cross(Vec2 a, Vec2 b) { return a.x * b.y - a.y * b.x; }

// Tolerance for "on the line", relative to the outline's size.
float tolerance(const std::vector<Vec2>& pts) {
    // Needs at least one point. Cross products are areas, so the tolerance grows with the square
    // of the extent: an outline 10 wide gets 1e-4.
    float minX = pts[0].x, maxX = pts[0].x, minY = pts[0].y, maxY = pts[0].y;
    for (Vec2 p : pts) {
        minX = std::min(minX, p.x); maxX = std::max(maxX, p.x);
        minY = std::min(minY, p.y); maxY = std::max(maxY, p.y);
    }
    float extent = std::max(maxX - minX, maxY - minY);
    return 1e-6f * extent * extent;
}

// 1 when c is left of the line from a to b, -1 when right, 0 when on it within eps.
int orientation(Vec2 a, Vec2 b, Vec2 c, float eps) {
    float v = cross(b - a, c - a);
    return v > eps ? 1 : (v < -eps ? -1 : 0);
}

// Only a bounding box test, so it is right only for a point already known to be on the line.
bool onSegment(Vec2 a, Vec2 b, Vec2 p) {
    return std::min(a.x, b.x) <= p.x && p.x <= std::max(a.x, b.x) && std::min(a.y, b.y) <= p.y &&
           p.y <= std::max(a.y, b.y);
}

bool segmentsMeet(Vec2 a, Vec2 b, Vec2 c, Vec2 d, float eps) {
    int o1 = orientation(a, b, c, eps), o2 = orientation(a, b, d, eps);
    int o3 = orientation(c, d, a, eps), o4 = orientation(c, d, b, eps);
    // A proper crossing has the ends of each segment on opposite sides of the other. The return
    // below covers ends that lie on the other segment, so mere touching counts as meeting.
    if (o1 != o2 && o3 != o4 && o1 != 0 && o2 != 0 && o3 != 0 && o4 != 0) return true;
    return (o1 == 0 && onSegment(a, b, c)) || (o2 == 0 && onSegment(a, b, d)) ||
           (o3 == 0 && onSegment(c, d, a)) || (o4 == 0 && onSegment(c, d, b));
}

// Expects counter-clockwise order; straight corners pass.
bool convex(const std::vector<Vec2>& p, const std::vector<int>& poly, float eps) {
    const size_t n = poly.size();
    for (size_t i = 0; i < n; ++i) {
        Vec2 a = p[static_cast<size_t>(poly[(i + n - 1) % n])], b = p[static_cast<size_t>(poly[i])],
             c = p[static_cast<size_t>(poly[(i + 1) % n])];
        if (cross(b - a, c - b) < -eps) return false;
    }
    return true;
}

// Drops points that lie on the line through their neighbours.
void dropCollinear(const std::vector<Vec2>& p, std::vector<int>& poly, float eps) {
    // After an erase the index stays, as the next point has moved into its place. At least three
    // points are kept.
    for (size_t i = 0; poly.size() > 3 && i < poly.size();) {
        const size_t n = poly.size();
        Vec2 a = p[static_cast<size_t>(poly[(i + n - 1) % n])], b = p[static_cast<size_t>(poly[i])],
             c = p[static_cast<size_t>(poly[(i + 1) % n])];
        if (std::fabs(cross(b - a, c - b)) <= eps) poly.erase(poly.begin() + static_cast<long>(i));
        else ++i;
    }
}

}  // namespace

// Twice the area, positive for counter-clockwise outlines; a unit square in that order gives 2.
float signedArea2(const std::vector<Vec2>& pts) {
    float a = 0;
    for (size_t i = 0; i < pts.size(); ++i) a += cross(pts[i], pts[(i + 1) % pts.size()]);
    return a;
}

// Returns an empty string for a usable outline. Finite values are checked first, because the
// comparisons after that mean nothing with NaN.
std::string checkSimplePolygon(const std::vector<Vec2>& pts) {
    const size_t n = pts.size();
    if (n < 3) return "a polygon needs at least 3 points, got " + std::to_string(n);
    for (size_t i = 0; i < n; ++i)
        if (!std::isfinite(pts[i].x) || !std::isfinite(pts[i].y))
            return "point " + std::to_string(i) + " is not a finite number";
    const float eps = tolerance(pts);
    for (size_t i = 0; i < n; ++i) {
        size_t j = (i + 1) % n;
        // Squared distance against eps: in an outline 10 wide, points up to 0.01 apart count as
        // the same.
        if ((pts[i] - pts[j]).sqrLength() <= eps)
            return "points " + std::to_string(i) + " and " + std::to_string(j) + " are the same";
    }
    if (std::fabs(signedArea2(pts)) <= eps) return "the outline has no area";
    for (size_t i = 0; i < n; ++i) {
        Vec2 a = pts[i], b = pts[(i + 1) % n], c = pts[(i + 2) % n];
        // Neighbouring edges may only meet at their shared point.
        if (orientation(a, b, c, eps) == 0 && Vec2::dot(b - a, c - b) < 0)
            return "the outline doubles back at point " + std::to_string((i + 1) % n);
        for (size_t k = i + 2; k < n; ++k) {
            if (i == 0 && k == n - 1) continue;  // neighbours through the closing edge
            if (segmentsMeet(a, b, pts[k], pts[(k + 1) % n], eps))
                return "edges " + std::to_string(i) + " and " + std::to_string(k) + " cross";
        }
    }
    return "";
}

std::vector<std::vector<Vec2>> convexPieces(const std::vector<Vec2>& outline, size_t maxVertices) {
    std::vector<Vec2> p = outline;
    // From here on the points run counter-clockwise, so a positive turn marks a convex corner.
    if (signedArea2(p) < 0) std::reverse(p.begin(), p.end());
    const float eps = tolerance(p);

    // Ear clipping.
    std::vector<int> ring(p.size());
    for (size_t i = 0; i < ring.size(); ++i) ring[i] = static_cast<int>(i);
    std::vector<std::vector<int>> pieces;
    while (ring.size() > 3) {
        const size_t m = ring.size();
        bool clipped = false;
        for (size_t k = 0; k < m && !clipped; ++k) {
            int i0 = ring[(k + m - 1) % m], i1 = ring[k], i2 = ring[(k + 1) % m];
            Vec2 a = p[static_cast<size_t>(i0)], b = p[static_cast<size_t>(i1)], c = p[static_cast<size_t>(i2)];
            float turn = cross(b - a, c - b);
            if (std::fabs(turn) <= eps) {  // on a straight line: not a corner at all
                ring.erase(ring.begin() + static_cast<long>(k));
                clipped = true;
                break;
            }
            if (turn < 0) continue;  // reflex
            bool ear = true;
            // An ear may hold no other ring point. The -eps makes points on its border count as
            // inside.
            for (int j : ring) {
                if (j == i0 || j == i1 || j == i2) continue;
                Vec2 q = p[static_cast<size_t>(j)];
                if (cross(b - a, q - a) >= -eps && cross(c - b, q - b) >= -eps && cross(a - c, q - c) >= -eps) {
                    ear = false;
                    break;
                }
            }
            if (!ear) continue;
            pieces.push_back({i0, i1, i2});
            ring.erase(ring.begin() + static_cast<long>(k));
            clipped = true;
        }
        if (!clipped) break;  // only for outlines that failed checkSimplePolygon
    }
    if (ring.size() == 3 &&
        std::fabs(cross(p[static_cast<size_t>(ring[1])] - p[static_cast<size_t>(ring[0])],
                        p[static_cast<size_t>(ring[2])] - p[static_cast<size_t>(ring[1])])) > eps)
        pieces.push_back(ring);

    // Greedy merging of neighbours across their shared edge while the
    // result stays convex and small enough.
    for (bool merged = true; merged;) {
        // The search starts over after each merge, since the erase shifts the pieces. Every merge
        // removes one piece, so the loop ends.
        merged = false;
        for (size_t x = 0; x < pieces.size() && !merged; ++x) {
            for (size_t y = x + 1; y < pieces.size() && !merged; ++y) {
                auto& A = pieces[x];
                auto& B = pieces[y];
                for (size_t ia = 0; ia < A.size() && !merged; ++ia) {
                    int u = A[ia], v = A[(ia + 1) % A.size()];
                    for (size_t jb = 0; jb < B.size(); ++jb) {
                        if (B[jb] != v || B[(jb + 1) % B.size()] != u) continue;
                        std::vector<int> joined;
                        // A square clipped into A = {3, 0, 1} and B = {1, 2, 3} shares the edge
                        // from 1 to 3. A is taken from 3 on, giving 3, 0, 1, and B adds the rest,
                        // 2.
                        for (size_t s = 0; s < A.size(); ++s) joined.push_back(A[(ia + 1 + s) % A.size()]);
                        for (size_t s = 2; s < B.size(); ++s) joined.push_back(B[(jb + s) % B.size()]);
                        // Done before the size test, so points that became straight by merging do
                        // not count towards maxVertices.
                        dropCollinear(p, joined, eps);
                        if (joined.size() <= maxVertices && convex(p, joined, eps)) {
                            A = std::move(joined);
                            pieces.erase(pieces.begin() + static_cast<long>(y));
                            merged = true;
                        }
                        break;
                    }
                }
            }
        }
    }

    std::vector<std::vector<Vec2>> out;
    out.reserve(pieces.size());
    for (auto& piece : pieces) {
        std::vector<Vec2> pts;
        for (int i : piece) pts.push_back(p[static_cast<size_t>(i)]);
        out.push_back(std::move(pts));
    }
    return out;
}

}  // namespace clamber
