#!/usr/bin/env python3
"""Writes the difficulty table of docs/levels.md from the climbing bot's runs.

For every level of the build list the bot plays it headless from a fresh data
folder (clamber --autoplay --record); its record is then replayed with a dump
where the run ended, which shows the clock, the lives lost, the spawn and the
flag. Per level the table gives its name, the height from the spawn to the
flag, the bot's grab presses, its time in its last life against the level's
timeMax, and the lives it lost on the way; and per group the same on average,
so the curve can be seen and kept.

    tools/level_table.py [--clamber build/clamber] [--jobs 4] [levels...]

The table replaces what stands between the two marker lines of docs/levels.md;
with levels named, only those rows are run (the others are kept as they stand).
"""
import argparse
import concurrent.futures
import json
import os
import re
import subprocess
import sys
import tempfile

ROOT = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..")
CONTENT = os.path.join(ROOT, "content")
DOC = os.path.join(ROOT, "docs", "levels.md")
BEGIN = "<!-- difficulty table: written by tools/level_table.py -->"
END = "<!-- end of the difficulty table -->"
AFTER_CLOCK = 600  # frames allowed past one life's clock, as the level rules allow


def scene_facts(path):
    """The level's name and timeMax from its scene."""
    with open(os.path.join(CONTENT, path)) as f:
        scene = json.load(f)
    name, time_max = "", 0
    for o in scene["objects"]:
        sets = o.get("set", {})
        if o.get("template") == "templates/level/hud.json":
            time_max = sets["GameManager:GameManagerCtr"]["timeMax"]
        if o.get("template") == "templates/level/title.json":
            name = sets["Banner/Name:Text"]["text"]
    if not time_max:
        raise SystemExit("%s: the HUD sets no timeMax" % path)
    return name, time_max


def with_fields(dump, component):
    for o in dump["objects"]:
        if component in o.get("fields", {}):
            return o
    return None


def run(clamber, level, name, time_max):
    with tempfile.TemporaryDirectory(prefix="clamber_table_") as tmp:
        record = os.path.join(tmp, "run.json")
        frames = str(int(time_max * 60) + AFTER_CLOCK)
        base = [clamber, "--headless", "--seed", "1"]
        won = subprocess.run(base + ["--data-dir", os.path.join(tmp, "a"), "--autoplay", "--record", record,
                                     "--scene", str(level), "--frames", frames],
                             stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL).returncode == 0
        if not won:
            return {"level": level, "name": name, "timeMax": time_max, "won": False}
        with open(record) as f:
            scenario = json.load(f)
        steps = scenario["steps"]
        quit_step = steps.pop()
        grabs = sum(1 for s in steps if s.get("do") == "key_down" and s.get("key") == "J")
        end = os.path.join(tmp, "end.json")
        steps.append({"frame": quit_step["frame"], "do": "dump", "file": end,
                      "fields": ["GameManagerCtr", "FinalFlagCtr", "PlayerStateCtr"]})
        steps.append(quit_step)
        replay = os.path.join(tmp, "replay.json")
        with open(replay, "w") as f:
            json.dump(scenario, f)
        subprocess.run(base + ["--data-dir", os.path.join(tmp, "b"), "--scenario", replay],
                       stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL, check=True)
        with open(end) as f:
            dump = json.load(f)
        manager = with_fields(dump, "GameManagerCtr")["fields"]["GameManagerCtr"]
        flag, spawn = with_fields(dump, "FinalFlagCtr"), with_fields(dump, "PlayerStateCtr")
        height = flag["position"][1] - spawn["position"][1] if flag and spawn else None
        return {"level": level, "name": name, "timeMax": time_max, "won": True, "height": height,
                "grabs": grabs, "time": time_max - manager["timer"], "deaths": manager["hpCount"]}


def row(r):
    if not r["won"]:
        return "| %d | %s | | | not won | %g s | |" % (r["level"], r["name"], r["timeMax"])
    height = "%.1f" % r["height"] if r["height"] is not None else "(guide)"
    return "| %d | %s | %s | %d | %.1f s | %g s (%d %%) | %d |" % (
        r["level"], r["name"], height, r["grabs"], r["time"], r["timeMax"], round(100 * r["time"] / r["timeMax"]),
        r["deaths"])


def group_rows(results):
    lines = []
    for g in range(8):
        rs = [r for r in results if (r["level"] - 1) // 8 == g and r["won"]]
        if not rs:
            continue
        heights = [r["height"] for r in rs if r["height"] is not None]
        lines.append("| %d | %d–%d | %.1f | %.1f | %.1f s | %.1f |" % (
            g, 8 * g + 1, 8 * g + 8, sum(heights) / max(1, len(heights)), sum(r["grabs"] for r in rs) / len(rs),
            sum(r["time"] for r in rs) / len(rs), sum(r["deaths"] for r in rs) / len(rs)))
    return lines


def main():
    parser = argparse.ArgumentParser(description=__doc__.split("\n")[0])
    parser.add_argument("levels", nargs="*", type=int)
    parser.add_argument("--clamber", default=os.path.join(ROOT, "build", "clamber"))
    parser.add_argument("--jobs", type=int, default=4)
    args = parser.parse_args()
    with open(os.path.join(CONTENT, "build.json")) as f:
        build = json.load(f)["scenes"]
    wanted = [i for i in range(1, 65) if i < len(build) and build[i]]
    with open(DOC) as f:
        doc = f.read()
    if BEGIN not in doc or END not in doc:
        raise SystemExit("docs/levels.md: the difficulty table's marker lines are missing")
    head, rest = doc.split(BEGIN, 1)
    old, tail = rest.split(END, 1)
    kept = {}
    for line in old.splitlines():
        m = re.match(r"\| (\d+) \|", line)
        if m and "–" not in line.split("|")[2]:
            kept[int(m.group(1))] = line
    todo = [i for i in wanted if not args.levels or i in args.levels]
    with concurrent.futures.ThreadPoolExecutor(args.jobs) as pool:
        results = list(pool.map(lambda i: run(args.clamber, i, *scene_facts(build[i])), todo))
    rows = dict(kept)
    rows.update({r["level"]: row(r) for r in results})
    failed = [r["level"] for r in results if not r["won"]]
    lines = ["", "| level | name | height | grab presses | bot time | timeMax | lives lost |",
             "|---|---|---|---|---|---|---|"]
    lines += [rows[i] for i in wanted if i in rows]
    if not args.levels:
        lines += ["", "Per group, on average:", "",
                  "| group | levels | height | grab presses | bot time | lives lost |", "|---|---|---|---|---|---|"]
        lines += group_rows(results)
    lines.append("")
    with open(DOC, "w") as f:
        f.write(head + BEGIN + "\n".join(lines) + END + tail)
    if failed:
        print("not won by the bot: %s" % ", ".join(map(str, failed)))
        return 1
    print("docs/levels.md: %d levels" % len(todo))
    return 0


if __name__ == "__main__":
    sys.exit(main())
