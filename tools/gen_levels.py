#!/usr/bin/env python3
"""Writes the level props, the level maps (Tiled JSON, editable in Tiled) and
the level scenes of content/. The maps are data: after a designer edits one
in Tiled, drop its entry from LEVELS below so this tool leaves it alone.
"""
import json
import os
import sys

ROOT = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "content")
PPU = 100  # map pixels per world unit


def write(path, data):
    full = os.path.join(ROOT, path)
    os.makedirs(os.path.dirname(full), exist_ok=True)
    with open(full, "w") as f:
        json.dump(data, f, indent=1)
        f.write("\n")


# --- props ---------------------------------------------------------------

def props():
    write("graphs/props/kill_on_touch.json", {
        "comment": "Asks for the character's death when the body enters this trigger.",
        "nodes": [
            {"id": "touch", "type": "OnTriggerEnter", "inputs": {"TagFilter": "Player"}},
            {"id": "kill", "type": "InvokeSignal", "options": {"channel": "signals/player.json"},
             "inputs": {"Global": True, "kill": True, "unused1": False, "unused2": False}}],
        "connections": [{"from": "touch.Out", "to": "kill.In"}]})
    write("graphs/props/collect_pickup.json", {
        "comment": "The body takes the collectible: its token stops counting.",
        "nodes": [
            {"id": "touch", "type": "OnTriggerEnter", "inputs": {"TagFilter": "Player"}},
            {"id": "hide", "type": "SetActive", "inputs": {"Target": "./Token", "Active": False}},
            {"id": "star", "type": "SetActive", "inputs": {"Target": "./Star", "Active": False}}],
        "connections": [{"from": "touch.Out", "to": "hide.In"}, {"from": "hide.Out", "to": "star.In"}]})

    write("sprites/props/spikes.json", {
        "shape": "polygon", "size": [100, 100],
        "points": [[0, 0], [12, 100], [25, 0], [37, 100], [50, 0], [62, 100], [75, 0], [87, 100], [100, 0]],
        "fill": {"gradient": "vertical", "from": "#5d6470", "to": "#e8edf5"},
        "outline": {"color": "#2b2f36", "width": 3}})
    write("sprites/props/block.json", {
        "shape": "roundedBox", "size": [100, 100], "radius": 14,
        "fill": {"gradient": "vertical", "from": "#6b4a2b", "to": "#a8774a"},
        "outline": {"color": "#3b2414", "width": 5}})
    write("sprites/props/grass_block.json", {
        "shape": "roundedBox", "size": [100, 100], "radius": 10,
        "fill": {"gradient": "vertical", "from": "#7a5230", "to": "#5bbf4a"},
        "outline": {"color": "#2f4a1c", "width": 5}})
    write("sprites/props/bar.json", {
        "shape": "circle", "size": [60, 60],
        "fill": {"gradient": "radial", "from": "#fff3c4", "to": "#d49a2a"},
        "outline": {"color": "#6a4a10", "width": 5}})
    write("sprites/props/slider_back.json", {
        "shape": "roundedBox", "size": [64, 24], "radius": 11, "fill": "#00000080",
        "outline": {"color": "#ffffffc0", "width": 3}, "border": [12, 11, 12, 11]})
    write("sprites/props/slider_fill.json", {
        "shape": "roundedBox", "size": [64, 24], "radius": 11,
        "fill": {"gradient": "horizontal", "from": "#7cf27c", "to": "#f2e96b"}, "border": [12, 11, 12, 11]})

    # Unit-sized pieces that maps stretch to their rectangles (scaleToSize).
    write("templates/props/hazard.json", {
        "name": "Spikes", "tag": "Hazard",
        "components": [
            {"type": "BoxCollider2D", "size": [1, 0.7], "offset": [0, -0.15], "isTrigger": True},
            {"type": "SpriteRenderer", "sprite": "sprites/props/spikes.json", "sortingOrder": 2},
            {"type": "GraphOwner", "graph": "graphs/props/kill_on_touch.json"}]})
    write("templates/props/kill_zone.json", {
        "name": "KillZone", "tag": "Hazard",
        "components": [
            {"type": "BoxCollider2D", "size": [1, 1], "isTrigger": True},
            {"type": "GraphOwner", "graph": "graphs/props/kill_on_touch.json"}]})
    write("templates/props/block.json", {
        "name": "Block",
        "components": [
            {"type": "BoxCollider2D", "size": [1, 1], "friction": 0.8},
            {"type": "SpriteRenderer", "sprite": "sprites/props/block.json", "sortingOrder": 1}]})
    write("templates/props/ground.json", {
        "name": "Ground",
        "components": [
            {"type": "BoxCollider2D", "size": [1, 1], "friction": 0.8},
            {"type": "SpriteRenderer", "sprite": "sprites/props/grass_block.json", "sortingOrder": 1}]})
    write("templates/props/bar.json", {
        "name": "Bar",
        "components": [
            {"type": "CircleCollider2D", "radius": 0.28, "friction": 1.0},
            {"type": "SpriteRenderer", "sprite": "sprites/props/bar.json", "sortingOrder": 1}]})

    write("templates/props/flag.json", {
        "name": "Flag",
        "components": [
            {"type": "BoxCollider2D", "size": [2.4, 3.0], "offset": [0, 1.5], "isTrigger": True},
            {"type": "FinalFlagCtr", "gameSignal": "signals/game.json", "passSignal": "signals/pass.json",
             "particle": "Flag/Confetti", "flagSlider": "Flag/Progress/Slider", "stayTime": 2}],
        "children": [
            {"name": "Pole", "position": [0, 1.2, 0],
             "components": [{"type": "SpriteRenderer", "sprite": "sprites/pole.json", "sortingOrder": 3}]},
            {"name": "Cloth", "position": [0.45, 2.2, 0],
             "components": [{"type": "SpriteRenderer", "sprite": "sprites/flag.json", "sortingOrder": 4}]},
            {"name": "Confetti", "position": [0, 2.6, 0],
             "components": [{"type": "ParticleSystem", "duration": 1.2, "startLifetime": 1.6, "startSpeed": 5,
                             "startSize": 0.18, "startColor": "#ffd54f", "gravity": [0, -4],
                             "bursts": [{"time": 0, "count": 60}]}]},
            {"name": "Progress", "position": [0, 3.4, 0], "scale": 0.01,
             "components": [{"type": "Canvas", "renderMode": "WorldSpace"},
                            {"type": "RectTransform", "sizeDelta": [200, 40]}],
             "children": [
                 {"name": "Slider",
                  "components": [{"type": "RectTransform", "sizeDelta": [180, 28]},
                                 {"type": "Image", "sprite": "sprites/props/slider_back.json", "imageType": "Sliced"},
                                 {"type": "Slider", "fillRect": "Flag/Progress/Slider/Fill"}],
                  "children": [
                      {"name": "Fill",
                       "components": [{"type": "RectTransform", "anchorMin": [0, 0], "anchorMax": [0, 1],
                                       "sizeDelta": [0, 0]},
                                      {"type": "Image", "sprite": "sprites/props/slider_fill.json", "imageType": "Sliced"}]}]}]}]})

    write("templates/props/collect.json", {
        "name": "Collectible",
        "components": [
            {"type": "CircleCollider2D", "radius": 0.6, "isTrigger": True},
            {"type": "CollectCtr", "time": 0, "gameSignal": "signals/game.json",
             "sp": "Collectible/Star", "numImg": "Collectible/PlusOne"},
            {"type": "GraphOwner", "graph": "graphs/props/collect_pickup.json"}],
        "children": [
            {"name": "Token", "tag": "Collect"},
            {"name": "Star", "components": [{"type": "SpriteRenderer", "sprite": "sprites/star.json", "sortingOrder": 6}]},
            {"name": "PlusOne", "active": False, "position": [0, 0.6, 0], "scale": 0.01,
             "components": [{"type": "Canvas", "renderMode": "WorldSpace"},
                            {"type": "RectTransform", "sizeDelta": [200, 100]}],
             "children": [
                 {"name": "Label",
                  "components": [{"type": "RectTransform", "sizeDelta": [200, 100]},
                                 {"type": "Text", "text": "", "fontSize": 64, "color": "#fff59d",
                                  "outline": True, "alignment": "MiddleCenter"}]}]}]})

    write("templates/props/balloon.json", {
        "name": "Balloon", "tag": "AirObject",
        "components": [
            {"type": "Rigidbody2D", "mass": 0.2, "gravityScale": -0.15, "linearDrag": 1.5},
            {"type": "CircleCollider2D", "radius": 0.45},
            {"type": "SpriteRenderer", "sprite": "sprites/balloon.json", "sortingOrder": 5},
            {"type": "Ballon", "particle": "Balloon/Pop"}],
        "children": [{"name": "Pop", "components": [
            {"type": "ParticleSystem", "duration": 0.4, "startLifetime": 0.5, "startSpeed": 4, "startSize": 0.12,
             "startColor": "#ff8a80", "bursts": [{"time": 0, "count": 20}]}]}]})

    write("templates/props/rolling_log.json", {
        "name": "Log", "tag": "RollGround",
        "components": [
            {"type": "Rigidbody2D", "mass": 3, "angularDrag": 0.5},
            {"type": "CircleCollider2D", "radius": 0.6, "friction": 0.9},
            {"type": "SpriteRenderer", "sprite": "sprites/rock.json", "sortingOrder": 4}],
        "children": [{"name": "Reset", "components": [
            {"type": "SpriteRenderer", "sprite": "sprites/props/bar.json", "sortingOrder": 5, "color": "#ffffff40"},
            {"type": "ParticleSystem", "duration": 0.3, "startLifetime": 0.4, "startSpeed": 3, "startSize": 0.15,
             "bursts": [{"time": 0, "count": 12}]},
            {"type": "GroundRoll", "particle": "Log/Reset"}]}]})

    hold_props()

    skins = ["templates/player/skin%02d.json" % i for i in range(22)]
    write("templates/level/player_state.json", {
        "name": "PlayerState",
        "components": [{"type": "PlayerStateCtr", "playerSignal": "signals/player.json",
                        "gameSignal": "signals/game.json", "playerT": "templates/player/guide.json",
                        "players": skins, "deathEffect": "templates/effects/death.json",
                        "loseAudio": "audio/loseSFX.wav", "interAudio": "audio/starSFX.wav"}],
        "children": [{"name": "Respawn"}]})

    # The view is 10 world units high: the character (1.75 tall) fills a
    # sixth of the screen's height. It leads the character the way it goes
    # and keeps inside the level.
    write("templates/level/camera.json", {
        "name": "CameraRig", "tag": "FollowCamera",
        "components": [{"type": "CameraFollow", "damping": 0.25, "offset": [0, 0.8],
                        "lookAheadTime": 0.7, "lookAhead": [3.5, 2.5], "lookAheadDamping": 0.5},
                       {"type": "LevelBoundsCtr", "skyMargin": 4}],
        "children": [
            {"name": "Main Camera", "tag": "MainCamera", "position": [0, 0, -10],
             "components": [{"type": "Camera", "orthographicSize": 5, "backgroundColor": "#8fd3ff"}]}
            ]})


