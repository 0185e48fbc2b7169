#!/usr/bin/env python3
"""Writes the level select (build index 65) into content/:

  scenes/menu.json                 the menu: eight pages of eight levels over
                                   the groups' backdrops, the top bar, the
                                   online reward and the gift box, the star
                                   chest, the skins and the gift's reveal
  graphs/menu/gift_box.json        opening the gift box: price, tier odds, draw
  graphs/menu/star_chest.json      the star chest: ready look and its claim
  graphs/menu/skin_item.json       one skin of the skins pager
  graphs/menu/back_to_start.json   the back button
  graphs/menu/show_skins.json      the skins button and the panel's close
  signals/menu.json                raised by a level button as it is entered
  sprites/ui/menu/*.json           the menu's drawn shapes

It draws with the shapes and helpers of gen_ui.py, on the 1920 x 1080
reference canvas. Run it again after changing the layout below; the output is
committed content.
"""
import json
import math
import os

import gen_ui as ui
import level_table
from gen_ui import node, rt, stretch, image, text, call, write

SCENE = "scenes/menu.json"
CANVAS = "Canvas"
PAGER = CANVAS + "/Pager"
CONTENT = PAGER + "/Content"
# The menu's modal panels draw over the shop's top bar (300) and under the
# coin burst (500), so the coins they pay are still seen flying to the counter.
MODALS = "Modals"
SKINS = MODALS + "/SkinsPanel"
SKIN_PAGER = SKINS + "/Frame/Pager"
REVEAL = MODALS + "/GiftReveal"

PAGE_W, PAGE_H = 1500, 580
SKIN_PAGE_W, SKIN_PAGE_H = 1020, 560
SKINS_PER_PAGE = 6
SKIN_COUNT = 22
GIFT_PRICE = 50
CHEST_COINS = 50
CHESTS = 8              # entries of the store's starCounts
TIER_ODDS = [70, 25, 5]  # blue, purple, orange, in a hundred

# The eight groups of eight levels, with their backdrops and the colour of
# their level tiles.
GROUPS = [
    ("Sunny Hills", "#2e7d32", "#8bd45a", "#143d16"),
    ("Deep Forest", "#1b5e20", "#4caf50", "#0b2e0d"),
    ("Sea Cliffs", "#01579b", "#4fc3f7", "#002f54"),
    ("Desert Canyon", "#bf360c", "#ffb74d", "#5a1a00"),
    ("Ice Caves", "#0277bd", "#b3e5fc", "#01365a"),
    ("City Rooftops", "#4527a0", "#9575cd", "#1f0f4f"),
    ("Volcano", "#b71c1c", "#ff7043", "#4a0a0a"),
    ("Night Sky", "#1a237e", "#7986cb", "#0a0f3a"),
]
TIER_COLOURS = {"Start": ("#607d8b", "#cfd8dc", "#263238"), "Blue": ("#1565c0", "#90caf9", "#0b2f66"),
                "Purple": ("#6a1b9a", "#ce93d8", "#33004d"), "Orange": ("#e65100", "#ffcc80", "#5a2000")}


def tier(skin):
    return "Start" if skin == 0 else "Blue" if skin <= 12 else "Purple" if skin <= 18 else "Orange"


def background(g):
    return "sprites/themes/group%d/background.json" % g


# --- sprites -------------------------------------------------------------------

SPR = {}


def msprite(name, desc):
    path = "sprites/ui/menu/%s.json" % name
    write(path, desc)
    return path


def chest_points(w, h):
    return [(6, 6), (w - 6, 6), (w - 6, h * 0.62), (6, h * 0.62)]


def arrow_points(w, h):
    # A chevron pointing right.
    return [(w * 0.22, h * 0.1), (w * 0.78, h * 0.5), (w * 0.22, h * 0.9), (w * 0.08, h * 0.76),
            (w * 0.48, h * 0.5), (w * 0.08, h * 0.24)]


def back_points(w, h):
    # An arrow pointing left: head and shaft.
    return [(w * 0.08, h * 0.5), (w * 0.48, h * 0.12), (w * 0.48, h * 0.36), (w * 0.92, h * 0.36),
            (w * 0.92, h * 0.64), (w * 0.48, h * 0.64), (w * 0.48, h * 0.88)]


