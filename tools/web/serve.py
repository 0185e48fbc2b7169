#!/usr/bin/env python3
"""Serves the browser build on this machine only: serve.py DIR [PORT].

Binds 127.0.0.1, so only browsers on the same machine reach it. Files go
out with the types browsers insist on (application/wasm), gzipped for a
browser that accepts it (as a real host would send them), and without
caching, so a rebuild shows on the next reload.
"""
import functools
import gzip
import http.server
import io
import os
import sys
import threading

# The build's files, each compressed once per version of the file.
_packed = {}
_packed_lock = threading.Lock()


def gzipped(path):
    path = os.path.abspath(path)
    st = os.stat(path)
    key = (st.st_mtime_ns, st.st_size)
    with _packed_lock:
        hit = _packed.get(path)
        if hit and hit[0] == key:
            return hit[1]
    with open(path, "rb") as f:
        body = gzip.compress(f.read(), compresslevel=6, mtime=0)
    with _packed_lock:
        _packed[path] = (key, body)
    return body


def warm(root):
    """Compresses the build's files ahead, as a host would."""
    for name in os.listdir(root):
        path = os.path.join(root, name)
        if os.path.isfile(path) and name.endswith(COMPRESSED):
            gzipped(path)


COMPRESSED = (".wasm", ".js", ".data", ".html")


class Handler(http.server.SimpleHTTPRequestHandler):
    extensions_map = {**http.server.SimpleHTTPRequestHandler.extensions_map,
                      ".wasm": "application/wasm", ".js": "text/javascript",
                      ".data": "application/octet-stream", ".html": "text/html"}

    def send_head(self):
        path = self.translate_path(self.path)
        if (os.path.isfile(path) and path.endswith(COMPRESSED)
                and "gzip" in self.headers.get("Accept-Encoding", "")):
            body = gzipped(path)
            self.send_response(200)
            self.send_header("Content-Type", self.guess_type(path))
            self.send_header("Content-Encoding", "gzip")
            self.send_header("Content-Length", str(len(body)))
            self.end_headers()
            return io.BytesIO(body)
        return super().send_head()

    def end_headers(self):
        self.send_header("Cache-Control", "no-store")
        super().end_headers()

    def log_message(self, fmt, *args):
        if "-q" not in sys.argv:
            super().log_message(fmt, *args)


def main():
    args = [a for a in sys.argv[1:] if a != "-q"]
    root = args[0] if args else "build-web"
    port = int(args[1]) if len(args) > 1 else 8000
    warm(root)
    server = http.server.ThreadingHTTPServer(("127.0.0.1", port), functools.partial(Handler, directory=root))
    print(f"Clamber: http://127.0.0.1:{port}/ (serving {root}; Ctrl-C stops)", flush=True)
    try:
        server.serve_forever()
    except KeyboardInterrupt:
        pass


if __name__ == "__main__":
    main()