# Holds are on this collision layer: the hands take them, the body and the
# head pass in front of them (the character template ignores the layer).
HOLD_LAYER = 1
# The look of what can be grabbed: warm yellow and orange, round, with a
# white ring (a grip); walls are earth and stone blocks; danger is red and
# spiked.
HOLD_FILL = {"gradient": "radial", "from": "#fff3b0", "to": "#f0a020"}
HOLD_OUTLINE = {"color": "#5a3300", "width": 6}


def hold_props():
    write("sprites/props/hold.json", {
        "shape": "circle", "size": [56, 56], "fill": HOLD_FILL, "outline": HOLD_OUTLINE})
    write("sprites/props/hold_ring.json", {
        "shape": "circle", "size": [24, 24], "outline": {"color": "#ffffff", "width": 4}})
    write("templates/props/hold.json", {
        "name": "Hold",
        "components": [
            {"type": "CircleCollider2D", "radius": 0.26, "friction": 1.0, "layer": HOLD_LAYER},
            {"type": "SpriteRenderer", "sprite": "sprites/props/hold.json", "sortingOrder": 5}],
        "children": [{"name": "Ring", "components": [
            {"type": "SpriteRenderer", "sprite": "sprites/props/hold_ring.json", "sortingOrder": 6}]}]})


