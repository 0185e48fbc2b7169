#!/bin/sh
# Encodes every WAV clip of IN as Ogg Vorbis into OUT under the same file
# name, so content paths stay as they are: the game tells clips apart by
# their bytes.   encode-audio.sh IN OUT
set -e
in=$1 out=$2
command -v oggenc > /dev/null || { echo "encode-audio: oggenc missing (run tools/web/install-deps.sh)" >&2; exit 1; }
mkdir -p "$out"
rm -f "$out"/*.wav
# Quality 3 (about 80 kbit/s for these mono clips); one process a core.
ls "$in"/*.wav | xargs -P "$(nproc)" -I{} sh -c 'oggenc -Q -q 3 -o "$1/$(basename "$2")" "$2"' _ "$out" {}
