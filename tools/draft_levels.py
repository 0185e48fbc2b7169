#!/usr/bin/env python3
"""Lays out the first draft of a level: its Tiled map (content/maps/levelNN.json),
its scene (content/scenes/levelNN.json) and its entry in content/build.json.

A draft is written once. The map is then the source of the level: open it in
Tiled, change it, save it; this tool never writes over a map or a scene that
exists. Check a level with the climbing bot (docs/levels.md):

    tools/draft_levels.py 9                  # drafts level 9 if it has no map yet
    tools/draft_levels.py --out /tmp/try 3   # writes level 3's draft into another content folder

The names, ideas and times of the shipped levels are in docs/levels.md.
"""
import argparse
import json
import os
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import gen_levels  # noqa: E402  (the Map helper and the prop templates' names)
import gen_themes  # noqa: E402  (the groups' looks)

from gen_levels import Map  # noqa: E402

SCALED = {"scaleToSize": ("bool", True)}
P = "templates/props/"


class Level(Map):
    """A map with the pieces levels are drawn from, in world units (y up)."""

    def __init__(self, name, left, right, spawn):
        super().__init__(name)
        self.left, self.right = left, right
        # The group's look: levels 9 and up dress their earth, walls, ledges and grips in it.
        self.group = (int(name[-2:]) - 1) // 8
        self.add("Level", "templates/level/player_state.json", spawn[0], spawn[1], name="PlayerState")
        # Falling off the level ends a life.
        self.add("Hazards", P + "kill_zone.json", (left + right) / 2, -14, (right - left) + 40, 4,
                 name="FallOut", props=SCALED)

    def look(self, sprite, props=None):
        """The properties of a prop dressed in the group's `sprite` (none in group 0)."""
        props = dict(props or {})
        if self.group > 0:
            props["SpriteRenderer.sprite"] = ("string", "sprites/themes/group%d/%s.json" % (self.group, sprite))
        return props or None

    def earth(self, x0, x1, top, bottom=-6, name=None):
        """Grass-topped ground or a cliff from x0 to x1."""
        self.add("Ground", P + "ground.json", (x0 + x1) / 2, (top + bottom) / 2, x1 - x0, top - bottom,
                 name=name, props=self.look("ground", SCALED))

    def wall(self, x0, x1, y0, y1, name=None):
        self.add("Ground", P + "block.json", (x0 + x1) / 2, (y0 + y1) / 2, x1 - x0, y1 - y0, name=name,
                 props=self.look("block", SCALED))

    def ledge(self, x, y, w=1.8, h=0.4, name=None):
        self.add("Ground", P + "ledge.json", x, y, w, h, name=name, props=self.look("ledge", SCALED))

    def overhang(self, x, y, w, h=0.7, name=None):
        self.add("Ground", P + "overhang.json", x, y, w, h, name=name, props=self.look("ledge", SCALED))

    def hold(self, x, y, name=None):
        self.add("Holds", P + "hold.json", x, y, name=name, props=self.look("hold"))

    def bar(self, x, y, long=False, rotation=0, name=None):
        self.add("Holds", P + ("bar_long.json" if long else "bar.json"), x, y, name=name, rotation=rotation)

    def rope(self, x, y, links=6, chain=False, name=None):
        self.add("Holds", P + ("chain.json" if chain else "rope.json"), x, y, name=name,
                 props={"RopeCtr.links": ("int", links)})

    def moving(self, x, y, move, duration=2.5, delay=0, name=None):
        self.add("Holds", P + "moving_hold.json", x, y, name=name, props={
            "GraphOwner.variables": ("string", json.dumps([
                {"name": "Move", "type": "vec3", "value": list(move)},
                {"name": "Duration", "type": "float", "value": duration},
                {"name": "Delay", "type": "float", "value": delay}]))})

    def crumble(self, x, y, delay=0.7, name=None):
        self.add("Holds", P + "crumble_hold.json", x, y, name=name, props={"CrumbleCtr.delay": ("float", delay)})

    def spikes(self, x0, x1, y, name=None):
        self.add("Hazards", P + "hazard.json", (x0 + x1) / 2, y + 0.35, x1 - x0, 0.7, name=name, props=SCALED)

    def saw(self, x, y, size=1.2, name=None):
        self.add("Hazards", P + "saw.json", x, y, size, size, name=name, props=SCALED, ellipse=True)

    def water(self, x0, x1, top, name=None):
        props = dict(SCALED)
        if self.group == gen_themes.LAVA_GROUP:  # lava in the volcano: the same danger, glowing
            props["SpriteRenderer.sprite"] = ("string", "sprites/themes/group6/lava.json")
            props["Waves:SpriteRenderer.sprite"] = ("string", "sprites/themes/group6/lava_top.json")
        self.add("Hazards", P + "water.json", (x0 + x1) / 2, top - 1, x1 - x0, 2, name=name, props=props)

    def wind(self, x, y, w, h, force, name=None):
        self.add("Props", P + "wind.json", x, y, w, h, name=name,
                 props=dict(SCALED, **{"WindZoneCtr.force": ("string", json.dumps(list(force)))}))

    def face(self, x, y0, count, lean=-0.6, step=1.4, name="Face"):
        """Holds up a face: `count` of them from y0, every `step` up, every other one `lean` aside."""
        for i in range(count):
            self.hold(x + (lean if i % 2 else 0), y0 + i * step, name="%s%d" % (name, i + 1))

    def lip(self, edge, top, side=1, name="Lip"):
        """Holds to mantle by: one at the lip of a top edge at x = edge (side 1: the top lies to
        the right), one over the top to pull up past it."""
        self.hold(edge - side * 0.4, top - 0.05, name=name)
        self.hold(edge + side * 0.5, top + 0.6, name=name + "Over")

    def collect(self, x, y, name="Collect"):
        self.add("Props", P + "collect.json", x, y, name=name)

    def flag(self, x, y):
        self.add("Props", P + "flag.json", x, y, name="Flag")


# --- the first group: sunny hills, music track 0 --------------------------------------

def level01():
    """First Grip: walk, take a ledge's lip, climb hand over hand up floating ledges."""
    m = Level("level01", -8, 12, (-3, 1.5))
    m.earth(-8, 12, 0)
    m.wall(-9, -8, 0, 10, name="WallLeft")
    m.wall(12, 13, 0, 10, name="WallRight")
    for i, (x, y) in enumerate([(0.5, 2.0), (2.8, 3.6), (0.6, 5.2), (2.9, 6.8)]):
        m.ledge(x, y, name="Ledge%d" % (i + 1))
    m.collect(2.9, 8.0, name="Goal")
    return m


def level02():
    """Hand over Hand: a cliff too high to walk up, with holds up its face."""
    m = Level("level02", -8, 20, (-4, 1.5))
    m.earth(-8, 4, 0)
    m.earth(4, 20, 4.5, name="Cliff")
    m.wall(-9, -8, 0, 10, name="WallLeft")
    for i, y in enumerate([1.4, 2.9, 4.4]):
        m.hold(3.5 if i % 2 == 0 else 2.9, y, name="Hold%d" % (i + 1))
    # Off the way: a perch to the left, one reach out from the wall.
    m.hold(-0.6, 2.4, name="Side1")
    m.ledge(-2.2, 3.6, 1.6, name="Perch")
    m.collect(-2.2, 4.4)
    m.flag(10, 4.5)
    return m


def level03():
    """The Tall Wall: five body lengths up two faces, with a terrace to rest on between them."""
    m = Level("level03", -8, 20, (-3, 1.5))
    m.earth(-8, 4, 0)
    m.wall(-9, -8, 0, 14, name="WallLeft")
    for i, (x, y) in enumerate([(3.5, 1.5), (2.9, 2.9), (3.5, 4.3)]):
        m.hold(x, y, name="Low%d" % (i + 1))
    m.earth(4, 20, 4.6, name="Terrace")
    m.lip(4, 4.6, name="TerraceLip")
    for i, (x, y) in enumerate([(7.5, 6.1), (6.9, 7.5), (7.5, 8.9)]):
        m.hold(x, y, name="High%d" % (i + 1))
    m.earth(8, 20, 9.2, bottom=4.6, name="Top")
    m.lip(8, 9.2)
    m.flag(13, 9.2)
    # Off the way: a star out from the lower face.
    m.hold(1.6, 4.4, name="Side1")
    m.collect(0.6, 5.6)
    return m


def level04():
    """Monkey Bars: across water on a row of bars, then up to the flag."""
    m = Level("level04", -8, 24, (-5, 1.5))
    m.earth(-8, 0, 0)
    m.wall(-9, -8, 0, 14, name="WallLeft")
    m.water(0, 12, -0.4)
    m.earth(12, 24, 4.0, name="FarCliff")
    for i, (x, y) in enumerate([(-1.2, 1.8), (-0.6, 3.4)]):
        m.hold(x, y, name="Up%d" % (i + 1))
    for i, x in enumerate([1.0, 3.0, 5.0, 7.0, 9.0, 11.0]):
        m.hold(x, 4.6, name="Bar%d" % (i + 1))
    for i, (x, y) in enumerate([(12.6, 6.0), (13.2, 7.4)]):
        m.hold(x, y, name="Top%d" % (i + 1))
    m.earth(14, 24, 8.5, bottom=4, name="Summit")
    m.lip(14, 8.5)
    m.flag(18, 8.5)
    # Off the way: a star down over the water, below the bars.
    m.collect(6.0, 2.4)
    return m


def level05():
    """Rope Swing: a rope over a chasm carries the climber to the far side."""
    m = Level("level05", -8, 26, (-5, 1.5))
    m.earth(-8, 2, 0)
    m.wall(-9, -8, 0, 14, name="WallLeft")
    m.earth(2, 5, 4.0, name="Step")
    for i, (x, y) in enumerate([(1.4, 1.5), (0.8, 2.9)]):
        m.hold(x, y, name="Up%d" % (i + 1))
    m.lip(2, 4.0, name="StepLip")
    m.overhang(9, 9.6, 12, 0.6, name="Beam")
    m.rope(7.5, 9.3, links=8, name="Rope1")
    m.rope(12.5, 9.3, links=8, name="Rope2")
    m.water(5, 15, -0.4)
    m.earth(15, 26, 5.5, name="FarCliff")
    for i, (x, y) in enumerate([(15.6, 6.9), (16.2, 8.2)]):
        m.hold(x, y, name="Top%d" % (i + 1))
    m.earth(17, 26, 8.6, bottom=5.5, name="Summit")
    m.lip(17, 8.6)
    m.flag(21, 8.6)
    # Off the way: a star low over the water, for a deep swing.
    m.collect(10, 2.0)
    return m


