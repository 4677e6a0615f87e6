#!/usr/bin/env bash
# Sets up, builds and runs the whole test suite headless: first the fuzz targets for a bounded
# time, then everything built with AddressSanitizer and UndefinedBehaviorSanitizer, then the
# engine's, the sweep's, the capture program's and the controller's tests (also those in a real
# event loop) built with ThreadSanitizer, then the regular build (which the package check may
# have built already), whose ctest also runs the Python module's pytest tests
# and its examples (python_tests). Ends with ctest's summary.
set -euo pipefail
cd "$(dirname "$0")/.."

./scripts/install-deps.sh
./scripts/fuzz.sh

cmake -S . -B build-asan -G Ninja -DCMAKE_BUILD_TYPE=Debug -DTQ_SANITIZE=ON -DTQ_BUILD_BENCHMARKS=OFF >/dev/null
cmake --build build-asan
cmake -S . -B build-tsan -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DTQ_THREAD_SANITIZE=ON -DTQ_BUILD_BENCHMARKS=OFF >/dev/null
cmake --build build-tsan --target engine_tests sweep_tests capture_tests controller_tests gui_tests
cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
cmake --build build

# Any sanitizer report ends the test that caused it. GTK and its libraries keep allocations alive
# until exit on purpose; those are listed in the suppression file.
export ASAN_OPTIONS="detect_leaks=1:abort_on_error=1:strict_string_checks=1"
export LSAN_OPTIONS="suppressions=$PWD/tests/lsan.supp:print_suppressions=0"
export UBSAN_OPTIONS="print_stacktrace=1:halt_on_error=1"
# Races are looked for in our own code; the GUI toolkit's libraries are not instrumented.
export TSAN_OPTIONS="halt_on_error=1:ignore_noninstrumented_modules=1"

# -noreset: by default the server resets when its last client leaves, and a test starting in
# that moment cannot connect.
xvfb-run -a -s "-screen 0 1600x1200x24 -noreset" bash -c '
  ctest --test-dir build-asan --output-on-failure -j2 &&
  ./build-tsan/tests/engine_tests --gtest_brief=1 &&
  ./build-tsan/tests/sweep_tests --gtest_brief=1 &&
  ./build-tsan/tests/capture_tests --gtest_brief=1 &&
  ./build-tsan/tests/controller_tests --gtest_brief=1 &&
  ./build-tsan/tests/gui_tests --gtest_brief=1 &&
  ctest --test-dir build --output-on-failure -j2'
