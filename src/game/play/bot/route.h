// What the climbing bot sees of a level: its layout as a player reads it on
// screen (walls, holds, hazards, the goal) and, from it, how far any point is
// from the goal for a climber.
//
// The map is a grid of `kCell` world units over the level's bounds. A cell is
// solid when static or kinematic geometry that the body bumps into covers it
// (holds that only the hands touch are not), dangerous when a hazard
// (an object tagged "Hazard", the fall-out zone among them) covers it, and
// in reach when some grabbable surface is within `kReach` of it. The goal is
// the flag's area; in a level without a flag (the guide level), the
// collectibles.
//
// distance(p) is the cost of the cheapest way from p to the goal through
// open cells, where rising costs little only within reach of something to
// hold, sideways moves cost more in open air, falling is cheap and dangerous
// cells are closed. It is a guide for ranking where the character ended
// up, not a path to follow: the bot's search tries real inputs.
#pragma once

#include <vector>

#include "engine/scene/math.h"
#include "engine/scene/world.h"

namespace clamber {

class RouteMap {
public:
    static constexpr float kCell = 0.25f;
    static constexpr float kReach = 1.6f;
    static constexpr float kFar = 1e6f;  // no way to the goal

    // Reads the layout of the loaded level; `character` (the root of the
    // living character, may be null) is left out.
    void build(World& world, const Object* character);

    bool empty() const { return w_ == 0; }
    // Cost from p to the goal; kFar where no way is known.
    float distance(Vec2 p) const;
    // Whether p lies in the goal or in danger.
    bool inGoal(Vec2 p) const;
    bool inDanger(Vec2 p) const;
    Rect bounds() const { return {origin_.x, origin_.y, w_ * kCell, h_ * kCell}; }
    Rect goal() const { return goal_; }

private:
    enum : unsigned char { Open = 0, Solid = 1, Danger = 2 };
    int index(int x, int y) const { return y * w_ + x; }
    bool cellOf(Vec2 p, int& x, int& y) const;

    Vec2 origin_;
    int w_ = 0, h_ = 0;
    Rect goal_;
    std::vector<unsigned char> kind_;
    std::vector<unsigned char> goalCell_;
    std::vector<float> dist_;
};

}  // namespace clamber
