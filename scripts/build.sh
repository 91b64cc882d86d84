#!/usr/bin/env bash
# Configures and builds the project into build/ (Release-with-debug-info, ninja).
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/setup.sh
cmake -S . -B build -G Ninja -DTQ_WERROR=ON "$@" > build-configure.log 2>&1 || { cat build-configure.log; exit 1; }
cmake --build build -j "$(nproc)"
