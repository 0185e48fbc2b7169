// Splitting outlines into the convex pieces that Box2D takes.
#pragma once

#include <string>
#include <vector>

#include "engine/scene/math.h"

namespace clamber {

// Twice the signed area: positive for counter-clockwise outlines.
float signedArea2(const std::vector<Vec2>& outline);

// "" when the outline is a simple polygon (at least 3 points, no repeated
// neighbours, non-zero area, no edge crossing another); else what is wrong.
std::string checkSimplePolygon(const std::vector<Vec2>& outline);

// Splits a simple polygon (either winding) into convex counter-clockwise
// pieces of at most maxVertices points each. The outline must have passed
// checkSimplePolygon.
std::vector<std::vector<Vec2>> convexPieces(const std::vector<Vec2>& outline, size_t maxVertices = 8);

}  // namespace clamber