def level06():
    """Sharp Edges: a diagonal of holds over spikes, past a saw blade; only the body is hurt."""
    m = Level("level06", -8, 20, (-4, 1.5))
    m.earth(-8, 20, 0)
    m.wall(-9, -8, 0, 14, name="WallLeft")
    m.spikes(-0.2, 7.5, 0)
    for i, (x, y) in enumerate([(-1.0, 1.5), (0.6, 2.8), (2.2, 4.1), (3.8, 5.4), (5.4, 6.7), (6.8, 7.9)]):
        m.hold(x, y, name="Hold%d" % (i + 1))
    m.saw(1.2, 5.9, name="Saw")
    m.earth(7.5, 20, 8.6, bottom=0, name="Top")
    m.lip(7.5, 8.6)
    m.flag(14, 8.6)
    # Off the way: a star low over the spikes.
    m.collect(5.4, 3.0)
    return m


def level07():
    """On the Move: holds that ride up and across, and holds that crumble."""
    m = Level("level07", -8, 24, (-4, 0.9))
    m.earth(-8, 2, -0.6)
    m.wall(-9, -8, 0, 14, name="WallLeft")
    m.hold(0.4, 1.8, name="Start")
    m.moving(1.8, 2.6, (0, 4, 0), duration=2.5, name="Lift")
    m.crumble(3.4, 7.4, name="Crumble1")
    m.crumble(5.2, 7.8, name="Crumble2")
    m.moving(6.8, 8.0, (5, 0, 0), duration=3.0, name="Ferry")
    m.water(2, 14, -1.0)
    m.earth(14, 24, 8.2, bottom=-6, name="FarCliff")
    m.flag(19, 8.2)
    # Off the way: a star low over the water.
    m.collect(9.0, 3.0)
    return m


def level08():
    """The Summit: a face, a traverse over a spike pit, and a last wall to the top."""
    m = Level("level08", -8, 30, (-4, 1.5))
    m.earth(-8, 3, 0)
    m.wall(-9, -8, 0, 20, name="WallLeft")
    for i, (x, y) in enumerate([(2.5, 1.5), (1.9, 2.9), (2.5, 4.3)]):
        m.hold(x, y, name="Face%d" % (i + 1))
    m.earth(3, 8, 4.5, name="FirstTop")
    m.lip(3, 4.5, name="FirstLip")
    m.earth(8, 16, 1.0, name="Pit")
    m.spikes(8, 16, 1.0, name="PitSpikes")
    for i, (x, y) in enumerate([(7.4, 6.0), (9.0, 5.8), (10.6, 5.8), (12.2, 5.8), (13.8, 5.8)]):
        m.hold(x, y, name="Traverse%d" % (i + 1))
    m.earth(16, 30, 4.5, name="Ledge")
    m.lip(16, 4.5, name="LedgeLip")
    for i, (x, y) in enumerate([(20.5, 5.9), (19.9, 7.3), (20.5, 8.7)]):
        m.hold(x, y, name="Wall%d" % (i + 1))
    m.earth(21, 30, 9.5, bottom=4.5, name="Summit")
    m.lip(21, 9.5, name="SummitLip")
    m.flag(25, 9.5)
    # Off the way: a star up over the pit.
    m.hold(11.5, 8.1, name="OverPit")
    m.collect(11.5, 7.2)
    return m


# --- group 1: the forest, music track 1 -------------------------------------------------
# New: overhangs (branches to hang beneath and swing along) and vines (ropes) between trunks.

def level09():
    """Into the Woods: up a tree trunk, a branch to rest on halfway."""
    m = Level("level09", -8, 22, (-4, 1.5))
    m.earth(-8, 3, 0)
    m.wall(-9, -8, 0, 16, name="WallLeft")
    for i, (x, y) in enumerate([(2.5, 1.5), (1.9, 2.9), (2.5, 4.3)]):
        m.hold(x, y, name="Bark%d" % (i + 1))
    m.earth(3, 22, 5.0, name="Branch")
    m.lip(3, 5.0, name="BranchLip")
    for i, (x, y) in enumerate([(8.5, 6.5), (7.9, 7.9), (8.5, 9.3)]):
        m.hold(x, y, name="Trunk%d" % (i + 1))
    m.earth(9, 22, 9.6, bottom=5.0, name="Crown")
    m.lip(9, 9.6)
    m.flag(15, 9.6)
    # Off the way: a star on a twig out from the lower trunk.
    m.hold(0.4, 4.2, name="Twig")
    m.collect(-0.6, 5.4)
    return m


def level10():
    """Under the Branch: along the underside of a long branch, hand over hand, then up."""
    m = Level("level10", -8, 24, (-4, 1.5))
    m.earth(-8, 2, 0)
    m.wall(-9, -8, 0, 16, name="WallLeft")
    m.hold(1.2, 1.6, name="Step1")
    m.hold(1.8, 3.0, name="Step2")
    m.overhang(8, 4.6, 10, name="Branch")
    m.water(2, 15, -0.4)
    m.earth(15, 24, 3.5, name="FarBank")
    for i, (x, y) in enumerate([(15.6, 5.0), (16.2, 6.4), (15.6, 7.8)]):
        m.hold(x, y, name="Trunk%d" % (i + 1))
    m.earth(16.5, 24, 8.8, bottom=3.5, name="Crown")
    m.lip(16.5, 8.8)
    m.flag(20.5, 8.8)
    # Off the way: a star up from the start, one reach out from the wall.
    m.hold(-1.4, 2.6, name="Side1")
    m.collect(-2.6, 3.8)
    return m


def level11():
    """Branch to Branch: up a staircase of branches floating between the trees."""
    m = Level("level11", -8, 16, (-4, 1.5))
    m.earth(-8, 16, 0)
    m.wall(-9, -8, 0, 18, name="WallLeft")
    m.wall(16, 17, 0, 18, name="WallRight")
    for i, (x, y) in enumerate([(0.0, 2.0), (2.6, 3.7), (0.2, 5.4), (2.8, 7.1), (5.4, 8.8), (8.0, 10.5)]):
        m.ledge(x, y, name="Branch%d" % (i + 1))
    m.earth(10, 16, 11.2, bottom=9.0, name="Nest")
    m.lip(10, 11.2, name="NestLip")
    m.flag(13, 11.2)
    # Off the way: a star high over the lower branches.
    m.ledge(-2.8, 7.8, 1.4, name="Perch")
    m.collect(-2.8, 8.6)
    return m


def level12():
    """Vine Swing: vines hang from a branch over a stream; swing from one to the next."""
    m = Level("level12", -8, 28, (-5, 1.5))
    m.earth(-8, 2, 0)
    m.wall(-9, -8, 0, 16, name="WallLeft")
    m.earth(2, 5, 4.0, name="Stump")
    for i, (x, y) in enumerate([(1.4, 1.5), (0.8, 2.9)]):
        m.hold(x, y, name="Up%d" % (i + 1))
    m.lip(2, 4.0, name="StumpLip")
    m.overhang(11.5, 9.6, 14, 0.6, name="Bough")
    m.rope(7.5, 9.3, links=8, name="Vine1")
    m.rope(12.0, 9.3, links=8, name="Vine2")
    m.rope(16.5, 9.3, links=8, name="Vine3")
    m.water(5, 19, -0.4)
    m.earth(19, 28, 5.5, name="FarBank")
    for i, (x, y) in enumerate([(19.6, 6.9), (20.2, 8.2)]):
        m.hold(x, y, name="Top%d" % (i + 1))
    m.earth(21, 28, 8.6, bottom=5.5, name="Crown")
    m.lip(21, 8.6)
    m.flag(24.5, 8.6)
    # Off the way: a star low over the stream.
    m.collect(12, 2.0)
    return m


def level13():
    """Hollow Trunk: up the inside of a hollow tree, holds on both walls."""
    m = Level("level13", -8, 20, (-3, 1.5))
    m.earth(-8, 20, 0)
    m.wall(-9, -8, 0, 20, name="WallLeft")
    m.wall(-1.2, 0, 2.2, 13, name="InnerLeft")
    m.wall(3.6, 4.8, 0, 12.5, name="InnerRight")
    for i, y in enumerate([1.4, 2.8, 4.2, 5.6, 7.0, 8.4, 9.8, 11.2]):
        m.hold(0.5 if i % 2 == 0 else 3.1, y, name="Knot%d" % (i + 1))
    m.earth(4.8, 20, 12.5, bottom=0, name="Top")
    m.lip(4.8, 12.5)
    m.flag(11, 12.5)
    # Off the way: a star outside the trunk, up its left side.
    m.hold(-2.0, 4.0, name="Outside1")
    m.hold(-2.0, 5.5, name="Outside2")
    m.collect(-2.6, 6.6)
    return m


def level14():
    """Thorns: under a branch over a bed of thorns, past a spinning blade."""
    m = Level("level14", -8, 26, (-4, 1.5))
    m.earth(-8, 1, 0)
    m.wall(-9, -8, 0, 16, name="WallLeft")
    m.hold(0.4, 1.6, name="Step1")
    m.hold(0.9, 3.0, name="Step2")
    m.overhang(5.5, 4.8, 7, name="Branch1")
    m.earth(1, 17, 0.6, name="Hollow")
    m.spikes(1, 17, 0.6, name="Thorns")
    m.hold(10.0, 4.5, name="Gap1")
    m.hold(11.6, 4.7, name="Gap2")
    m.overhang(14.5, 4.8, 4, name="Branch2")
    m.saw(11.0, 2.4, name="Blade")
    m.earth(17, 26, 4.0, name="FarBank")
    for i, (x, y) in enumerate([(19.6, 5.4), (20.2, 6.8), (19.6, 8.2)]):
        m.hold(x, y, name="Trunk%d" % (i + 1))
    m.earth(20.5, 26, 8.6, bottom=4.0, name="Crown")
    m.lip(20.5, 8.6)
    m.flag(23.5, 8.6)
    # Off the way: a star over the far end of the thorns.
    m.collect(15.8, 2.4)
    return m