def make_sprites():
    s = SPR
    g, o, rbox, circle, poly = ui.grad, ui.outline, ui.rbox, ui.circle, ui.poly
    for i, (_, dark, light, line) in enumerate(GROUPS):
        s["tile%d" % i] = msprite("tile_group%d" % i, rbox(230, 230, 48, g("vertical", dark, light), o(line, 8)))
    s["tile_locked"] = msprite("tile_locked", rbox(230, 230, 48, g("vertical", "#546e7a", "#b0bec5"),
                                                   o("#263238", 8)))
    s["star_small"] = msprite("star_small", poly(56, 56, ui.star_points(56, 3), g("radial", "#fff59d", "#ffb300"),
                                                 o("#8d5a00", 4)))
    s["star_small_slot"] = msprite("star_small_slot", poly(56, 56, ui.star_points(56, 3), "#00000050",
                                                           o("#ffffffb0", 3)))
    s["dot"] = msprite("page_dot", circle(30, 30, "#0b1f3a80", o("#ffffffc0", 3)))
    s["dot_lit"] = msprite("page_dot_lit", circle(30, 30, g("radial", "#fff59d", "#ffb300"), o("#ffffff", 3)))
    s["arrow"] = msprite("page_arrow", poly(70, 90, arrow_points(70, 90), "#ffffff", o("#0b1f3a", 4)))
    s["back"] = msprite("back_arrow", poly(80, 70, back_points(80, 70), "#ffffff", o("#0b1f3a", 4)))
    s["page_plate"] = msprite("page_plate", rbox(760, 104, 52, g("vertical", "#0b1f3ac8", "#2a5c8cc8"),
                                                 o("#ffffffd8", 5)))
    s["view"] = msprite("pager_view", rbox(1540, 600, 60, g("vertical", "#0b1f3a50", "#0b1f3a28"),
                                           o("#ffffff60", 4)))
    # The star chest: a box, its lid and a gold band and lock.
    s["chest"] = msprite("chest", rbox(150, 96, 16, g("vertical", "#6d3b12", "#b5651d"), o("#3e1f07", 6)))
    s["chest_lid"] = msprite("chest_lid", rbox(162, 62, 30, g("vertical", "#8d4f1c", "#d08a3a"), o("#3e1f07", 6)))
    s["chest_band"] = msprite("chest_band", rbox(30, 150, 8, g("horizontal", "#f9a825", "#fff176"), o("#8d5a00", 4)))
    s["glow"] = msprite("glow", circle(300, 300, g("radial", "#fff59dc0", "#fff59d00")))
    s["round_gold"] = msprite("round_gold", circle(200, 200, g("vertical", "#f57f17", "#ffe082"), o("#ffffff", 7)))
    s["round_purple"] = msprite("round_purple", circle(200, 200, g("vertical", "#6a1b9a", "#ce93d8"),
                                                            o("#ffffff", 7)))
    # The gift box: a box with a ribbon and a bow.
    s["gift"] = msprite("gift", rbox(130, 100, 14, g("vertical", "#ad1457", "#f06292"), o("#4a0024", 6)))
    s["gift_lid"] = msprite("gift_lid", rbox(150, 40, 12, g("vertical", "#c2185b", "#f48fb1"), o("#4a0024", 6)))
    s["bow"] = msprite("bow", circle(60, 44, g("radial", "#fff59d", "#fbc02d"), o("#8d5a00", 5)))
    s["price_pill"] = msprite("price_pill", rbox(190, 70, 35, g("vertical", "#0b1f3ae0", "#2a5c8ce0"),
                                                 o("#ffffffd8", 4)))
    for name, (dark, light, line) in TIER_COLOURS.items():
        s["card_" + name] = msprite("skin_card_" + name.lower(), rbox(280, 250, 36, g("vertical", dark, light),
                                                                      o(line, 7)))
    s["selected"] = msprite("skin_selected", rbox(300, 270, 44, None, o("#ffeb3b", 10)))
    s["badge"] = msprite("badge", circle(64, 64, g("vertical", "#2e7d32", "#7ccf52"), o("#ffffff", 5)))
    s["tick"] = msprite("tick", poly(60, 48, [(4, 26), (16, 14), (24, 24), (46, 2), (58, 14), (24, 46)],
                                     "#ffffff", o("#1b5e20", 4)))
    # A sunburst behind what the gift gave: twelve broad rays.
    s["rays"] = msprite("rays", poly(600, 600, [(300 + 296 * math.cos(a) * (1 if k % 2 == 0 else 0.42),
                                                  300 + 296 * math.sin(a) * (1 if k % 2 == 0 else 0.42))
                                                 for k, a in enumerate(math.pi * j / 12 for j in range(24))],
                                     ui.grad("radial", "#fff9c4c0", "#ffd54f10")))
    s["frame"] = msprite("skins_frame", rbox(1300, 780, 60, g("vertical", "#ffe2b3", "#fffaf0"), o("#8d5524", 9)))
    s["bar_back"] = msprite("chest_bar_back", rbox(220, 34, 17, "#0b1f3aa0", o("#ffffff", 3)))
    s["bar_fill"] = msprite("chest_bar_fill", rbox(60, 26, 13, g("vertical", "#f9a825", "#fff176"),
                                                   border=[13, 0, 13, 0]))


def make_anims():
    # A button that asks to be pressed: it swells and settles, on real time.
    ui.ANIM["beg"] = ui.one_state("menu_beg", 1.0, True, [
        {"property": "scale", "keys": [[0, [1, 1]], [0.25, [1.12, 1.12]], [0.5, [0.96, 0.96]], [0.7, [1, 1]],
                                       [1.0, [1, 1]]]}])
    ui.ANIM["turn"] = ui.one_state("menu_turn", 12.0, True, [{"property": "rotation", "keys": [[0, 0], [12, -360]]}])


