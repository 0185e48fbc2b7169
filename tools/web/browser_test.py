#!/usr/bin/python3
"""The browser test: the web build played in headless Chromium.

    browser_test.py [BUILD_WEB_DIR]        (default build-web)

Serves the build on a free port of 127.0.0.1, opens it in a fresh Chromium
profile through chromium-driver and selenium, and plays as a phone would:
the page loads and the start screen shows (a screenshot, its pixels checked
loosely), a tap on Play reaches the level menu, a tap on the first level
starts it and its guide video plays in the page's video element until a
tap ends it, a finger on the right half grabs while another on the left half
steers to the guide level's star, the win is saved to the browser's
storage, and a reload finds it again. It ends with the frame times of the
level, measured by the page.

Chromium is looked for in $CLAMBER_CHROMIUM, then on PATH (chromium,
chromium-browser, google-chrome), its driver in $CLAMBER_CHROMEDRIVER, then
on PATH. Where Chromium is installed but cannot start (no display server
libraries, a sandbox that refuses it), the test says why and is skipped
(exit 0); a missing Chromium, driver or selenium and every other failure
exit 1.

Prints one closing line, "browser: N passed, N failed".
"""
import json
import os
import shutil
import socket
import sys
import tempfile
import threading
import time

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import serve  # noqa: E402  (the same server as make serve-web)

SCENARIOS = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "tests", "scenarios")
WIDTH, HEIGHT = 1280, 720           # the page's size in CSS pixels
MAX_DOWNLOAD = 8e6                  # bytes over the wire for the whole page
TIMEOUT = float(os.environ.get("CLAMBER_BROWSER_TIMEOUT", "60"))


class Skip(Exception):
    pass


class Failed(Exception):
    pass


def find(env, names):
    if os.environ.get(env):
        if not os.access(os.environ[env], os.X_OK):
            raise Failed("%s=%s is not a program" % (env, os.environ[env]))
        return os.environ[env]
    for n in names:
        p = shutil.which(n)
        if p:
            return p
    return None


def start_server(root):
    import functools
    import http.server
    class Quiet(serve.Handler):
        def log_message(self, fmt, *args):
            pass
    serve.warm(root)
    handler = functools.partial(Quiet, directory=root)
    server = http.server.ThreadingHTTPServer(("127.0.0.1", 0), handler)
    threading.Thread(target=server.serve_forever, daemon=True).start()
    return server


def start_browser(profile):
    try:
        from selenium import webdriver
        from selenium.webdriver.chrome.service import Service
    except ImportError:
        raise Failed("python3-selenium is not installed (tools/web/install-deps.sh)")
    chromium = find("CLAMBER_CHROMIUM", ["chromium", "chromium-browser", "google-chrome"])
    driver = find("CLAMBER_CHROMEDRIVER", ["chromedriver"])
    if not chromium or not driver:
        raise Failed("no Chromium or chromedriver found (tools/web/install-deps.sh, or set "
                   "CLAMBER_CHROMIUM and CLAMBER_CHROMEDRIVER)")
    opts = webdriver.ChromeOptions()
    opts.binary_location = chromium
    flags = ["--headless", "--disable-gpu", "--enable-unsafe-swiftshader", "--disable-quic",
             "--no-first-run", "--disable-background-networking", "--disable-component-update",
             "--disable-sync", "--mute-audio", "--autoplay-policy=no-user-gesture-required",
             "--window-size=%d,%d" % (WIDTH, HEIGHT), "--user-data-dir=" + profile]
    if os.geteuid() == 0:
        flags.append("--no-sandbox")  # Chromium's sandbox refuses to run as root
    for f in flags:
        opts.add_argument(f)
    opts.set_capability("goog:loggingPrefs", {"browser": "ALL"})
    try:
        d = webdriver.Chrome(service=Service(driver), options=opts)
    except Exception as e:  # the driver's own words say why Chromium did not start
        raise Skip("Chromium cannot start here: %s" % str(e).strip().splitlines()[0])
    d.set_script_timeout(30)
    # The page as a phone sees it: an exact 16:9 viewport with touch.
    d.execute_cdp_cmd("Emulation.setDeviceMetricsOverride",
                      {"width": WIDTH, "height": HEIGHT, "deviceScaleFactor": 1, "mobile": False})
    d.execute_cdp_cmd("Emulation.setTouchEmulationEnabled", {"enabled": True, "maxTouchPoints": 5})
    return d