def level15():
    """Falling Leaves: holds that crumble, a vine and a branch to hang beneath."""
    m = Level("level15", -8, 28, (-4, 1.5))
    m.earth(-8, 2, 0)
    m.wall(-9, -8, 0, 18, name="WallLeft")
    for i, (x, y) in enumerate([(1.4, 1.5), (0.8, 2.9), (1.4, 4.3)]):
        m.hold(x, y, name="Up%d" % (i + 1))
    m.earth(2, 5, 4.6, name="Stump")
    m.lip(2, 4.6, name="StumpLip")
    m.crumble(5.8, 6.2, name="Leaf1")
    m.crumble(7.4, 6.6, name="Leaf2")
    m.overhang(11.5, 9.6, 6, 0.6, name="Bough")
    m.rope(11.5, 9.3, links=7, name="Vine")
    m.water(5, 19, -0.4)
    m.earth(19, 28, 6.5, name="FarBank")
    m.crumble(15.2, 6.2, name="Leaf3")
    for i, (x, y) in enumerate([(19.6, 7.9), (20.2, 9.3)]):
        m.hold(x, y, name="Top%d" % (i + 1))
    m.earth(21, 28, 9.8, bottom=6.5, name="Crown")
    m.lip(21, 9.8)
    m.flag(24.5, 9.8)
    # Off the way: a star low over the water.
    m.collect(11.5, 1.8)
    return m


def level16():
    """The Old Oak: its trunk, a branch over thorns, a vine, and the crown at last."""
    m = Level("level16", -8, 34, (-4, 1.5))
    m.earth(-8, 3, 0)
    m.wall(-9, -8, 0, 22, name="WallLeft")
    for i, (x, y) in enumerate([(2.5, 1.5), (1.9, 2.9), (2.5, 4.3)]):
        m.hold(x, y, name="Root%d" % (i + 1))
    m.earth(3, 7, 4.6, name="FirstBranch")
    m.lip(3, 4.6, name="FirstLip")
    m.overhang(10.5, 5.8, 7, name="LongBranch")
    m.earth(7, 18, 1.0, name="Hollow")
    m.spikes(7, 18, 1.0, name="Thorns")
    m.overhang(15.5, 9.6, 4, 0.6, name="Bough")
    m.rope(15.5, 9.3, links=8, name="Vine")
    m.earth(18, 34, 5.0, name="Ledge")
    for i, (x, y) in enumerate([(27.5, 6.4), (26.9, 7.8), (27.5, 9.2), (26.9, 10.6)]):
        m.hold(x, y, name="Crown%d" % (i + 1))
    m.earth(28, 34, 11.0, bottom=5.0, name="Top")
    m.lip(28, 11.0, name="TopLip")
    m.flag(31, 11.0)
    # Off the way: a star under the long branch, over the thorns.
    m.collect(12.5, 3.4)
    return m


# --- group 2: cliffs by the sea, music track 2 ------------------------------------------
# New: the wind off the sea (wind zones), a push aside on a face and an updraft to ride.

def level17():
    """Sea Breeze: up a chalk face while the wind off the sea pushes from the side."""
    m = Level("level17", -8, 22, (-4, 1.5))
    m.earth(-8, 3, 0)
    m.wall(-9, -8, 0, 18, name="WallLeft")
    m.face(2.5, 1.5, 3, name="Low")
    m.earth(3, 22, 4.6, name="Shelf")
    m.lip(3, 4.6, name="ShelfLip")
    m.face(8.5, 6.0, 3, name="High")
    m.wind(6.5, 7.6, 5, 4, (-5, 0), name="Breeze")
    m.earth(9, 22, 9.2, bottom=4.6, name="Top")
    m.lip(9, 9.2)
    m.flag(15, 9.2)
    # Off the way: a star out over the shelf's edge, in the wind.
    m.hold(5.2, 6.9, name="Side1")
    m.collect(5.0, 8.2)
    return m


def level18():
    """Spray: along a row of holds over the sea, into the wind."""
    m = Level("level18", -8, 26, (-5, 1.5))
    m.earth(-8, 0, 0)
    m.wall(-9, -8, 0, 16, name="WallLeft")
    m.water(0, 14, -0.4)
    m.face(-1.2, 1.8, 2, lean=0.6, name="Up")
    for i, x in enumerate([1.0, 2.8, 4.6, 6.4, 8.2, 10.0, 11.8, 13.4]):
        m.hold(x, 4.6, name="Spray%d" % (i + 1))
    m.wind(7, 4, 8, 4, (-3, 0), name="Headwind")
    m.earth(14, 26, 4.0, name="FarCliff")
    m.face(14.6, 5.5, 3, lean=0.6, name="Top")
    m.earth(15.5, 26, 9.2, bottom=4, name="Summit")
    m.lip(15.5, 9.2)
    m.flag(20, 9.2)
    # Off the way: a star down over the waves.
    m.collect(7.0, 2.2)
    return m


def level19():
    """Updraft: a blank stretch of cliff, and an updraft to ride past it."""
    m = Level("level19", -8, 20, (-4, 1.5))
    m.earth(-8, 3, 0)
    m.wall(-9, -8, 0, 20, name="WallLeft")
    m.face(2.5, 1.5, 3, name="Low")
    m.wind(1.6, 8.0, 2.4, 4.6, (0, 12), name="Updraft")
    m.face(2.5, 10.2, 2, name="High")
    m.earth(3, 20, 11.8, name="Top")
    m.lip(3, 11.8)
    m.flag(9, 11.8)
    # Off the way: a star out from the blank stretch.
    m.hold(-0.6, 7.4, name="Side1")
    m.collect(-1.6, 8.4)
    return m


def level20():
    """Chalk Face: a long face, a breeze near its top."""
    m = Level("level20", -8, 20, (-4, 1.5))
    m.earth(-8, 3, 0)
    m.wall(-9, -8, 0, 22, name="WallLeft")
    m.face(2.5, 1.5, 4, name="Low")
    m.face(2.5, 7.1, 3, name="High")
    m.wind(0.5, 9.0, 4, 3, (-3, 0), name="Breeze")
    m.earth(3, 20, 10.5, name="Top")
    m.lip(3, 10.5)
    m.flag(9, 10.5)
    # Off the way: a star beside the bar.
    m.hold(0.4, 6.4, name="Side1")
    m.collect(-0.6, 7.6)
    return m


def level21():
    """Chains over the Cove: chains hang from an arch over a cove of sea water."""
    m = Level("level21", -8, 28, (-5, 1.5))
    m.earth(-8, 2, 0)
    m.wall(-9, -8, 0, 16, name="WallLeft")
    m.earth(2, 5, 4.0, name="Rock")
    m.face(1.4, 1.5, 2, name="Up")
    m.lip(2, 4.0, name="RockLip")
    m.overhang(11.5, 9.6, 14, 0.6, name="Arch")
    m.rope(7.5, 9.3, links=8, chain=True, name="Chain1")
    m.rope(12.0, 9.3, links=8, chain=True, name="Chain2")
    m.rope(16.5, 9.3, links=8, chain=True, name="Chain3")
    m.water(5, 19, -0.4)
    m.wind(12, 4, 14, 4, (-2, 0), name="Gust")
    m.earth(19, 28, 5.5, name="FarCliff")
    m.face(19.6, 6.9, 2, lean=0.6, name="Top")
    m.earth(21, 28, 8.6, bottom=5.5, name="Summit")
    m.lip(21, 8.6)
    m.flag(24.5, 8.6)
    # Off the way: a star low over the cove.
    m.collect(9.8, 2.0)
    return m


def level22():
    """Gull's Nest: ledges up the air over the sea, a gust between them."""
    m = Level("level22", -8, 18, (-4, 1.5))
    m.earth(-8, 18, 0)
    m.water(4.5, 18, 0.2)
    m.wall(-9, -8, 0, 18, name="WallLeft")
    m.wall(18, 19, 0, 18, name="WallRight")
    for i, (x, y) in enumerate([(0.0, 2.0), (2.6, 3.7), (0.2, 5.4), (2.8, 7.1), (5.4, 8.8), (8.0, 10.5)]):
        m.ledge(x, y, name="Ledge%d" % (i + 1))
    m.wind(4.4, 9.2, 2.4, 2.4, (2, 0), name="Gust")
    m.earth(10, 18, 11.2, bottom=9.0, name="Nest")
    m.lip(10, 11.2, name="NestLip")
    m.flag(14.5, 11.2)
    # Off the way: a star over the water, beside the lower ledges.
    m.ledge(6.2, 4.2, 1.2, name="Perch")
    m.collect(6.2, 5.0)
    return m


def level23():
    """Tide Pools: under a sea arch over urchins and water, a blade turning in the spray."""
    m = Level("level23", -8, 28, (-4, 1.5))
    m.earth(-8, 1, 0)
    m.wall(-9, -8, 0, 16, name="WallLeft")
    m.face(0.4, 1.6, 2, lean=0.5, name="Step")
    m.overhang(5.5, 4.8, 7, name="Arch1")
    m.earth(1, 9, 0.6, name="Pools")
    m.spikes(1, 9, 0.6, name="Urchins")
    m.water(9, 18, 0.2)
    m.hold(10.0, 4.6, name="Gap1")
    m.hold(11.7, 4.8, name="Gap2")
    m.crumble(13.3, 4.8, name="Gap3")
    m.overhang(16.0, 4.8, 3.6, name="Arch2")
    m.saw(11.0, 2.4, name="Blade")
    m.wind(12, 3.5, 6, 3, (-2, 0), name="Spray")
    m.earth(18, 28, 4.0, name="FarRock")
    m.face(20.6, 5.4, 3, name="Top")
    m.earth(21.5, 28, 8.6, bottom=4.0, name="Summit")
    m.lip(21.5, 8.6)
    m.flag(25, 8.6)
    # Off the way: a star up from the start, one reach out from the wall.
    m.hold(-1.4, 2.6, name="Side1")
    m.collect(-2.6, 3.8)
    return m


