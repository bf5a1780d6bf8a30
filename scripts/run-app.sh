#!/usr/bin/env bash
# Installs what is missing, builds the standalone application and starts it.
# Without a display it builds the screenshot tool instead and renders every
# page to build/screenshots. Only what runs is built.
set -euo pipefail
cd "$(dirname "$0")/.."

bash scripts/install-deps.sh

flags=(-DCMAKE_BUILD_TYPE=RelWithDebInfo)
if command -v ccache >/dev/null 2>&1; then
  flags+=(-DCMAKE_C_COMPILER_LAUNCHER=ccache -DCMAKE_CXX_COMPILER_LAUNCHER=ccache)
fi
cmake -S . -B build "${flags[@]}"

app="build/standalone/SorvantaEditor_artefacts/RelWithDebInfo/Sorvanta Editor"

if [ "$(uname)" = "Linux" ] && [ -z "${DISPLAY:-}" ] && [ -z "${WAYLAND_DISPLAY:-}" ]; then
  # No desktop to show a window on: render the pages instead, so the build
  # can still be seen.
  cmake --build build --target SorvantaScreenshotTool -j "$(nproc)"
  build/tools/SorvantaScreenshotTool build/screenshots
  echo "No display is available, so the window cannot open here."
  echo "Pictures of every page are in $PWD/build/screenshots."
  echo "On a desktop, run this script there (bash scripts/run-app.sh): it builds the application and starts it."
  exit 0
fi

cmake --build build --target SorvantaEditor -j "$(nproc)"
if [ ! -x "$app" ]; then
  echo "The build did not produce $PWD/$app" >&2
  exit 1
fi
exec "$app" --simulator "$@"