class Phone:
    """Touches on the page, by fingers. Positions are the game's screen
    pixels (what a dump shows for UI objects: origin lower left, y up);
    the canvas's pixel size converts them to the page's CSS pixels."""

    def __init__(self, d):
        self.d = d
        self.down = {}

    def css(self, x, y):
        w, h = self.d.execute_script("return [Module.canvas.width, Module.canvas.height]")
        return x / w * WIDTH, (h - y) / h * HEIGHT

    def at(self, fx, fy):
        """A place given as fractions of the screen (0..1, y up)."""
        w, h = self.d.execute_script("return [Module.canvas.width, Module.canvas.height]")
        return fx * w, fy * h

    def _send(self, kind):
        points = [{"x": p[0], "y": p[1], "id": f} for f, p in self.down.items()]
        self.d.execute_cdp_cmd("Input.dispatchTouchEvent", {"type": kind, "touchPoints": points})

    def press(self, finger, x, y):
        self.down[finger] = self.css(x, y)
        self._send("touchStart")

    def move(self, finger, x, y):
        self.down[finger] = self.css(x, y)
        self._send("touchMove")

    def release(self, finger):
        # touchEnd names the finger that lifts; the others stay down.
        x, y = self.down.pop(finger)
        self.d.execute_cdp_cmd("Input.dispatchTouchEvent",
                               {"type": "touchEnd", "touchPoints": [{"x": x, "y": y, "id": finger}]})

    def tap(self, x, y, finger=9):
        self.press(finger, x, y)
        time.sleep(0.3)
        self.release(finger)

    def click(self, x, y):
        """A mouse click, as on a desktop browser."""
        cx, cy = self.css(x, y)
        for kind in ("mouseMoved", "mousePressed", "mouseReleased"):
            self.d.execute_cdp_cmd("Input.dispatchMouseEvent", {
                "type": kind, "x": cx, "y": cy, "button": "none" if kind == "mouseMoved" else "left",
                "clickCount": 0 if kind == "mouseMoved" else 1})
            time.sleep(0.15)


# The scenario's key names as the browser's keys: (key, code, key code).
def key_event(name):
    if len(name) == 1 and name.isalpha():
        return name.lower(), "Key" + name.upper(), ord(name.upper())
    if len(name) == 1 and name.isdigit():
        return name, "Digit" + name, ord(name)
    named = {"Space": (" ", "Space", 32), "Enter": ("Enter", "Enter", 13), "Escape": ("Escape", "Escape", 27),
             "Left": ("ArrowLeft", "ArrowLeft", 37), "Up": ("ArrowUp", "ArrowUp", 38),
             "Right": ("ArrowRight", "ArrowRight", 39), "Down": ("ArrowDown", "ArrowDown", 40)}
    if name not in named:
        raise Failed("no browser key for the scenario's key %r" % name)
    return named[name]


def keyboard(d):
    def send(kind, name):
        key, code, vk = key_event(name)
        d.execute_cdp_cmd("Input.dispatchKeyEvent", {
            "type": "rawKeyDown" if kind == "key_down" else "keyUp", "key": key, "code": code,
            "windowsVirtualKeyCode": vk, "nativeVirtualKeyCode": vk})
    return send


def wait(what, test, timeout=TIMEOUT):
    end = time.time() + timeout
    while time.time() < end:
        v = test()
        if v:
            return v
        time.sleep(0.1)
    raise Failed("timed out after %.0f s waiting for %s" % (timeout, what))


def state(d):
    return d.execute_script("return window.clamber && window.clamber.started ? window.clamber.state() : null")


def find_object(s, path):
    for o in s["objects"]:
        if o["path"] == path and o["active"]:
            return o
    return None


def find_named(s, name):
    """The first live object called name, wherever the layout puts it."""
    for o in s["objects"]:
        if o["path"].rsplit("/", 1)[-1] == name and o["active"]:
            return o
    return None


def record(s, level):
    records = s["data"].get("LevelRecords") or []
    return records[level] if level < len(records) else None