def level24():
    """Lighthouse Point: a face, chains over the sea, an updraft and the light's high wall."""
    m = Level("level24", -8, 34, (-4, 1.5))
    m.earth(-8, 3, 0)
    m.wall(-9, -8, 0, 24, name="WallLeft")
    m.face(2.5, 1.5, 3, name="Face")
    m.earth(3, 6, 5.0, name="FirstTop")
    m.lip(3, 5.0, name="FirstLip")
    m.overhang(11, 10.6, 8, 0.6, name="Gantry")
    m.rope(8.5, 10.3, links=6, chain=True, name="Chain1")
    m.rope(13.0, 10.3, links=6, chain=True, name="Chain2")
    m.water(6, 15, -0.4)
    m.earth(15, 34, 5.0, name="Point")
    m.face(22.5, 6.9, 2, name="Wall")
    m.wind(22.2, 11.5, 2.4, 4.8, (0, 12), name="Updraft")
    m.face(22.5, 14.0, 2, name="Light")
    m.earth(23, 34, 15.6, bottom=5.5, name="Top")
    m.lip(23, 15.6, name="TopLip")
    m.flag(28, 15.6)
    # Off the way: a star at the far end of the point, past the light's wall.
    m.collect(32, 6.1)
    return m


# --- group 3: the desert canyon, music track 3 ------------------------------------------
# New: sandstone that crumbles under the hand, and holds that ride (lifts and ferries) across
# the canyon; then both with the wind and the old ideas.

def level25():
    """Sandstone: a face whose holds crumble a moment after they are taken."""
    m = Level("level25", -8, 22, (-4, 1.5))
    m.earth(-8, 3, 0)
    m.wall(-9, -8, 0, 18, name="WallLeft")
    m.face(2.5, 1.5, 2, name="Low")
    m.crumble(2.5, 4.3, delay=0.9, name="Crumble1")
    m.earth(3, 22, 5.0, name="Shelf")
    m.lip(3, 5.0, name="ShelfLip")
    m.crumble(8.5, 6.5, delay=0.9, name="Crumble2")
    m.hold(7.9, 7.9, name="High1")
    m.crumble(8.5, 9.3, delay=0.9, name="Crumble3")
    m.earth(9, 22, 9.6, bottom=5.0, name="Mesa")
    m.lip(9, 9.6)
    m.flag(15, 9.6)
    # Off the way: a star out over the shelf.
    m.hold(5.4, 7.0, name="Side1")
    m.collect(5.2, 8.3)
    return m


def level26():
    """Canyon Lift: a hold rides up a blank canyon wall; take it and let it carry you."""
    m = Level("level26", -8, 22, (-4, 0.9))
    m.earth(-8, 2, -0.6)
    m.wall(-9, -8, 0, 18, name="WallLeft")
    m.hold(0.4, 1.8, name="Start")
    m.moving(1.8, 2.6, (0, 4, 0), duration=2.5, name="Lift")
    m.earth(3, 22, 7.6, bottom=-6, name="Rim")
    m.lip(3, 7.6, name="RimLip")
    m.face(8.5, 9.0, 2, name="Top")
    m.earth(9, 22, 11.0, bottom=7.6, name="Mesa")
    m.lip(9, 11.0)
    m.flag(15, 11.0)
    # Off the way: a star on the rim's far end.
    m.collect(20, 8.2)
    return m


def level27():
    """Ferry: a hold that rides across the canyon, over a floor of cactus spines."""
    m = Level("level27", -8, 24, (-4, 1.5))
    m.earth(-8, 3, 0)
    m.wall(-9, -8, 0, 16, name="WallLeft")
    m.face(2.5, 1.5, 3, name="Face")
    m.earth(3, 6, 5.0, name="Ledge")
    m.lip(3, 5.0, name="LedgeLip")
    m.moving(6.8, 6.4, (5, 0, 0), duration=3.0, name="Ferry")
    m.earth(6, 14, 0.6, name="Floor")
    m.spikes(6, 14, 0.6, name="Spines")
    m.hold(13.6, 7.4, name="Reach")
    m.earth(14, 24, 8.6, name="FarRim")
    m.lip(14, 8.6)
    m.flag(19, 8.6)
    # Off the way: a star down by the spines.
    m.collect(10.0, 2.6)
    return m


def level28():
    """Crumbling Steps: floating ledges up the canyon, crumbling holds between them."""
    m = Level("level28", -8, 16, (-4, 1.5))
    m.earth(-8, 16, 0)
    m.wall(-9, -8, 0, 20, name="WallLeft")
    m.wall(16, 17, 0, 20, name="WallRight")
    for i, (x, y) in enumerate([(0.0, 2.0), (2.6, 3.7), (0.2, 5.4)]):
        m.ledge(x, y, name="Ledge%d" % (i + 1))
    m.crumble(2.4, 7.0, delay=0.9, name="Crumble1")
    m.ledge(2.8, 7.4, name="Ledge4")
    m.crumble(4.6, 8.6, delay=0.9, name="Crumble2")
    for i, (x, y) in enumerate([(5.4, 9.1), (8.0, 10.8)]):
        m.ledge(x, y, name="Ledge%d" % (i + 5))
    m.earth(10, 16, 11.5, bottom=9.0, name="Mesa")
    m.lip(10, 11.5, name="MesaLip")
    m.flag(13, 11.5)
    # Off the way: a star high over the lower ledges.
    m.ledge(-2.8, 7.8, 1.4, name="Perch")
    m.collect(-2.8, 8.6)
    return m


def level29():
    """Dust Devil: a whirl of hot air lifts past crumbling sandstone."""
    m = Level("level29", -8, 20, (-4, 1.5))
    m.earth(-8, 3, 0)
    m.wall(-9, -8, 0, 20, name="WallLeft")
    m.face(2.5, 1.5, 2, name="Low")
    m.crumble(2.5, 4.3, delay=0.9, name="Crumble1")
    m.wind(1.6, 8.0, 2.4, 4.6, (0, 12), name="DustDevil")
    m.crumble(2.5, 10.2, delay=0.9, name="Crumble2")
    m.hold(1.9, 11.6, name="High")
    m.earth(3, 20, 12.4, name="Top")
    m.lip(3, 12.4)
    m.flag(9, 12.4)
    # Off the way: a star out from the blank stretch.
    m.hold(-0.6, 7.4, name="Side1")
    m.collect(-1.6, 8.4)
    return m


def level30():
    """The Mesa: a face, an overhanging cap of rock to go under, a crumbling last reach."""
    m = Level("level30", -8, 26, (-4, 1.5))
    m.earth(-8, 1, 0)
    m.wall(-9, -8, 0, 18, name="WallLeft")
    m.face(0.4, 1.6, 2, lean=0.5, name="Step")
    m.overhang(5.5, 4.8, 7, name="Cap")
    m.earth(1, 13, 0.6, name="Floor")
    m.spikes(1, 13, 0.6, name="Spines")
    m.crumble(10.0, 4.6, delay=0.9, name="Crumble1")
    m.hold(11.6, 4.8, name="Gap")
    m.earth(13, 26, 4.0, name="FarRim")
    m.face(17.5, 5.4, 3, name="Top")
    m.crumble(16.9, 9.6, delay=0.9, name="Crumble2")
    m.earth(18, 26, 10.0, bottom=4.0, name="Mesa")
    m.lip(18, 10.0)
    m.flag(22, 10.0)
    # Off the way: a star up from the start, one reach out from the wall.
    m.hold(-1.4, 2.6, name="Side1")
    m.collect(-2.6, 3.8)
    return m


def level31():
    """Two Lifts: one hold rides up, another carries across, over the canyon's river."""
    m = Level("level31", -8, 26, (-4, 0.9))
    m.earth(-8, 2, -0.6)
    m.wall(-9, -8, 0, 16, name="WallLeft")
    m.hold(0.4, 1.8, name="Start")
    m.moving(1.8, 2.6, (0, 4, 0), duration=2.5, name="Lift")
    m.crumble(3.4, 7.4, delay=0.9, name="Crumble1")
    m.crumble(5.2, 7.8, delay=0.9, name="Crumble2")
    m.moving(6.8, 8.0, (5, 0, 0), duration=3.0, name="Ferry")
    m.water(2, 14, -1.0, name="River")
    m.earth(14, 26, 8.2, bottom=-6, name="FarRim")
    m.face(19.5, 9.6, 2, name="Top")
    m.earth(20, 26, 11.6, bottom=8.2, name="Mesa")
    m.lip(20, 11.6)
    m.flag(23, 11.6)
    # Off the way: a star on the far rim's foot, under its lip.
    m.collect(9.0, 3.0)
    return m


def level32():
    """The Great Canyon: a crumbling face, a ferry over the spines, a dust devil and the high mesa."""
    m = Level("level32", -8, 34, (-4, 1.5))
    m.earth(-8, 3, 0)
    m.wall(-9, -8, 0, 24, name="WallLeft")
    m.face(2.5, 1.5, 2, name="Face")
    m.crumble(2.5, 4.3, delay=0.9, name="Crumble1")
    m.earth(3, 6, 5.0, name="Ledge")
    m.lip(3, 5.0, name="LedgeLip")
    m.moving(6.8, 6.4, (5, 0, 0), duration=3.0, name="Ferry")
    m.earth(6, 14, 0.6, name="Floor")
    m.spikes(6, 14, 0.6, name="Spines")
    m.earth(14, 34, 6.6, name="FarRim")
    m.face(18.5, 8.0, 2, name="Wall")
    m.wind(18.2, 12.6, 2.4, 4.6, (0, 12), name="DustDevil")
    m.crumble(18.5, 14.8, delay=0.9, name="Crumble2")
    m.hold(17.9, 16.2, name="High")
    m.earth(19, 34, 17.0, bottom=6.6, name="Mesa")
    m.lip(19, 17.0)
    m.flag(25, 17.0)
    # Off the way: a star at the far end of the rim.
    m.collect(32, 7.2)
    return m


# --- group 4: the ice caves, music track 4 ----------------------------------------------
# New: far reaches (holds wider apart, up faces and across cave roofs) over frozen pools and
# shards of ice; then with the swings, lifts and crumbling holds of before.