# --- maps ----------------------------------------------------------------

class Map:
    def __init__(self, name):
        self.name = name
        self.layers = {}
        self.next_id = 1

    def add(self, layer, kind, x, y, w=0, h=0, name=None, props=None, **extra):
        """x, y: world units of the object's centre (rectangles) or point."""
        obj = {"id": self.next_id, "name": name or "", "type": kind, "rotation": 0, "visible": True,
               "x": (x - w / 2) * PPU, "y": -(y + h / 2) * PPU, "width": w * PPU, "height": h * PPU}
        if w == 0 and h == 0:
            obj["point"] = True
            obj["x"], obj["y"] = x * PPU, -y * PPU
        obj.update(extra)
        if props:
            obj["properties"] = [{"name": k, "type": t, "value": v} for k, (t, v) in props.items()]
        self.next_id += 1
        self.layers.setdefault(layer, []).append(obj)
        return obj

    def ground(self, x0, x1, top, depth=6, name=None):
        self.add("Ground", "templates/props/ground.json", (x0 + x1) / 2, top - depth / 2, x1 - x0, depth,
                 name=name, props={"scaleToSize": ("bool", True)})

    def block(self, x, y, w, h, name=None):
        self.add("Ground", "templates/props/block.json", x, y, w, h, name=name,
                 props={"scaleToSize": ("bool", True)})

    def tiled(self):
        layers = []
        for i, (lname, objs) in enumerate(self.layers.items()):
            layers.append({"id": i + 1, "name": lname, "type": "objectgroup", "visible": True, "opacity": 1,
                           "x": 0, "y": 0, "draworder": "topdown", "objects": objs})
        return {"type": "map", "version": "1.8", "tiledversion": "1.8.2", "orientation": "orthogonal",
                "renderorder": "right-down", "width": 100, "height": 40, "tilewidth": 100, "tileheight": 100,
                "infinite": False, "nextlayerid": len(layers) + 1, "nextobjectid": self.next_id,
                "properties": [{"name": "name", "type": "string", "value": "Level"},
                               {"name": "pixelsPerUnit", "type": "float", "value": PPU}],
                "layers": layers, "tilesets": []}