# --- graphs --------------------------------------------------------------------

class Graph:
    def __init__(self, comment, variables=()):
        self.g = {"comment": comment, "variables": list(variables), "nodes": [], "connections": []}

    def add(self, id, type, inputs=None, options=None):
        n = {"id": id, "type": type}
        if options:
            n["options"] = options
        if inputs:
            n["inputs"] = inputs
        self.g["nodes"].append(n)
        return id

    def link(self, a, b):
        self.g["connections"].append({"from": a, "to": b})

    def flow(self, *steps):
        for a, b in zip(steps, steps[1:]):
            self.link(a if "." in a else a + ".Out", b if "." in b else b + ".In")

    def write(self, path):
        write(path, self.g)
        return path


def op_node(g, id, component, operation, target=None, arg=None):
    inputs = {}
    if target:
        inputs["Target"] = target
    if arg is not None:
        inputs["Argument"] = arg
    return g.add(id, "CallOperation", inputs, {"component": component, "operation": operation})


def make_graphs():
    paths = {}
    # The gift box: enough coins pay the price and draw from a tier chosen by
    # its odds; the reveal shows the new skin, or the coins of a full tier.
    # Too few coins open the shop's coin panel.
    g = Graph("Opening the gift box: price, tier by its odds, the draw and its reveal.",
              [{"name": "Price", "type": "int", "value": GIFT_PRICE}, {"name": "Code", "type": "int", "value": 0}])
    g.add("click", "OnButtonClick", {"Button": "self"})
    g.add("sound", "PlaySoundNode", {"AudioClip": "audio/clickSFX.wav"})
    g.add("coins", "LoadPlayerData<int>", {"variable": "CoinCount"})
    g.add("price", "GetVariable<int>", {"Variable": "Price"})
    g.add("enough", "Compare<int>", {"Operation": "GreaterOrEqual"})
    g.add("afford", "Branch")
    op_node(g, "shop", "IAPCanvasCtr", "ShowPanel", "IAPCanvas", 2)
    g.add("minus", "Subtract<int>", {"A": 0})
    g.add("pay", "SavePlayerDataInt", {"variable": "CoinCount"})
    op_node(g, "remember", "GiftRevealCtr", "Remember", "self")
    g.add("tier", "RandomBranch", options={"weights": TIER_ODDS})
    g.add("code", "GetVariable<int>", {"Variable": "Code"})
    g.add("full", "Compare<int>", {"B": 0, "Operation": "Equal"})
    g.add("outcome", "Branch")
    op_node(g, "coinsShown", "GiftRevealCtr", "ShowCoins", "self", 20)
    op_node(g, "skinShown", "GiftRevealCtr", "Reveal", "self")
    g.flow("click", "sound", "afford")
    g.link("coins.ValueInt", "enough.A")
    g.link("price.Value", "enough.B")
    g.link("enough.Value", "afford.Condition")
    g.link("afford.False", "shop.In")
    g.link("price.Value", "minus.B")
    g.link("minus.Value", "pay.Value")
    g.link("afford.True", "pay.In")
    g.flow("pay", "remember", "tier")
    for k, draw in enumerate(["CalcuFashionBlueRate", "CalcuFashionPurpleRate", "CalcuFashionOrangeRate"]):
        op_node(g, "draw%d" % k, "GiftManager", draw)
        g.add("keep%d" % k, "SetVariable<int>", {"Variable": "Code"})
        g.link("tier.Out%d" % k, "draw%d.In" % k)
        g.link("draw%d.Result" % k, "keep%d.Value" % k)
        g.flow("draw%d" % k, "keep%d" % k, "outcome")
    g.link("code.Value", "full.A")
    g.link("full.Value", "outcome.Condition")
    g.link("outcome.True", "coinsShown.In")
    g.link("outcome.False", "skinShown.In")
    paths["gift"] = g.write("graphs/menu/gift_box.json")

    # The star chest: ready while the stars reach the target and a chest is
    # left; a claim pays its coins with the burst, moves on to the next target
    # and recounts it.
    g = Graph("The star chest: ready look, and the claim that pays and moves the target on.",
              [{"name": "Coins", "type": "int", "value": CHEST_COINS},
               {"name": "Chests", "type": "int", "value": CHESTS}])
    g.add("update", "OnUpdate")
    g.add("stars", "LoadPlayerData<int>", {"variable": "StarCount"})
    g.add("need", "LoadPlayerData<int>", {"variable": "NeedStarCount"})
    g.add("index", "LoadPlayerData<int>", {"variable": "CurStarIndex"})
    g.add("chests", "GetVariable<int>", {"Variable": "Chests"})
    g.add("reached", "Compare<int>", {"Operation": "GreaterOrEqual"})
    g.add("left", "Compare<int>", {"Operation": "Less"})
    g.add("ready", "And")
    g.add("showReady", "SetActive", {"Target": "./Ready"})
    g.add("click", "OnButtonClick", {"Button": "self"})
    g.add("claimable", "Branch")
    g.add("sound", "PlaySoundNode", {"AudioClip": "audio/coinSFX3.wav"})
    g.add("coins", "GetVariable<int>", {"Variable": "Coins"})
    g.add("pay", "SavePlayerDataInt", {"variable": "CoinCount"})
    g.add("next", "SavePlayerDataInt", {"variable": "CurStarIndex", "Value": 1})
    op_node(g, "target", "GameDataManager", "CalcuStarCoin", "GameDataManager")
    g.add("shake", "DOPunchScaleNode", {"Transform": "self", "EndValue": [0.15, 0.15, 0], "DurationOrSpeed": 0.4})
    g.link("stars.ValueInt", "reached.A")
    g.link("need.ValueInt", "reached.B")
    # The last chest moves the index past the end of the targets: no chest is
    # left then, and there is no target to recount.
    g.link("index.ValueInt", "left.A")
    g.link("chests.Value", "left.B")
    g.link("reached.Value", "ready.A")
    g.link("left.Value", "ready.B")
    g.link("ready.Value", "showReady.Active")
    g.flow("update", "showReady")
    g.link("ready.Value", "claimable.Condition")
    g.flow("click", "claimable.In")
    g.link("claimable.True", "sound.In")
    g.link("coins.Value", "pay.Value")
    g.add("more", "Branch")
    g.flow("sound", "pay", "next", "more")
    g.link("left.Value", "more.Condition")
    g.link("more.True", "target.In")
    g.link("claimable.False", "shake.In")
    paths["chest"] = g.write("graphs/menu/star_chest.json")

    # One skin of the skins pager: the character while owned, else the lock;
    # the frame of the chosen skin; a tap on an owned skin chooses it.
    g = Graph("A skin of the skins pager: owned, chosen, and the tap that chooses it.",
              [{"name": "Skin", "type": "int", "value": 0}])
    g.add("update", "OnUpdate")
    g.add("skin", "GetVariable<int>", {"Variable": "Skin"})
    g.add("entry", "LoadPlayerDataArray<int>", {"variable": "FashionList"})
    g.add("owned", "Equals", {"B": "1"})
    g.add("locked", "Not")
    g.add("chosenIndex", "LoadPlayerData<int>", {"variable": "FashionIndex"})
    g.add("chosen", "Compare<int>", {"Operation": "Equal"})
    g.add("all", "Sequence", options={"count": 3})
    g.add("showCharacter", "SetActive", {"Target": "./Character"})
    g.add("showLock", "SetActive", {"Target": "./Lock"})
    g.add("showChosen", "SetActive", {"Target": "./Selected"})
    g.add("click", "OnButtonClick", {"Button": "self"})
    g.add("mayChoose", "Branch")
    g.add("choose", "SavePlayerData", {"variable": "FashionIndex"})
    g.add("sound", "PlaySoundNode", {"AudioClip": "audio/clickSFX.wav"})
    g.add("pop", "DOPunchScaleNode", {"Transform": "self", "EndValue": [0.12, 0.12, 0], "DurationOrSpeed": 0.35})
    g.link("skin.Value", "entry.index")
    g.link("entry.ValueStr", "owned.A")
    g.link("owned.Value", "locked.A")
    g.link("chosenIndex.ValueInt", "chosen.A")
    g.link("skin.Value", "chosen.B")
    g.link("owned.Value", "showCharacter.Active")
    g.link("locked.Value", "showLock.Active")
    g.link("chosen.Value", "showChosen.Active")
    g.flow("update", "all")
    g.link("all.Out0", "showCharacter.In")
    g.link("all.Out1", "showLock.In")
    g.link("all.Out2", "showChosen.In")
    g.link("owned.Value", "mayChoose.Condition")
    g.flow("click", "mayChoose.In")
    g.link("skin.Value", "choose.Value")
    g.link("mayChoose.True", "choose.In")
    g.flow("choose", "sound", "pop")
    paths["skin"] = g.write("graphs/menu/skin_item.json")

    # Back to the start screen, behind the fade of the loading canvas.
    g = Graph("The back button: the start screen behind the fade.")
    g.add("click", "OnButtonClick", {"Button": "self"})
    g.add("sound", "PlaySoundNode", {"AudioClip": "audio/clickSFX.wav"})
    op_node(g, "back", "FullScreenMask", "FadeToScene", "LoadIngCanvas", 0)
    g.flow("click", "sound", "back")
    paths["back"] = g.write("graphs/menu/back_to_start.json")

    # Opening and closing the skins panel.
    g = Graph("Shows the skins panel on a tap, or hides it when Show is false.",
              [{"name": "Show", "type": "bool", "value": True}])
    g.add("click", "OnButtonClick", {"Button": "self"})
    g.add("sound", "PlaySoundNode", {"AudioClip": "audio/clickSFX.wav"})
    g.add("show", "GetVariable<bool>", {"Variable": "Show"})
    g.add("set", "SetActive", {"Target": SKINS})
    g.link("show.Value", "set.Active")
    g.flow("click", "sound", "set")
    paths["toggle"] = g.write("graphs/menu/show_skins.json")
    return paths


