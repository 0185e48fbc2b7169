#!/usr/bin/env python3
"""Writes the character templates (one per fashion skin), their sprites and
the guide level's frozen character into content/.

Run it again after changing the rig below; the output is committed content.
"""
import colorsys
import json
import os
import sys

ROOT = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "content")
SKINS = 22

# The rig, in world units. The body is the root; head and hands hang from it.
BODY = {"size": [0.8, 1.0], "mass": 4.0, "friction": 0.15, "drag": 0.5, "freezeRotation": True}
HEAD = {"radius": 0.4, "offset": [0, 0.85], "neck": -0.38, "mass": 10.0, "tilt": 20}
HAND = {"radius": 0.22, "offset": 0.62, "height": 0.3, "mass": 0.5, "drag": 2.0,
        "shoulder": [0.3, 0.35], "arm": 1.0}
# Holds (pegs, bars, ropes) are on this collision layer: only the hands touch
# them, the body and head pass in front.
HOLD_LAYER = 1
TUNING = {"activeDistance": 0.6, "noHoldingForce": 60.0, "holdingForce": 300.0}


def hexcolor(rgb, alpha=None):
    s = "#%02x%02x%02x" % tuple(max(0, min(255, int(round(c * 255)))) for c in rgb)
    return s + ("%02x" % alpha if alpha is not None else "")


def skin_colours(i):
    """A distinct, friendly colour per skin."""
    hue = (i * 0.61803398875) % 1.0
    light = colorsys.hls_to_rgb(hue, 0.62, 0.85)
    dark = colorsys.hls_to_rgb(hue, 0.42, 0.8)
    outline = colorsys.hls_to_rgb(hue, 0.18, 0.6)
    return light, dark, outline


SKIN_TONES = ["#ffe0bd", "#f1c27d", "#e0ac69", "#c68642", "#8d5524", "#ffdbac"]


def write(path, data):
    full = os.path.join(ROOT, path)
    os.makedirs(os.path.dirname(full), exist_ok=True)
    with open(full, "w") as f:
        json.dump(data, f, indent=1)
        f.write("\n")


def sprites(i):
    light, dark, outline = skin_colours(i)
    tone = SKIN_TONES[i % len(SKIN_TONES)]
    base = "sprites/skins/skin%02d_" % i
    write(base + "body.json", {
        "shape": "roundedBox", "size": [80, 110], "radius": 34,
        "fill": {"gradient": "vertical", "from": hexcolor(dark), "to": hexcolor(light)},
        "outline": {"color": hexcolor(outline), "width": 5}})
    write(base + "head.json", {
        "shape": "circle", "size": [80, 80],
        "fill": {"gradient": "radial", "from": tone, "to": hexcolor(light) if i % 3 == 0 else tone},
        "outline": {"color": hexcolor(outline), "width": 5}})
    write(base + "hand_open.json", {
        "shape": "circle", "size": [44, 44],
        "fill": {"gradient": "radial", "from": tone, "to": hexcolor(dark)},
        "outline": {"color": hexcolor(outline), "width": 4}})
    write(base + "arm.json", {
        "shape": "roundedBox", "size": [16, 100], "radius": 7, "fill": tone,
        "outline": {"color": hexcolor(outline), "width": 3}})
    write(base + "hand_grip.json", {
        "shape": "roundedBox", "size": [44, 44], "radius": 10,
        "fill": {"gradient": "radial", "from": hexcolor(light), "to": hexcolor(dark)},
        "outline": {"color": hexcolor(outline), "width": 5}})
    return base


def hand(side, base):
    sign = -1 if side == "Left" else 1
    name = side + "Hand"
    other = ("Right" if side == "Left" else "Left") + "Hand"
    return {
        "name": name, "tag": "Hand",
        "position": [sign * HAND["offset"], HAND["height"], 0],
        "components": [
            {"type": "Rigidbody2D", "mass": HAND["mass"], "linearDrag": HAND["drag"], "angularDrag": 1.0},
            {"type": "CircleCollider2D", "radius": HAND["radius"], "friction": 1.0, "group": -1},
            {"type": "SpriteRenderer", "sprite": base + "hand_open.json", "sortingOrder": 12},
            {"type": "ConstantForce2D"},
            # The grab: enabled while holding; the connected body is set when it grabs.
            {"type": "HingeJoint2D", "enabled": False},
            # The arm: a rope from the shoulder.
            {"type": "DistanceJoint2D", "connectedBody": "Player",
             "autoConfigureConnectedAnchor": False,
             "connectedAnchor": [sign * HAND["shoulder"][0], HAND["shoulder"][1]],
             "autoConfigureDistance": False, "distance": HAND["arm"], "maxDistanceOnly": True},
            {"type": "Blackboard", "variables": [
                {"name": "MoveDir", "type": "vec2", "value": [0, 0]},
                {"name": "IsGrab", "type": "bool", "value": False}]},
            {"type": "HandBhr",
             "activeDistance": TUNING["activeDistance"],
             "noHoldingForce": TUNING["noHoldingForce"], "holdingForce": TUNING["holdingForce"],
             "force": "Player/" + name, "j": "Player/" + name + ":HingeJoint2D",
             "otherHand": "Player/" + other, "bodyBhr": "Player", "sr": "Player/" + name,
             "hand1": base + "hand_grip.json", "hand2": base + "hand_open.json",
             "Head": "Player/Head", "handEffect": "templates/effects/hand_grab.json"},
        ],
    }