def level33():
    """Frost Face: up an ice wall whose holds sit a long reach apart."""
    m = Level("level33", -8, 22, (-4, 1.5))
    m.earth(-8, 3, 0)
    m.wall(-9, -8, 0, 18, name="WallLeft")
    m.face(2.5, 1.6, 3, step=1.55, name="Low")
    m.earth(3, 22, 5.0, name="Shelf")
    m.lip(3, 5.0, name="ShelfLip")
    m.face(8.5, 6.6, 3, step=1.55, name="High")
    m.earth(9, 22, 10.2, bottom=5.0, name="Roof")
    m.lip(9, 10.2)
    m.flag(15, 10.2)
    # Off the way: a star out over the shelf's ice.
    m.hold(5.4, 7.0, name="Side1")
    m.collect(5.2, 8.3)
    return m


def level34():
    """Frozen Pool: across a pool on holds two reaches apart, then up."""
    m = Level("level34", -8, 26, (-5, 1.5))
    m.earth(-8, 0, 0)
    m.wall(-9, -8, 0, 16, name="WallLeft")
    m.water(0, 13, -0.4)
    m.face(-1.2, 1.8, 2, lean=0.6, name="Up")
    for i, x in enumerate([1.0, 3.0, 5.0, 7.0, 9.0, 11.0]):
        m.hold(x, 4.6, name="Roof%d" % (i + 1))
    m.earth(13, 26, 4.0, name="FarBank")
    m.face(13.6, 5.5, 3, lean=0.6, name="Top")
    m.earth(14.5, 26, 9.2, bottom=4, name="Summit")
    m.lip(14.5, 9.2)
    m.flag(19, 9.2)
    # Off the way: a star down over the ice.
    m.collect(6.0, 2.2)
    return m


def level35():
    """Ice Shards: a diagonal of holds over a floor of ice shards."""
    m = Level("level35", -8, 22, (-4, 1.5))
    m.earth(-8, 22, 0)
    m.wall(-9, -8, 0, 16, name="WallLeft")
    m.spikes(-0.2, 9.0, 0, name="Shards")
    for i, (x, y) in enumerate([(-1.0, 1.5), (0.7, 2.9), (2.4, 4.3), (4.1, 5.7), (5.8, 7.1), (7.5, 8.5)]):
        m.hold(x, y, name="Hold%d" % (i + 1))
    m.earth(9.0, 22, 9.2, bottom=0, name="Top")
    m.lip(9.0, 9.2)
    m.flag(15, 9.2)
    # Off the way: a star low over the shards.
    m.collect(5.8, 3.2)
    return m


def level36():
    """Icicle Swing: two long chains of ice over a frozen pool."""
    m = Level("level36", -8, 28, (-5, 1.5))
    m.earth(-8, 2, 0)
    m.wall(-9, -8, 0, 16, name="WallLeft")
    m.earth(2, 5, 4.0, name="Step")
    m.face(1.4, 1.5, 2, name="Up")
    m.lip(2, 4.0, name="StepLip")
    m.overhang(10, 9.6, 12, 0.6, name="CaveRoof")
    m.rope(7.5, 9.3, links=8, chain=True, name="Chain1")
    m.rope(12.5, 9.3, links=8, chain=True, name="Chain2")
    m.water(5, 15, -0.4)
    m.earth(15, 28, 5.5, name="FarBank")
    m.face(15.6, 6.9, 2, lean=0.6, name="Top")
    m.earth(17, 28, 8.6, bottom=5.5, name="Summit")
    m.lip(17, 8.6)
    m.flag(21, 8.6)
    # Off the way: a star low over the pool.
    m.collect(10, 2.0)
    return m


def level37():
    """The Glacier Lift: a lift of ice up the cave's wall, crumbling ice, and a long face."""
    m = Level("level37", -8, 22, (-4, 0.9))
    m.earth(-8, 2, -0.6)
    m.wall(-9, -8, 0, 20, name="WallLeft")
    m.hold(0.4, 1.8, name="Start")
    m.moving(1.8, 2.6, (0, 4, 0), duration=2.5, name="Lift")
    m.earth(3, 22, 7.6, bottom=-6, name="Rim")
    m.lip(3, 7.6, name="RimLip")
    m.face(8.5, 9.1, 2, step=1.55, name="Top")
    m.crumble(8.5, 12.2, delay=0.9, name="Crumble")
    m.earth(9, 22, 12.6, bottom=7.6, name="Roof")
    m.lip(9, 12.6)
    m.flag(15, 12.6)
    # Off the way: a star on the rim's far end.
    m.collect(20, 8.2)
    return m


def level38():
    """Under the Ice: along a cave roof over shards, a gap of crumbling ice between two roofs."""
    m = Level("level38", -8, 26, (-4, 1.5))
    m.earth(-8, 1, 0)
    m.wall(-9, -8, 0, 16, name="WallLeft")
    m.face(0.4, 1.6, 2, lean=0.5, name="Step")
    m.overhang(5.5, 4.8, 7, name="Roof1")
    m.earth(1, 17, 0.6, name="Floor")
    m.spikes(1, 17, 0.6, name="Shards")
    m.crumble(10.0, 4.5, delay=0.9, name="Gap1")
    m.hold(11.6, 4.7, name="Gap2")
    m.overhang(14.0, 4.8, 3, name="Roof2")
    m.earth(17, 26, 4.0, name="FarBank")
    m.lip(17, 4.0, name="BankLip")
    m.face(19.6, 5.4, 3, lean=0.6, name="Top")
    m.earth(20.5, 26, 8.6, bottom=4.0, name="Summit")
    m.lip(20.5, 8.6)
    m.flag(23.5, 8.6)
    # Off the way: a star up from the start, one reach out from the wall.
    m.hold(-1.4, 2.6, name="Side1")
    m.collect(-2.6, 3.8)
    return m


def level39():
    """Blizzard: a face in a wind that pushes off it, and a frozen pool at its foot."""
    m = Level("level39", -8, 22, (-4, 1.5))
    m.earth(-8, 3, 0)
    m.wall(-9, -8, 0, 20, name="WallLeft")
    m.face(2.5, 1.6, 3, step=1.55, name="Low")
    m.earth(3, 22, 5.0, name="Shelf")
    m.lip(3, 5.0, name="ShelfLip")
    m.water(9.5, 22, 5.4)
    m.face(8.5, 6.5, 4, step=1.45, name="High")
    m.wind(6.5, 9.0, 5, 5, (-3, 0), name="Blizzard")
    m.earth(9, 22, 11.8, bottom=7.0, name="Roof")
    m.lip(9, 11.8)
    m.flag(15, 11.8)
    # Off the way: a star out in the blizzard.
    m.hold(5.4, 7.0, name="Side1")
    m.collect(5.2, 8.3)
    return m


def level40():
    """The Frozen Heart: a face, chains over the pool, the lift and the long wall of the heart."""
    m = Level("level40", -8, 34, (-4, 1.5))
    m.earth(-8, 3, 0)
    m.wall(-9, -8, 0, 24, name="WallLeft")
    m.face(2.5, 1.6, 2, step=1.55, name="Face")
    m.earth(3, 6, 5.0, name="FirstTop")
    m.lip(3, 5.0, name="FirstLip")
    m.overhang(11, 10.6, 8, 0.6, name="CaveRoof")
    m.rope(8.5, 10.3, links=6, chain=True, name="Chain1")
    m.rope(13.0, 10.3, links=6, chain=True, name="Chain2")
    m.water(6, 15, -0.4)
    m.earth(15, 34, 5.0, name="Floor")
    m.hold(20.6, 6.6, name="Start")
    m.moving(22.0, 7.4, (0, 4, 0), duration=2.5, name="Lift")
    m.earth(23.2, 34, 12.4, bottom=5.0, name="Ledge")
    m.lip(23.2, 12.4, name="LedgeLip")
    m.face(28.5, 13.9, 2, step=1.55, name="Heart")
    m.earth(29, 34, 15.8, bottom=12.4, name="Top")
    m.lip(29, 15.8, name="TopLip")
    m.flag(31.5, 15.8)
    # Off the way: a star at the far end of the ledge.
    m.collect(33, 13.0)
    return m


# --- group 5: the city rooftops, music track 5 ------------------------------------------
# New: streets to cross with nothing under them but the fall, on crane hooks that ride and
# window ledges up the towers; then with the lifts, the wind between towers and the old ideas.

def level41():
    """Window Ledges: up a tower on the ledges of its windows."""
    m = Level("level41", -8, 16, (-4, 1.5))
    m.earth(-8, 16, 0)
    m.wall(-9, -8, 0, 20, name="WallLeft")
    m.wall(16, 17, 0, 20, name="WallRight")
    for i, (x, y) in enumerate([(0.0, 2.0), (2.6, 3.7), (0.2, 5.4), (2.8, 7.1), (5.4, 8.8), (8.0, 10.5)]):
        m.ledge(x, y, 1.6, name="Sill%d" % (i + 1))
    m.earth(10, 16, 11.2, bottom=9.0, name="Roof")
    m.lip(10, 11.2, name="RoofLip")
    m.flag(13, 11.2)
    # Off the way: a star on a sill to the left.
    m.ledge(-2.8, 7.8, 1.4, name="Perch")
    m.collect(-2.8, 8.6)
    return m


def level42():
    """Crane Hook: a hook rides across the street; nothing under it but the fall."""
    m = Level("level42", -8, 24, (-4, 1.5))
    m.earth(-8, 3, 0)
    m.wall(-9, -8, 0, 16, name="WallLeft")
    m.face(2.5, 1.5, 3, name="Face")
    m.earth(3, 6, 5.0, name="Ledge")
    m.lip(3, 5.0, name="LedgeLip")
    m.moving(6.8, 6.4, (5, 0, 0), duration=3.0, name="Hook")
    m.hold(13.6, 7.4, name="Reach")
    m.earth(14, 24, 8.6, name="FarRoof")
    m.lip(14, 8.6)
    m.flag(19, 8.6)
    # Off the way: a star at the far end of the roof.
    m.collect(23, 9.2)
    return m


