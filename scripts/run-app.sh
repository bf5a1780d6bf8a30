#!/usr/bin/env bash
# Installs what is missing, builds the standalone application and starts it.
set -euo pipefail
cd "$(dirname "$0")/.."

bash scripts/install-deps.sh

cmake -S . -B build -DCMAKE_BUILD_TYPE=RelWithDebInfo
cmake --build build -j "$(nproc)"

app="build/standalone/SorvantaEditor_artefacts/RelWithDebInfo/Sorvanta Editor"
if [ -x "$app" ]; then
  exec "$app" --simulator "$@"
else
  echo "The model library and its tests are built; the standalone application is not written yet."
  echo "It will be at: $PWD/$app"
fi