def arm(side, base):
    """The drawn arm, stretched from the shoulder to the hand every frame."""
    sign = -1 if side == "Left" else 1
    return {"name": side + "Arm", "components": [
        {"type": "SpriteRenderer", "sprite": base + "arm.json", "sortingOrder": 9},
        {"type": "ArmCtr", "hand": "Player/%sHand" % side,
         "shoulder": [sign * HAND["shoulder"][0], HAND["shoulder"][1]]}]}


def character(i, frozen=False):
    base = sprites(i)
    # The character never sleeps: props and triggers that appear around a
    # resting character must still see it.
    body_rb = {"type": "Rigidbody2D", "mass": BODY["mass"], "linearDrag": BODY["drag"], "angularDrag": 2.0,
               "freezeRotation": BODY["freezeRotation"], "canSleep": False}
    if frozen:
        body_rb["bodyType"] = "Kinematic"
    return {
        "name": "Player", "tag": "Player",
        "components": [
            body_rb,
            {"type": "CapsuleCollider2D", "size": BODY["size"], "friction": BODY["friction"], "group": -1,
             "ignoreLayers": [HOLD_LAYER]},
            {"type": "SpriteRenderer", "sprite": base + "body.json", "sortingOrder": 10},
            {"type": "Blackboard", "variables": [{"name": "IsDead", "type": "bool", "value": False}]},
            {"type": "BodyBhr", "rightHandBhr": "Player/RightHand", "leftHandBhr": "Player/LeftHand"},
        ],
        "children": [
            {"name": "Head", "position": [HEAD["offset"][0], HEAD["offset"][1], 0],
             "components": [
                 {"type": "Rigidbody2D", "mass": HEAD["mass"], "linearDrag": 1.0, "angularDrag": 2.0},
                 {"type": "CircleCollider2D", "radius": HEAD["radius"], "group": -1,
                  "ignoreLayers": [HOLD_LAYER]},
                 {"type": "SpriteRenderer", "sprite": base + "head.json", "sortingOrder": 11},
                 {"type": "HingeJoint2D", "connectedBody": "Player", "anchor": [0, HEAD["neck"]],
                  "useLimits": True, "lowerAngle": -HEAD["tilt"], "upperAngle": HEAD["tilt"]}]},
            hand("Left", base),
            hand("Right", base),
            arm("Left", base),
            arm("Right", base),
        ],
    }


def main():
    colours = []
    for i in range(SKINS):
        write("templates/player/skin%02d.json" % i, character(i))
        colours.append(hexcolor(skin_colours(i)[1]))
    write("templates/player/guide.json", character(0, frozen=True))
    write("templates/effects/hand_grab.json", {
        "name": "HandGrab",
        "components": [{"type": "SpriteRenderer", "sprite": "sprites/effects/grab_ring.json", "sortingOrder": 13,
                        "color": "#ffffffc0"}]})
    write("sprites/effects/grab_ring.json", {
        "shape": "circle", "size": [72, 72],
        "outline": {"color": "#fff6a0", "width": 6}})
    write("templates/effects/death.json", {
        "name": "DeathEffect",
        "components": [
            {"type": "ParticleSystem", "duration": 0.6, "startLifetime": 0.9, "startSpeed": 6,
             "startSize": 0.35, "endSize": 0.05, "bursts": [{"time": 0, "count": 40}], "gravity": [0, -6]},
            {"type": "DeathEffectCtr", "colors": colours}]})
    print("wrote %d skins" % SKINS)


if __name__ == "__main__":
    sys.exit(main())
