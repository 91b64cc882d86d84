#!/usr/bin/env bash
# Sets up the machine, builds everything and starts the program against the
# simulated demo bench (SCPI generator, SCPI analyzer, band-pass filter).
set -euo pipefail
cd "$(dirname "$0")"
bash scripts/build.sh
cd build/bin
# The program reads QUANREL.cfg beside itself; each demo starts from the demo settings.
cp quanrel-demo.cfg QUANREL.cfg
export TQVISA_SIM=demo
exec ./quanrel "$@"