def level43():
    """Fire Escape: up the gap between two towers, holds on both walls."""
    m = Level("level43", -8, 20, (-3, 1.5))
    m.earth(-8, 20, 0)
    m.wall(-9, -8, 0, 20, name="WallLeft")
    m.wall(-1.2, 0, 2.2, 14.4, name="TowerLeft")
    m.wall(3.6, 4.8, 0, 14.0, name="TowerRight")
    for i, y in enumerate([1.4, 2.8, 4.2, 5.6, 7.0, 8.4, 9.8, 11.2, 12.6]):
        m.hold(0.5 if i % 2 == 0 else 3.1, y, name="Rung%d" % (i + 1))
    m.earth(4.8, 20, 14.0, bottom=0, name="Roof")
    m.lip(4.8, 14.0)
    m.flag(11, 14.0)
    # Off the way: a star outside the left tower.
    m.hold(-2.0, 4.0, name="Outside1")
    m.hold(-2.0, 5.5, name="Outside2")
    m.collect(-2.6, 6.6)
    return m


def level44():
    """Rooftop Run: roof to roof across two streets, a face to each."""
    m = Level("level44", -8, 30, (-4, 1.5))
    m.earth(-8, 3, 0)
    m.wall(-9, -8, 0, 18, name="WallLeft")
    m.face(2.5, 1.5, 3, name="Face")
    m.earth(3, 7, 5.0, name="Roof1")
    m.lip(3, 5.0, name="Roof1Lip")
    for i, x in enumerate([7.6, 9.4, 11.2]):
        m.hold(x, 6.4, name="Wire%d" % (i + 1))
    m.earth(12, 17, 4.6, name="Roof2")
    m.lip(12, 4.6, name="Roof2Lip")
    m.face(16.5, 6.0, 3, name="Tower")
    m.earth(17, 30, 9.2, name="Roof3")
    m.lip(17, 9.2)
    m.flag(23, 9.2)
    # Off the way: a star down the face of the second roof.
    m.collect(12.6, 2.0)
    return m


def level45():
    """Between the Towers: along a row of holds over the street, into the wind between towers."""
    m = Level("level45", -8, 26, (-5, 1.5))
    m.earth(-8, 0, 0)
    m.wall(-9, -8, 0, 16, name="WallLeft")
    m.face(-1.2, 1.8, 2, lean=0.6, name="Up")
    for i, x in enumerate([1.0, 2.9, 4.8, 6.7, 8.6, 10.5, 12.3]):
        m.hold(x, 4.6, name="Wire%d" % (i + 1))
    m.wind(6, 4, 9, 4, (-4, 0), name="Gust")
    m.earth(13.5, 26, 4.0, name="FarRoof")
    m.face(14.1, 5.6, 2, lean=0.6, name="Top")
    m.earth(15, 26, 8.6, bottom=4, name="Tower")
    m.lip(15, 8.6)
    m.flag(20, 8.6)
    # Off the way: a star at the far roof's end.
    m.collect(25, 4.6)
    return m


def level46():
    """Window Cleaner: a cradle rides up the tower, then crumbling sills to the roof."""
    m = Level("level46", -8, 22, (-4, 0.9))
    m.earth(-8, 2, -0.6)
    m.wall(-9, -8, 0, 20, name="WallLeft")
    m.hold(0.4, 1.8, name="Start")
    m.moving(1.8, 2.6, (0, 4, 0), duration=2.5, name="Cradle")
    m.earth(3, 22, 7.6, bottom=-6, name="Terrace")
    m.lip(3, 7.6, name="TerraceLip")
    m.face(8.5, 9.0, 2, name="Sills")
    m.crumble(8.5, 11.8, delay=0.9, name="Crumble")
    m.earth(9, 22, 12.2, bottom=7.6, name="Roof")
    m.lip(9, 12.2)
    m.flag(15, 12.2)
    # Off the way: a star on the terrace's far end.
    m.collect(20, 8.2)
    return m


def level47():
    """Scaffold: chains from a crane over the street, a scaffold deck to hang beneath."""
    m = Level("level47", -8, 30, (-4, 1.5))
    m.earth(-8, 1, 0)
    m.wall(-9, -8, 0, 16, name="WallLeft")
    m.face(0.4, 1.6, 2, lean=0.5, name="Step")
    m.overhang(5.5, 4.8, 7, name="Deck")
    m.crumble(10.0, 4.5, delay=0.9, name="Plank")
    m.overhang(13.5, 9.6, 6, 0.6, name="Crane")
    m.rope(13.5, 9.3, links=6, chain=True, name="Chain")
    m.earth(16, 30, 5.0, name="FarRoof")
    m.lip(16, 5.0, name="FarRoofLip")
    m.face(21.5, 6.4, 3, name="Top")
    m.earth(22, 30, 10.4, bottom=5.0, name="Tower")
    m.lip(22, 10.4)
    m.flag(26, 10.4)
    # Off the way: a star up from the start, one reach out from the wall.
    m.hold(-1.4, 2.6, name="Side1")
    m.collect(-2.6, 3.8)
    return m


def level48():
    """Skyline: a fire escape, a hook across the street, a cradle and the highest roof in town."""
    m = Level("level48", -8, 36, (-3, 1.5))
    m.earth(-8, 4.8, 0)
    m.wall(-9, -8, 0, 24, name="WallLeft")
    m.wall(-1.2, 0, 2.2, 9.0, name="TowerLeft")
    m.wall(3.6, 4.8, 0, 8.6, name="TowerRight")
    for i, y in enumerate([1.4, 2.8, 4.2, 5.6, 7.0]):
        m.hold(0.5 if i % 2 == 0 else 3.1, y, name="Rung%d" % (i + 1))
    m.earth(4.8, 8, 8.6, bottom=0, name="Roof1")
    m.lip(4.8, 8.6, name="Roof1Lip")
    m.moving(8.8, 10.0, (5, 0, 0), duration=3.0, name="Hook")
    m.hold(15.6, 11.0, name="Reach")
    m.earth(16, 36, 12.2, bottom=0, name="Roof2")
    m.lip(16, 12.2, name="Roof2Lip")
    m.hold(22.4, 13.4, name="Start")
    m.moving(23.8, 14.2, (0, 4, 0), duration=2.5, name="Cradle")
    m.earth(25, 36, 19.2, bottom=12.2, name="Top")
    m.lip(25, 19.2, name="TopLip")
    m.flag(30, 19.2)
    # Off the way: a star at the far end of the second roof.
    m.collect(35, 12.8)
    return m


# --- group 6: the volcano, music track 6 ------------------------------------------------
# New: lava under every crossing, and hot air rising in columns to ride from one to the next;
# then with blades, spines of obsidian and everything before.

def level49():
    """Lava Lake: along a row of holds over a lake of lava, then up."""
    m = Level("level49", -8, 28, (-5, 1.5))
    m.earth(-8, 0, 0)
    m.wall(-9, -8, 0, 16, name="WallLeft")
    m.water(0, 15, -0.4, name="Lava")
    m.face(-1.2, 1.8, 2, lean=0.6, name="Up")
    for i, x in enumerate([1.0, 3.1, 5.2, 7.3, 9.4, 11.5, 13.4]):
        m.hold(x, 4.6, name="Crag%d" % (i + 1))
    m.earth(15, 28, 4.0, name="FarBank")
    m.face(15.6, 5.5, 3, lean=0.6, name="Top")
    m.earth(16.5, 28, 9.2, bottom=4, name="Summit")
    m.lip(16.5, 9.2)
    m.flag(21, 9.2)
    # Off the way: a star low over the lava.
    m.collect(6.0, 2.2)
    return m


def level50():
    """Hot Air: two columns of hot air, one above the other, a hold between them."""
    m = Level("level50", -8, 20, (-4, 1.5))
    m.earth(-8, 3, 0)
    m.wall(-9, -8, 0, 24, name="WallLeft")
    m.face(2.5, 1.5, 3, name="Low")
    m.wind(1.6, 8.0, 2.4, 4.6, (0, 12), name="Vent1")
    m.face(2.5, 10.2, 2, name="Middle")
    m.wind(1.6, 14.6, 2.4, 4.6, (0, 12), name="Vent2")
    m.face(2.5, 16.8, 2, name="High")
    m.earth(3, 20, 18.4, name="Top")
    m.lip(3, 18.4)
    m.flag(9, 18.4)
    # Off the way: a star out from the first column.
    m.hold(-0.6, 7.4, name="Side1")
    m.collect(-1.6, 8.4)
    return m


def level51():
    """Obsidian Steps: ledges of black glass up the air over the lava."""
    m = Level("level51", -8, 18, (-4, 1.5))
    m.earth(-8, 18, 0)
    m.water(4.5, 18, 0.2, name="Lava")
    m.wall(-9, -8, 0, 18, name="WallLeft")
    m.wall(18, 19, 0, 18, name="WallRight")
    for i, (x, y) in enumerate([(0.0, 2.0), (2.6, 3.7), (0.2, 5.4), (2.8, 7.1), (5.4, 8.8), (8.0, 10.5)]):
        m.ledge(x, y, name="Step%d" % (i + 1))
    m.wind(4.4, 9.2, 2.4, 2.4, (2, 0), name="Heat")
    m.earth(10, 18, 11.2, bottom=9.0, name="Rim")
    m.lip(10, 11.2, name="RimLip")
    m.flag(14.5, 11.2)
    # Off the way: a star over the lava, beside the lower steps.
    m.ledge(6.2, 4.2, 1.2, name="Perch")
    m.collect(6.2, 5.0)
    return m


def level52():
    """Ash Swing: three chains over a river of lava."""
    m = Level("level52", -8, 30, (-5, 1.5))
    m.earth(-8, 2, 0)
    m.wall(-9, -8, 0, 16, name="WallLeft")
    m.earth(2, 5, 4.0, name="Step")
    m.face(1.4, 1.5, 2, name="Up")
    m.lip(2, 4.0, name="StepLip")
    m.overhang(12, 9.6, 15, 0.6, name="Arch")
    m.rope(7.5, 9.3, links=8, chain=True, name="Chain1")
    m.rope(12.0, 9.3, links=8, chain=True, name="Chain2")
    m.rope(16.5, 9.3, links=8, chain=True, name="Chain3")
    m.water(5, 19, -0.4, name="Lava")
    m.earth(19, 30, 5.5, name="FarBank")
    m.face(19.6, 6.9, 2, lean=0.6, name="Top")
    m.earth(21, 30, 8.6, bottom=5.5, name="Summit")
    m.lip(21, 8.6)
    m.flag(25, 8.6)
    # Off the way: a star low over the lava.
    m.collect(10, 2.0)
    return m


