/*
 * Turns a level's colliders into a grid of costs that tells how far any point is from the goal for
 * a climber. The build sorts the colliders into holds, walls, hazards and goals, marks the cells
 * they cover, measures each cell's distance to a hold and then spreads costs outwards from the
 * goal. The queries only look up the result, so they show the level as it stood at the last build.
 */
#include "game/play/bot/route.h"

#include <algorithm>
#include <cmath>
#include <queue>

#include "engine/physics/physics.h"
#include "game/play/level_objects.h"

namespace clamber {

namespace {

template <class T>
bool onSelfOrAbove(const Object& o) {
    for (const Object* p = &o; p; p = p->parentObject())
        if (p->getComponent<T>()) return true;
    return false;
}

bool taggedSelfOrAbove(const Object& o, std::string_view tag) {
    for (const Object* p = &o; p; p = p->parentObject())
        if (p->compareTag(tag)) return true;
    return false;
}

// A rectangle with neither width nor height stands for "nothing yet": the first real one replaces
// it instead of being stretched to the world's origin.
Rect unite(const Rect& a, const Rect& b) {
    if (a.width <= 0 && a.height <= 0) return b;
    float x0 = std::min(a.x, b.x), y0 = std::min(a.y, b.y);
    float x1 = std::max(a.x + a.width, b.x + b.width), y1 = std::max(a.y + a.height, b.y + b.height);
    return {x0, y0, x1 - x0, y1 - y0};
}

// Projects p on the line and clamps to the ends: for p (5, 4) and a segment from (0, 0) to (2, 0),
// t is 10 / 4, cut to 1, and the distance to (2, 0) is 5. A segment without length measures from
// a.
float segmentDistance(Vec2 p, Vec2 a, Vec2 b) {
    Vec2 ab = b - a;
    float len2 = ab.x * ab.x + ab.y * ab.y;
    float t = len2 > 0 ? std::clamp(((p.x - a.x) * ab.x + (p.y - a.y) * ab.y) / len2, 0.0f, 1.0f) : 0.0f;
    Vec2 q = a + ab * t;
    return (p - q).length();
}

// Whether the collider's shape covers p (edges: within `thickness` of a segment).
bool covers(const Collider& c, Vec2 p, float thickness) {
    if (auto* edge = dynamic_cast<const EdgeCollider2D*>(&c)) {
        const Transform& t = c.transform();
        for (size_t i = 0; i + 1 < edge->points.size(); ++i) {
            Vec2 a = t.transformPoint(Vec3(edge->points[i] + c.offset)).xy();
            Vec2 b = t.transformPoint(Vec3(edge->points[i + 1] + c.offset)).xy();
            if (segmentDistance(p, a, b) <= thickness) return true;
        }
        return false;
    }
    return c.overlapPoint(p);
}

}  // namespace

bool RouteMap::cellOf(Vec2 p, int& x, int& y) const {
    // Rounds down, not towards zero, so a point 0.1 left of the origin lands in column -1, off the
    // map. x and y are written even when the answer is false; cellsOf in build needs that to clip
    // boxes reaching over the border.
    x = static_cast<int>(std::floor((p.x - origin_.x) / kCell));
    y = static_cast<int>(std::floor((p.y - origin_.y) / kCell));
    return x >= 0 && y >= 0 && x < w_ && y < h_;
}

void RouteMap::build(World& world, const Object* character) {
    // Holds that only the hands touch (collision layers) let the body pass;
    // they are there to take, not to stand on.
    const Collider* bodyShape = character ? character->getComponent<Collider>() : nullptr;
    auto touchesBody = [&](const Collider& c) {
        if (!bodyShape) return true;
        return !(bodyShape->ignoreLayers & (1u << c.layer)) && !(c.ignoreLayers & (1u << bodyShape->layer));
    };
    std::vector<const Collider*> solids, holds, dangers;
    std::vector<Rect> goals, collects;
    Rect area;
    for (Collider* c : world.findComponents<Collider>()) {
        if (!c->isActiveAndEnabled() || !c->inWorld()) continue;
        const Object& o = c->object();
        if (character && (&o == character || o.transform().isChildOf(&character->transform()))) continue;
        const bool hazard = taggedSelfOrAbove(o, "Hazard");
        // Triggers stop nothing, so they become neither holds nor walls. The hazard test comes
        // first: a deadly trigger is not taken for a goal.
        if (c->isTrigger) {
            if (hazard) dangers.push_back(c);
            else if (onSelfOrAbove<FinalFlagCtr>(o)) goals.push_back(c->worldBounds());
            else if (onSelfOrAbove<CollectCtr>(o)) collects.push_back(c->worldBounds());
            continue;
        }
        if (hazard) {
            // A solid hazard is neither hold nor wall, and its bounds do not widen the area, so a
            // huge one cannot inflate the grid.
            dangers.push_back(c);
            continue;
        }
        holds.push_back(c);
        area = unite(area, c->worldBounds());
        Rigidbody2D* rb = c->attachedRigidbody();
        // A dynamic body can be grabbed but may move away, so it counts as a hold without closing
        // the way.
        if ((!rb || rb->bodyType() != BodyType::Dynamic) && touchesBody(*c)) {
            solids.push_back(c);
        }
    }
    if (goals.empty()) goals = collects;  // the guide level: its collectible wins
    goal_ = {};
    for (const Rect& g : goals) goal_ = unite(goal_, g);
    area = unite(area, goal_);
    if (character) {
        Vec2 p = character->transform().position().xy();
        area = unite(area, {p.x - 1, p.y - 1, 2, 2});
    }
    // Room to fall and swing around the outside of the level.
    const float margin = 4;
    origin_ = {area.x - margin, area.y - margin};
    // A level 10 units wide gives (10 + 8) / 0.25 = 72 columns. The cap of 2400 cells spans 600
    // units; what lies beyond it, to the right or above, is off the map.
    w_ = std::clamp(static_cast<int>(std::ceil((area.width + 2 * margin) / kCell)), 1, 2400);
    h_ = std::clamp(static_cast<int>(std::ceil((area.height + 2 * margin) / kCell)), 1, 2400);
    const size_t n = static_cast<size_t>(w_) * static_cast<size_t>(h_);
    kind_.assign(n, Open);
    goalCell_.assign(n, 0);
    std::vector<float> reach(n, kFar);

    auto center = [&](int x, int y) { return Vec2{origin_.x + (x + 0.5f) * kCell, origin_.y + (y + 0.5f) * kCell}; };
    auto cellsOf = [&](const Rect& r, float grow, auto&& visit) {
        int x0, y0, x1, y1;
        cellOf({r.x - grow, r.y - grow}, x0, y0);
        cellOf({r.x + r.width + grow, r.y + r.height + grow}, x1, y1);
        for (int y = std::max(0, y0); y <= std::min(h_ - 1, y1); ++y)
            for (int x = std::max(0, x0); x <= std::min(w_ - 1, x1); ++x) visit(x, y);
    };
    const float half = kCell * 0.5f;
    // Half a cell of thickness keeps a thin edge from slipping between cell centres. Covered cells
    // are the zeros from which the sweep below measures.
    for (const Collider* c : holds)
        cellsOf(c->worldBounds(), kCell, [&](int x, int y) {
            if (covers(*c, center(x, y), half)) reach[static_cast<size_t>(index(x, y))] = 0;
        });
    for (const Collider* c : solids)
        cellsOf(c->worldBounds(), kCell, [&](int x, int y) {
            if (covers(*c, center(x, y), half)) kind_[static_cast<size_t>(index(x, y))] = Solid;
        });
    // Dangerous cells, with a margin the size of a hand.
    const float m = 0.3f;
    const Vec2 probes[] = {{0, 0}, {m, 0}, {-m, 0}, {0, m}, {0, -m}};
    // Runs after the walls, so a cell covered by both ends as Danger. The bounds grow by the
    // probes' 0.3, or cells just beside a hazard would not be tried.
    for (const Collider* c : dangers)
        cellsOf(c->worldBounds(), m, [&](int x, int y) {
            for (Vec2 d : probes)
                if (covers(*c, center(x, y) + d, half)) {
                    kind_[static_cast<size_t>(index(x, y))] = Danger;
                    break;
                }
        });
    for (const Rect& g : goals)
        cellsOf(g, 0, [&](int x, int y) {
            if (g.contains(center(x, y)) && kind_[static_cast<size_t>(index(x, y))] != Solid)
                goalCell_[static_cast<size_t>(index(x, y))] = 1;
        });

    // Distance to the nearest thing to hold, by a two-pass chamfer sweep.
    const float d1 = kCell, d2 = kCell * 1.41421356f;
    // This pass carries distances right and up, the next one left and down. A hold three cells
    // across and one up comes to 2 * 0.25 + 0.354 = 0.854, against a true 0.79. Walls do not block
    // the measure.
    for (int y = 0; y < h_; ++y)
        for (int x = 0; x < w_; ++x) {
            float& r = reach[static_cast<size_t>(index(x, y))];
            if (x > 0) r = std::min(r, reach[static_cast<size_t>(index(x - 1, y))] + d1);
            if (y > 0) r = std::min(r, reach[static_cast<size_t>(index(x, y - 1))] + d1);
            if (x > 0 && y > 0) r = std::min(r, reach[static_cast<size_t>(index(x - 1, y - 1))] + d2);
            if (x + 1 < w_ && y > 0) r = std::min(r, reach[static_cast<size_t>(index(x + 1, y - 1))] + d2);
        }
    for (int y = h_ - 1; y >= 0; --y)
        for (int x = w_ - 1; x >= 0; --x) {
            float& r = reach[static_cast<size_t>(index(x, y))];
            if (x + 1 < w_) r = std::min(r, reach[static_cast<size_t>(index(x + 1, y))] + d1);
            if (y + 1 < h_) r = std::min(r, reach[static_cast<size_t>(index(x, y + 1))] + d1);
            if (x + 1 < w_ && y + 1 < h_) r = std::min(r, reach[static_cast<size_t>(index(x + 1, y + 1))] + d2);
            if (x > 0 && y + 1 < h_) r = std::min(r, reach[static_cast<size_t>(index(x - 1, y + 1))] + d2);
        }

    // Cheapest way to the goal, searched outwards from it: dist[a] is the
    // cost of stepping from a to a neighbour b plus dist[b].
    dist_.assign(n, kFar);
    using Item = std::pair<float, int>;
    std::priority_queue<Item, std::vector<Item>, std::greater<>> open;
    // All goal cells start at cost 0, so every other cell gets the cost to whichever of them is
    // cheapest to get to.
    for (size_t i = 0; i < n; ++i)
        if (goalCell_[i]) {
            dist_[i] = 0;
            open.push({0.0f, static_cast<int>(i)});
        }
    while (!open.empty()) {
        auto [d, bi] = open.top();
        open.pop();
        // A cell is pushed again whenever its cost drops; its older, dearer entries are skipped
        // here.
        if (d > dist_[static_cast<size_t>(bi)]) continue;
        const int bx = bi % w_, by = bi / w_;
        const bool bReach = reach[static_cast<size_t>(bi)] <= kReach;
        for (int dy = -1; dy <= 1; ++dy)
            for (int dx = -1; dx <= 1; ++dx) {
                if (!dx && !dy) continue;
                const int ax = bx - dx, ay = by - dy;  // the step goes from a to b
                if (ax < 0 || ay < 0 || ax >= w_ || ay >= h_) continue;
                const size_t ai = static_cast<size_t>(index(ax, ay));
                // Walls and hazards take no cost from a neighbour, so no way leads through them.
                if (kind_[ai] != Open) continue;
                float factor;
                // What counts is whether the cell stepped into has a hold near. One cell straight
                // up costs 0.25 within reach and 1.5 outside it, one down 0.2. Diagonals are
                // judged by their rise or fall.
                if (dy > 0) factor = bReach ? 1.0f : 6.0f;        // rising needs something to hold
                else if (dy == 0) factor = bReach ? 1.0f : 2.5f;  // across open air is a swing or a leap
                else factor = 0.8f;                               // falling is easy
                const float step = (dx && dy ? d2 : d1) * factor;
                if (d + step < dist_[ai]) {
                    dist_[ai] = d + step;
                    open.push({dist_[ai], static_cast<int>(ai)});
                }
            }
    }
}

float RouteMap::distance(Vec2 p) const {
    int x, y;
    if (!cellOf(p, x, y)) return kFar;
    float best = dist_[static_cast<size_t>(index(x, y))];
    // A wall cell has no cost of its own, so its cheapest neighbour plus one cell stands in. If
    // none has a way, the answer stays exactly kFar.
    if (kind_[static_cast<size_t>(index(x, y))] == Solid) {
        // A body pressed against a wall: the open cells around it count.
        for (int dy = -1; dy <= 1; ++dy)
            for (int dx = -1; dx <= 1; ++dx) {
                int nx = x + dx, ny = y + dy;
                if (nx < 0 || ny < 0 || nx >= w_ || ny >= h_) continue;
                best = std::min(best, dist_[static_cast<size_t>(index(nx, ny))] + kCell);
            }
    }
    return best;
}

bool RouteMap::inGoal(Vec2 p) const { return goal_.contains(p); }

bool RouteMap::inDanger(Vec2 p) const {
    int x, y;
    return cellOf(p, x, y) && kind_[static_cast<size_t>(index(x, y))] == Danger;
}

}  // namespace clamber
