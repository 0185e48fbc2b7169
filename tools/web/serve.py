#!/usr/bin/env python3
"""Serves the browser build on this machine only: serve.py DIR [PORT].

Binds 127.0.0.1, so only browsers on the same machine reach it. Files go
out with the types browsers insist on (application/wasm) and without
caching, so a rebuild shows on the next reload.
"""
import functools
import http.server
import sys


class Handler(http.server.SimpleHTTPRequestHandler):
    extensions_map = {**http.server.SimpleHTTPRequestHandler.extensions_map,
                      ".wasm": "application/wasm", ".js": "text/javascript",
                      ".data": "application/octet-stream", ".html": "text/html"}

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
    server = http.server.ThreadingHTTPServer(("127.0.0.1", port), functools.partial(Handler, directory=root))
    print(f"Clamber: http://127.0.0.1:{port}/ (serving {root}; Ctrl-C stops)", flush=True)
    try:
        server.serve_forever()
    except KeyboardInterrupt:
        pass


if __name__ == "__main__":
    main()