def level53():
    """Blades of the Mountain: a long diagonal over obsidian spines, past two blades."""
    m = Level("level53", -8, 22, (-4, 1.5))
    m.earth(-8, 22, 0)
    m.wall(-9, -8, 0, 16, name="WallLeft")
    m.spikes(-0.2, 9.0, 0, name="Spines")
    for i, (x, y) in enumerate([(-1.0, 1.5), (0.7, 2.9), (2.4, 4.3), (4.1, 5.7), (5.8, 7.1), (7.5, 8.5)]):
        m.hold(x, y, name="Hold%d" % (i + 1))
    m.saw(1.3, 5.4, name="Blade1")
    m.saw(6.6, 5.0, name="Blade2")
    m.earth(9.0, 22, 9.2, bottom=0, name="Top")
    m.lip(9.0, 9.2)
    m.flag(15, 9.2)
    # Off the way: a star high beside the first blade.
    m.hold(0.0, 6.6, name="Side1")
    m.collect(-0.8, 7.6)
    return m


def level54():
    """Magma Ferry: a hold rides over the lava; a crumbling crag to reach it."""
    m = Level("level54", -8, 24, (-4, 1.5))
    m.earth(-8, 3, 0)
    m.wall(-9, -8, 0, 16, name="WallLeft")
    m.face(2.5, 1.5, 2, name="Face")
    m.crumble(2.5, 4.3, delay=0.9, name="Crumble")
    m.earth(3, 6, 5.0, name="Ledge")
    m.lip(3, 5.0, name="LedgeLip")
    m.moving(6.8, 6.4, (5, 0, 0), duration=3.0, name="Ferry")
    m.water(6, 14, 0.4, name="Lava")
    m.hold(13.6, 7.4, name="Reach")
    m.earth(14, 24, 8.6, name="FarRim")
    m.lip(14, 8.6)
    m.flag(19, 8.6)
    # Off the way: a star at the far end of the rim.
    m.collect(23, 9.2)
    return m


def level55():
    """The Vent: crumbling crags up a column of hot air, a blade at its side."""
    m = Level("level55", -8, 20, (-4, 1.5))
    m.earth(-8, 3, 0)
    m.wall(-9, -8, 0, 20, name="WallLeft")
    m.face(2.5, 1.5, 2, name="Low")
    m.crumble(2.5, 4.3, delay=0.9, name="Crumble1")
    m.wind(1.6, 8.0, 2.4, 4.6, (0, 12), name="Vent")
    m.saw(-1.0, 8.0, name="Blade")
    m.crumble(2.5, 10.2, delay=0.9, name="Crumble2")
    m.hold(1.9, 11.6, name="High")
    m.earth(3, 20, 12.4, name="Top")
    m.lip(3, 12.4)
    m.flag(9, 12.4)
    # Off the way: a star out from the blank stretch, under the blade.
    m.hold(-0.6, 5.8, name="Side1")
    m.collect(-1.4, 6.4)
    return m


def level56():
    """The Crater: a face, chains over the lava, hot air up the crater's wall and its rim at last."""
    m = Level("level56", -8, 34, (-4, 1.5))
    m.earth(-8, 3, 0)
    m.wall(-9, -8, 0, 26, name="WallLeft")
    m.face(2.5, 1.5, 3, name="Face")
    m.earth(3, 6, 5.0, name="FirstTop")
    m.lip(3, 5.0, name="FirstLip")
    m.overhang(11, 10.6, 8, 0.6, name="Arch")
    m.rope(8.5, 10.3, links=6, chain=True, name="Chain1")
    m.rope(13.0, 10.3, links=6, chain=True, name="Chain2")
    m.water(6, 15, -0.4, name="Lava")
    m.earth(15, 34, 5.0, name="Floor")
    m.face(22.5, 6.4, 2, name="Wall")
    m.wind(22.2, 11.0, 2.4, 4.8, (0, 12), name="Vent")
    m.face(22.5, 13.4, 2, name="Crater")
    m.crumble(21.9, 16.2, delay=0.9, name="Crumble")
    m.earth(23, 34, 17.0, bottom=5.0, name="Rim")
    m.lip(23, 17.0, name="RimLip")
    m.flag(28, 17.0)
    # Off the way: a star at the far end of the floor.
    m.collect(33, 5.6)
    return m


# --- group 7: the night sky above the clouds, music track 7 -----------------------------
# New: rides in a row, one moving hold handing the climber on to the next, high over the
# clouds with nothing below but the fall; then everything before, on the longest climbs.

def level57():
    """Cloud Steps: up a long staircase of cloud ledges into the night."""
    m = Level("level57", -8, 18, (-4, 1.5))
    m.earth(-8, 18, 0)
    m.wall(-9, -8, 0, 22, name="WallLeft")
    m.wall(18, 19, 0, 22, name="WallRight")
    for i, (x, y) in enumerate([(0.0, 2.0), (2.6, 3.7), (0.2, 5.4), (2.8, 7.1), (5.4, 8.8), (8.0, 10.5),
                                (5.6, 12.2), (8.2, 13.9)]):
        m.ledge(x, y, name="Cloud%d" % (i + 1))
    m.earth(10.2, 18, 14.6, bottom=12.4, name="Summit")
    m.lip(10.2, 14.6, name="SummitLip")
    m.flag(14, 14.6)
    # Off the way: a star on a cloud to the left.
    m.ledge(-2.8, 7.8, 1.4, name="Perch")
    m.collect(-2.8, 8.6)
    return m


def level58():
    """Star Ferry: one riding hold hands you on to the next, over the fall."""
    m = Level("level58", -8, 32, (-4, 1.5))
    m.earth(-8, 3, 0)
    m.wall(-9, -8, 0, 16, name="WallLeft")
    m.face(2.5, 1.5, 3, name="Face")
    m.earth(3, 6, 5.0, name="Ledge")
    m.lip(3, 5.0, name="LedgeLip")
    m.moving(6.8, 6.4, (5, 0, 0), duration=3.0, name="Ferry1")
    m.moving(13.0, 6.4, (5, 0, 0), duration=3.0, delay=1.5, name="Ferry2")
    m.hold(19.8, 7.4, name="Reach")
    m.earth(20.2, 32, 8.6, name="FarCloud")
    m.lip(20.2, 8.6)
    m.flag(25, 8.6)
    # Off the way: a star at the far end of the cloud.
    m.collect(31, 9.2)
    return m


def level59():
    """Moonbeam Lift: a lift up the dark, and a second lift above it."""
    m = Level("level59", -8, 22, (-4, 0.9))
    m.earth(-8, 2, -0.6)
    m.wall(-9, -8, 0, 24, name="WallLeft")
    m.hold(0.4, 1.8, name="Start")
    m.moving(1.8, 2.6, (0, 4, 0), duration=2.5, name="Lift1")
    m.earth(3, 22, 7.6, bottom=-6, name="Cloud")
    m.lip(3, 7.6, name="CloudLip")
    m.hold(6.4, 8.8, name="Start2")
    m.moving(7.8, 9.6, (0, 4, 0), duration=2.5, name="Lift2")
    m.earth(9, 22, 14.6, bottom=7.6, name="Summit")
    m.lip(9, 14.6)
    m.flag(15, 14.6)
    # Off the way: a star on the cloud's far end.
    m.collect(20, 8.2)
    return m


def level60():
    """Jet Stream: along a row of stars in a headwind, then an updraft to the top."""
    m = Level("level60", -8, 26, (-5, 1.5))
    m.earth(-8, 0, 0)
    m.wall(-9, -8, 0, 22, name="WallLeft")
    m.face(-1.2, 1.8, 2, lean=0.6, name="Up")
    for i, x in enumerate([1.0, 2.9, 4.8, 6.7, 8.6, 10.5, 12.3]):
        m.hold(x, 4.6, name="Star%d" % (i + 1))
    m.wind(6, 4, 9, 4, (-4, 0), name="JetStream")
    m.earth(13.5, 26, 4.0, name="Cloud")
    m.face(14.1, 5.6, 2, lean=0.6, name="Wall")
    m.wind(14.0, 10.0, 2.4, 4.6, (0, 12), name="Updraft")
    m.face(14.1, 12.2, 2, lean=0.6, name="High")
    m.earth(15, 26, 13.8, bottom=4, name="Summit")
    m.lip(15, 13.8)
    m.flag(20, 13.8)
    # Off the way: a star at the cloud's far end.
    m.collect(25, 4.6)
    return m


def level61():
    """Falling Stars: a diagonal of crumbling stars over the fall, past two meteors."""
    m = Level("level61", -8, 22, (-4, 1.5))
    m.earth(-8, -0.2, 0)
    m.wall(-9, -8, 0, 16, name="WallLeft")
    for i, (x, y) in enumerate([(-1.0, 1.5), (0.7, 2.9), (2.4, 4.3), (4.1, 5.7), (5.8, 7.1), (7.5, 8.5)]):
        if i % 2:
            m.crumble(x, y, delay=0.9, name="Star%d" % (i + 1))
        else:
            m.hold(x, y, name="Star%d" % (i + 1))
    m.saw(1.3, 5.4, name="Meteor1")
    m.saw(6.6, 5.0, name="Meteor2")
    m.earth(9.0, 22, 9.2, bottom=-6, name="Cloud")
    m.lip(9.0, 9.2)
    m.flag(15, 9.2)
    # Off the way: a star high beside the first meteor.
    m.hold(0.0, 6.6, name="Side1")
    m.collect(-0.8, 7.6)
    return m


