// Level layouts from the Tiled map editor (JSON maps, Tiled 1.8 and later).
//
// A level scene names its maps next to its own objects:
//   {"maps": ["maps/level02.json"], "objects": [ ...shared level parts... ]}
// Each map becomes one root object named after the map's "name" property (or
// "Map"), with one child per object layer (group layers nest) and one object
// per map object. docs/tiled.md describes the conventions:
//   - an object's class (Tiled 1.9+) or type (1.8) names what it is: a content
//     template path ("templates/props/flag.json"), or one of the built-in
//     kinds "Ground" (static collider from the polygon, polyline, rectangle or
//     ellipse) and "Area" (the same as a trigger);
//   - custom properties override fields: "Component.field" or
//     "Child/Path:Component.field"; "tag" and "active" set the object's;
//   - positions convert from pixels (y down) to world units (y up) with the
//     map's "pixelsPerUnit" property (default: the tile height); rotation
//     turns clockwise in Tiled and counter-clockwise in the game.
// Errors name the map, the object and the property.
#pragma once

#include <string>

#include "engine/scene/content.h"

namespace clamber {

// Object definitions (one root) for a Tiled map document.
json convertTiledMap(const json& map, const std::string& mapFile);

}  // namespace clamber
