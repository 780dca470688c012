#!/usr/bin/env bash
# Builds the library and runs every test suite with CTest.
#   scripts/test.sh             plain build in build/
#   scripts/test.sh --sanitize  AddressSanitizer + UndefinedBehaviorSanitizer build in build-asan/
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/install-deps.sh

build=build
# The Python package is built and tested in the plain build (an instrumented extension module would
# need the sanitizer runtime preloaded into the interpreter).
flags=(-DZET_BUILD_PYTHON=ON)
if [ "${1:-}" = "--sanitize" ]; then
  build=build-asan
  flags=(-DZET_SANITIZE=ON -DCMAKE_BUILD_TYPE=Debug)
  export ASAN_OPTIONS=detect_leaks=1:abort_on_error=1
  export UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1
fi
jobs=$(nproc)
cmake -S . -B "$build" -DZET_BUILD_TESTS=ON "${flags[@]}" >/dev/null
cmake --build "$build" -j"$jobs"
ctest --test-dir "$build" --output-on-failure -j"$jobs"