# --- objects -------------------------------------------------------------------

def owner(graph, variables=()):
    return {"type": "GraphOwner", "graph": graph, "variables": list(variables)}


def var(name, type, value):
    return {"name": name, "type": type, "value": value}


def placed(r):
    """A RectTransform placed by its transform (a pager moves the content by local position)."""
    r = dict(r)
    pos = r.pop("anchoredPosition")
    return r, [pos[0], pos[1], 0]


def level_name(level):
    """The name its title banner shows when the level starts, read from the level's own scene."""
    with open(os.path.join(ui.ROOT, "build.json")) as f:
        return level_table.scene_facts(json.load(f)["scenes"][level])[0]


def level_button(level, g, x, y):
    path = "%s/Page%d/Level%d" % (CONTENT, g, level)
    stars = []
    for k in range(3):
        sx = (k - 1) * 58
        stars.append(node("Slot%d" % (k + 1), [rt((52, 52), (sx * 0.92, -74 + (8 if k == 1 else 0))),
                                              image(SPR["star_small_slot"])], [
            node("Star", [rt((52, 52)), image(SPR["star_small"])], active=False)]))
    lock = {"template": "templates/ui/lock.json", "name": "Lock", "active": False,
            "set": {"RectTransform": {"sizeDelta": [84, 100], "anchoredPosition": [0, 6]}}}
    item = {"type": "LevelItemCtr", "sceneIndex": level, "levelText": path + "/Number",
            "star1": path + "/Stars/Slot1/Star", "star2": path + "/Stars/Slot2/Star",
            "star3": path + "/Stars/Slot3/Star", "stars": path + "/Stars", "lockIcon": path + "/Lock",
            "lockedImg": SPR["tile_locked"], "unlockedImg": SPR["tile%d" % g],
            "inter2": "audio/clickSFX.wav", "animationSignal": "signals/menu.json"}
    return node("Level%d" % level, [
        rt((210, 210), (x, y)), image(SPR["tile%d" % g], raycast=True),
        # The locked tile and its padlock say locked; no see-through grey on top.
        {"type": "Button", "disabledColor": "#ffffff",
         "onClick": call(path, "LevelItemCtr", "OnLevelItemClick")}, item], [
        node("Number", [rt((190, 110), (0, 48)), text(str(level), 76, line=GROUPS[g][3], width=7)]),
        node("Stars", [rt((200, 70), (0, 30))], stars),
        # Shown locked too: the name of a level still to come is part of its pull.
        node("Name", [rt((190, 30), (0, -82)),
                      dict(text(level_name(level), 24, line="#0b1f3a", width=3), bestFit=True, minFontSize=12)]),
        lock])


