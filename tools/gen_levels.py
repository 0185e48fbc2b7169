#!/usr/bin/env python3
"""Writes the level props and the props scene (--scene props) of content/
(the level select is tools/gen_menu.py's). It writes no level: the level maps (maps/levelNN.json) are edited
in Tiled, and tools/draft_levels.py lays out the first draft of a new one.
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

    write("sprites/props/block.json", {
        "shape": "roundedBox", "size": [100, 100], "radius": 14,
        "fill": {"gradient": "vertical", "from": "#6b4a2b", "to": "#a8774a"},
        "outline": {"color": "#3b2414", "width": 5}})
    write("sprites/props/grass_block.json", {
        "shape": "roundedBox", "size": [100, 100], "radius": 10,
        "fill": {"gradient": "vertical", "from": "#7a5230", "to": "#5bbf4a"},
        "outline": {"color": "#2f4a1c", "width": 5}})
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
        "children": [{"name": "Reset", "scale": 0.47, "components": [
            {"type": "SpriteRenderer", "sprite": "sprites/circle.json", "sortingOrder": 5, "color": "#ffffff40"},
            {"type": "ParticleSystem", "duration": 0.3, "startLifetime": 0.4, "startSpeed": 3, "startSize": 0.15,
             "bursts": [{"time": 0, "count": 12}]},
            {"type": "GroundRoll", "particle": "Log/Reset"}]}]})

    hold_props()
    swinging_props()
    moving_props()
    air_props()
    danger_props()

    skins = ["templates/player/skin%02d.json" % i for i in range(22)]
    # Confetti over the whole screen while a victory stands.
    write("templates/level/player_state.json", {
        "name": "PlayerState",
        "components": [{"type": "PlayerStateCtr", "playerSignal": "signals/player.json",
                        "gameSignal": "signals/game.json", "playerT": "templates/player/guide.json",
                        "players": skins, "deathEffect": "templates/effects/death.json",
                        "loseAudio": "audio/loseSFX.wav", "interAudio": "audio/starSFX.wav",
                        "victoryEffect": "PlayerState/Victory"}],
        "children": [{"name": "Respawn"}, victory_effect()]})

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


HOLD_BAR_FILL = {"gradient": "vertical", "from": "#f0a020", "to": "#fff3b0"}
STONE_FILL = {"gradient": "vertical", "from": "#5b5f66", "to": "#8d939b"}
STONE_OUTLINE = {"color": "#33363b", "width": 5}
DANGER_OUTLINE = {"color": "#2a0608", "width": 4}


def hold_look(sprite, ring=True, order=5):
    """The parts every grip shares: its body and, on round ones, a white ring."""
    look = [{"type": "SpriteRenderer", "sprite": sprite, "sortingOrder": order}]
    children = []
    if ring:
        children.append({"name": "Ring", "components": [
            {"type": "SpriteRenderer", "sprite": "sprites/props/hold_ring.json", "sortingOrder": order + 1}]})
    return look, children


def hold_props():
    write("sprites/props/hold.json", {
        "shape": "circle", "size": [56, 56], "fill": HOLD_FILL, "outline": HOLD_OUTLINE})
    write("sprites/props/hold_ring.json", {
        "shape": "circle", "size": [24, 24], "outline": {"color": "#ffffff", "width": 4}})
    look, children = hold_look("sprites/props/hold.json")
    write("templates/props/hold.json", {
        "name": "Hold",
        "components": [
            {"type": "CircleCollider2D", "radius": 0.26, "friction": 1.0, "layer": HOLD_LAYER}] + look,
        "children": children})

    # Bars: straight grips of a fixed length, turned by the object's rotation.
    for name, length in (("bar", 2.0), ("bar_long", 4.0)):
        px = int(length * 100)
        write("sprites/props/%s.json" % name, {
            "shape": "roundedBox", "size": [px, 26], "radius": 12, "fill": HOLD_BAR_FILL, "outline": HOLD_OUTLINE})
        dots = [{"name": "Ring%d" % i, "position": [x, 0, 0], "scale": 0.6, "components": [
            {"type": "SpriteRenderer", "sprite": "sprites/props/hold_ring.json", "sortingOrder": 6}]}
            for i, x in enumerate((-length / 2 + 0.2, length / 2 - 0.2))]
        write("templates/props/%s.json" % name, {
            "name": "Bar",
            "components": [
                {"type": "BoxCollider2D", "size": [length, 0.22], "friction": 1.0, "layer": HOLD_LAYER},
                {"type": "SpriteRenderer", "sprite": "sprites/props/%s.json" % name, "sortingOrder": 5}],
            "children": dots})

    # Ledges: solid stone (the body stands on them) with a grip lip on the
    # edge that is meant to be taken. Unit-sized: maps stretch them.
    write("sprites/props/ledge.json", {
        "shape": "roundedBox", "size": [100, 100], "radius": 12, "fill": STONE_FILL, "outline": STONE_OUTLINE})
    write("sprites/props/lip.json", {
        "shape": "roundedBox", "size": [100, 30], "radius": 12, "fill": HOLD_BAR_FILL,
        "outline": {"color": "#5a3300", "width": 4}})
    write("sprites/props/boulder_cap.json", {
        "shape": "polygon", "size": [100, 100],
        "points": [[14, 86], [50, 100], [86, 86], [80, 76], [50, 88], [20, 76]],
        "fill": HOLD_BAR_FILL, "outline": {"color": "#5a3300", "width": 3}})
    write("sprites/props/boulder.json", {
        "shape": "polygon", "size": [100, 100],
        "points": [[50, 0], [85, 14], [100, 50], [86, 86], [50, 100], [14, 86], [0, 50], [14, 14]],
        "fill": STONE_FILL, "outline": STONE_OUTLINE})
    write("sprites/props/wedge.json", {
        "shape": "polygon", "size": [100, 100], "points": [[0, 0], [100, 0], [100, 100]],
        "fill": STONE_FILL, "outline": STONE_OUTLINE})

    def lip(y):
        return {"name": "Lip", "position": [0, y, 0], "scale": [1, 0.6, 1], "components": [
            {"type": "SpriteRenderer", "sprite": "sprites/props/lip.json", "sortingOrder": 3}]}
    write("templates/props/ledge.json", {
        "name": "Ledge",
        "components": [
            {"type": "BoxCollider2D", "size": [1, 1], "friction": 0.9},
            {"type": "SpriteRenderer", "sprite": "sprites/props/ledge.json", "sortingOrder": 2}],
        "children": [lip(0.45)]})
    write("templates/props/overhang.json", {
        "name": "Overhang",
        "components": [
            {"type": "BoxCollider2D", "size": [1, 1], "friction": 0.9},
            {"type": "SpriteRenderer", "sprite": "sprites/props/ledge.json", "sortingOrder": 2}],
        "children": [lip(-0.45)]})
    write("templates/props/ledge_round.json", {
        "name": "Boulder",
        "components": [
            {"type": "CircleCollider2D", "radius": 0.5, "friction": 0.9},
            {"type": "SpriteRenderer", "sprite": "sprites/props/boulder.json", "sortingOrder": 2}],
        "children": [{"name": "Cap", "components": [
            {"type": "SpriteRenderer", "sprite": "sprites/props/boulder_cap.json", "sortingOrder": 3}]}]})
    write("templates/props/ledge_slope.json", {
        "name": "Slope",
        "components": [
            {"type": "PolygonCollider2D", "points": [[-0.5, -0.5], [0.5, -0.5], [0.5, 0.5]], "friction": 0.9},
            {"type": "SpriteRenderer", "sprite": "sprites/props/wedge.json", "sortingOrder": 2}]})


def victory_effect():
    """Confetti falling over the whole screen, under the result panel."""
    confetti = []
    for i, colour in enumerate(("#ffd54f", "#ff6f91", "#5ee0ff", "#9cff6b")):
        confetti.append({"name": "Confetti%d" % i, "components": [
            {"type": "RectTransform", "anchorMin": [0.5, 1], "anchorMax": [0.5, 1], "anchoredPosition": [0, 60]},
            {"type": "ParticleSystem", "looping": True, "playOnAwake": True, "duration": 1, "emissionRate": 22,
             "startLifetime": 4, "startSpeed": 260, "startSize": 22, "endSize": 14, "startColor": colour,
             "direction": [0, -1], "spreadAngle": 70, "gravity": [0, -160], "shapeRadius": 1000,
             "worldSpace": False, "seed": i + 1}]})
    return {"name": "Victory", "active": False,
            "components": [{"type": "Canvas", "renderMode": "ScreenSpaceOverlay", "sortingOrder": 5},
                           {"type": "RectTransform"}],
            "children": confetti}


def swinging_props():
    """Ropes and chains: hinged links that only the hands take."""
    write("sprites/props/rope_link.json", {
        "shape": "roundedBox", "size": [22, 54], "radius": 10, "fill": HOLD_BAR_FILL,
        "outline": {"color": "#5a3300", "width": 4}})
    write("sprites/props/chain_link.json", {
        "shape": "roundedBox", "size": [26, 52], "radius": 12,
        "outline": {"color": "#c98a10", "width": 7}})
    write("sprites/props/anchor_bolt.json", {
        "shape": "circle", "size": [36, 36], "fill": STONE_FILL, "outline": STONE_OUTLINE})
    for name, sprite, mass in (("rope", "rope_link", 0.8), ("chain", "chain_link", 1.5)):
        write("templates/props/%s_link.json" % name, {
            "name": "Link",
            "components": [
                {"type": "Rigidbody2D", "mass": mass, "linearDrag": 0.3, "angularDrag": 0.8},
                # The links never touch each other: one group.
                {"type": "BoxCollider2D", "size": [0.2, 0.5], "friction": 1.0, "layer": HOLD_LAYER, "group": -2},
                {"type": "HingeJoint2D"},
                {"type": "SpriteRenderer", "sprite": "sprites/props/%s.json" % sprite, "sortingOrder": 5}]})
        write("templates/props/%s.json" % name, {
            "name": name.capitalize(),
            "components": [
                {"type": "RopeCtr", "link": "templates/props/%s_link.json" % name, "links": 6, "linkLength": 0.5},
                {"type": "SpriteRenderer", "sprite": "sprites/props/anchor_bolt.json", "sortingOrder": 6}]})


def moving_props():
    """Holds that move along a path (a tween in a graph) and holds that crumble."""
    write("graphs/props/move_back_and_forth.json", {
        "comment": "Moves its object by Move and back again, Duration seconds each way, for ever.",
        "variables": [{"name": "Move", "type": "vec3", "value": [3, 0, 0]},
                      {"name": "Duration", "type": "float", "value": 2.5},
                      {"name": "Delay", "type": "float", "value": 0}],
        "nodes": [
            {"id": "start", "type": "OnStart"},
            {"id": "move", "type": "GetVariable<vec3>", "inputs": {"Variable": "Move"}},
            {"id": "duration", "type": "GetVariable<float>", "inputs": {"Variable": "Duration"}},
            {"id": "delay", "type": "GetVariable<float>", "inputs": {"Variable": "Delay"}},
            {"id": "tween", "type": "DOBlendableMoveByNode",
             "inputs": {"Transform": "self", "Ease": "InOutSine", "LoopCount": -1, "LoopType": "Yoyo"}}],
        "connections": [
            {"from": "start.Out", "to": "tween.In"},
            {"from": "move.Value", "to": "tween.byValue"},
            {"from": "duration.Value", "to": "tween.DurationOrSpeed"},
            {"from": "delay.Value", "to": "tween.Delay"}]})
    write("sprites/props/track_ring.json", {
        "shape": "circle", "size": [76, 76], "outline": {"color": "#ffffff", "width": 4}})
    look, children = hold_look("sprites/props/hold.json")
    children.append({"name": "Track", "components": [
        {"type": "SpriteRenderer", "sprite": "sprites/props/track_ring.json", "sortingOrder": 4,
         "color": "#ffffffa0"}]})
    write("templates/props/moving_hold.json", {
        "name": "MovingHold",
        "components": [
            # Kinematic: it carries a hand that holds it.
            {"type": "Rigidbody2D", "bodyType": "Kinematic"},
            {"type": "CircleCollider2D", "radius": 0.26, "friction": 1.0, "layer": HOLD_LAYER},
            {"type": "GraphOwner", "graph": "graphs/props/move_back_and_forth.json"}] + look,
        "children": children})

    write("sprites/props/crack.json", {
        "shape": "polygon", "size": [56, 56],
        "points": [[26, 0], [32, 18], [22, 28], [34, 40], [28, 56], [24, 56], [29, 40], [17, 28], [27, 18], [22, 0]],
        "fill": "#5a3300"})
    write("templates/props/crumble_hold.json", {
        "name": "CrumbleHold",
        "components": [
            {"type": "Rigidbody2D", "bodyType": "Kinematic"},
            {"type": "CircleCollider2D", "radius": 0.26, "friction": 1.0, "layer": HOLD_LAYER},
            {"type": "CrumbleCtr", "delay": 0.7, "respawnTime": 3, "look": "CrumbleHold/Look",
             "particle": "CrumbleHold/Crumbs"}],
        "children": [
            {"name": "Look", "components": [
                {"type": "SpriteRenderer", "sprite": "sprites/props/hold.json", "sortingOrder": 5}],
             "children": [{"name": "Crack", "components": [
                 {"type": "SpriteRenderer", "sprite": "sprites/props/crack.json", "sortingOrder": 6}]}]},
            {"name": "Crumbs", "components": [
                {"type": "ParticleSystem", "duration": 0.3, "startLifetime": 0.8, "startSpeed": 2.5,
                 "startSize": 0.12, "startColor": "#d08a20", "gravity": [0, -9], "bursts": [{"time": 0, "count": 16}]}]}]})


def air_props():
    """Wind zones: a constant push on everything inside."""
    write("sprites/props/wind.json", {
        "shape": "box", "size": [100, 100], "fill": {"gradient": "vertical", "from": "#ffffff10", "to": "#ffffff48"}})
    write("templates/props/wind.json", {
        "name": "Wind",
        "components": [
            {"type": "BoxCollider2D", "size": [1, 1], "isTrigger": True},
            {"type": "WindZoneCtr", "force": [0, 12], "particle": "Wind/Gusts"},
            {"type": "SpriteRenderer", "sprite": "sprites/props/wind.json", "sortingOrder": 0}],
        "children": [{"name": "Gusts", "components": [
            {"type": "ParticleSystem", "looping": True, "playOnAwake": True, "duration": 1, "emissionRate": 14,
             "startLifetime": 1.2, "startSpeed": 3, "startSize": 0.08, "endSize": 0.02, "startColor": "#ffffff",
             "spreadAngle": 8, "shapeRadius": 1.2}]}]})


def danger_props():
    """What kills: red and dark, spiked or toothed."""
    write("sprites/props/spikes.json", {
        "shape": "polygon", "size": [100, 100],
        "points": [[0, 0], [12, 100], [25, 0], [37, 100], [50, 0], [62, 100], [75, 0], [87, 100], [100, 0]],
        "fill": {"gradient": "vertical", "from": "#3a0a0e", "to": "#ff4a4a"}, "outline": DANGER_OUTLINE})
    write("sprites/props/saw.json", {
        "shape": "polygon", "size": [100, 100],
        "points": saw_points(12, 50, 36),
        "fill": {"gradient": "radial", "from": "#ffd0d0", "to": "#c81e2a"}, "outline": DANGER_OUTLINE})
    write("sprites/props/saw_hub.json", {
        "shape": "circle", "size": [30, 30], "fill": "#2a0608", "outline": {"color": "#ff8080", "width": 3}})
    write("sprites/props/water.json", {
        "shape": "box", "size": [100, 100],
        "fill": {"gradient": "vertical", "from": "#0b2a6e", "to": "#2f7fe0"}})
    write("sprites/props/water_top.json", {
        "shape": "polygon", "size": [100, 20],
        "points": [[0, 0], [0, 10], [12, 18], [25, 10], [37, 2], [50, 10], [62, 18], [75, 10], [87, 2], [100, 10], [100, 0]],
        "fill": "#9fd4ff"})
    write("graphs/props/spin.json", {
        "comment": "Turns the Blade child for ever, a full turn every Period seconds.",
        "variables": [{"name": "Period", "type": "float", "value": 0.8}],
        "nodes": [
            {"id": "start", "type": "OnStart"},
            {"id": "period", "type": "GetVariable<float>", "inputs": {"Variable": "Period"}},
            {"id": "spin", "type": "DOLocalRotateNode",
             "inputs": {"Transform": "./Blade", "EndValue": [0, 0, -120], "LoopCount": -1, "LoopType": "Incremental"}}],
        "connections": [{"from": "start.Out", "to": "spin.In"}, {"from": "period.Value", "to": "spin.DurationOrSpeed"}]})
    write("templates/props/saw.json", {
        "name": "Saw", "tag": "Hazard",
        "components": [
            {"type": "CircleCollider2D", "radius": 0.45, "isTrigger": True},
            {"type": "GraphOwner", "graph": "graphs/props/kill_on_touch.json"}],
        "children": [
            {"name": "Blade", "components": [
                {"type": "SpriteRenderer", "sprite": "sprites/props/saw.json", "sortingOrder": 4}]},
            {"name": "Hub", "components": [
                {"type": "SpriteRenderer", "sprite": "sprites/props/saw_hub.json", "sortingOrder": 5}]},
            {"name": "Spin", "components": [{"type": "GraphOwner", "graph": "graphs/props/spin.json"}]}]})
    write("templates/props/water.json", {
        "name": "Water", "tag": "Hazard",
        "components": [
            {"type": "BoxCollider2D", "size": [1, 0.9], "offset": [0, -0.05], "isTrigger": True},
            {"type": "SpriteRenderer", "sprite": "sprites/props/water.json", "sortingOrder": 7, "color": "#ffffffc8"},
            {"type": "GraphOwner", "graph": "graphs/props/kill_on_touch.json"}],
        "children": [{"name": "Waves", "position": [0, 0.5, 0], "components": [
            {"type": "SpriteRenderer", "sprite": "sprites/props/water_top.json", "sortingOrder": 8}]}]})


def saw_points(teeth, outer, inner):
    import math
    pts = []
    for i in range(teeth * 2):
        r = outer if i % 2 == 0 else inner
        a = math.pi * 2 * i / (teeth * 2)
        pts.append([round(50 + r * math.cos(a), 2), round(50 + r * math.sin(a), 2)])
    return pts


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


def playground():
    """A named scene (--scene props) with every climbing prop, to try them."""
    m = Map("props")
    common(m, -12, 72, (-9, 1.5))
    m.ground(-12, 58, 0)
    m.ground(63, 72, 0)
    m.block(-12.5, 6, 1, 12, name="WallLeft")
    m.block(72.5, 6, 1, 12, name="WallRight")
    scaled = {"scaleToSize": ("bool", True)}
    # Round holds: a ladder one body length apart.
    for i in range(6):
        m.add("Holds", "templates/props/hold.json", -6.6 if i % 2 else -6.0, 1.9 + 1.75 * i, name="Ladder%d" % i)
    # Bars.
    m.add("Holds", "templates/props/bar.json", -2, 2.6, name="Bar")
    m.add("Holds", "templates/props/bar_long.json", 2, 4.2, name="BarLong")
    m.add("Holds", "templates/props/bar.json", 5.5, 6, name="BarTilted", rotation=-30)
    # Ledges of several shapes and an overhang.
    m.add("Ground", "templates/props/ledge.json", 9, 2.6, 3, 0.5, name="Ledge", props=scaled)
    m.add("Ground", "templates/props/ledge_round.json", 12.5, 3.2, 1.4, 1.4, name="Boulder", props=scaled)
    m.add("Ground", "templates/props/ledge_slope.json", 15, 1, 2, 2, name="Slope", props=scaled)
    m.add("Ground", "templates/props/overhang.json", 19, 4.6, 4, 0.8, name="Overhang", props=scaled)
    # Swinging ropes and chains.
    m.add("Holds", "templates/props/rope.json", 24, 6.5, name="Rope")
    m.add("Holds", "templates/props/chain.json", 28, 7, name="Chain", props={"RopeCtr.links": ("int", 8)})
    # Holds that move along a path and holds that crumble.
    m.add("Holds", "templates/props/moving_hold.json", 31.5, 2.8, name="MovingAcross")
    m.add("Holds", "templates/props/moving_hold.json", 37, 2.4, name="MovingUp", props={
        "GraphOwner.variables": ("string", json.dumps([
            {"name": "Move", "type": "vec3", "value": [0, 3, 0]},
            {"name": "Duration", "type": "float", "value": 2}]))})
    m.add("Holds", "templates/props/crumble_hold.json", 40.5, 2.6, name="Crumble1")
    m.add("Holds", "templates/props/crumble_hold.json", 42.5, 3.6, name="Crumble2")
    # A wind zone blowing up.
    m.add("Props", "templates/props/wind.json", 47, 4, 3, 8, name="Updraft", props=dict(scaled, **{
        "WindZoneCtr.force": ("string", "[0, 13]")}))
    # What kills.
    m.add("Hazards", "templates/props/hazard.json", 51.5, 0.35, 2, 0.7, name="Spikes", props=scaled)
    m.add("Hazards", "templates/props/saw.json", 55, 2.6, name="Saw")
    m.add("Hazards", "templates/props/water.json", 60.5, -0.6, 5, 1.6, name="Water", props=scaled)
    m.add("Holds", "templates/props/hold.json", 59.3, 2.4, name="OverWater1")
    m.add("Holds", "templates/props/hold.json", 61.7, 2.4, name="OverWater2")
    m.add("Props", "templates/props/flag.json", 68, 0, name="Flag")
    return m


def main():
    props()
    build_path = os.path.join(ROOT, "build.json")
    with open(build_path) as f:
        build = json.load(f)
    m = playground()
    write("maps/props.json", m.tiled())
    write("scenes/props.json", {
        "comment": "Every climbing prop, to try them: --scene props.",
        "maps": ["maps/props.json"],
        "objects": [{"template": "templates/level/camera.json"},
                    {"template": "templates/level/hud.json",
                     "set": {"GameManager:GameManagerCtr": {"timeMax": 600}}}]})
    build.setdefault("named", {})["props"] = "scenes/props.json"
    write("build.json", build)
    print("wrote the props and the props scene")


if __name__ == "__main__":
    sys.exit(main())