def common(m, x0, x1, spawn):
    m.add("Level", "templates/level/player_state.json", spawn[0], spawn[1], name="PlayerState")
    m.add("Hazards", "templates/props/kill_zone.json", (x0 + x1) / 2, -14, (x1 - x0) + 40, 4,
          name="FallOut", props={"scaleToSize": ("bool", True)})


def level01():
    m = Map("level01")
    common(m, -8, 20, (0, 3.2))
    m.ground(-8, 20, 0)
    m.block(-8.5, 2, 1, 4)
    m.add("Props", "templates/props/collect.json", 4.5, 0.9, name="Collect")
    return m


def level02():
    m = Map("level02")
    common(m, -8, 26, (-3, 1.5))
    m.ground(-8, 6, 0)
    m.block(-8.5, 2, 1, 4)
    m.ground(6, 26, 1.4, depth=7.4)
    m.add("Props", "templates/props/collect.json", 9, 2.4, name="Collect")
    m.add("Props", "templates/props/flag.json", 14, 1.4, name="Flag")
    return m


def level03():
    m = Map("level03")
    common(m, -8, 34, (-3, 1.5))
    m.ground(-8, 6, 0)
    m.block(-8.5, 2, 1, 4)
    m.ground(6, 12, 1.4, depth=7.4, name="Hill")
    m.ground(12, 34, 0, name="Valley")
    m.add("Props", "templates/props/collect.json", 9, 2.4, name="Collect")
    m.add("Props", "templates/props/flag.json", 18, 0, name="Flag")
    m.add("Hazards", "templates/props/hazard.json", 27, 0.35, 4, 0.7, name="Spikes",
          props={"scaleToSize": ("bool", True)})
    return m


def level04():
    m = Map("level04")
    common(m, -8, 34, (-3, 1.5))
    m.ground(-8, 6, 0)
    m.block(-8.5, 2, 1, 4)
    m.ground(6, 30, 1.4, depth=7.4, name="Plateau")
    m.block(15, 1.9, 1.2, 1.0, name="Pillar")
    m.add("Props", "templates/props/collect.json", 11, 2.4, name="Collect")
    m.add("Props", "templates/props/flag.json", 22, 1.4, name="Flag")
    return m


def level05():
    m = Map("level05")
    common(m, -8, 34, (-3, 1.5))
    m.ground(-8, 6, 0)
    m.block(-8.5, 2, 1, 4)
    m.ground(6, 34, 1.4, depth=7.4, name="Upper")
    m.add("Props", "templates/props/rolling_log.json", 10, 2.0, name="Log")
    m.add("Props", "templates/props/balloon.json", 13, 4.5, name="Balloon")
    m.add("Props", "templates/props/collect.json", 12, 2.4, name="Collect")
    m.add("Props", "templates/props/flag.json", 20, 1.4, name="Flag")
    return m


def playground():
    """A named scene (--scene props) with every climbing prop, to try them."""
    m = Map("props")
    common(m, -12, 30, (-4, 1.5))
    m.ground(-12, 30, 0)
    m.block(-12.5, 6, 1, 12, name="WallLeft")
    # A ladder of holds, one body length apart.
    for i in range(8):
        m.add("Holds", "templates/props/hold.json", (-0.6 if i % 2 else 0.0), 1.9 + 1.75 * i, name="Ladder%d" % i)
    # Holds wider apart, to swing between.
    for i, (x, y) in enumerate([(4, 4), (7, 5), (10, 4.5), (13, 6), (16, 5)]):
        m.add("Holds", "templates/props/hold.json", x, y, name="Swing%d" % i)
    m.block(20, 1.5, 2, 3, name="Step")
    return m


