// The page around the game: the saved data in IndexedDB, the tap that lets
// sound start, full screen and landscape on phones, and the video element
// that plays the guide video. The game itself is clamber.js / clamber.wasm.
'use strict';

(function () {
  const DATA_DIR = '/clamber-data';
  const canvas = document.getElementById('canvas');
  const video = document.getElementById('video');
  const tap = document.getElementById('tap');
  const status = document.getElementById('status');

  // What a test or a curious player can look at: window.clamber.
  const page = window.clamber = {
    started: false,   // main() has begun
    frames: 0,        // game frames run
    firstFrameMs: 0,  // from the start of loading to the end of the first frame
    frameMs: [],      // the time each of the last 600 frames took to run
    frameGapMs: [],   // the time from each of the last 600 frames to the next
    log: [],          // the game's output lines
    flushes: 0,       // copies of the data folder to IndexedDB finished
    held: false,      // ?step: frames run only when step() allows them
  };

  // The game's state as an automation dump (docs/automation.md).
  page.state = function () {
    return page.started ? JSON.parse(UTF8ToString(Module._clamber_dump_state())) : null;
  };

  function show(el, on) { el.style.display = on ? 'flex' : 'none'; }

  // The data folder lives in memory and is copied to IndexedDB after each
  // save (the game calls clamberFlush) and when the page is hidden. One
  // copy at a time; a request during one starts another after it.
  let flushing = false, flushAgain = false;
  function flush() {
    if (!page.started) return;
    if (flushing) { flushAgain = true; return; }
    flushing = true;
    FS.syncfs(false, function (err) {
      flushing = false;
      if (err) console.error('clamber: saving to the browser storage failed', err);
      else page.flushes++;
      if (flushAgain) { flushAgain = false; flush(); }
    });
  }
  document.addEventListener('visibilitychange', function () {
    if (document.visibilityState === 'hidden') flush();
  });
  window.addEventListener('pagehide', flush);

  // The guide video: the game asks for a clip by its path in the packed
  // content and polls its state each frame (0 playing, 1 ended, 2 failed).
  let videoUrl = null, videoState = 1, videoError = '', videoPath = '';
  const clamberVideo = {
    start: function (path) {
      clamberVideo.stop();
      videoPath = path;
      let bytes;
      try { bytes = FS.readFile(path); } catch (e) { return 0; }
      videoUrl = URL.createObjectURL(new Blob([bytes], { type: 'video/mp4' }));
      videoState = 0;
      videoError = '';
      video.src = videoUrl;
      video.style.display = 'block';
      const played = video.play();
      if (played && played.catch) played.catch(function (e) { fail(e && e.message); });
      return 1;
    },
    state: function () { return videoState; },
    error: function () { return videoPath + ': the browser cannot play it (' + (videoError || 'unknown error') + ')'; },
    stop: function () {
      video.pause();
      video.style.display = 'none';
      video.removeAttribute('src');
      video.load();
      if (videoUrl) URL.revokeObjectURL(videoUrl);
      videoUrl = null;
      videoState = 1;
    },
  };
  function fail(why) { if (videoState === 0) { videoState = 2; videoError = why || 'no decoder'; } }
  video.addEventListener('ended', function () { if (videoState === 0) videoState = 1; });
  video.addEventListener('error', function () { fail(video.error && video.error.message); });

  // One tap before sound: browsers keep audio suspended until a gesture.
  // On phones the same tap asks for full screen and landscape.
  function firstTap(e) {
    e.preventDefault();
    show(tap, false);
    const ctx = Module.SDL2 && Module.SDL2.audioContext;
    if (ctx && ctx.resume) ctx.resume();
    if (window.matchMedia('(pointer: coarse)').matches) {
      const el = document.documentElement;
      const full = el.requestFullscreen ? el.requestFullscreen({ navigationUI: 'hide' }) : null;
      const lock = function () {
        if (screen.orientation && screen.orientation.lock) screen.orientation.lock('landscape').catch(function () {});
      };
      if (full && full.then) full.then(lock, function () {}); else lock();
    }
    canvas.focus();
  }
  tap.addEventListener('pointerdown', firstTap);
  tap.addEventListener('touchstart', firstTap, { passive: false });

  // Touches on the canvas are the game's: no scrolling, zooming, or mouse
  // events made up from them.
  ['touchstart', 'touchmove', 'touchend'].forEach(function (t) {
    canvas.addEventListener(t, function (e) { e.preventDefault(); }, { passive: false });
  });

  let frameStart = 0, lastFrameEnd = 0;

  // Options from the address: ?scene=N opens a scene, ?seed=N fixes the seed.
  const args = ['--data-dir', DATA_DIR];
  const query = new URLSearchParams(location.search);
  for (const key of ['scene', 'seed']) {
    const v = query.get(key);
    if (v !== null && /^[A-Za-z0-9_-]{1,32}$/.test(v)) args.push('--' + key, v);
  }

  // ?step holds the game until step(n) lets n more frames run, each 1/60 s
  // of game time, with clips completing at once: input given between frames
  // lands on the frame it was meant for, so a run recorded headless plays
  // the same in the page.
  let allowed = 0;
  page.held = query.has('step');
  page.step = function (n) { allowed += n; };

  window.Module = {
    canvas: canvas,
    arguments: args,
    clamberVideo: clamberVideo,
    clamberFlush: flush,
    preMainLoop: function () {
      if (page.held) {
        if (allowed <= 0) return false;
        allowed--;
      }
      frameStart = performance.now();
    },
    postMainLoop: function () {
      const now = performance.now();
      if (++page.frames === 1) page.firstFrameMs = now;
      page.frameMs.push(now - frameStart);
      if (page.frameMs.length > 600) page.frameMs.shift();
      if (lastFrameEnd) page.frameGapMs.push(now - lastFrameEnd);
      if (page.frameGapMs.length > 600) page.frameGapMs.shift();
      lastFrameEnd = now;
    },
    print: function (t) { page.log.push(t); console.log(t); },
    printErr: function (t) { page.log.push(t); console.warn(t); },
    setStatus: function (t) { if (t) status.firstChild.nodeValue = t; },
    preRun: [function () {
      if (page.held) {
        ENV.CLAMBER_FRAME_SECONDS = String(1 / 60);
        ENV.CLAMBER_VIDEO = 'skip';
      }
      FS.mkdir(DATA_DIR);
      FS.mount(IDBFS, {}, DATA_DIR);
      addRunDependency('clamber-data');
      FS.syncfs(true, function (err) {
        if (err) console.error('clamber: the saved data cannot be read from the browser storage', err);
        removeRunDependency('clamber-data');
      });
    }],
    onRuntimeInitialized: function () {
      page.started = true;
      show(status, false);
      show(tap, true);
    },
    onAbort: function (what) {
      status.firstChild.nodeValue = 'The game stopped: ' + what;
      show(status, true);
    },
  };
})();
