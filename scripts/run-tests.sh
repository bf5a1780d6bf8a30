#!/usr/bin/env bash
# Installs what is missing, builds everything and runs every test through ctest.
#   scripts/run-tests.sh               the normal build (build/)
#   scripts/run-tests.sh asan          AddressSanitizer + UBSan (build-asan/)
#   scripts/run-tests.sh tsan          ThreadSanitizer (build-tsan/)
set -euo pipefail
cd "$(dirname "$0")/.."

bash scripts/install-deps.sh

variant="${1:-normal}"
case "$variant" in
  normal) dir=build;      flags=(-DCMAKE_BUILD_TYPE=RelWithDebInfo) ;;
  asan)   dir=build-asan; flags=(-DCMAKE_BUILD_TYPE=Debug -DSORVANTA_ASAN=ON) ;;
  tsan)   dir=build-tsan; flags=(-DCMAKE_BUILD_TYPE=Debug -DSORVANTA_TSAN=ON) ;;
  *) echo "unknown variant: $variant (normal, asan or tsan)" >&2; exit 2 ;;
esac

jobs="$(nproc)"
# A developer's machine with ccache shares compiled objects between build
# folders and worktrees; a fresh machine simply builds.
if command -v ccache >/dev/null 2>&1; then
  flags+=(-DCMAKE_C_COMPILER_LAUNCHER=ccache -DCMAKE_CXX_COMPILER_LAUNCHER=ccache)
fi
cmake -S . -B "$dir" "${flags[@]}"
cmake --build "$dir" -j "$jobs"

# JUCE leaks a device object when ALSA is missing; that is not ours to fix.
export LSAN_OPTIONS="suppressions=$PWD/tests/lsan.supp:print_suppressions=0"
export UBSAN_OPTIONS="print_stacktrace=1:halt_on_error=1"
export TSAN_OPTIONS="second_deadlock_stack=1:halt_on_error=1"

ctest --test-dir "$dir" --output-on-failure -j "$jobs"