def page(g):
    name, _, _, line = GROUPS[g]
    first = 8 * g + 1
    kids = [node("Title", [rt((760, 104), (0, 236)), image(SPR["page_plate"])], [
        node("Text", [stretch(), text("%s  %d-%d" % (name, first, first + 7), 52, line="#0b1f3a", width=5)])])]
    for k in range(8):
        col, row = k % 4, k // 4
        kids.append(level_button(first + k, g, -510 + 340 * col, 60 - 240 * row))
    r, pos = placed(rt((PAGE_W, PAGE_H), (PAGE_W * g + PAGE_W / 2, 0), anchor=(0, 0.5)))
    return node("Page%d" % g, [r], kids, position=pos)


def page_button(name, x, op, pager, flip=False, size=130, y=-40):
    return node(name, [rt((size, size), (x, y)), image(ui.SPR["round_btn"], raycast=True),
                       {"type": "Button", "onClick": call(pager, "MenuManager", op)}], [
        node("Arrow", [rt((56, 72), (6 if not flip else -6, 0)), image(SPR["arrow"])],
             scale=[-1, 1, 1] if flip else 1)])


def level_pager():
    pages = [page(g) for g in range(8)]
    content = node("Content", [{"type": "RectTransform", "anchorMin": [0, 0.5], "anchorMax": [0, 0.5],
                                "pivot": [0, 0.5], "sizeDelta": [PAGE_W * 8, PAGE_H]}], pages)
    pager = node("Pager", [
        rt((PAGE_W, PAGE_H), (0, 20)), image(color="#ffffff00", raycast=True),
        {"type": "RectMask"},
        {"type": "ScrollRect", "content": CONTENT},
        {"type": "MenuManager", "listItem": CONTENT, "pageCount": 1, "changeBG": 0,
         "nextPage": CANVAS + "/NextPage", "prePage": CANVAS + "/PrePage", "listBG": CANVAS + "/Background",
         "bgSprites": [background(g) for g in range(8)]}], [content])
    dots = node("PageDots", [rt((8 * 44, 40), (0, -300)), {"type": "PageDotsCtr", "pager": PAGER}],
                [node("Dot%d" % g, [rt((30, 30), (44 * g - 154, 0)), image(SPR["dot"])], [
                    node("Lit", [rt((30, 30)), image(SPR["dot_lit"])], active=g == 0)]) for g in range(8)])
    return [pager, dots, page_button("PrePage", -860, "BtnLeftGo", PAGER, flip=True, y=-20),
            page_button("NextPage", 860, "BtnRightGo", PAGER, y=-20)]