def menu(count):
    """Build index 65: a plain list of the levels until the paged level select exists."""
    write("graphs/menu/level_button.json", {
        "comment": "A level button: loads the level named by the owner's variable Level.",
        "variables": [{"name": "Level", "type": "int", "value": 1}],
        "nodes": [
            {"id": "click", "type": "OnButtonClick", "inputs": {"Button": "self"}},
            {"id": "level", "type": "GetVariable<int>", "inputs": {"Variable": "Level"}},
            {"id": "load", "type": "LoadScene"}],
        "connections": [{"from": "click.Out", "to": "load.In"}, {"from": "level.Value", "to": "load.BuildIndex"}]})
    buttons = []
    for i in range(1, count + 1):
        x = (i - (count + 1) / 2) * 260
        buttons.append({
            "name": "Level%d" % i,
            "components": [
                {"type": "RectTransform", "anchoredPosition": [x, -40], "sizeDelta": [220, 220]},
                {"type": "Image", "sprite": "sprites/ui/button_orange.json" if i == 1 else "sprites/ui/button_green.json"},
                {"type": "Button"},
                {"type": "GraphOwner", "graph": "graphs/menu/level_button.json",
                 "variables": [{"name": "Level", "type": "int", "value": i}]}],
            "children": [{"name": "Label", "components": [
                {"type": "RectTransform", "anchorMin": [0, 0], "anchorMax": [1, 1], "sizeDelta": [0, 0]},
                {"type": "Text", "text": "Guide" if i == 1 else str(i), "fontSize": 72 if i > 1 else 54,
                 "color": "#ffffff", "outline": True, "alignment": "MiddleCenter", "raycastTarget": False}]}]})
    write("scenes/menu.json", {
        "comment": "Build index 65, the level menu: one button per shipped level.",
        "objects": [
            {"name": "Main Camera", "tag": "MainCamera", "position": [0, 0, -10],
             "components": [{"type": "Camera", "orthographicSize": 5, "backgroundColor": "#6fb6ee"}]},
            {"name": "Canvas", "components": [{"type": "Canvas"}, {"type": "RectTransform"}],
             "children": [
                 {"name": "Title", "components": [
                     {"type": "RectTransform", "anchoredPosition": [0, 300], "sizeDelta": [1400, 200]},
                     {"type": "Text", "text": "Choose a level", "fontSize": 110, "color": "#ffe082",
                      "outline": True, "outlineWidth": 6, "alignment": "MiddleCenter", "raycastTarget": False}]},
                 {"name": "Levels", "components": [{"type": "RectTransform", "sizeDelta": [1600, 400]}],
                  "children": buttons}]}]})


LEVELS = {1: level01, 2: level02, 3: level03, 4: level04, 5: level05}
TIME = {1: 60, 2: 60, 3: 75, 4: 90, 5: 90}


def main():
    props()
    build_path = os.path.join(ROOT, "build.json")
    with open(build_path) as f:
        build = json.load(f)
    for index, make in LEVELS.items():
        m = make()
        write("maps/%s.json" % m.name, m.tiled())
        scene = {"maps": ["maps/%s.json" % m.name],
                 "objects": [{"template": "templates/level/camera.json"},
                             {"template": "templates/level/hud.json",
                              "set": {"GameManager:GameManagerCtr": {"timeMax": TIME[index]}}}]}
        if index == 1:  # the guide level opens with the guide video
            scene["objects"].append({"name": "GuideVideo", "components": [{"type": "VideoPlayerCtr"}]})
        write("scenes/level%02d.json" % index, scene)
        build["scenes"][index] = "scenes/level%02d.json" % index
    m = playground()
    write("maps/props.json", m.tiled())
    write("scenes/props.json", {
        "comment": "Every climbing prop, to try them: --scene props.",
        "maps": ["maps/props.json"],
        "objects": [{"template": "templates/level/camera.json"},
                    {"template": "templates/level/hud.json",
                     "set": {"GameManager:GameManagerCtr": {"timeMax": 600}}}]})
    build.setdefault("named", {})["props"] = "scenes/props.json"
    menu(len(LEVELS))
    build["scenes"][65] = "scenes/menu.json"
    write("build.json", build)
    print("wrote %d levels" % len(LEVELS))


if __name__ == "__main__":
    sys.exit(main())
