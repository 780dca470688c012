#!/usr/bin/env bash
# Installs what a fresh machine lacks, builds the command-line tool and runs its demo: a generated
# MIDI piece, its piano roll and a paragraph of generated text in zetmatrix-demo/.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/install-deps.sh
cmake -S . -B build-tool -DZET_BUILD_TESTS=OFF -DZET_BUILD_TOOLS=ON -DCMAKE_BUILD_TYPE=Release >/dev/null
cmake --build build-tool -j2 --target zetmatrix_tool
./build-tool/tools/zetmatrix/zetmatrix demo "$@"