def skin_picture(skin, size=1.0):
    """The character of a skin as the menu shows it: hanging from one hand."""
    sk = "sprites/skins/skin%02d_" % skin
    k = size
    return node("Character", [rt((200 * k, 220 * k), (0, 10 * k))], [
        node("ArmL", [rt((18 * k, 70 * k), (-30 * k, 24 * k), pivot=(0.5, 0)), image(sk + "arm.json")], rotation=20),
        node("ArmR", [rt((18 * k, 70 * k), (30 * k, 24 * k), pivot=(0.5, 0)), image(sk + "arm.json")], rotation=-20),
        node("HandL", [rt((44 * k, 44 * k), (-56 * k, 92 * k)), image(sk + "hand_grip.json")]),
        node("HandR", [rt((44 * k, 44 * k), (56 * k, 92 * k)), image(sk + "hand_grip.json")]),
        node("Body", [rt((86 * k, 110 * k), (0, -10 * k)), image(sk + "body.json")]),
        node("Head", [rt((92 * k, 92 * k), (0, 72 * k)), image(sk + "head.json")]),
    ])


def skin_item(skin, x, y):
    t = tier(skin)
    lock = {"template": "templates/ui/lock.json", "name": "Lock", "active": False,
            "set": {"RectTransform": {"sizeDelta": [90, 108], "anchoredPosition": [0, 14]}}}
    return node("Skin%d" % skin, [
        rt((280, 250), (x, y)), image(SPR["card_" + t], raycast=True), {"type": "Button"},
        owner("graphs/menu/skin_item.json", [var("Skin", "int", skin)])], [
        node("Selected", [rt((300, 270)), image(SPR["selected"])], [
            node("Badge", [rt((64, 64), (-34, -34), anchor=(1, 1)), image(SPR["badge"])], [
                node("Tick", [rt((40, 32), (2, -2)), image(SPR["tick"])])])], active=False),
        skin_picture(skin, 0.8),
        lock,
        node("Tier", [rt((260, 50), (0, -98)), text(t if skin else "Starter", 34, line=TIER_COLOURS[t][2], width=4)]),
    ])


