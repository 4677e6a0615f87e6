#!/usr/bin/env bash
# Sets up, builds and starts the application with the simulated Interface Board plugged in.
set -euo pipefail
cd "$(dirname "$0")/.."

./scripts/install-deps.sh
cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
cmake --build build --target tq3620-eval-demo
exec ./build/app/tq3620-eval-demo
