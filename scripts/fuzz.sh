#!/usr/bin/env bash
# Builds the libFuzzer targets with clang (AddressSanitizer + UndefinedBehaviorSanitizer) and runs
# each on its seeds.
#   scripts/fuzz.sh --brief          every target for FUZZ_SECONDS (default 30) seconds
#   scripts/fuzz.sh TARGET SECONDS   one target for as long as asked
# Seeds: fuzz/<subsystem>/<target>.seeds lists seed folders or files (paths relative to the
# repository root, one per line); the corpus grows in build-fuzz/corpus/<target>/.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/install-deps.sh
root=$(pwd)
build=build-fuzz
CC=clang CXX=clang++ cmake -S . -B "$build" -DZET_BUILD_FUZZ=ON -DZET_BUILD_TESTS=OFF \
  -DZET_BUILD_TOOLS=OFF -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
cmake --build "$build" -j"$(nproc)"

export ASAN_OPTIONS=detect_leaks=1:abort_on_error=1
export UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1

run_target() {
  local name=$1 seconds=$2
  local exe
  exe=$(find "$build/fuzz" -type f -name "$name" -perm -u+x | head -1)
  [ -n "$exe" ] || { echo "no fuzz target $name" >&2; return 1; }
  local corpus="$build/corpus/$name"
  mkdir -p "$corpus"
  local seeds
  seeds=$(find fuzz -name "$name.seeds" | head -1)
  if [ -n "$seeds" ]; then
    while IFS= read -r line; do
      [ -z "$line" ] && continue
      if [ -d "$root/$line" ]; then find "$root/$line" -maxdepth 1 -type f -exec cp -n {} "$corpus/" \; ; fi
      if [ -f "$root/$line" ]; then cp -n "$root/$line" "$corpus/"; fi
    done < "$seeds"
  fi
  echo "-- $name for ${seconds}s"
  "$exe" "$corpus" -max_total_time="$seconds" -max_len=65536 -timeout=20 -rss_limit_mb=4096 \
    -print_final_stats=1 2>&1 | grep -E "stat::number_of_executed_units|ERROR|SUMMARY|Done" || true
  # libFuzzer leaves crash-*/leak-*/timeout-* files behind on a finding.
  if ls crash-* leak-* timeout-* >/dev/null 2>&1; then echo "fuzz target $name found a problem" >&2; return 1; fi
}

if [ "${1:-}" = "--brief" ]; then
  for exe in $(find "$build/fuzz" -type f -name 'fuzz_*' -perm -u+x | sort); do
    run_target "$(basename "$exe")" "${FUZZ_SECONDS:-30}"
  done
else
  run_target "$1" "${2:-600}"
fi