def skins_panel():
    pages = []
    for p in range((SKIN_COUNT + SKINS_PER_PAGE - 1) // SKINS_PER_PAGE):
        items = []
        for k in range(SKINS_PER_PAGE):
            skin = p * SKINS_PER_PAGE + k
            if skin >= SKIN_COUNT:
                break
            items.append(skin_item(skin, -330 + 330 * (k % 3), 140 - 280 * (k // 3)))
        r, pos = placed(rt((SKIN_PAGE_W, SKIN_PAGE_H), (SKIN_PAGE_W * p + SKIN_PAGE_W / 2, 0), anchor=(0, 0.5)))
        pages.append(node("Page%d" % p, [r], items, position=pos))
    content_path = SKIN_PAGER + "/Content"
    content = node("Content", [{"type": "RectTransform", "anchorMin": [0, 0.5], "anchorMax": [0, 0.5],
                                "pivot": [0, 0.5], "sizeDelta": [SKIN_PAGE_W * len(pages), SKIN_PAGE_H]}], pages)
    pager = node("Pager", [
        rt((SKIN_PAGE_W, SKIN_PAGE_H), (0, -50)), image(color="#ffffff00", raycast=True),
        {"type": "RectMask"}, {"type": "ScrollRect", "content": content_path},
        {"type": "MenuManager", "listItem": content_path, "pageCount": 1, "changeBG": 1,
         "nextPage": SKINS + "/Frame/NextPage", "prePage": SKINS + "/Frame/PrePage"}], [content])
    close = node("Close", [rt((96, 96), (590, 340)), image(ui.SPR["close"], raycast=True), {"type": "Button"},
                           owner("graphs/menu/show_skins.json", [var("Show", "bool", False)])], [
        node("Cross", [rt((48, 48)), image(ui.SPR["cross"])])])
    # Below the top bar, which shows dimmed through the panel's veil.
    frame = node("Frame", [rt((1300, 780), (0, -90)), image(SPR["frame"])], [
        node("Title", [rt((640, 132), (0, 390)), image(ui.SPR["ribbon"])], [
            node("Text", [stretch(), text("Skins", 66, line="#6d2400", width=5)])]),
        node("Hint", [rt((1100, 60), (0, 292)),
                      text("Tap a skin you own to wear it. Open the gift box for more!", 32, color="#6d3b12",
                           line=None)]),
        pager,
        page_button("PrePage", -590, "BtnLeftGo", SKIN_PAGER, flip=True, size=110),
        page_button("NextPage", 590, "BtnRightGo", SKIN_PAGER, size=110),
        close])
    for b in frame["children"][3:5]:
        b["components"][0]["anchoredPosition"] = [b["components"][0]["anchoredPosition"][0], -50]
    return node("SkinsPanel", [stretch(), image(color="#061026c0", raycast=True),
                               {"type": "Animator", "controller": ui.ANIM["panel_in"], "unscaledTime": True}],
                [frame], active=False)


def gift_reveal():
    skins = node("Skins", [rt((400, 440), (0, 40))],
                 [dict(skin_picture(s, 1.6), name="Skin%d" % s, active=False) for s in range(SKIN_COUNT)])
    skin_face = node("SkinFace", [stretch()], [
        node("Rays", [rt((640, 640), (0, 40)), image(SPR["rays"]),
                      {"type": "Animator", "controller": ui.ANIM["turn"], "unscaledTime": True}]),
        skins,
        node("New", [rt((700, 92), (0, -210)), text("New skin!", 64, color="#ffe57f", line="#6d2400", width=6)]),
        node("Tier", [rt((700, 60), (0, -275)), text("", 44, color="#ffffff", line="#0b1f3a", width=4)]),
    ], active=False)
    coin_face = node("CoinFace", [stretch()], [
        node("Rays", [rt((640, 640), (0, 40)), image(SPR["rays"]),
                      {"type": "Animator", "controller": ui.ANIM["turn"], "unscaledTime": True}]),
        ui.coin_picture("Coin", 220, rt((220, 220), (0, 60))),
        node("Amount", [rt((500, 130), (0, -140)), text("+20", 96, color="#ffe57f", line="#6d3b00", width=7)]),
        node("Note", [rt((900, 60), (0, -225)), text("You own every skin of that kind already", 38)]),
    ], active=False)
    ok = ui.button("OkBtn", ui.SPR["btn_green"], "Great!", "#143d16", (0, -370), size=(340, 124))
    ok["components"][-1]["onClick"] = call(CANVAS + "/GiftBox", "GiftRevealCtr", "Close")
    return node("GiftReveal", [stretch(), image(color="#061026d8", raycast=True)],
                [skin_face, coin_face, ok], active=False)


def round_icon_button(name, pos, spr, label, kids, components, anchor=(0, 0)):
    return node(name, [rt((180, 180), pos, anchor=anchor, pivot=anchor), image(spr, raycast=True),
                       {"type": "Button"}] + components,
                kids + [node("Label", [rt((260, 60), (0, -80)), text(label, 40, line="#0b1f3a", width=5)])])


def star_chest():
    # Small and high in the circle, clear of the caption across its foot, as on the skins button.
    chest = node("Chest", [rt((170, 170), (0, 26))], scale=0.72, children=[
        node("Box", [rt((150, 96), (0, -22)), image(SPR["chest"])]),
        node("Lid", [rt((162, 62), (0, 40)), image(SPR["chest_lid"])]),
        node("Band", [rt((30, 150), (0, 0)), image(SPR["chest_band"])]),
        node("Lock", [rt((40, 40), (0, 10)), image(ui.SPR["coin"])]),
    ])
    ready = node("Ready", [rt((200, 200)), {"type": "Animator", "controller": ui.ANIM["beg"], "unscaledTime": True}], [
        node("Glow", [rt((320, 320)), image(SPR["glow"])]),
        node("Open", [rt((220, 66), (0, 104)), text("Open!", 44, color="#ffe57f", line="#6d2400", width=5)])],
        active=False)
    progress = node("Progress", [rt((240, 60), (0, -128))], [
        # The star goes with the count, whatever its width.
        node("Count", [rt((136, 60), (-4, 0), pivot=(1, 0.5)), text("\u2605 0", 40, color="#ffe082", align="MiddleRight"),
                       {"type": "PlayerDataText", "variable": "StarCount", "format": "\u2605 {0}"}]),
        node("Need", [rt((130, 60), (4, 0), pivot=(0, 0.5)), text("/ 10", 40, align="MiddleLeft"),
                      {"type": "PlayerDataText", "variable": "NeedStarCount", "format": "/ {0}"}])])
    b = round_icon_button("StarChest", (250, 80), SPR["round_gold"], "Star chest", [ready, chest, progress],
                          [owner("graphs/menu/star_chest.json")])
    return b


def skins_button():
    # The skin worn now.
    faces = node("Face", [rt((180, 180)), {"type": "PlayerDataChild", "variable": "FashionIndex"}],
                 [dict(skin_picture(s, 0.66), name="Skin%d" % s, active=s == 0) for s in range(SKIN_COUNT)])
    return round_icon_button("SkinsBtn", (40, 80), SPR["round_purple"], "Skins", [faces],
                             [owner("graphs/menu/show_skins.json", [var("Show", "bool", True)])])


def gift_box():
    box = node("Box", [rt((170, 170), (0, 10))], scale=0.88, children=[
        node("Body", [rt((130, 100), (0, -24)), image(SPR["gift"])]),
        node("Ribbon", [rt((26, 140), (0, -4)), image(color="#fff176")]),
        node("Lid", [rt((150, 40), (0, 34)), image(SPR["gift_lid"])]),
        node("BowL", [rt((60, 44), (-26, 66)), image(SPR["bow"])], rotation=20),
        node("BowR", [rt((60, 44), (26, 66)), image(SPR["bow"])], rotation=-20),
    ])
    price = node("Price", [rt((190, 70), (0, -92)), image(SPR["price_pill"])], [
        ui.coin_picture("Coin", 50, rt((50, 50), (36, 0), anchor=(0, 0.5))),
        node("Amount", [rt((110, 64), (-22, 0), anchor=(1, 0.5), pivot=(1, 0.5)),
                        text(str(GIFT_PRICE), 44, align="MiddleRight")])])
    return node("GiftBox", [rt((180, 180), (-40, 70), anchor=(1, 0), pivot=(1, 0)),
                            image(SPR["round_purple"], raycast=True), {"type": "Button"}, {"type": "GiftManager"},
                            {"type": "GiftRevealCtr", "panel": REVEAL, "skins": REVEAL + "/SkinFace/Skins",
                             "skinFace": REVEAL + "/SkinFace", "coinFace": REVEAL + "/CoinFace",
                             "coinText": REVEAL + "/CoinFace/Amount", "tierText": REVEAL + "/SkinFace/Tier",
                             "revealSound": "audio/coinSFX3.wav"},
                            owner("graphs/menu/gift_box.json", [var("Price", "int", GIFT_PRICE)]),
                            {"type": "Animator", "controller": ui.ANIM["beg"], "unscaledTime": True}],
                [box, price, node("Label", [rt((260, 60), (0, 112)), text("Gift box", 40, line="#0b1f3a", width=5)])])


def top_bar():
    back = node("BackBtn", [rt((124, 124), (36, -36), anchor=(0, 1), pivot=(0, 1)),
                            image(ui.SPR["round_btn"], raycast=True), {"type": "Button"},
                            owner("graphs/menu/back_to_start.json")], [
        node("Arrow", [rt((70, 62)), image(SPR["back"])])])
    settings = {"template": "templates/ui/settings_button.json", "name": "SettingsBtn",
                "set": {"RectTransform": {"anchorMin": [0, 1], "anchorMax": [0, 1], "pivot": [0, 1],
                                          "anchoredPosition": [180, -36]}}}
    stars = node("StarTotal", [rt((250, 104), (-520, -46), anchor=(1, 1), pivot=(1, 1)), image(ui.SPR["coin_pill"])], [
        node("Icon", [rt((80, 80), (52, 0), anchor=(0, 0.5)), image(ui.SPR["star"])]),
        node("Count", [rt((140, 80), (-26, 0), anchor=(1, 0.5), pivot=(1, 0.5)),
                       text("0", 56, align="MiddleRight"), {"type": "PlayerDataText", "variable": "StarCount"}])])
    return [back, settings, stars]


def make_scene():
    canvas = node(CANVAS, [
        {"type": "Canvas", "renderMode": "ScreenSpaceOverlay", "sortingOrder": 0,
         "referenceResolution": [1920, 1080]},
        {"type": "RectTransform"}], [
        # The page's backdrop; it fades in again on every change of page.
        node("Background", [stretch(), dict(image(background(0)), preserveAspect=False),
                            {"type": "TweenAnimation", "animationType": "Fade", "from": True, "endAlpha": 0.35,
                             "duration": 0.45, "ignoreTimeScale": True}]),
        node("Shade", [stretch(), image(color="#0b1f3a30")]),
        node("View", [rt((1540, 500), (0, -20)), image(SPR["view"])]),
    ] + level_pager() + top_bar() + [
        skins_button(), star_chest(), gift_box(),
        {"template": "templates/ui/online_coin.json", "name": "OnlineCoin",
         "set": {"RectTransform": {"anchorMin": [1, 0], "anchorMax": [1, 0], "pivot": [1, 0],
                                   "anchoredPosition": [-250, 60]},
                 "OnlineCoinCtr": {"giftButton": CANVAS + "/GiftBox"}}},
    ])
    modals = node(MODALS, [
        {"type": "Canvas", "renderMode": "ScreenSpaceOverlay", "sortingOrder": 400,
         "referenceResolution": [1920, 1080]},
        {"type": "RectTransform"}], [skins_panel(), gift_reveal()])
    write(SCENE, {
        "comment": "Build index 65, the level select. Written by tools/gen_menu.py.",
        "objects": [
            node("Main Camera", [{"type": "Camera", "orthographicSize": 5, "backgroundColor": "#3f8fe0"}],
                 tag="MainCamera", position=[0, 0, -10]),
            canvas,
            modals,
            # Coins paid here (online reward, star chest, videos and packs) fly to this counter.
            {"template": "templates/ui/coin_burst.json"},
        ]}, compact=True)


def make_signal():
    write("signals/menu.json", {"name": "menu", "parameters": [{"name": "entering", "type": "bool"}]})


if __name__ == "__main__":
    ui.make_sprites()
    ui.make_anims()
    del ui.written[:]
    make_sprites()
    make_anims()
    make_graphs()
    make_signal()
    make_scene()
    print("\n".join(ui.written))
