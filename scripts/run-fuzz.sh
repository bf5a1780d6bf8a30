#!/usr/bin/env bash
# Builds the libFuzzer targets with clang (libFuzzer, AddressSanitizer and
# UndefinedBehaviorSanitizer over our code and JUCE's modules alike) in
# build-fuzz/ and runs each for a given time. Not part of the tests.
#
#   scripts/run-fuzz.sh [seconds per target] [target ...]
#
# Targets: PresetStateFuzzer MidiDispatchFuzzer PipeBlockFuzzer
# HostParameterFuzzer CategoryFileFuzzer SettingsFileFuzzer SlotSwapJournalFuzzer
# BankMarksFuzzer FileNameFuzzer DroppedFilesFuzzer (all when none is named). SORVANTA_FUZZ_JOBS targets run
# at the same time, one core each (default 4). The corpus of each target grows
# in build-fuzz/corpus/<target> from run to run; whatever a target finds
# (crash-*, leak-*, timeout-*, oom-*) lands in build-fuzz/runs/<date and time
# of the run>/<target>/ beside the target's log, and the script then fails.
# Reproduce one by running the target on that file alone.
set -euo pipefail
cd "$(dirname "$0")/.."

bash scripts/install-deps.sh fuzz

seconds="${1:-600}"
shift || true
all=(PresetStateFuzzer MidiDispatchFuzzer PipeBlockFuzzer HostParameterFuzzer CategoryFileFuzzer SettingsFileFuzzer
     SlotSwapJournalFuzzer BankMarksFuzzer FileNameFuzzer DroppedFilesFuzzer)
targets=("$@")
[ ${#targets[@]} -gt 0 ] || targets=("${all[@]}")
jobs="${SORVANTA_FUZZ_JOBS:-4}"

dir=build-fuzz
flags=(-DCMAKE_BUILD_TYPE=RelWithDebInfo -DSORVANTA_FUZZ=ON -DSORVANTA_BUILD_TESTS=OFF
       -DCMAKE_C_COMPILER=clang-14 -DCMAKE_CXX_COMPILER=clang++-14)
if command -v ccache >/dev/null 2>&1; then
  flags+=(-DCMAKE_C_COMPILER_LAUNCHER=ccache -DCMAKE_CXX_COMPILER_LAUNCHER=ccache)
fi
cmake -S . -B "$dir" "${flags[@]}"
cmake --build "$dir" --target SorvantaFuzzers -j "$jobs"

seeds="$dir/seeds"
rm -rf "$seeds"
"$dir/fuzz/SorvantaFuzzSeeds" "$seeds"

# Each target gets a home of its own for the settings and slot files it
# writes, in memory where there is some: a disk's sync would slow every run.
scratch_parent=/dev/shm
[ -d "$scratch_parent" ] && [ -w "$scratch_parent" ] || scratch_parent="${TMPDIR:-/tmp}"
scratch="$(mktemp -d "$scratch_parent/sorvanta-fuzz.XXXXXX")"
trap 'rm -rf "$scratch"' EXIT

export LSAN_OPTIONS="suppressions=$PWD/tests/lsan.supp:print_suppressions=0"
export UBSAN_OPTIONS="print_stacktrace=1:halt_on_error=1"

seed_folder() {
  case "$1" in
    PresetStateFuzzer)   echo preset-state ;;
    MidiDispatchFuzzer)  echo midi-dispatch ;;
    PipeBlockFuzzer)     echo pipe-blocks ;;
    HostParameterFuzzer) echo host-parameters ;;
    CategoryFileFuzzer)  echo category-file ;;
    SettingsFileFuzzer)  echo settings-file ;;
    SlotSwapJournalFuzzer) echo slot-swap-journal ;;
    BankMarksFuzzer)     echo bank-marks ;;
    FileNameFuzzer)      echo file-names ;;
    DroppedFilesFuzzer)  echo dropped-files ;;
    *) echo "unknown target: $1" >&2; exit 2 ;;
  esac
}

max_len() {
  case "$1" in
    MidiDispatchFuzzer)  echo 50000 ;;   # a bank dump is 46,625 bytes
    HostParameterFuzzer) echo 1024 ;;
    # Up to each reader's size limit: nesting tens of thousands deep takes
    # a hundred kilobytes and more.
    CategoryFileFuzzer)  echo 1048576 ;;
    SettingsFileFuzzer)  echo 262144 ;;
    FileNameFuzzer)      echo 256 ;;
    DroppedFilesFuzzer)  echo 512 ;;
    *)                   echo 1024 ;;
  esac
}

run_target() {
  local target="$1" name corpus findings log
  name="$(seed_folder "$target")"
  corpus="$dir/corpus/$target"
  findings="$run_dir/$target"
  log="$run_dir/$target.log"
  mkdir -p "$corpus" "$findings" "$scratch/$target"

  local options=(-max_total_time="$seconds" -max_len="$(max_len "$target")" -timeout=10 -rss_limit_mb=2048
                 -print_final_stats=1 -artifact_prefix="$findings/")
  [ -f "$seeds/$name.dict" ] && options+=(-dict="$seeds/$name.dict")

  SORVANTA_FUZZ_HOME="$scratch/$target" "$dir/fuzz/$target" "${options[@]}" "$corpus" "$seeds/$name" >"$log" 2>&1 || true
}

run_dir="$dir/runs/$(date +%Y-%m-%d-%H%M%S)"
echo "Running ${targets[*]} for $seconds s each, $jobs at a time"
running=0
for target in "${targets[@]}"; do
  seed_folder "$target" >/dev/null
  run_target "$target" &
  running=$((running + 1))
  if [ "$running" -ge "$jobs" ]; then
    wait -n || true
    running=$((running - 1))
  fi
done
wait || true

# The figures of each run, from libFuzzer's last status line and final stats.
status=0
printf '\n%-20s %12s %8s %8s %10s %s\n' target executions cov ft corpus findings
for target in "${targets[@]}"; do
  log="$run_dir/$target.log"
  last="$(grep -E '^#[0-9]+' "$log" | tail -1 || true)"
  execs="$(sed -n 's/^stat::number_of_executed_units: *//p' "$log" | tail -1)"
  cov="$(sed -n 's/.* cov: \([0-9]*\).*/\1/p' <<<"$last")"
  ft="$(sed -n 's/.* ft: \([0-9]*\).*/\1/p' <<<"$last")"
  corp="$(sed -n 's/.* corp: \([^ ]*\).*/\1/p' <<<"$last")"
  found="$(find "$run_dir/$target" -type f | wc -l)"
  printf '%-20s %12s %8s %8s %10s %s\n' "$target" "${execs:-?}" "${cov:-?}" "${ft:-?}" "${corp:-?}" "$found"
  if [ "$found" -gt 0 ] || grep -qE '^==[0-9]+==ERROR|^SUMMARY: |property broken' "$log"; then
    echo "  see $log and $run_dir/$target/" >&2
    status=1
  fi
done
exit "$status"
