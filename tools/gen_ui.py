#!/usr/bin/env python3
"""Writes the game's interface content into content/:

  templates/level/hud.json                 the level UI (controls, HUD, panels)
  templates/ui/coin.json                   one coin of the coin burst
  templates/ui/coin_burst.json             the coin counter with its burst and
                                           "+N" label, for every scene that pays
                                           coins
  templates/ui/settings_panel.json         the settings panel
  templates/ui/settings_button.json        the gear that opens it
  templates/ui/lock.json                   the padlock of a locked level
  templates/ui/online_coin.json            the online reward widget, for the menu
  resources/GlobalInitialize/LoadIngCanvas.json
                                           the persistent loading canvas with
                                           the start picture, the settings panel
                                           and the audio manager
  scenes/start.json                        the start screen scene (build index 0)
  sprites/ui/*.json                        the drawn UI shapes
  anim/*.json                              animator clips and controllers

Everything is laid out on the 1920 x 1080 reference canvas. Run it again after
changing the layout below; the output is committed content.
"""
import json
import math
import os

ROOT = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "content")
BOLD = "fonts/DejaVuSans-Bold.ttf"
written = []


def write(path, data, compact=False):
    # compact: one line without spaces, for documents too big to keep
    # indented in the repository (the menu scene)
    full = os.path.join(ROOT, path)
    os.makedirs(os.path.dirname(full), exist_ok=True)
    with open(full, "w") as f:
        if compact:
            json.dump(data, f, separators=(",", ":"))
        else:
            json.dump(data, f, indent=1)
        f.write("\n")
    written.append(path)


# --- sprites -----------------------------------------------------------------

def sprite(name, desc):
    write("sprites/ui/%s.json" % name, desc)
    return "sprites/ui/%s.json" % name


def grad(kind, a, b):
    return {"gradient": kind, "from": a, "to": b}


def outline(color, width):
    return {"color": color, "width": width}


def shape(desc, **optional):
    """desc with the optional keys that were given, in the order given."""
    desc.update((k, v) for k, v in optional.items() if v is not None)
    return desc


def rbox(w, h, r, fill=None, line=None, border=None):
    return shape({"shape": "roundedBox", "size": [w, h], "radius": r}, fill=fill, outline=line, border=border)


def circle(w, h=None, fill=None, line=None):
    return shape({"shape": "circle", "size": [w, h or w]}, fill=fill, outline=line)


def poly(w, h, points, fill=None, line=None, pivot=None):
    return shape({"shape": "polygon", "size": [w, h], "points": [[round(x, 2), round(y, 2)] for x, y in points]},
                 fill=fill, outline=line, pivot=pivot)


def heart_points(w, h, pad):
    """The classic parametric heart, fitted into w x h pixels."""
    raw = []
    for i in range(72):
        t = 2 * math.pi * i / 72
        raw.append((16 * math.sin(t) ** 3,
                    13 * math.cos(t) - 5 * math.cos(2 * t) - 2 * math.cos(3 * t) - math.cos(4 * t)))
    xs = [p[0] for p in raw]
    ys = [p[1] for p in raw]
    sx = (w - 2 * pad) / (max(xs) - min(xs))
    sy = (h - 2 * pad) / (max(ys) - min(ys))
    return [(pad + (x - min(xs)) * sx, pad + (y - min(ys)) * sy) for x, y in raw]


def star_points(size, pad, inner=0.48):
    c = size / 2
    r = c - pad
    pts = []
    for i in range(10):
        a = math.pi / 2 + i * math.pi / 5
        k = r if i % 2 == 0 else r * inner
        pts.append((c + k * math.cos(a), c + k * math.sin(a)))
    return pts


