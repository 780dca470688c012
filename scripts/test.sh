#!/usr/bin/env bash
# Builds the library and runs every test suite with CTest.
#   scripts/test.sh             plain build in build/
#   scripts/test.sh --sanitize  AddressSanitizer + UndefinedBehaviorSanitizer build in build-asan/
#   scripts/test.sh --tsan      ThreadSanitizer build in build-tsan/ of the library and the tests of
#                               matrices on threads only (the rest of the library runs on one thread)
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/install-deps.sh

build=build
# The Python package is built and tested in the plain build (an instrumented extension module would
# need the sanitizer runtime preloaded into the interpreter).
flags=(-DZET_BUILD_PYTHON=ON)
targets=()
tests=()
if [ "${1:-}" = "--sanitize" ]; then
  build=build-asan
  flags=(-DZET_SANITIZE=ON -DCMAKE_BUILD_TYPE=Debug)
  export ASAN_OPTIONS=detect_leaks=1:abort_on_error=1
  export UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1
elif [ "${1:-}" = "--tsan" ]; then
  build=build-tsan
  # Optimised: the instrumented run is several times slower than a plain one.
  flags=(-DZET_SANITIZE_THREAD=ON -DCMAKE_BUILD_TYPE=RelWithDebInfo)
  targets=(--target zet_threads_tests)
  tests=(-R '^SideBySide\.')
  export TSAN_OPTIONS=halt_on_error=1:second_deadlock_stack=1
fi
jobs=$(nproc)
cmake -S . -B "$build" -DZET_BUILD_TESTS=ON "${flags[@]}" >/dev/null
cmake --build "$build" -j"$jobs" "${targets[@]}"
ctest --test-dir "$build" --output-on-failure -j"$jobs" "${tests[@]}"