def level62():
    """Thunderheads: chains from a storm cloud, a gust, crumbling stars to the next cloud."""
    m = Level("level62", -8, 32, (-5, 1.5))
    m.earth(-8, 2, 0)
    m.wall(-9, -8, 0, 18, name="WallLeft")
    m.earth(2, 5, 4.0, name="Step")
    m.face(1.4, 1.5, 2, name="Up")
    m.lip(2, 4.0, name="StepLip")
    m.overhang(12, 9.6, 15, 0.6, name="Storm")
    m.rope(7.5, 9.3, links=8, chain=True, name="Chain1")
    m.rope(12.0, 9.3, links=8, chain=True, name="Chain2")
    m.rope(16.5, 9.3, links=8, chain=True, name="Chain3")
    m.wind(12, 4, 14, 4, (-2, 0), name="Gust")
    m.earth(19, 32, 5.5, name="Cloud")
    m.face(23.5, 6.9, 2, name="Wall")
    m.crumble(22.9, 9.7, delay=0.9, name="Crumble")
    m.earth(24, 32, 10.4, bottom=5.5, name="Summit")
    m.lip(24, 10.4)
    m.flag(28, 10.4)
    # Off the way: a star low under the storm, between the chains.
    m.collect(9.8, 1.0)
    return m


def level63():
    """The Milky Way: a face, two rides in a row over the fall, chains and an updraft."""
    m = Level("level63", -8, 44, (-4, 1.5))
    m.earth(-8, 3, 0)
    m.wall(-9, -8, 0, 24, name="WallLeft")
    m.face(2.5, 1.5, 3, name="Face")
    m.earth(3, 6, 5.0, name="Ledge")
    m.lip(3, 5.0, name="LedgeLip")
    m.moving(6.8, 6.4, (5, 0, 0), duration=3.0, name="Ferry1")
    m.moving(13.0, 6.4, (5, 0, 0), duration=3.0, delay=1.5, name="Ferry2")
    m.hold(19.8, 7.4, name="Reach")
    m.earth(20.2, 26, 8.6, name="Cloud1")
    m.lip(20.2, 8.6, name="Cloud1Lip")
    m.overhang(30, 14.2, 8, 0.6, name="Arch")
    m.rope(28.5, 13.9, links=6, chain=True, name="Chain1")
    m.rope(33.0, 13.9, links=6, chain=True, name="Chain2")
    m.earth(35, 44, 9.6, name="Cloud2")
    m.face(38.5, 11.0, 2, name="Wall")
    m.wind(38.2, 15.6, 2.4, 4.6, (0, 12), name="Updraft")
    m.face(38.5, 17.8, 2, name="High")
    m.earth(39, 44, 19.4, bottom=9.6, name="Summit")
    m.lip(39, 19.4)
    m.flag(41.5, 19.4)
    # Off the way: a star up over the first cloud, a hold below it.
    m.hold(22.3, 10.4, name="Side1")
    m.collect(21.5, 11.8)
    return m


def level64():
    """Top of the World: every idea once more, on the longest climb of all, to the highest flag."""
    m = Level("level64", -8, 48, (-3, 1.5))
    m.earth(-8, 4.8, 0)
    m.wall(-9, -8, 0, 30, name="WallLeft")
    m.wall(-1.2, 0, 2.2, 9.0, name="ChimneyLeft")
    m.wall(3.6, 4.8, 0, 8.6, name="ChimneyRight")
    for i, y in enumerate([1.4, 2.8, 4.2, 5.6, 7.0]):
        m.hold(0.5 if i % 2 == 0 else 3.1, y, name="Rung%d" % (i + 1))
    m.earth(4.8, 8, 8.6, bottom=0, name="Cloud1")
    m.lip(4.8, 8.6, name="Cloud1Lip")
    m.moving(8.8, 10.0, (5, 0, 0), duration=3.0, name="Ferry")
    m.hold(15.6, 11.0, name="Reach")
    m.earth(16, 24, 12.2, bottom=0, name="Cloud2")
    m.lip(16, 12.2, name="Cloud2Lip")
    m.hold(20.4, 13.4, name="Start")
    m.moving(21.8, 14.2, (0, 4, 0), duration=2.5, name="Lift")
    m.earth(23, 30, 19.2, bottom=12.2, name="Cloud3")
    m.lip(23, 19.2, name="Cloud3Lip")
    m.overhang(33, 24.8, 8, 0.6, name="Arch")
    m.rope(31.5, 24.5, links=6, chain=True, name="Chain1")
    m.rope(36.0, 24.5, links=6, chain=True, name="Chain2")
    m.earth(38, 48, 20.2, bottom=12.2, name="Cloud4")
    m.face(42.5, 21.6, 2, name="Wall")
    m.wind(42.2, 26.2, 2.4, 4.6, (0, 12), name="Updraft")
    m.face(42.5, 28.4, 2, name="High")
    m.earth(43, 48, 30.0, bottom=20.2, name="Summit")
    m.lip(43, 30.0)
    m.flag(45.5, 30.0)
    # Off the way: a star past the last wall, at the far end of the high cloud.
    m.collect(47.5, 20.8)
    return m


LEVELS = {1: (level01, "First Grip", 30), 2: (level02, "Hand over Hand", 20), 3: (level03, "The Tall Wall", 25),
          4: (level04, "Monkey Bars", 25), 5: (level05, "Rope Swing", 25), 6: (level06, "Sharp Edges", 20),
          7: (level07, "On the Move", 35), 8: (level08, "The Summit", 40),
          9: (level09, "Into the Woods", 30), 10: (level10, "Under the Branch", 30), 11: (level11, "Branch to Branch", 45),
          12: (level12, "Vine Swing", 25), 13: (level13, "Hollow Trunk", 25), 14: (level14, "Thorns", 30),
          15: (level15, "Falling Leaves", 30), 16: (level16, "The Old Oak", 35),
          17: (level17, "Sea Breeze", 30), 18: (level18, "Spray", 30), 19: (level19, "Updraft", 22),
          20: (level20, "Chalk Face", 25), 21: (level21, "Chains over the Cove", 35), 22: (level22, "Gull's Nest", 45),
          23: (level23, "Tide Pools", 35), 24: (level24, "Lighthouse Point", 40),
          25: (level25, "Sandstone", 28), 26: (level26, "Canyon Lift", 40), 27: (level27, "Ferry", 30),
          28: (level28, "Crumbling Steps", 45), 29: (level29, "Dust Devil", 28), 30: (level30, "The Mesa", 30),
          31: (level31, "Two Lifts", 45), 32: (level32, "The Great Canyon", 42),
          33: (level33, "Frost Face", 38), 34: (level34, "Frozen Pool", 25), 35: (level35, "Ice Shards", 25),
          36: (level36, "Icicle Swing", 22), 37: (level37, "The Glacier Lift", 40), 38: (level38, "Under the Ice", 32),
          39: (level39, "Blizzard", 32), 40: (level40, "The Frozen Heart", 75),
          41: (level41, "Window Ledges", 38), 42: (level42, "Crane Hook", 30), 43: (level43, "Fire Escape", 25),
          44: (level44, "Rooftop Run", 40), 45: (level45, "Between the Towers", 32), 46: (level46, "Window Cleaner", 38),
          47: (level47, "Scaffold", 34), 48: (level48, "Skyline", 40),
          49: (level49, "Lava Lake", 30), 50: (level50, "Hot Air", 36), 51: (level51, "Obsidian Steps", 45),
          52: (level52, "Ash Swing", 25), 53: (level53, "Blades of the Mountain", 25), 54: (level54, "Magma Ferry", 30),
          55: (level55, "The Vent", 28), 56: (level56, "The Crater", 42),
          57: (level57, "Cloud Steps", 55), 58: (level58, "Star Ferry", 38), 59: (level59, "Moonbeam Lift", 38),
          60: (level60, "Jet Stream", 45), 61: (level61, "Falling Stars", 30), 62: (level62, "Thunderheads", 45),
          63: (level63, "The Milky Way", 65), 64: (level64, "Top of the World", 62)}


def scene(index, title, time_max):
    objects = [{"template": "templates/level/camera.json"},
               {"template": "templates/level/hud.json",
                "set": {"GameManager:GameManagerCtr": {"timeMax": time_max}}},
               {"template": "templates/level/title.json",
                "set": {"Banner/Number:Text": {"text": "Guide" if index == 1 else "Level %d" % index},
                        "Banner/Name:Text": {"text": title}}}]
    group = (index - 1) // 8
    if group > 0:  # the group's backdrop behind the level
        objects[0]["set"] = {"Main Camera/Backdrop:SpriteRenderer": {
                                 "sprite": "sprites/themes/group%d/background.json" % group},
                             "Main Camera:Camera": {"backgroundColor": gen_themes.THEMES[group][2]}}
    if index == 64:  # the last level: its win closes the game's climb
        objects.append({"template": "templates/level/ending.json"})
    if index == 1:  # the guide level opens with the guide video
        objects.append({"name": "GuideVideo", "components": [{"type": "VideoPlayerCtr"}]})
    return {"maps": ["maps/level%02d.json" % index], "objects": objects}


def main():
    parser = argparse.ArgumentParser(description=__doc__.split("\n")[0])
    parser.add_argument("levels", nargs="*", type=int, help="build indices to draft (default: every level above)")
    parser.add_argument("--out", help="another content folder to write the drafts into (always written)")
    args = parser.parse_args()
    root = args.out or gen_levels.ROOT
    gen_levels.ROOT = root
    build_path = os.path.join(root, "build.json")
    with open(build_path) as f:
        build = json.load(f)
    for index in args.levels or sorted(LEVELS):
        if index not in LEVELS:
            print("level %d: no draft here; draw it in Tiled" % index)
            continue
        make, title, time_max = LEVELS[index]
        map_path = "maps/level%02d.json" % index
        scene_path = "scenes/level%02d.json" % index
        if not args.out and os.path.exists(os.path.join(root, map_path)):
            print("level %d: %s exists, left alone" % (index, map_path))
        else:
            gen_levels.write(map_path, make().tiled())
            print("level %d: drafted %s" % (index, map_path))
        if args.out or not os.path.exists(os.path.join(root, scene_path)):
            gen_levels.write(scene_path, scene(index, title, time_max))
        build["scenes"][index] = scene_path
    gen_levels.write("build.json", build)


if __name__ == "__main__":
    sys.exit(main())