def gear_points(size, teeth):
    c, pts = size / 2.0, []
    for k in range(teeth * 4):
        a = 2 * math.pi * k / (teeth * 4)
        r = size * (0.48 if (k // 2) % 2 == 0 else 0.36)
        pts.append((c + r * math.cos(a), c + r * math.sin(a)))
    return pts


def shackle_points(w, h, band):
    # The lock's hoop: an arch of the given band width standing on two legs,
    # traced round the outside and back round the inside.
    r = w / 2.0
    cy = h - r
    outer = [(r + r * math.cos(math.pi * k / 24), cy + r * math.sin(math.pi * k / 24)) for k in range(25)]
    inner = [(r + (r - band) * math.cos(math.pi * k / 24), cy + (r - band) * math.sin(math.pi * k / 24))
             for k in range(24, -1, -1)]
    return [(w, 0)] + outer + [(0, 0), (band, 0)] + inner + [(w - band, 0)]


def keyhole_points():
    return [(9, 0), (15, 0), (14, 14)] + [(12 + 7 * math.cos(a), 18 + 7 * math.sin(a))
                                          for a in [-0.95 + k * (2 * math.pi - 1.3) / 16 for k in range(17)]] + [(10, 14)]


def flag_points():
    # A pole with a pennant, as one outline (pixels from the lower-left).
    return [(14, 6), (26, 6), (26, 52), (80, 64), (26, 80), (26, 88), (14, 88)]


def gem_points():
    return [(44, 6), (84, 50), (70, 76), (18, 76), (4, 50)]


def triangle_points(w, h):
    return [(0, 0), (w, h / 2), (0, h)]


SPR = {}


def make_sprites():
    s = SPR
    # HUD
    s["pill"] = sprite("hud_pill", rbox(340, 124, 62, grad("vertical", "#0b1f3ad0", "#2a5c8cd0"),
                                        outline("#ffffffd8", 5)))
    s["heart"] = sprite("heart_full", poly(92, 84, heart_points(92, 84, 4),
                                           grad("vertical", "#c62828", "#ff6b6b"), outline("#5c0f0f", 5)))
    s["heart_empty"] = sprite("heart_empty", poly(92, 84, heart_points(92, 84, 4), "#00000060",
                                                  outline("#ffffffa0", 4)))
    s["shine"] = sprite("shine", circle(26, 16, "#ffffffb0"))
    s["bar_back"] = sprite("bar_back", rbox(660, 68, 34, grad("vertical", "#0b1f3ae0", "#23466ee0"),
                                            outline("#ffffff", 5)))
    # The fill shrinks as the clock runs down; nine-sliced, its rounded ends
    # and outline keep their shape at any width.
    s["bar_fill"] = sprite("bar_fill", rbox(120, 44, 22, grad("vertical", "#2e9d3a", "#b2ff59"),
                                            outline("#1b5e20", 3), border=[22, 0, 22, 0]))
    s["bar_fill_low"] = sprite("bar_fill_low", rbox(120, 44, 22, grad("vertical", "#c62828", "#ff8a80"),
                                                    outline("#7f1010", 3), border=[22, 0, 22, 0]))
    s["bar_gloss"] = sprite("bar_gloss", rbox(40, 12, 6, "#ffffff70", border=[6, 0, 6, 0]))
    s["clock"] = sprite("clock", circle(108, 108, grad("radial", "#ffffff", "#b3e0ff"), outline("#155fa0", 8)))
    s["clock_low"] = sprite("clock_low", circle(108, 108, grad("radial", "#ffffff", "#ffb3b3"),
                                                outline("#c62828", 8)))
    s["clock_grey"] = sprite("clock_grey", circle(84, 84, grad("radial", "#f2f2f2", "#bdbdbd"),
                                                  outline("#8d8d8d", 6)))
    s["clock_gold"] = sprite("clock_gold", circle(84, 84, grad("radial", "#ffffff", "#90caf9"),
                                                  outline("#1565c0", 6)))
    s["hand_bar"] = sprite("clock_hand", rbox(10, 40, 5, "#263238"))
    s["pin"] = sprite("clock_pin", circle(16, 16, "#263238"))
    s["round_btn"] = sprite("round_button", circle(124, 124, grad("vertical", "#1565c0", "#64b5f6"),
                                                   outline("#ffffff", 6)))
    s["bar_white"] = sprite("white_bar", rbox(20, 56, 10, "#ffffff", outline("#0d3c78", 2)))
    # Controls
    s["joy_base"] = sprite("joystick_base", circle(260, 260, grad("radial", "#ffffff38", "#0b1f3a60"),
                                                   outline("#ffffffc0", 7)))
    s["joy_knob"] = sprite("joystick_knob", circle(124, 124, grad("radial", "#ffffff", "#cfd8dc"),
                                                   outline("#546e7a", 6)))
    s["grab"] = sprite("grab_button", circle(240, 240, grad("radial", "#ffcc80e6", "#f57c00e6"),
                                             outline("#ffffff", 8)))
    s["palm"] = sprite("palm", rbox(72, 60, 24, "#ffffff", outline("#a04b00", 3)))
    s["finger"] = sprite("finger", rbox(18, 46, 9, "#ffffff", outline("#a04b00", 3)))
    s["ring"] = sprite("hint_ring", circle(240, 240, None, outline("#ffffff", 9)))
    s["dot"] = sprite("hint_dot", circle(96, 96, grad("radial", "#ffffff", "#ffffffa0"), outline("#0b1f3a80", 4)))
    s["arrow"] = sprite("hint_arrow", poly(80, 80, [(10, 10), (70, 40), (10, 70), (26, 40)],
                                           "#ffffff", outline("#0b1f3a", 4)))
    # Panels
    s["panel"] = sprite("panel", rbox(960, 840, 60, grad("vertical", "#ffe2b3", "#fffaf0"),
                                      outline("#8d5524", 9)))
    s["panel_small"] = sprite("panel_small", rbox(720, 560, 56, grad("vertical", "#ffe2b3", "#fffaf0"),
                                                  outline("#8d5524", 9)))
    s["ribbon"] = sprite("ribbon", rbox(640, 132, 60, grad("vertical", "#d84315", "#ffa726"),
                                        outline("#6d2400", 8)))
    s["row"] = sprite("row", rbox(840, 112, 32, grad("vertical", "#f3d2a0", "#fbe6c4"), outline("#c49a6c", 4)))
    s["star"] = sprite("star_gold", poly(112, 112, star_points(112, 5), grad("radial", "#fff59d", "#ffb300"),
                                         outline("#8d5a00", 5)))
    s["star_slot"] = sprite("star_slot", poly(112, 112, star_points(112, 5), "#8d552430",
                                              outline("#c49a6c", 4)))
    s["flag"] = sprite("icon_flag", poly(88, 94, flag_points(), grad("horizontal", "#e53935", "#ff8a80"),
                                         outline("#6d1111", 4)))
    s["flag_grey"] = sprite("icon_flag_grey", poly(88, 94, flag_points(), "#bdbdbd", outline("#8d8d8d", 4)))
    s["gem"] = sprite("icon_gem", poly(88, 82, gem_points(), grad("vertical", "#00acc1", "#80deea"),
                                       outline("#005662", 4)))
    s["gem_grey"] = sprite("icon_gem_grey", poly(88, 82, gem_points(), "#bdbdbd", outline("#8d8d8d", 4)))
    s["btn_green"] = sprite("button_green", rbox(320, 124, 44, grad("vertical", "#2e7d32", "#7ccf52"),
                                                 outline("#143d16", 7)))
    s["btn_orange"] = sprite("button_orange", rbox(320, 124, 44, grad("vertical", "#e65100", "#ffb74d"),
                                                   outline("#6d2400", 7)))
    s["tri"] = sprite("play_triangle", poly(44, 50, triangle_points(44, 50), "#ffffff", outline("#143d16", 3)))
    # Loading canvas and start picture
    s["sky"] = sprite("start_sky", {"shape": "box", "size": [16, 540], "fill": grad("vertical", "#e8f7ff", "#3f8fe0")})
    s["mask"] = sprite("mask", {"shape": "box", "size": [16, 540], "fill": grad("vertical", "#08122a", "#1f3f75")})
    s["sun"] = sprite("sun", circle(220, 220, grad("radial", "#fffde7", "#ffca28")))
    s["glow"] = sprite("sun_glow", circle(420, 420, grad("radial", "#fff59d90", "#fff59d00")))
    s["cloud"] = sprite("cloud_puff", circle(160, 160, grad("radial", "#ffffff", "#eef6ff")))
    s["hill_far"] = sprite("hill_far", circle(1100, 520, grad("vertical", "#5a9e6a", "#9fd7a0"),
                                              outline("#3f7a4d", 5)))
    s["hill_near"] = sprite("hill_near", circle(1300, 560, grad("vertical", "#2f7d32", "#7cc46e"),
                                                outline("#1f5a22", 6)))
    s["cliff"] = sprite("cliff", poly(520, 760, [(0, 0), (520, 0), (500, 180), (440, 230), (470, 380),
                                                 (400, 470), (430, 600), (360, 700), (250, 760), (150, 720),
                                                 (60, 600), (0, 560)],
                                      grad("vertical", "#5d5147", "#a89a8c"), outline("#3b322b", 7)))
    s["ledge"] = sprite("ledge", rbox(180, 40, 18, grad("vertical", "#6b4a2b", "#7cc46e"), outline("#2e4d1f", 4)))
    s["title_plate"] = sprite("title_plate", rbox(1000, 250, 90, grad("vertical", "#0b1f3a99", "#2a5c8c99"),
                                                  outline("#ffffffcc", 6)))
    s["spin_dot"] = sprite("spinner_dot", circle(30, 30, "#ffffff"))
    s["notice"] = sprite("notice", rbox(120, 120, 36, grad("vertical", "#5c1a0ef0", "#8d2a10f0"),
                                        outline("#ffcc80", 5), border=[40, 40, 40, 40]))
    # Settings
    s["set_panel"] = sprite("settings_panel", rbox(1400, 960, 60, grad("vertical", "#ffe2b3", "#fffaf0"),
                                                   outline("#8d5524", 9)))
    s["set_row"] = sprite("settings_row", rbox(1280, 92, 28, grad("vertical", "#f3d2a0", "#fbe6c4"),
                                               outline("#c49a6c", 4)))
    s["chip"] = sprite("settings_chip", rbox(200, 84, 30, grad("vertical", "#1f5a8c", "#4f9be0"),
                                             outline("#0b1f3a", 5)))
    s["gear"] = sprite("gear", poly(96, 96, gear_points(96, 8), grad("radial", "#ffffff", "#cfd8dc"),
                                    outline("#0b1f3a", 5)))
    # The lock of a locked level: a shape, so that locked does not read by colour alone
    s["lock_shackle"] = sprite("lock_shackle", poly(56, 52, shackle_points(56, 52, 11), "#cfd8dc",
                                                    outline("#37474f", 4)))
    s["lock_body"] = sprite("lock_body", rbox(80, 64, 14, grad("vertical", "#f9a825", "#ffe082"),
                                              outline("#6d4c00", 5)))
    s["keyhole"] = sprite("lock_keyhole", poly(24, 26, keyhole_points(), "#4e342e"))
    # Coins
    s["coin"] = sprite("coin", circle(96, 96, grad("radial", "#fff9c4", "#f9a825"), outline("#8d5a00", 6)))
    s["coin_face"] = sprite("coin_face", circle(64, 64, None, outline("#d99400", 4)))
    s["coin_star"] = sprite("coin_star", poly(40, 40, star_points(40, 2), "#ffe57f", outline("#b07800", 3)))
    # Shop
    s["bolt"] = sprite("energy_bolt", poly(64, 96, [(38, 94), (6, 40), (30, 40), (22, 2), (58, 58), (34, 58)],
                                           grad("vertical", "#ff8f00", "#ffee58"), outline("#6d3b00", 4)))
    s["close"] = sprite("close_button", circle(96, 96, grad("vertical", "#b71c1c", "#ef5350"), outline("#ffffff", 6)))
    s["cross"] = sprite("close_cross", poly(48, 48, [(8, 0), (24, 16), (40, 0), (48, 8), (32, 24), (48, 40), (40, 48),
                                                     (24, 32), (8, 48), (0, 40), (16, 24), (0, 8)], "#ffffff"))
    s["item"] = sprite("shop_item", rbox(260, 330, 40, grad("vertical", "#f3d2a0", "#fff3de"), outline("#c49a6c", 5)))
    s["play_big"] = sprite("video_play", circle(120, 120, grad("vertical", "#6a1b9a", "#ba68c8"), outline("#ffffff", 6)))
    s["dialog"] = sprite("dialog", rbox(820, 520, 48, grad("vertical", "#eceff1", "#ffffff"), outline("#37474f", 8)))
    s["coin_pill"] = sprite("coin_pill", rbox(290, 104, 52, grad("vertical", "#0b1f3ad0", "#2a5c8cd0"),
                                              outline("#ffffffd8", 5)))


# --- animations --------------------------------------------------------------

def anim(name, data):
    write("anim/%s.json" % name, data)
    return "anim/%s.json" % name


def swing_keys(amplitude, period, n=16):
    return [[round(period * i / n, 4), round(amplitude * math.sin(2 * math.pi * i / n), 3)] for i in range(n + 1)]


ANIM = {}


def make_anims():
    a = ANIM
    # A heart that loses its life: a shake of the slot, the red heart pops and fades.
    anim("heart_break", {"length": 0.45, "loop": False, "curves": [
        {"property": "rotation", "keys": [[0, 0], [0.05, -14], [0.1, 12], [0.15, -8], [0.2, 4], [0.25, 0]]},
        {"path": "Fill", "property": "scale", "keys": [[0, [1, 1]], [0.12, [1.45, 1.45]], [0.42, [0.2, 0.2]]]},
        {"path": "Fill", "property": "color.a", "keys": [[0, 1], [0.12, 1], [0.42, 0]]},
        {"path": "Fill", "property": "active", "keys": [[0, True], [0.45, False]]}]})
    a["heart"] = anim("heart", {"states": [{"name": "full"}, {"name": "break", "clip": "anim/heart_break.json"}],
                                "default": "full",
                                "transitions": [{"from": "full", "trigger": "break", "to": "break"}]})
    # The grab hint: a fingertip that taps while a ring spreads; dim while held.
    anim("hint_tap", {"length": 1.2, "loop": True, "curves": [
        {"path": "Ring", "property": "scale", "keys": [[0, [0.45, 0.45]], [0.9, [1.25, 1.25]], [1.2, [1.25, 1.25]]]},
        {"path": "Ring", "property": "color.a", "keys": [[0, 0.95], [0.9, 0], [1.2, 0]]},
        {"path": "Dot", "property": "scale", "keys": [[0, [1, 1]], [0.15, [0.78, 0.78]], [0.55, [0.78, 0.78]],
                                                      [0.75, [1, 1]], [1.2, [1, 1]]]},
        {"path": "Dot", "property": "color.a", "keys": [[0, 0.9]]}]})
    anim("hint_held", {"length": 0.2, "loop": False, "curves": [
        {"path": "Ring", "property": "color.a", "keys": [[0, 0.4], [0.2, 0]]},
        {"path": "Dot", "property": "scale", "keys": [[0, [0.9, 0.9]], [0.2, [0.7, 0.7]]]},
        {"path": "Dot", "property": "color.a", "keys": [[0, 0.6], [0.2, 0.25]]}]})
    a["hint_right"] = anim("hint_right", {
        "states": [{"name": "right", "clip": "anim/hint_tap.json", "loop": True},
                   {"name": "rightnot", "clip": "anim/hint_held.json"}],
        "default": "right",
        "transitions": [{"from": "*", "trigger": "right", "to": "right"},
                        {"from": "*", "trigger": "rightnot", "to": "rightnot"}]})
    # The steering hint: a fingertip that drags away from the stick's centre.
    anim("hint_drag", {"length": 1.6, "loop": True, "curves": [
        {"path": "Dot", "property": "anchoredPosition", "keys": [[0, [0, 0]], [0.2, [0, 0]], [0.9, [150, 90]],
                                                                 [1.2, [150, 90]], [1.6, [0, 0]]]},
        {"path": "Dot", "property": "color.a", "keys": [[0, 0], [0.2, 0.9], [1.1, 0.9], [1.4, 0], [1.6, 0]]},
        {"path": "Arrow", "property": "color.a", "keys": [[0, 0.2], [0.9, 1], [1.6, 0.2]]}]})
    a["hint_left"] = anim("hint_left", {
        "states": [{"name": "drag", "clip": "anim/hint_drag.json", "loop": True}],
        "default": "drag",
        "transitions": [{"from": "*", "trigger": "right", "to": "drag"},
                        {"from": "*", "trigger": "rightnot", "to": "drag"}]})
    # A result star that arrives.
    # A shop panel that opens: it drops into place (on real time, so it also
    # opens over a paused level).
    a["panel_in"] = one_state("panel_in", 0.3, False, [
        {"property": "anchoredPosition", "keys": [[0, [0, 240]], [0.2, [0, -16]], [0.3, [0, 0]]]}])
    a["star_pop"] = one_state("star_pop", 0.35, False, [
        {"property": "scale", "keys": [[0, [0, 0]], [0.2, [1.35, 1.35]], [0.35, [1, 1]]]},
        {"property": "rotation", "keys": [[0, -40], [0.35, 0]]}])
    # Time up: a throb that keeps the eye on the clock.
    a["time_up"] = one_state("time_up", 0.8, True, [
        {"property": "scale", "keys": [[0, [1, 1]], [0.4, [1.12, 1.12]], [0.8, [1, 1]]]}])
    # Loading canvas and start picture, all on real time: a spinner, a
    # breathing play button, a swinging climber and drifting clouds.
    a["spin"] = one_state("spin", 1.0, True, [{"property": "rotation", "keys": [[0, 0], [1.0, -360]]}])
    a["pulse"] = one_state("pulse", 1.2, True, [
        {"property": "scale", "keys": [[0, [1, 1]], [0.6, [1.07, 1.07]], [1.2, [1, 1]]]}])
    a["swing"] = one_state("swing", 2.4, True, [{"property": "rotation", "keys": swing_keys(14, 2.4)}])
    a["drift"] = one_state("drift", 12.0, True, [
        {"property": "anchoredPosition.x", "keys": [[0, 0], [6, 60], [12, 0]]}])
    a["drift_back"] = one_state("drift_back", 16.0, True, [
        {"property": "anchoredPosition.x", "keys": [[0, 0], [8, -80], [16, 0]]}])


def one_state(name, length, loop, curves):
    """A clip and a controller that only plays it (anim/NAME_clip.json, anim/NAME.json)."""
    clip = anim(name + "_clip", {"length": length, "loop": loop, "curves": curves})
    return anim(name, {"states": [{"name": name, "clip": clip, "loop": loop}], "default": name})


# --- objects -----------------------------------------------------------------

def rt(size=(100, 100), pos=(0, 0), anchor=(0.5, 0.5), anchor_max=None, pivot=(0.5, 0.5)):
    return {"type": "RectTransform", "anchorMin": list(anchor), "anchorMax": list(anchor_max or anchor),
            "pivot": list(pivot), "sizeDelta": list(size), "anchoredPosition": list(pos)}


def stretch(inset=0, lo=(0, 0), hi=(1, 1)):
    return {"type": "RectTransform", "anchorMin": list(lo), "anchorMax": list(hi), "pivot": [0.5, 0.5],
            "sizeDelta": [-2 * inset, -2 * inset], "anchoredPosition": [0, 0]}


def image(spr=None, color=None, raycast=False, enabled=True, sliced=False):
    c = {"type": "Image", "raycastTarget": raycast}
    if spr:
        c["sprite"] = spr
    if sliced:
        c["imageType"] = "Sliced"
    if color:
        c["color"] = color
    if not enabled:
        c["enabled"] = False
    return c


def text(s, size, color="#ffffff", line="#0b1f3a", width=4, align="MiddleCenter"):
    c = {"type": "Text", "text": s, "font": BOLD, "fontSize": size, "alignment": align, "color": color}
    if line:
        c.update({"outline": True, "outlineColor": line, "outlineWidth": width})
    return c


def node(name, components=(), children=(), active=True, **extra):
    o = {"name": name}
    if not active:
        o["active"] = False
    o.update(extra)
    if components:
        o["components"] = list(components)
    if children:
        o["children"] = list(children)
    return o


def call(target, component, operation):
    return [{"target": target, "component": component, "operation": operation}]



# --- the level UI ------------------------------------------------------------

UI = "LevelUI"
CANVAS = UI + "/Canvas"
LEFT = CANVAS + "/LeftScreen"
RIGHT = CANVAS + "/RightScreen"
HUD = CANVAS + "/HUD"
RESULT = CANVAS + "/ResultUI"
PAUSE = CANVAS + "/PausePanel"
ROWS = RESULT + "/Panel"
BUTTONS = ROWS + "/Buttons"
PLAYER = UI + "/PlayerController"

STICK = (330, 300)      # the joystick's base, from the lower-left corner
GRAB = (-300, 300)      # the grab button, from the lower-right corner


def clock_hands(size):
    k = size / 108.0
    return [
        node("MinuteHand", [rt((10 * k, 40 * k), (0, 0), pivot=(0.5, 0.1)), image(SPR["hand_bar"])]),
        node("HourHand", [rt((10 * k, 28 * k), (0, 0), pivot=(0.5, 0.1)), image(SPR["hand_bar"])],
             rotation=-120),
        node("Pin", [rt((16 * k, 16 * k)), image(SPR["pin"])]),
    ]


def heart(i):
    return node("Heart%d" % (i + 1), [rt((92, 84), (66 + 104 * i, 0), anchor=(0, 0.5)), image(SPR["heart_empty"]),
                                      {"type": "Animator", "controller": ANIM["heart"]}], [
        node("Fill", [rt((92, 84)), image(SPR["heart"])], [
            node("Shine", [rt((26, 16), (-18, 16)), image(SPR["shine"])], rotation=30)])])


def joystick_zone():
    left = node("LeftScreen", [
        stretch(lo=(0, 0), hi=(0.5, 1)),
        image(color="#ffffff00", raycast=True),
        {"type": "InputLeftScreen", "outter": LEFT + "/Outter", "inner": LEFT + "/Outter/Inner",
         "moveDistance": 110, "outterMove": False, "showJoystick": True,
         "onJoystickMoveEvent": call(PLAYER, "PlayerController", "OnJoystickMove")}], [
        node("Outter", [rt((260, 260), STICK, anchor=(0, 0)), image(SPR["joy_base"])], [
            node("Inner", [rt((124, 124)), image(SPR["joy_knob"])])]),
        node("LeftGuide", [rt((260, 260), STICK, anchor=(0, 0)),
                           {"type": "Animator", "controller": ANIM["hint_left"]}], [
            node("Arrow", [rt((80, 80), (120, 72)), image(SPR["arrow"])], rotation=31),
            node("Dot", [rt((96, 96)), image(SPR["dot"])])], active=False),
        node("LeftText", [rt((760, 90), (STICK[0] + 40, STICK[1] + 250), anchor=(0, 0)),
                          text("Drag here to reach", 54)], active=False),
    ])
    return left


def grab_zone():
    hand = [node("Palm", [rt((72, 60), (0, -22)), image(SPR["palm"])])]
    for k, (x, y, r) in enumerate([(-27, 22, 8), (-9, 30, 2), (9, 30, -2), (27, 22, -8)]):
        hand.append(node("Finger%d" % (k + 1), [rt((18, 46), (x, y)), image(SPR["finger"])], rotation=r))
    hand.append(node("Thumb", [rt((18, 42), (-44, -14)), image(SPR["finger"])], rotation=50))
    right = node("RightScreen", [
        stretch(lo=(0.5, 0), hi=(1, 1)),
        image(color="#ffffff00", raycast=True),
        {"type": "InputRightScreen", "button": RIGHT + "/GrabButton", "showButton": True,
         "rightGuide": RIGHT + "/RightGuide", "leftGuide": LEFT + "/LeftGuide",
         "rightText": RIGHT + "/RightText", "leftText": LEFT + "/LeftText",
         "onTouchDown": call(PLAYER, "PlayerController", "OnTouchDown"),
         "onTouchUp": call(PLAYER, "PlayerController", "OnTouchUp")}], [
        node("GrabButton", [rt((240, 240), GRAB, anchor=(1, 0)), image(SPR["grab"])], [
            node("Hand", [rt((120, 120), (0, 26))], hand),
            node("Label", [rt((220, 60), (0, -62)), text("GRAB", 40, line="#8a3a00", width=4)])]),
        node("RightGuide", [rt((240, 240), GRAB, anchor=(1, 0)),
                            {"type": "Animator", "controller": ANIM["hint_right"]}], [
            node("Ring", [rt((240, 240)), image(SPR["ring"])]),
            node("Dot", [rt((96, 96)), image(SPR["dot"])])], active=False),
        node("RightText", [rt((760, 90), (GRAB[0] - 40, GRAB[1] + 250), anchor=(1, 0)),
                           text("Hold here to grab", 54)], active=False),
    ])
    return right


def hud():
    hearts = node("Hearts", [rt((340, 124), (36, -36), anchor=(0, 1), pivot=(0, 1)), image(SPR["pill"])],
                  [heart(i) for i in range(3)])
    bar = node("TimeBar", [rt((660, 68), (40, -64), anchor=(0.5, 1), pivot=(0.5, 1)),
                           {"type": "Slider", "fillRect": HUD + "/TimeBar/FillArea/Fill", "value": 1}], [
        node("Back", [stretch(), image(SPR["bar_back"])]),
        node("FillArea", [stretch(12)], [
            node("Fill", [stretch(), image(SPR["bar_fill"], sliced=True)], [
                node("Gloss", [{"type": "RectTransform", "anchorMin": [0, 0.58], "anchorMax": [1, 0.86],
                                "sizeDelta": [-24, 0], "anchoredPosition": [0, 0]},
                               image(SPR["bar_gloss"], sliced=True)])])]),
        node("TimeIcon", [rt((108, 108), (-6, 0), anchor=(0, 0.5)), image(SPR["clock"])], clock_hands(108)),
    ])
    red = node("RedTime", [rt((520, 90), (40, -150), anchor=(0.5, 1), pivot=(0.5, 1)),
                           text("Time up!", 60, color="#ff3b30", line="#ffffff", width=5),
                           {"type": "Animator", "controller": ANIM["time_up"]}], active=False)
    pause = node("PauseBtn", [rt((124, 124), (-36, -36), anchor=(1, 1), pivot=(1, 1)),
                              image(SPR["round_btn"], raycast=True),
                              {"type": "Button", "onClick": call(HUD + "/PauseBtn", "ButtonItemCtr", "OnClickPauseBtn")},
                              level_button(PAUSE, "signals/play.json")], [
        node("Bar1", [rt((20, 56), (-15, 0)), image(SPR["bar_white"])]),
        node("Bar2", [rt((20, 56), (15, 0)), image(SPR["bar_white"])])])
    return node("HUD", [stretch()], [hearts, bar, red, pause])


def result_row(name, label, icon, value, y):
    return node(name, [rt((840, 112), (0, y)), image(SPR["row"])], [
        node("Icon", [rt((84, 84), (-350, 0)), image(icon)], clock_hands(84) if "clock" in icon else []),
        node("Label", [rt((300, 70), (-290, 0), pivot=(0, 0.5)),
                       text(label, 46, color="#6d3b12", line=None, align="MiddleLeft")]),
        node("Value", [rt((260, 70), (210, 0), pivot=(1, 0.5)),
                       text(value, 50, color="#ffffff", line="#6d3b12", width=4, align="MiddleRight")]),
        node("StarSlot", [rt((104, 104), (340, 0)), image(SPR["star_slot"])], [
            node("Star", [rt((104, 104)), image(SPR["star"]), {"type": "Animator", "controller": ANIM["star_pop"]}],
                 active=False)]),
    ])


def button(name, spr, label, line, pos, size=(320, 124), glyph=None):
    kids = [node("Label", [rt((size[0] - 40, 80), (-14 if glyph else 0, 0)), text(label, 50, line=line, width=4)])]
    if glyph:
        kids.append(node("Glyph", [rt((44, 50), (size[0] / 2 - 56, 0)), image(glyph)]))
    # Placed by the transform, not by an anchored position: the result panel
    # moves its buttons by local position before the panel is first laid out,
    # and an anchored position from content would be applied over that.
    r = rt(size)
    del r["anchoredPosition"]
    return node(name, [r, image(spr, raycast=True), {"type": "Button", "onClick": []}], kids,
                position=[pos[0], pos[1], 0])


def result_buttons():
    restart = button("RestartBtn", SPR["btn_orange"], "Retry", "#6d2400", (0, -250))
    cont = button("ContinueBtn", SPR["btn_green"], "Next", "#143d16", (380, -250), glyph=SPR["tri"])
    for b, op in ((restart, "OnClickRestartBtn"), (cont, "OnClickNextBtn")):
        b["components"].append(level_button(RESULT + "/Panel"))
        set_click(b, call(BUTTONS + "/" + b["name"], "ButtonItemCtr", op))
    return [restart, cont]


def result_panel():
    # The restart and continue buttons sit in a frame shifted 190 to the left:
    # after a win they stand side by side, after a loss the restart button
    # alone is moved to the frame's (190, -250), the panel's centre.
    panel = node("Panel", [rt((960, 840), (0, -10)), image(SPR["panel"])], [
        node("Title", [rt((640, 132), (0, 410)), image(SPR["ribbon"])], [
            node("Text", [stretch(), text("Results", 66, line="#6d2400", width=5)])]),
        result_row("PassRow", "Finish", SPR["flag_grey"], "0/1", 220),
        result_row("TimeRow", "Time", SPR["clock_grey"], "00:00", 90),
        result_row("CollectRow", "Collect", SPR["gem_grey"], "0/0", -40),
        node("Buttons", [rt((10, 10), (-190, 0))], result_buttons()),
    ])
    return node("ResultUI", [stretch(), image(color="#061026b0", raycast=True)], [panel], active=False)


def pause_panel():
    # Resume is the panel's own graph (hide the panel, run the clock, time
    # scale 1); Retry costs energy like the result panel's; Menu fades back
    # to the level select; the gear opens the settings over the panel.
    resume = button("ResumeBtn", SPR["btn_green"], "Resume", "#143d16", (0, 40), size=(380, 130), glyph=SPR["tri"])
    resume["components"].append({"type": "GraphOwner", "graph": "graphs/menu/resume.json"})
    # Resume alone in the middle; under it Retry and Menu either side of the gear.
    retry = button("RestartBtn", SPR["btn_orange"], "Retry", "#6d2400", (-200, -140), size=(250, 124))
    leave = button("MenuBtn", SPR["btn_orange"], "Menu", "#6d2400", (200, -140), size=(250, 124))
    for b, op in ((retry, "OnClickRestartBtn"), (leave, "OnClickMenuBtn")):
        b["components"].append(level_button(PAUSE + "/Panel"))
        set_click(b, call(PAUSE + "/Panel/" + b["name"], "ButtonItemCtr", op))
    panel = node("Panel", [rt((720, 560)), image(SPR["panel_small"])], [
        node("Title", [rt((560, 124), (0, 280)), image(SPR["ribbon"])], [
            node("Text", [stretch(), text("Paused", 62, line="#6d2400", width=5)])]),
        node("Note", [rt((690, 70), (0, 160)), text("Take a breath, then climb on!", 40, color="#6d3b12", line=None)]),
        resume, retry, leave,
        {"template": SET_BUTTON, "set": {"RectTransform": {
            "anchorMin": [0.5, 0.5], "anchorMax": [0.5, 0.5], "pivot": [0.5, 0.5],
            "anchoredPosition": [0, -140], "sizeDelta": [112, 112]}}},
    ])
    return node("PausePanel", [stretch(), image(color="#061026b0", raycast=True)], [panel], active=False)


def level_button(panel, signal=None):
    c = {"type": "ButtonItemCtr", "btnAudio": "audio/clickSFX.wav", "go": panel}
    if signal:
        c["invokeSignal"] = signal
    return c


def set_click(obj, event):
    for c in obj["components"]:
        if c["type"] == "Button":
            c["onClick"] = event


def find(tree, name):
    if tree.get("name") == name:
        return tree
    for c in tree.get("children", []):
        f = find(c, name)
        if f:
            return f
    return None


def press_keys(tree, name, keys, navigable=True):
    # Keys that press a button while it is on top; a button that only keys
    # press is left out of the arrows' walk.
    b = next(c for c in find(tree, name)["components"] if c["type"] == "Button")
    b["keys"] = keys
    if not navigable:
        b["navigable"] = False


def make_hud():
    row = lambda r: ROWS + "/" + r
    manager = {
        "type": "GameManagerCtr",
        "resultUI": RESULT, "pauseBtn": HUD + "/PauseBtn",
        "hearts": [HUD + "/Hearts/Heart%d" % (i + 1) for i in range(3)],
        "passStar": row("PassRow/StarSlot/Star"), "timeStar": row("TimeRow/StarSlot/Star"),
        "collectStar": row("CollectRow/StarSlot/Star"),
        "passText": row("PassRow/Value"), "timeText": row("TimeRow/Value"), "collectText": row("CollectRow/Value"),
        "passImgGO": row("PassRow/Icon"), "timeImgGO": row("TimeRow/Icon"), "collectImgGO": row("CollectRow/Icon"),
        "passIcon": SPR["flag"], "timeIcon": SPR["clock_gold"], "collectIcon": SPR["gem"],
        "timeSlider": HUD + "/TimeBar", "redTime": HUD + "/RedTime",
        "timeImg": HUD + "/TimeBar/TimeIcon", "fillImg": HUD + "/TimeBar/FillArea/Fill",
        "timeSprites": [SPR["clock"], SPR["bar_fill"], SPR["clock_low"], SPR["bar_fill_low"]],
        "audioClips": ["audio/levelBGM%d.wav" % i for i in range(8)],
        "restartBtn": BUTTONS + "/RestartBtn", "continueBtn": BUTTONS + "/ContinueBtn",
        "playSignal": "signals/play.json", "gameSignal": "signals/game.json",
        "flagAudio": "audio/winSFX.wav",
    }
    canvas = node("Canvas", [{"type": "Canvas", "renderMode": "ScreenSpaceOverlay", "sortingOrder": 10,
                              "referenceResolution": [1920, 1080]}],
                  [joystick_zone(), grab_zone(), hud(), result_panel(), pause_panel()])
    # While climbing, the d-pad steers and pad A grabs: the pause button is
    # not in the arrows' walk, Escape or Start pause and resume.
    press_keys(canvas, "PauseBtn", ["Escape", "PadStart"], navigable=False)
    press_keys(canvas, "ResumeBtn", ["Escape", "PadStart"])
    write("templates/level/hud.json", node(UI, [], [
        canvas,
        node("PlayerController", [{"type": "PlayerController"}]),
        node("GameManager", [manager]),
        {"template": "templates/ui/coin_burst.json", "name": BURST},
    ], comment="The level's interface, one copy per level scene: the touch controls with their "
               "hints, the hearts, the time bar, the result and pause panels, the coin counter "
               "with its burst, the player input and the level run. Pause, Retry, Next and Menu "
               "are ButtonItemCtr buttons; Resume is graphs/menu/resume.json."))


# --- coins ---------------------------------------------------------------------

BURST = "CoinBurst"
COUNTER = BURST + "/Counter"


def coin_picture(name, size, rect):
    k = size / 72.0
    return node(name, [rect, image(SPR["coin"])], [
        node("Face", [rt((54 * k, 54 * k)), image(SPR["coin_face"])]),
        node("Star", [rt((30 * k, 30 * k)), image(SPR["coin_star"])]),
        node("Shine", [rt((20 * k, 12 * k), (-14 * k, 17 * k)), image(SPR["shine"])], rotation=30)])


def make_coins():
    # A coin of the burst. Placed by its transform, not by an anchored position:
    # the burst puts each coin at its origin by local position as it is made.
    r = rt((72, 72))
    del r["anchoredPosition"]
    write("templates/ui/coin.json", coin_picture("Coin", 72, r))
    # The burst: the scatter springs out past its point and settles; the
    # flight starts slowly and speeds into the counter.
    burst = {
        "type": "BeanEffectCtr", "target": COUNTER + "/Icon", "parents": ".",
        "template1": "templates/ui/coin.json", "beanType": "Coin", "num": 0, "count": 1,
        "time1": 0.5, "time2": 0.55, "waitTime1": 0.12, "waitTime2": 0.25, "radius": 220,
        "curve1": [[0, 0, 3.2, 3.2], [0.55, 1.06, 0, 0], [1, 1, 0, 0]],
        "curve2": [[0, 0, 0, 0.2], [0.6, 0.42, 1.4, 1.4], [1, 1, 2.2, 2.2]],
        "vec3": [0, 0, 0], "coinPlusText": COUNTER + "/PlusSpot/Plus"}
    counter = node("Counter", [rt((290, 104), (-190, -46), anchor=(1, 1), pivot=(1, 1)), image(SPR["coin_pill"])], [
        coin_picture("Icon", 84, rt((84, 84), (58, 0), anchor=(0, 0.5))),
        node("Count", [rt((170, 80), (-26, 0), anchor=(1, 0.5), pivot=(1, 0.5)),
                       text("0", 56, align="MiddleRight"), {"type": "PlayerDataText", "variable": "CoinCount"}]),
        node("PlusSpot", [rt((240, 80), (0, -100))], [
            node("Plus", [rt((240, 88)), text("+0", 60, color="#ffe57f", line="#6d3b00", width=5)], active=False)]),
    ])
    write("templates/ui/coin_burst.json", node(BURST, [
        {"type": "RectTransform"},
        {"type": "Canvas", "renderMode": "ScreenSpaceOverlay", "sortingOrder": 500,
         "referenceResolution": [1920, 1080], "raycast": False},
        burst], [counter],
        comment="The coin counter and the coin burst, on a canvas of their own over the scene's interface and "
                "panels. One per scene that pays coins: the first one created is BeanEffectCtr.S. A burst's "
                "origin (vec3) is local to this canvas, (0, 0) at the centre of the screen. Scenes move the "
                "counter with a set on Counter:RectTransform."))


def make_online_coin():
    # The online reward: the clock and the time left, and the collect button
    # with the step's coins. The clock hides once the step can be collected.
    root = "OnlineCoin"
    ctr = {"type": "OnlineCoinCtr", "coinText": root + "/Collect/Amount", "timetext": root + "/Time",
           "timeImg": root + "/Clock", "onlineGO": ".", "onlineButton": root + "/Collect", "giftButton": None,
           "coinsMid": "audio/coinSFX2.wav"}
    write("templates/ui/online_coin.json", node(root, [rt((470, 130)), image(SPR["coin_pill"]), ctr], [
        node("Clock", [rt((84, 84), (54, 0), anchor=(0, 0.5)), image(SPR["clock"])], clock_hands(84)),
        node("Time", [rt((166, 70), (102, 0), anchor=(0, 0.5), pivot=(0, 0.5)), text("00:00", 46, align="MiddleLeft")]),
        node("Collect", [rt((176, 100), (-14, 0), anchor=(1, 0.5), pivot=(1, 0.5)), image(SPR["btn_green"], raycast=True),
                         {"type": "Button", "onClick": call(root, "OnlineCoinCtr", "OnOnlineCoinClick")}], [
            coin_picture("Icon", 58, rt((58, 58), (40, 0), anchor=(0, 0.5))),
            node("Amount", [rt((96, 70), (-12, 0), anchor=(1, 0.5), pivot=(1, 0.5)),
                            text("0", 50, line="#143d16", align="MiddleRight")])]),
    ], comment="The online reward widget for a menu screen. Set giftButton to the screen's gift box button: "
               "while that is hidden the widget moves to the anchored position (-100, 100)."))


# --- the shop canvas and the sandbox services ---------------------------------

SHOP = "IAPCanvas"
# A shop panel from the top: the title ribbon on the frame's edge, the
# counter under it, the row of items.
COUNTER_Y = 140
ITEM_Y = -140


def counter_pill(name, pos, icon, variable, anchor=(0.5, 0.5), plus=None):
    kids = [icon,
            node("Count", [rt((170, 80), (-26, 0), anchor=(1, 0.5), pivot=(1, 0.5)),
                           text("0", 56, align="MiddleRight"), {"type": "PlayerDataText", "variable": variable}])]
    if plus:
        kids.append(node("Plus", [rt((84, 84), (56, 0), anchor=(1, 0.5)), image(SPR["btn_green"], raycast=True),
                                  {"type": "Button", "onClick": plus}], [
            node("Label", [stretch(), text("+", 60, line="#143d16", width=4)])]))
    return node(name, [rt((290, 104), pos, anchor=anchor, pivot=anchor), image(SPR["coin_pill"])], kids)


def bolt_icon():
    return node("Icon", [rt((56, 84), (50, 0), anchor=(0, 0.5)), image(SPR["bolt"])])


def show_panel(index, on=True):
    return [{"target": SHOP, "component": "IAPCanvasCtr", "operation": "ShowPanel" if on else "HidePanel",
             "arg": index}]


def shop_item(panel, name, x, title, icon, price, shop_type, item_type, num, extra=None, label_price=""):
    path = SHOP + "/" + panel + "/" + name
    item = {"type": "ShopItemCtr", "shopType": shop_type, "shopItemType": item_type, "num": num,
            "priceText": path + "/Buy/Price", "parentPos": path}
    item.update(extra or {})
    clicks = call(path, "ShopItemCtr", "OnClickBuyBtn")
    buy_components = [rt((220, 96), (0, -110)), image(SPR["btn_green"], raycast=True), {"type": "Button", "onClick": clicks}]
    r = rt((260, 330), (x, ITEM_Y))
    del r["anchoredPosition"]
    return node(name, [r, image(SPR["item"]), item], [
        node("Title", [rt((240, 70), (0, 120)), text(title, 42, color="#6d3b12", line=None)]),
        icon,
        node("Buy", buy_components, [
            node("Price", [rt((200, 80)), text(label_price, 44, line="#143d16", width=4)])]),
    ], position=[x, ITEM_Y, 0]), clicks


def shop_panel(name, index, title, counter, items):
    close = node("Close", [rt((96, 96), (440, 270)), image(SPR["close"], raycast=True),
                           {"type": "Button", "onClick": show_panel(index, False)}], [
        node("Cross", [rt((48, 48)), image(SPR["cross"])])])
    frame = node("Frame", [rt((1000, 640), (0, -40)), image(SPR["panel"], sliced=False)], [
        node("Title", [rt((640, 132), (0, 320)), image(SPR["ribbon"])], [
            node("Text", [stretch(), text(title, 66, line="#6d2400", width=5)])])])
    return node(name, [stretch(), image(color="#061026c0", raycast=True),
                       {"type": "Animator", "controller": ANIM["panel_in"], "unscaledTime": True}],
                [frame, counter, close] + items, active=False)


def make_shop():
    energy_items = []
    for k, (n, price) in enumerate([(1, 10), (5, 45), (10, 80)]):
        # The bolt with its amount beside it: "+5" reads as what the item gives.
        icon = node("Bolt", [rt((64, 96), (-52, 12)), image(SPR["bolt"])], [
            node("Amount", [rt((130, 68), (105, 0)), text("+%d" % n, 48, color="#ffe57f", line="#6d3b00", width=4,
                                                           align="MiddleLeft")])])
        item, _ = shop_item("EnergyPanel", "Energy%d" % n, -300 + 300 * k, "%d energy" % n, icon, price, "Coin", "Energy",
                            n, {"coinPrice": price}, label_price=str(price))
        energy_items.append(item)
    video_icon = node("Play", [rt((120, 120), (0, 20)), image(SPR["play_big"])], [
        node("Glyph", [rt((44, 50), (6, 0)), image(SPR["tri"])])])
    video, _ = shop_item("CoinPanel", "Video", -300, "+20 coins", video_icon, 0, "Ad", "Coin", 20,
                         label_price="Watch")
    packs = []
    for k, (n, price, product) in enumerate([(499, 0.99, "com.clamber.coins.499"), (999, 1.99, "com.clamber.coins.999")]):
        icon = coin_picture("Coins", 110, rt((110, 110), (0, 20)))
        item, clicks = shop_item("CoinPanel", "Pack%d" % n, 300 * k, "%d coins" % n, icon, price, "Money", "Coin", n,
                                 {"moneyPrice": price, "moneyType": "$"})
        path = SHOP + "/CoinPanel/Pack%d" % n
        item["components"].append({"type": "PurchaseButton", "productId": product, "onPurchaseComplete": [
            {"target": SHOP, "component": "PurchaseManager", "operation": "OnPurchaseCoinComplete", "arg": n}]})
        clicks.append({"target": path, "component": "PurchaseButton", "operation": "Purchase"})
        packs.append(item)
    energy_counter = counter_pill("Counter", (0, COUNTER_Y), bolt_icon(), "Energy")
    coin_counter = counter_pill("Counter", (0, COUNTER_Y), coin_picture("Icon", 84, rt((84, 84), (58, 0), anchor=(0, 0.5))),
                                "CoinCount")
    # The level select's coin counter is its coin burst's (top right); the
    # bar adds the energy counter and a way into each panel.
    # Beside the level select's back and settings buttons: the energy and the
    # time to its next point.
    menu_bar = node("MenuBar", [stretch()], [
        counter_pill("Energy", (330, -40), bolt_icon(), "Energy", anchor=(0, 1), plus=show_panel(1)),
        node("NextEnergy", [rt((290, 50), (330, -150), anchor=(0, 1), pivot=(0, 1)), text("", 36),
                            {"type": "NextEnergyText", "format": "+1 in {0}", "fullText": "full"}]),
        node("MoreCoins", [rt((84, 84), (-80, -56), anchor=(1, 1), pivot=(1, 1)), image(SPR["btn_green"], raycast=True),
                           {"type": "Button", "onClick": show_panel(2)}], [
            node("Label", [stretch(), text("+", 60, line="#143d16", width=4)])])], active=False)
    write("resources/GlobalInitialize/IAPCanvas.json", node(SHOP, [
        {"type": "Canvas", "renderMode": "ScreenSpaceOverlay", "sortingOrder": 300,
         "referenceResolution": [1920, 1080]},
        {"type": "IAPCanvasCtr", "upUI": SHOP + "/MenuBar", "upUI1": SHOP + "/EnergyPanel/Counter",
         "upUI2": SHOP + "/CoinPanel/Counter"},
        {"type": "ADSManager", "androidGameId": "5012345", "appleGameId": "5012344"},
        {"type": "PurchaseManager"}],
        [menu_bar, shop_panel("EnergyPanel", 1, "Energy", energy_counter, energy_items),
         shop_panel("CoinPanel", 2, "Coins", coin_counter, [video] + packs)],
        comment="Created once at start-up and kept for the whole run, over the scene's interface and under the "
                "coin burst. Child 1 is the energy panel, child 2 the coin panel; the menu bar shows only in "
                "the level select. It carries the ads and purchase managers too."))


def make_services():
    # The sandbox ads service's sponsored clip: over everything, it takes every tap.
    clip = "SponsoredClip"
    write("templates/services/sponsored_clip.json", node(clip, [
        {"type": "Canvas", "renderMode": "ScreenSpaceOverlay", "sortingOrder": 2000,
         "referenceResolution": [1920, 1080]},
        {"type": "SponsoredClipCtr", "picture": clip + "/Picture", "countdown": clip + "/Countdown/Label",
         "countdownBadge": clip + "/Countdown", "skipButton": clip + "/Skip", "closeButton": clip + "/Close",
         "skipAfter": 3}], [
        node("Back", [stretch(), image(color="#000000", raycast=True)]),
        node("Picture", [stretch(), dict(image(color="#ffffff"), preserveAspect=True)]),
        node("Sponsored", [rt((420, 70), (40, -30), anchor=(0, 1), pivot=(0, 1)),
                           text("Sponsored", 40, color="#ffffffc0", align="MiddleLeft")]),
        node("Countdown", [rt((110, 110), (-40, -30), anchor=(1, 1), pivot=(1, 1)), image(SPR["coin_pill"])], [
            node("Label", [stretch(), text("", 52)])]),
        node("Skip", [rt((260, 110), (-40, 40), anchor=(1, 0), pivot=(1, 0)), image(SPR["btn_orange"], raycast=True),
                      {"type": "Button", "onClick": call(clip, "SponsoredClipCtr", "Skip")}], [
            node("Label", [stretch(), text("Skip", 50, line="#6d2400", width=4)])], active=False),
        node("Close", [rt((96, 96), (-40, -30), anchor=(1, 1), pivot=(1, 1)), image(SPR["close"], raycast=True),
                       {"type": "Button", "onClick": call(clip, "SponsoredClipCtr", "Close")}], [
            node("Cross", [rt((48, 48)), image(SPR["cross"])])], active=False),
    ], comment="Made by the sandbox ads service for each rewarded video shown in a window."))
    # The sandbox store's confirmation dialog.
    dlg = "StoreDialog"
    write("templates/services/store_dialog.json", node(dlg, [
        {"type": "Canvas", "renderMode": "ScreenSpaceOverlay", "sortingOrder": 2000,
         "referenceResolution": [1920, 1080]},
        {"type": "StoreDialogCtr", "productText": dlg + "/Box/Product", "priceText": dlg + "/Box/Price"}], [
        node("Back", [stretch(), image(color="#000000a0", raycast=True)]),
        node("Box", [rt((820, 520)), image(SPR["dialog"])], [
            node("Store", [rt((760, 70), (0, 190)), text("Sandbox Store", 44, color="#37474f", line=None)]),
            node("Question", [rt((760, 70), (0, 110)), text("Confirm your purchase", 40, color="#546e7a", line=None)]),
            node("Product", [rt((760, 90), (0, 20)), text("", 64, color="#263238", line=None)]),
            node("Price", [rt((760, 80), (0, -60)), text("", 56, color="#2e7d32", line=None)]),
            node("Cancel", [rt((300, 110), (-180, -180)), image(SPR["btn_orange"], raycast=True),
                            {"type": "Button", "onClick": call(dlg, "StoreDialogCtr", "Cancel")}], [
                node("Label", [stretch(), text("Cancel", 48, line="#6d2400", width=4)])]),
            node("Buy", [rt((300, 110), (180, -180)), image(SPR["btn_green"], raycast=True),
                         {"type": "Button", "onClick": call(dlg, "StoreDialogCtr", "Buy")}], [
                node("Label", [stretch(), text("Buy", 48, line="#143d16", width=4)])]),
        ])], comment="Made by the sandbox store for each purchase asked for in a window."))


# --- the loading canvas and the start picture --------------------------------

LOAD = "LoadIngCanvas"


def cloud(name, pos, scale, drift):
    puffs = [(-90, -10, 150), (0, 30, 190), (95, 0, 160), (40, -30, 150), (-40, -30, 140)]
    return node(name, [rt((360, 200), pos, anchor=(0, 1))], [
        node("Drift", [rt((360, 200)), {"type": "Animator", "controller": ANIM[drift], "unscaledTime": True}],
             [node("Puff%d" % k, [rt((d, d * 0.8), (x, y)), image(SPR["cloud"], color="#ffffffe6")])
              for k, (x, y, d) in enumerate(puffs)])], scale=scale)


def climber():
    # A climber hanging from a ledge by one hand, swinging on real time about that hand.
    skin = "sprites/skins/skin00_"
    arm = "#491212"
    return node("Climber", [rt((10, 10), (1490, 650), anchor=(0, 0)),
                            {"type": "Animator", "controller": ANIM["swing"], "unscaledTime": True}], [
        node("Arm", [rt((16, 170), (0, 0), pivot=(0.5, 1)), image(color=arm)], rotation=9),
        node("OtherArm", [rt((16, 90), (84, -166), pivot=(0.5, 1)), image(color=arm)], rotation=35),
        node("OtherHand", [rt((46, 46), (112, -234)), image(skin + "hand_open.json")]),
        node("Body", [rt((88, 120), (52, -214)), image(skin + "body.json")]),
        node("Head", [rt((96, 96), (52, -118)), image(skin + "head.json")]),
        node("Hand", [rt((48, 48), (0, 0)), image(skin + "hand_grip.json")]),
    ])


def start_picture():
    kids = [
        node("Glow", [rt((520, 520), (-560, -170), anchor=(1, 1)), image(SPR["glow"])]),
        node("Sun", [rt((220, 220), (-560, -170), anchor=(1, 1)), image(SPR["sun"])]),
        cloud("Cloud1", (150, -420), 0.9, "drift"),
        cloud("Cloud2", (1280, -120), 0.6, "drift_back"),
        node("HillFar", [rt((1400, 640), (360, 40), anchor=(0, 0)), image(SPR["hill_far"])]),
        node("HillFar2", [rt((1300, 600), (-260, 20), anchor=(1, 0)), image(SPR["hill_far"])]),
        node("Cliff", [rt((520, 760), (-300, 0), anchor=(1, 0), pivot=(0.5, 0)), image(SPR["cliff"])]),
        node("Ledge", [rt((180, 40), (-430, 640), anchor=(1, 0)), image(SPR["ledge"])]),
        node("Ledge2", [rt((150, 36), (-210, 420), anchor=(1, 0)), image(SPR["ledge"])]),
        node("Ledge3", [rt((130, 34), (-170, 230), anchor=(1, 0)), image(SPR["ledge"])]),
        node("Pole", [rt((12, 210), (-310, 748), anchor=(1, 0), pivot=(0.5, 0)), image(color="#e0e0e0")]),
        node("Flag", [rt((120, 80), (-304, 958), anchor=(1, 0), pivot=(0, 1)), image("sprites/flag.json")]),
        climber(),
        node("HillNear", [rt((1900, 520), (300, -120), anchor=(0, 0)), image(SPR["hill_near"])]),
        node("HillNear2", [rt((1500, 460), (-100, -150), anchor=(1, 0)), image(SPR["hill_near"])]),
        node("TitlePlate", [rt((1000, 250), (-260, -230), anchor=(0.5, 1)), image(SPR["title_plate"])], [
            node("Title", [rt((980, 224), (0, 18)), text("Clamber", 170, color="#ffd54f", line="#5a2410", width=10)]),
            node("Subtitle", [rt((900, 60), (0, -86)), text("Swing, grab and climb to the flag!", 40)])]),
        node("PlayBtn", [rt((440, 160), (-260, 230), anchor=(0.5, 0)), image(SPR["btn_green"], raycast=True),
                         {"type": "Button", "onClick": call(LOAD, "FullScreenMask", "OnClickPlayBtn")},
                         {"type": "Animator", "controller": ANIM["pulse"], "unscaledTime": True}], [
            node("Label", [rt((340, 112), (-30, 0)), text("PLAY", 76, line="#143d16", width=6)]),
            node("Glyph", [rt((52, 60), (150, 0)), image(SPR["tri"])])]),
        {"template": SET_BUTTON},
    ]
    return node("OpenImg", [stretch(), image(SPR["sky"], raycast=True)], kids)


def spinner():
    dots = []
    for k in range(8):
        a = math.pi / 2 - k * math.pi / 4
        alpha = "%02x" % int(255 * (1 - k * 0.11))
        dots.append(node("Dot%d" % (k + 1), [rt((30 - k * 1.5, 30 - k * 1.5), (48 * math.cos(a), 48 * math.sin(a))),
                                             image(SPR["spin_dot"], color="#ffffff" + alpha)]))
    return node("Spinner", [rt((130, 130), (-90, 0), anchor=(1, 0.5)),
                            {"type": "Animator", "controller": ANIM["spin"], "unscaledTime": True}], dots)


def save_notice():
    # Over everything, on every scene: why progress is not being saved.
    # At the bottom, between the joystick and the grab button, where it hides
    # neither the level's clock and hearts nor the start screen's title.
    label = dict(text("", 32, line="#3a0d04", width=4), lineSpacing=1.1)
    panel = node("Panel", [rt((1000, 112), (0, 14), anchor=(0.5, 0), pivot=(0.5, 0)),
                           image(SPR["notice"], sliced=True)], [node("Label", [stretch(12), label])], active=False)
    return node("SaveNotice", [stretch(), {"type": "SaveNoticeCtr", "panel": LOAD + "/SaveNotice/Panel",
                                           "label": LOAD + "/SaveNotice/Panel/Label"}], [panel])


SET = "Settings"
SETP = SET + "/Panel/Frame"
SET_PANEL = "templates/ui/settings_panel.json"
SET_BUTTON = "templates/ui/settings_button.json"


def settings_button():
    # The gear that opens the settings panel; top right by default, moved by
    # a set on its RectTransform.
    return node("SettingsBtn", [rt((124, 124), (-36, -36), anchor=(1, 1), pivot=(1, 1)),
                                image(SPR["round_btn"], raycast=True),
                                {"type": "Button", "onClick": call(".", "SettingsButton", "Open")},
                                {"type": "SettingsButton"}], [
        node("Gear", [rt((84, 84)), image(SPR["gear"])]),
        node("Hub", [rt((30, 30)), image(SPR["pin"])])])


def settings_panel():
    brown = "#6d3b12"

    def chip(name, y, x, op, size=(200, 84), label="On"):
        return node(name, [rt(size, (x, y)), image(SPR["chip"], raycast=True),
                           {"type": "Button", "onClick": call(SET, "SettingsPanel", op)}], [
            node("Label", [stretch(6), text(label, 38, line="#0b1f3a", width=3)])])

    def caption(name, s, y, x=-600, width=380):
        return node(name, [rt((width, 70), (x, y), pivot=(0, 0.5)),
                           text(s, 42, color=brown, line=None, align="MiddleLeft")])

    rows = []

    def row(y):
        rows.append(y)
        return node("Row%d" % len(rows), [rt((1280, 92), (0, y)), image(SPR["set_row"])])

    def slider(name, y, op):
        path = SETP + "/" + name
        return node(name, [rt((560, 56), (330, y)), image(color="#ffffff00", raycast=True),
                           {"type": "Slider", "fillRect": path + "/FillArea/Fill",
                            "handleRect": path + "/HandleArea/Handle", "value": 1,
                            "onValueChanged": call(SET, "SettingsPanel", op)}], [
            node("Back", [stretch(), image(SPR["bar_back"])]),
            node("FillArea", [stretch(10)], [node("Fill", [stretch(), image(SPR["bar_fill"], sliced=True)])]),
            node("HandleArea", [stretch()], [node("Handle", [rt((72, 72)), image(SPR["joy_knob"])])]),
        ])

    keys = []
    names = ["Up", "Left", "Down", "Right", "Grab", "Release"]
    for i, n in enumerate(names):
        x = -410 + i * 150
        keys.append(node("Key" + n, [rt((140, 84), (x, -290)), image(SPR["chip"], raycast=True),
                                     {"type": "Button", "onClick": call(SET, "SettingsPanel", "Rebind" + n)}], [
            node("Caption", [rt((150, 50), (0, 70)), text(n, 32, color=brown, line=None)]),
            node("Label", [stretch(6), dict(text("W", 38, line="#0b1f3a", width=3), bestFit=True, minFontSize=24)])]))
    kids = [
        node("Title", [rt((640, 132), (0, 480)), image(SPR["ribbon"])], [
            node("Text", [stretch(), text("Settings", 66, line="#6d2400", width=5)])]),
        row(360), caption("MusicCaption", "Music", 360), chip("MusicToggle", 360, -150, "ToggleMusic"),
        slider("MusicSlider", 360, "MusicVolumeChanged"),
        row(255), caption("SoundCaption", "Sound", 255), chip("SoundToggle", 255, -150, "ToggleSound"),
        slider("SoundSlider", 255, "SoundVolumeChanged"),
        row(150), caption("ControlCaption", "Controls", 150),
        chip("ControlType", 150, 130, "NextControlType", size=(500, 84), label="Hold to grab"),
        node("ControlNote", [rt((1240, 56), (0, 80)),
                             text("", 32, color=brown, line=None)]),
        row(-5), caption("ToggleGrabCaption", "Toggle grab", -5),
        chip("ToggleGrab", -5, -150, "ToggleGrabMode", label="Off"),
        caption("LeftHandedCaption", "Left-handed", -5, x=60),
        chip("LeftHanded", -5, 520, "ToggleLeftHanded", label="Off"),
        row(-110), caption("FullscreenCaption", "Fullscreen", -110),
        chip("Fullscreen", -110, -150, "ToggleFullscreen", label="Off"),
        caption("KeysCaption", "Keys", -290, width=160),
    ] + keys + [
        chip("ResetKeys", -290, 530, "ResetKeys", size=(180, 84), label="Reset"),
        button("DoneBtn", SPR["btn_green"], "Done", "#143d16", (0, -405), size=(320, 110)),
    ]
    kids[-1]["components"][-1]["onClick"] = call(SET, "SettingsPanel", "Close")
    panel = node("Panel", [stretch(), image(color="#061026c0", raycast=True)], [
        node("Frame", [rt((1400, 960), (0, -40)), image(SPR["set_panel"])], kids)], active=False)
    label = lambda n: SETP + "/" + n + "/Label"
    # Its own overlay canvas when a scene places it; under the loading
    # canvas it is a plain rectangle there, over the start picture and under
    # the fade mask.
    return node("Settings", [stretch(), {"type": "Canvas", "renderMode": "ScreenSpaceOverlay", "sortingOrder": 900,
                                         "referenceResolution": [1920, 1080]}, {
        "type": "SettingsPanel", "panel": SET + "/Panel",
        "musicLabel": label("MusicToggle"), "soundLabel": label("SoundToggle"),
        "musicSlider": SETP + "/MusicSlider", "soundSlider": SETP + "/SoundSlider",
        "controlLabel": label("ControlType"), "controlNote": SETP + "/ControlNote",
        "toggleGrabLabel": label("ToggleGrab"), "leftHandedLabel": label("LeftHanded"),
        "fullscreenLabel": label("Fullscreen"),
        "keyLabels": [label("Key" + n) for n in names]}], [panel])


def make_settings():
    write(SET_PANEL, dict(settings_panel(), comment=(
        "The settings panel. The loading canvas holds the one every scene uses; a scene that places another "
        "gets a spare that stays shut. Open it with the gear (settings_button.json) or any button that has a "
        "SettingsButton beside it and calls its Open.")))
    write(SET_BUTTON, dict(settings_button(), comment="The gear that opens the settings panel, wherever it is placed."))


def make_lock():
    # Drawn to its RectTransform's size (80 x 96 by default): every part is
    # anchored to a share of it.
    def part(name, spr, lo, hi):
        return node(name, [stretch(lo=lo, hi=hi), image(spr)])
    write("templates/ui/lock.json", node("Lock", [rt((80, 96))], [
        part("Shackle", SPR["lock_shackle"], (0.15, 0.5), (0.85, 1)),
        part("Body", SPR["lock_body"], (0, 0), (1, 0.66)),
        part("Keyhole", SPR["keyhole"], (0.35, 0.12), (0.65, 0.4)),
    ], comment="A padlock for what is locked, so a locked level reads by its shape and not by its grey alone. "
               "Place it over the locked item and show or hide it with the lock; size it with its RectTransform."))


def make_loading_canvas():
    mask = node("Mask", [stretch(), image(SPR["mask"], enabled=False)])
    loading = node("Loading", [rt((520, 150), (-60, 60), anchor=(1, 0), pivot=(1, 0))], [
        node("Label", [rt((360, 80), (-230, 0), anchor=(1, 0.5), pivot=(1, 0.5)),
                       text("Loading...", 52, align="MiddleRight")]),
        spinner()], active=False)
    audio = node("AudioManager", [{
        "type": "AudioManager",
        "openBGM": "audio/openBGM.wav", "menuBGM": "audio/menuBGM.wav",
        "coinSFX1": "audio/coinSFX1.wav", "coinSFX2": "audio/coinSFX2.wav", "coinSFX3": "audio/coinSFX3.wav",
        "energySFX": "audio/energySFX.wav",
        "grabSFXs": ["audio/grabSFX%d.wav" % i for i in (1, 2, 3)],
        "flySFXs": ["audio/flySFX%d.wav" % i for i in (1, 2)],
        "fallSFXs": ["audio/fallSFX%d.wav" % i for i in (1, 2)]}])
    write("resources/GlobalInitialize/LoadIngCanvas.json", node(LOAD, [
        {"type": "Canvas", "renderMode": "ScreenSpaceOverlay", "sortingOrder": 1000,
         "referenceResolution": [1920, 1080]},
        {"type": "FullScreenMask", "openImg": LOAD + "/OpenImg", "image": LOAD + "/Mask",
         "loadingItem": LOAD + "/Loading"}],
        [start_picture(), {"template": SET_PANEL}, mask, loading, audio, save_notice()],
        comment="Created once at start-up and kept for the whole run, drawn over everything. "
                "The play button lives on the start picture, not in the start scene: scene objects "
                "cannot name this persistent canvas, and the button must go when the picture goes."))


def make_start_scene():
    write("scenes/start.json", {
        "comment": "Build index 0. The start picture and its play button are on the loading canvas "
                   "(resources/GlobalInitialize/LoadIngCanvas.json); this scene is what shows through "
                   "while the menu loads behind the fade.",
        "objects": [
            node("Main Camera", [{"type": "Camera", "orthographicSize": 5, "backgroundColor": "#6fb6ee"}],
                 tag="MainCamera", position=[0, 0, -10]),
            node("Backdrop", [], [
                node("Sky", [{"type": "SpriteRenderer", "sprite": "sprites/sky.json", "sortingOrder": -100}],
                     position=[0, 0, 5], scale=[120, 4, 1]),
                node("Ground", [{"type": "SpriteRenderer", "sprite": "sprites/ground.json", "sortingOrder": -10}],
                     position=[0, -4.4, 0], scale=[16, 1.2, 1]),
                node("Rock", [{"type": "SpriteRenderer", "sprite": "sprites/rock.json", "sortingOrder": -5}],
                     position=[-6, -2.9, 0], scale=1.4),
                node("Pole", [{"type": "SpriteRenderer", "sprite": "sprites/pole.json"}],
                     position=[6.2, -3.8, 0], children=[
                        node("Flag", [{"type": "SpriteRenderer", "sprite": "sprites/flag.json", "sortingOrder": 1}],
                             position=[0.06, 2.2, 0])]),
            ]),
            # Left idle, the start screen lets the climbing bot show level 2.
            node("WatchHow", [{"type": "WatchHowCtr", "idleSeconds": 20, "scene": 2}]),
        ]})


if __name__ == "__main__":
    make_sprites()
    make_anims()
    make_coins()
    make_settings()
    make_lock()
    make_online_coin()
    make_hud()
    make_shop()
    make_services()
    make_loading_canvas()
    make_start_scene()
    print("\n".join(written))
