#!/bin/sh
# Runs fuzz harnesses one after another: run.sh BUILD SECONDS NAME...
# Each keeps a corpus of its own in BUILD/corpus/NAME, starts from seeds
# taken from content/ (and fuzz/seeds/NAME), and writes what crashes or
# hangs to BUILD/crashes/NAME/. Prints executions and coverage per harness;
# fails when any harness found something.
set -e
build=$1
seconds=$2
shift 2
root=$(cd "$(dirname "$0")/.." && pwd)

# The content files each harness starts from.
seeds_of() {
  case $1 in
    scene) find "$root/content/scenes" -name '*.json' ;;
    template) find "$root/content/templates" "$root/content/resources" -name '*.json' ;;
    tiled) find "$root/content/maps" -name '*.json' ;;
    graph) find "$root/content/graphs" -name '*.json' ;;
    signal) find "$root/content/signals" -name '*.json' ;;
    blackboard) find "$root/content/graphs" -name '*.json' ;;
    sprite) find "$root/content/sprites" -name '*.json' ;;
    scenario) find "$root/tests/scenarios" -name '*.json' ;;
  esac
  [ -d "$root/fuzz/seeds/$1" ] && find "$root/fuzz/seeds/$1" -type f
  return 0
}

failed=0
printf '%-11s %12s %8s %8s %7s  %s\n' harness executions cov ft corpus result
for name in "$@"; do
  corpus=$build/corpus/$name
  seeds=$build/seeds/$name
  crashes=$build/crashes/$name
  log=$build/logs/$name.log
  rm -rf "$seeds"
  mkdir -p "$corpus" "$seeds" "$crashes" "$build/logs"
  for f in $(seeds_of "$name"); do cp "$f" "$seeds/"; done
  before=$(ls "$crashes" | wc -l)
  set +e
  ASAN_OPTIONS=detect_leaks=0:allocator_may_return_null=1 UBSAN_OPTIONS=print_stacktrace=1 \
    "$build/fuzz/fuzz_$name" -max_total_time="$seconds" -timeout=10 -rss_limit_mb=2560 \
    -dict="$root/fuzz/content.dict" -artifact_prefix="$crashes/" -print_final_stats=1 -close_fd_mask=1 \
    "$corpus" "$seeds" > "$log" 2>&1
  code=$?
  set -e
  execs=$(sed -n 's/^stat::number_of_executed_units: *//p' "$log" | tail -1)
  status=$(grep -E '^#[0-9]+' "$log" | tail -1)
  cov=$(echo "$status" | sed -n 's/.* cov: \([0-9]*\).*/\1/p')
  ft=$(echo "$status" | sed -n 's/.* ft: \([0-9]*\).*/\1/p')
  corp=$(echo "$status" | sed -n 's/.* corp: \([0-9]*\).*/\1/p')
  after=$(ls "$crashes" | wc -l)
  result=ok
  if [ "$code" -ne 0 ] || [ "$after" -gt "$before" ]; then
    result="FOUND (exit $code): $(ls -t "$crashes" | head -1), log $log"
    failed=1
  fi
  printf '%-11s %12s %8s %8s %7s  %s\n' "$name" "${execs:-?}" "${cov:-?}" "${ft:-?}" "${corp:-?}" "$result"
done
exit $failed