def load(d, url):
    t0 = time.time()
    d.get(url)
    wait("the game's first frames", lambda: d.execute_script("return window.clamber && window.clamber.frames > 10"))
    return time.time() - t0


def screenshot_pixels(d):
    """The page as RGB rows, decoded from the driver's PNG with zlib alone."""
    import struct
    import zlib
    png = d.get_screenshot_as_png()
    pos, idat, w, h = 8, b"", 0, 0
    while pos < len(png):
        n, kind = struct.unpack(">I4s", png[pos:pos + 8])
        body = png[pos + 8:pos + 8 + n]
        if kind == b"IHDR":
            w, h, depth, ctype = struct.unpack(">IIBB", body[:10])
            if depth != 8 or ctype not in (2, 6):
                raise Failed("unexpected screenshot format (depth %d, colour type %d)" % (depth, ctype))
            bpp = 3 if ctype == 2 else 4
        elif kind == b"IDAT":
            idat += body
        pos += 12 + n
    raw = zlib.decompress(idat)
    stride = w * bpp
    rows, prev = [], bytearray(stride)
    for y in range(h):
        f = raw[y * (stride + 1)]
        line = bytearray(raw[y * (stride + 1) + 1:(y + 1) * (stride + 1)])
        for i in range(stride):
            a = line[i - bpp] if i >= bpp else 0
            b = prev[i]
            c = prev[i - bpp] if i >= bpp else 0
            if f == 1:
                line[i] = (line[i] + a) & 255
            elif f == 2:
                line[i] = (line[i] + b) & 255
            elif f == 3:
                line[i] = (line[i] + (a + b) // 2) & 255
            elif f == 4:
                p = a + b - c
                pa, pb, pc = abs(p - a), abs(p - b), abs(p - c)
                line[i] = (line[i] + (a if pa <= pb and pa <= pc else b if pb <= pc else c)) & 255
        rows.append([tuple(line[x * bpp:x * bpp + 3]) for x in range(w)])
        prev = line
    return rows


def check_start_screen(rows, play):
    """Loosely: a picture, not a blank page; sky at the top, a green Play button."""
    h, w = len(rows), len(rows[0])
    sample = [rows[y][x] for y in range(0, h, 8) for x in range(0, w, 8)]
    colours = len({(r // 16, g // 16, b // 16) for r, g, b in sample})
    if colours < 20:
        raise Failed("the start screen looks blank: %d colours" % colours)
    top = [rows[y][x] for y in range(0, h // 10, 4) for x in range(0, w, 16)]
    if sum(b > r for r, g, b in top) < len(top) * 0.6:
        raise Failed("no sky at the top of the start screen")
    px, py = int(play[0]), int(play[1])
    around = [rows[y][x] for y in range(py - 25, py + 26, 5) for x in range(px - 90, px + 91, 10)]
    if sum(g > r + 20 and g > b for r, g, b in around) < len(around) * 0.4:
        raise Failed("no green Play button at %d,%d" % (px, py))


def run(url, results):
    profile = tempfile.mkdtemp(prefix="clamber-chromium-")
    d = None
    try:
        d = start_browser(profile)
        phone = Phone(d)

        def check(name, fn):
            try:
                fn()
                results.append((name, None))
                print("  ok    %s" % name, flush=True)
            except Failed as e:
                results.append((name, str(e)))
                print("  FAIL  %s: %s" % (name, e), flush=True)
                raise

        info = {}

        def page_loads():
            info["load"] = load(d, url)
            # Reported with the frame times at the end, not checked: a busy
            # machine makes any time limit fail now and then.
            info["first_frame_ms"] = d.execute_script("return clamber.firstFrameMs")
            wait("the Tap to play cover", lambda: d.execute_script(
                "return getComputedStyle(document.getElementById('tap')).display != 'none'"))

        def download_size():
            # What went over the wire for the page, as the browser counts it
            # (gzipped, headers included).
            sizes = d.execute_script(
                "return performance.getEntriesByType('navigation').concat(performance.getEntriesByType('resource'))"
                ".map(function (e) { return [e.name.split('/').pop(), e.transferSize]; })")
            info["download"] = sum(n for _, n in sizes)
            if not any(name == "clamber.wasm" for name, _ in sizes):
                raise Failed("the browser did not report the download of clamber.wasm: %s" % sizes)
            if info["download"] >= MAX_DOWNLOAD:
                raise Failed("the page downloads %.2f MB, more than %.0f MB: %s" %
                             (info["download"] / 1e6, MAX_DOWNLOAD / 1e6, sizes))

        def start_screen():
            phone.tap(*phone.at(0.5, 0.5))  # the cover takes this tap
            wait("the cover to go", lambda: d.execute_script(
                "return getComputedStyle(document.getElementById('tap')).display == 'none'"))
            wait("the start screen", lambda: (lambda s: s and s["scene"] == 0 and
                                              find_object(s, "LoadIngCanvas/OpenImg/PlayBtn"))(state(d)))
            time.sleep(2.0)  # the opening fade; the button slides into place
            play = find_object(state(d), "LoadIngCanvas/OpenImg/PlayBtn")["position"]
            info["play"] = play
            check_start_screen(screenshot_pixels(d), phone.css(play[0], play[1]))

        def play_reaches_menu():
            play = info["play"]
            phone.click(play[0], play[1])  # the mouse works too
            wait("the level menu (scene 65)", lambda: (state(d) or {}).get("scene") == 65)
            wait("the first level's button", lambda: find_named(state(d), "Level1"))

        def level_starts():
            time.sleep(1.0)  # the menu's fade
            b = find_named(state(d), "Level1")["position"]
            phone.tap(b[0], b[1])
            wait("the guide level (scene 1)", lambda: (state(d) or {}).get("scene") == 1)
            wait("the character", lambda: find_object(state(d), "Player"))

        def guide_video_plays():
            video = "var v = document.getElementById('video'); "
            wait("the guide video to play", lambda: d.execute_script(
                video + "return v.style.display == 'block' && !v.paused && v.currentTime > 0.5 && v.videoWidth > 0"))
            before = find_object(state(d), "Player")["position"]
            phone.tap(*phone.at(0.5, 0.5))  # a tap ends it, and presses nothing else
            wait("the guide video to end", lambda: d.execute_script(video + "return v.style.display == 'none'"),
                 timeout=10)
            time.sleep(1.0)
            after = find_object(state(d), "Player")["position"]
            if abs(after[0] - before[0]) + abs(after[1] - before[1]) > 0.05:
                raise Failed("the tap that ended the video also woke the character (%s -> %s)" % (before, after))

        def touches_grab_and_steer():
            time.sleep(0.5)
            right, left = phone.at(0.78, 0.46), phone.at(0.2, 0.46)
            phone.press(1, *right)  # right half: grab (and wake the character)
            wait("a hand to take hold", lambda: find_object(state(d), "Player/LeftHand/HandGrab")
                 or find_object(state(d), "Player/RightHand/HandGrab"), timeout=10)
            start_x = find_object(state(d), "Player")["position"][0]
            phone.release(1)
            # Left half: a drag to the right steers the hands right, with a
            # second finger held on the right half (multi-touch).
            phone.press(2, *left)
            phone.press(3, *right)
            for step in range(1, 11):
                phone.move(2, left[0] + step * phone.at(0.01, 0)[0], left[1])
                time.sleep(0.03)
            wait("the character to move right", lambda: find_object(state(d), "Player")["position"][0] > start_x + 0.5,
                 timeout=10)
            phone.release(3)
            phone.release(2)
            # The page's frame times while the level ran.
            time.sleep(3.0)
            info["frame_ms"] = d.execute_script("return clamber.frameMs.slice()")
            info["gap_ms"] = d.execute_script("return clamber.frameGapMs.slice()")

        def keys_win():
            # The guide level played to its star from the keyboard: the
            # climbing bot's recorded keys, each sent as a key press of the
            # browser on the frame the record gives it.
            with open(os.path.join(SCENARIOS, "level01.json")) as f:
                scenario = json.load(f)
            d.get(url + "?scene=%d&seed=%d&step" % (scenario["scene"], scenario["seed"]))
            wait("the paused game", lambda: d.execute_script("return window.clamber && clamber.started"))
            phone.tap(*phone.at(0.5, 0.5))  # the cover; no frame has run yet
            info["flushes"] = d.execute_script("return clamber.flushes")
            keys = keyboard(d)
            done = 0
            for st in scenario["steps"]:
                if st["do"] not in ("key_down", "key_up"):
                    continue
                d.execute_script("clamber.step(%d)" % (st["frame"] - done))
                done = st["frame"]
                wait("frame %d" % done, lambda: d.execute_script("return clamber.frames") >= done, timeout=30)
                keys(st["do"], st["key"])
            d.execute_script("clamber.step(%d)" % (scenario["steps"][-1]["frame"] + 60 - done))
            wait("the guide level won (LevelRecords[1] '1..')",
                 lambda: (record(state(d), 1) or "").startswith("1"), timeout=60)

        def win_survives_reload():
            wait("the save copied to IndexedDB", lambda: d.execute_script("return clamber.flushes") > info["flushes"],
                 timeout=15)
            d.execute_script("document.dispatchEvent(new Event('visibilitychange'))")
            time.sleep(0.5)
            load(d, url)
            s = wait("the reloaded game", lambda: (lambda s: s if s and s["data"].get("LevelRecords") else None)(state(d)))
            if not (record(s, 1) or "").startswith("1"):
                raise Failed("after a reload LevelRecords[1] is %r, not the win" % record(s, 1))
            if not (record(s, 2) or "0") != "0":
                raise Failed("after a reload the next level is still locked (%r)" % record(s, 2))

        for name, fn in [("the page loads", page_loads),
                         ("the download is under 8 MB", download_size),
                         ("the start screen renders", start_screen),
                         ("a click on Play reaches the menu", play_reaches_menu),
                         ("a tap on the first level starts it", level_starts),
                         ("the guide video plays and a tap ends it", guide_video_plays),
                         ("touches grab and steer", touches_grab_and_steer),
                         ("keys play the level to a win", keys_win),
                         ("the win is saved and survives a reload", win_survives_reload)]:
            check(name, fn)

        fm = sorted(info.get("frame_ms") or [0])
        gaps = sorted(info.get("gap_ms") or [0])
        print("  download %.2f MB gzipped; page load %.1f s, first frame %.0f ms after the start of loading"
              " (goal: 3 s)" % (info["download"] / 1e6, info["load"], info["first_frame_ms"]))
        print("  level frames: %d, run time median %.1f ms, 95th percentile %.1f ms, worst %.1f ms" %
              (len(fm), fm[len(fm) // 2], fm[int(len(fm) * 0.95)], fm[-1]))
        print("  frame to frame: median %.1f ms (%.0f fps), 95th percentile %.1f ms" %
              (gaps[len(gaps) // 2], 1000.0 / max(gaps[len(gaps) // 2], 0.001), gaps[int(len(gaps) * 0.95)]))
    except Failed as e:
        if not d:  # no browser to play in; the checks print their own failures
            print("  FAIL  %s" % e)
        if d:
            try:
                d.save_screenshot(os.path.join(tempfile.gettempdir(), "clamber-browser-test-failure.png"))
                for line in d.execute_script("return window.clamber ? clamber.log.slice(-30) : []"):
                    print("  game: " + line)
            except Exception:
                pass
    finally:
        if d:
            d.quit()
        shutil.rmtree(profile, ignore_errors=True)


def main():
    root = sys.argv[1] if len(sys.argv) > 1 else "build-web"
    if not os.path.isfile(os.path.join(root, "index.html")):
        print("browser test: %s/index.html missing: run make web first" % root)
        return 1
    server = start_server(root)
    url = "http://127.0.0.1:%d/index.html" % server.server_address[1]
    print("browser test: %s in headless Chromium" % url, flush=True)
    results = []
    try:
        run(url, results)
    except Skip as e:
        print("browser test: SKIPPED: %s" % e)
        print("browser: 0 passed, 0 failed, 1 skipped")
        return 0
    finally:
        server.shutdown()
    failed = sum(1 for _, e in results if e) if results else 1
    print("browser: %d passed, %d failed" % (len(results) - failed if results else 0, failed))
    return 1 if failed else 0


if __name__ == "__main__":
    sys.exit(main())
