#!/usr/bin/env bash
# Measures the window from outside, as a user sees it, beside an empty JUCE
# window built here for that purpose, and prints a Markdown table
# (min / median / max over the rounds):
#   - the standalone's start to its first frame on the screen, and the CPU it
#     used until then: on a first start (no MIDI port saved, so the
#     first-start hint follows), with --simulator, with the mouse pointer
#     over a knob, and with libraries of START_SIZES presets
#   - whether that first frame showed the sound: how long the main page's
#     knobs and switches went on changing after it, how many of their pixels,
#     and of the MIDI lamps', it showed otherwise than 1.5 s later, and the
#     text in the top bar's category display then and 1.5 s later
#   - the first keystroke in the librarian's search field of a fresh process
#     (--simulator, 10,000 presets), until the field shows the letter
#   - the plug-in editor's opening in a small VST3 host, first and later opens
#   - the plug-in editor's close in that host, 0.3 s after it showed, with
#     libraries of CLOSE_SIZES presets, beside an empty JUCE plug-in's
#   - the longest wait of the host's message thread while the editor stays
#     open with no input, with libraries of STALL_SIZES presets, beside the
#     empty plug-in's
#   - the idle CPU on the main page and on the librarian with 10,000 presets
#   - keystrokes in the librarian's search field until the table's rows
#     change on the screen, beside the field's own echo of the letter
# Everything runs on one Xvfb of its own, the programs started alternately,
# each standalone with a fresh HOME and, for JUCE's single-instance lock, a
# /var/tmp of its own (a private mount namespace).
#
#   scripts/measure-performance.sh [BUILD_DIR]          (default build/)
#
# It builds the measured programs and its own measuring programs in BUILD_DIR
# (configuring the folder first when it holds no build), and says so before
# it does; with NO_BUILD=1 it builds nothing and stops when a program is
# missing. LANDED_BUILD_DIR is never built: build its standalone and its VST3
# yourself.
#
#   ROUNDS=8            starts of each kind, editor-opening processes,
#                       first keystrokes and keystrokes per size
#   START_SIZES="0 10000 50000"  library sizes for the start
#   IDLE_ROUNDS=3       idle measurements of each kind
#   IDLE_SECONDS=10     length of one idle measurement (after IDLE_SETTLE=4 s)
#   SEARCH_SIZES="10000 50000"   library sizes for the keystrokes
#   CLOSE_SIZES="0 10000 50000"  library sizes for the editor's close
#   STALL_SIZES="0 50000"        library sizes for the message thread's waits
#   STALL_SECONDS=10             how long the editor stays open for them
#   LANDED_BUILD_DIR=DIR         a second build (for example main's) measured
#                                in the same run, as "before"
#   LANDED_NAME=TEXT             names that column (default: its commit)
#   STANDALONE_ARGS=""           arguments for the standalone's idle and
#                                keystroke measurements (e.g. --simulator)
#   JOBS=6                       build jobs
set -euo pipefail
repo="$(cd "$(dirname "$0")/.." && pwd)"

# Folders named relative to where the script was started; build/ is the repository's.
build="$(realpath -m "${1:-$repo/build}")"
landed=""
if [ -n "${LANDED_BUILD_DIR:-}" ]; then
  landed="$(realpath -m "$LANDED_BUILD_DIR")"
fi
cd "$repo"
rounds="${ROUNDS:-8}"
start_sizes="${START_SIZES:-0 10000 50000}"
idle_rounds="${IDLE_ROUNDS:-3}"
idle_seconds="${IDLE_SECONDS:-10}"
idle_settle="${IDLE_SETTLE:-4}"
search_sizes="${SEARCH_SIZES:-10000 50000}"
close_sizes="${CLOSE_SIZES:-0 10000 50000}"
stall_sizes="${STALL_SIZES:-0 50000}"
stall_seconds="${STALL_SECONDS:-10}"
idle_library=10000
jobs="${JOBS:-6}"
read -r -a standalone_args <<< "${STANDALONE_ARGS:-}"

# ---------------------------------------------------------------------------
# Building (before the private namespace: nothing there is needed for it).
if [ -z "${SORVANTA_MEASURE_INSIDE:-}" ]; then
  targets=(SorvantaEditor SorvantaEditorFx_VST3 SorvantaEmptyWindow SorvantaWindowProbe SorvantaEditorOpenHost
           SorvantaPresetLibraryGenerator SorvantaEmptyPlugin_VST3)
  if [ -n "${NO_BUILD:-}" ]; then
    echo "NO_BUILD is set: measuring what $build holds, building nothing." >&2
  else
    if [ ! -f "$build/CMakeCache.txt" ]; then
      echo "$build holds no build: configuring one there (RelWithDebInfo)." >&2
      flags=(-DCMAKE_BUILD_TYPE=RelWithDebInfo)
      if command -v ccache >/dev/null 2>&1; then
        flags+=(-DCMAKE_C_COMPILER_LAUNCHER=ccache -DCMAKE_CXX_COMPILER_LAUNCHER=ccache)
      fi
      cmake -S "$repo" -B "$build" "${flags[@]}" >/dev/null
    fi
    echo "Building ${targets[*]} in $build (NO_BUILD=1 builds nothing) ..." >&2
    nice cmake --build "$build" -j "$jobs" --target "${targets[@]}" >/dev/null
  fi
  if [ -n "$landed" ] && [ ! -f "$landed/CMakeCache.txt" ]; then
    echo "LANDED_BUILD_DIR=$landed is not a build folder (it is measured as it is, never built here)" >&2
    exit 2
  fi

  # A private /var/tmp needs a mount namespace: root's, or a user namespace.
  if [ "$(id -u)" -eq 0 ]; then unshare_flags=(-m); else unshare_flags=(-r -m); fi
  SORVANTA_MEASURE_INSIDE=1 LANDED_BUILD_DIR="$landed" exec unshare "${unshare_flags[@]}" --propagation private \
    bash "$repo/scripts/measure-performance.sh" "$build"
fi

mount -t tmpfs tmpfs /var/tmp

# ---------------------------------------------------------------------------
# The programs.
find_one() {   # folder, find arguments...
  local found
  found="$(find "$@" 2>/dev/null | sort | head -n 1)"
  if [ -z "$found" ]; then
    echo "Not found in $1: ${*:2}" >&2
    exit 2
  fi
  printf '%s\n' "$found"
}
standalone_of() { find_one "$1/standalone/SorvantaEditor_artefacts" -type f -name "Sorvanta Editor" -perm -u+x; }
vst3_of()       { find_one "$1/SorvantaEditorFx_artefacts" -type d -name "Sorvanta Editor.vst3"; }
source_of() {  # the commit a build was made from (no folder: the table leaves this machine)
  local src
  src="$(sed -n 's/^CMAKE_HOME_DIRECTORY:INTERNAL=//p' "$1/CMakeCache.txt")"
  if [ "$(git -C "$src" rev-parse --show-toplevel 2>/dev/null)" != "$src" ]; then
    printf 'source not in git'
    return
  fi
  git -C "$src" log -1 --format='%h %cs' | tr -d '\n'
  if ! git -C "$src" diff --quiet HEAD; then
    printf ' with changes not committed'
  fi
}

probe="$build/tools/SorvantaWindowProbe"
host="$build/tools/SorvantaEditorOpenHost"
generator="$build/tools/SorvantaPresetLibraryGenerator"
for program in "$probe" "$host" "$generator"; do
  if [ ! -x "$program" ]; then
    echo "$program is missing: build it, or run without NO_BUILD" >&2
    exit 2
  fi
done
empty_app="$(find_one "$build/tools/SorvantaEmptyWindow_artefacts" -type f -name "Sorvanta Empty Window" -perm -u+x)"
empty_plugin="$(find_one "$build/tools/SorvantaEmptyPlugin_artefacts" -type d -name "Sorvanta Empty Plugin.vst3")"

# "before" (the landed build, when given) and "after" (this build).
labels=()
declare -A app vst3 title
if [ -n "$landed" ]; then
  labels+=(before)
  app[before]="$(standalone_of "$landed")"
  vst3[before]="$(vst3_of "$landed")"
  title[before]="before: ${LANDED_NAME:-$(source_of "$landed")}"
fi
labels+=(after)
app[after]="$(standalone_of "$build")"
vst3[after]="$(vst3_of "$build")"
title[after]="$(source_of "$build")"
if [ -n "$landed" ]; then title[after]="after: ${title[after]}"; fi

# ---------------------------------------------------------------------------
# A work folder, an X server of our own, and both gone at the end whatever happens.
work="$(mktemp -d /tmp/sorvanta-measure.XXXXXX)"
xvfb_pid=""
cleanup() {
  if [ -n "$xvfb_pid" ]; then
    # Whatever stopped the run, no key or button stays down on the server.
    "$probe" --release-input 2>/dev/null || true
    kill "$xvfb_pid" 2>/dev/null || true
    wait "$xvfb_pid" 2>/dev/null || true
  fi
  rm -rf "$work"
}
trap cleanup EXIT
trap 'exit 130' INT TERM HUP

Xvfb -displayfd 9 -screen 0 1280x1024x24 -nolisten tcp -noreset 9>"$work/display" 2>"$work/xvfb.log" &
xvfb_pid=$!
for _ in $(seq 100); do
  [ -s "$work/display" ] && break
  sleep 0.1
done
if [ ! -s "$work/display" ]; then
  echo "Xvfb did not start:" >&2
  cat "$work/xvfb.log" >&2
  exit 1
fi
export DISPLAY=":$(head -n 1 "$work/display")"
unset XDG_CONFIG_HOME
# The plug-in editor's pipe lies in the session's folder or under TMPDIR: other
# programs' editors (tests running beside this) would make the standalone look
# for them, or give way to them. Every program gets a TMPDIR of its own.
unset XDG_RUNTIME_DIR

for size in $(printf '%s\n' $start_sizes $search_sizes $idle_library $close_sizes $stall_sizes | sort -un); do
  [ "$size" -gt 0 ] || continue
  echo "Writing a library of $size presets ..." >&2
  "$generator" "$work/library-$size" "$size"
done

results="$work/results"
: > "$results"
load_before="$(cut -d ' ' -f 1-3 /proc/loadavg)"
loads="$work/loads"
: > "$loads"

# A fresh HOME, with a library of that many presets when asked.
fresh_home() {
  local home
  home="$(mktemp -d "$work/home.XXXXXX")"
  if [ -n "${1:-}" ] && [ "$1" -gt 0 ]; then
    mkdir -p "$home/.config/Zelk Music Inc./Sorvanta"
    cp -al "$work/library-$1" "$home/.config/Zelk Music Inc./Sorvanta/Presets Library"
  fi
  printf '%s\n' "$home"
}

# run LABEL KIND LIBRARY_SIZE command...: runs one measuring program with a
# fresh HOME; its "name values" lines go to the results as "LABEL KIND name values".
run() {
  local label="$1" kind="$2" size="$3"
  shift 3
  local home out
  home="$(fresh_home "$size")"
  mkdir -m 700 "$home/tmp"
  out="$work/out"
  cut -d ' ' -f 1 /proc/loadavg >> "$loads"
  if HOME="$home" TMPDIR="$home/tmp" timeout 600 "$@" >"$out" 2>"$work/err"; then
    sed "s/^/$label $kind /" "$out" >> "$results"
  else
    echo "  $label $kind failed: $(grep -v -e BadAtom -e '^ *$' "$work/err" | tail -n 3 | tr '\n' ' ')" >&2
    sed "s/^/$label $kind /" "$out" >> "$results"
    # A probe stopped between a key's press and its release (or killed by
    # the time-out) must not leave the next program a held key.
    "$probe" --release-input || true
  fi
  rm -rf "$home"
}

# The order of the programs turns round every round, so that none is always first.
order() {  # round, items...
  local r="$1"
  shift
  if [ $((r % 2)) -eq 1 ]; then printf '%s\n' "$@"; else printf '%s\n' "$@" | tac; fi
}

# The starts: "first" as on a first start (no argument: the first-start hint
# follows the first frame), "sim" with --simulator (no hint), each with a
# library of every size of START_SIZES, the pointer in the screen's corner;
# "knob" with --simulator and no library, the pointer left at the screen's
# centre, over a knob of the main page, so the first poll shows a value box.
start_kinds=()
for size in $start_sizes; do start_kinds+=("first-$size" "sim-$size"); done
start_kinds+=("knob-0")
echo "Starts: $rounds rounds of ${#start_kinds[@]} kinds ..." >&2
for r in $(seq "$rounds"); do
  for who in $(order "$r" "${labels[@]}" empty); do
    if [ "$who" = empty ]; then
      run empty start "" "$probe" --pointer-away --timeout 30 -- "$empty_app"
      continue
    fi
    for kind in "${start_kinds[@]}"; do
      size="${kind#*-}"
      case "$kind" in
        first-*) run "$who" "start-$kind" "$size" "$probe" --pointer-away --sound 1.5 --timeout 60 -- "${app[$who]}" ;;
        sim-*)   run "$who" "start-$kind" "$size" "$probe" --pointer-away --sound 1.5 --timeout 60 -- "${app[$who]}" --simulator ;;
        knob-*)  run "$who" "start-$kind" "$size" "$probe" --timeout 60 -- "${app[$who]}" --simulator ;;
      esac
    done
  done
done

echo "First keystrokes: $rounds processes ..." >&2
for r in $(seq "$rounds"); do
  for who in $(order "$r" "${labels[@]}"); do
    run "$who" firstkey "$idle_library" "$probe" --pointer-away --librarian --search 1 -- "${app[$who]}" --simulator
  done
done

echo "Plug-in editor: $rounds processes ..." >&2
for r in $(seq "$rounds"); do
  for who in $(order "$r" "${labels[@]}"); do
    run "$who" editor "" "$host" "${vst3[$who]}" 4
  done
done

# The close: one open per process, as a host that loads the plug-in and opens
# its editor, which then lists the library for the first time; closed 0.3 s
# after its pixels reached the screen. The empty plug-in has no library.
echo "Plug-in editor close: $rounds rounds, libraries of $close_sizes presets ..." >&2
for r in $(seq "$rounds"); do
  for who in $(order "$r" "${labels[@]}" empty); do
    if [ "$who" = empty ]; then
      run empty close-0 "" "$host" --close-after 300 "$empty_plugin" 1
      continue
    fi
    for size in $close_sizes; do
      run "$who" "close-$size" "$size" "$host" --close-after 300 "${vst3[$who]}" 1
    done
  done
done

echo "Message-thread waits with the editor open: $idle_rounds rounds of $stall_seconds s, libraries of $stall_sizes presets ..." >&2
for r in $(seq "$idle_rounds"); do
  for who in $(order "$r" "${labels[@]}" empty); do
    if [ "$who" = empty ]; then
      run empty stall-0 "" "$host" --idle "$stall_seconds" "$empty_plugin" 1
      continue
    fi
    for size in $stall_sizes; do
      run "$who" "stall-$size" "$size" "$host" --idle "$stall_seconds" "${vst3[$who]}" 1
    done
  done
done

echo "Idle CPU: $idle_rounds rounds of $idle_seconds s ..." >&2
for r in $(seq "$idle_rounds"); do
  for who in $(order "$r" "${labels[@]}" empty); do
    if [ "$who" = empty ]; then
      run empty idle "" "$probe" --idle "$idle_settle" "$idle_seconds" -- "$empty_app"
    else
      run "$who" idle "" "$probe" --idle "$idle_settle" "$idle_seconds" -- "${app[$who]}" "${standalone_args[@]}"
      run "$who" idle_librarian "$idle_library" "$probe" --librarian --idle "$idle_settle" "$idle_seconds" -- "${app[$who]}" "${standalone_args[@]}"
    fi
  done
done

for size in $search_sizes; do
  echo "Search keystrokes with $size presets: $rounds ..." >&2
  for who in "${labels[@]}"; do
    run "$who" "search$size" "$size" "$probe" --librarian --search "$rounds" -- "${app[$who]}" "${standalone_args[@]}"
  done
done

load_after="$(cut -d ' ' -f 1-3 /proc/loadavg)"
load_range="$(sort -g "$loads" | awk 'NR == 1 { min = $1 } { max = $1; v[NR] = $1 } END { printf "%s to %s (median %s)", min, max, v[int((NR + 1) / 2)] }')"

# ---------------------------------------------------------------------------
# The table.

# values LABEL KIND NAME [FIELD]: one value per line.
values() {
  awk -v l="$1" -v k="$2" -v n="$3" -v f="${4:-4}" '$1 == l && $2 == k && $3 == n { print $f }' "$results"
}
# stats FORMAT: min / median / max of the numbers on stdin, or "–".
stats() {
  sort -g | awk -v fmt="$1" '
    { v[NR] = $1 }
    END {
      if (NR == 0) { print "–"; exit }
      m = (NR % 2) ? v[(NR + 1) / 2] : (v[NR / 2] + v[NR / 2 + 1]) / 2
      printf fmt " / " fmt " / " fmt " (%d)\n", v[1], m, v[NR], NR
    }'
}
cell() {  # LABEL KIND NAME FORMAT [FIELD]
  values "$1" "$2" "$3" "${5:-4}" | stats "$4"
}
# The editor's opens: the first in each process, or the later ones.
opens() {  # LABEL first|later FIELD FORMAT
  awk -v l="$1" -v which="$2" -v f="$3" '$1 == l && $2 == "editor" && $3 == "open" && ((which == "first") == ($4 == 1)) { print $f }' "$results" | stats "$4"
}
gaps() {  # LABEL KIND
  awk -v l="$1" -v k="$2" '$1 == l && $2 == k && $3 == "search_ms" { print $4 - $5 }' "$results" | stats "%.1f"
}
row() {  # measure, goal, then one cell per build and the empty window's
  local measure="$1" goal="$2"
  shift 2
  local line="| $measure |"
  for c in "$@"; do line+=" $c |"; done
  printf '%s %s |\n' "$line" "$goal"
}
per_build() {  # function and arguments after the label, for every build
  local f="$1"
  shift
  for who in "${labels[@]}"; do "$f" "$who" "$@"; done
}

{
  echo
  echo "Measured $(date -u '+%Y-%m-%d %H:%M UTC') on $(nproc) cores; load average (1, 5, 15 min) before: $load_before; after: $load_after;"
  echo "1-minute load average as each program started: $load_range."
  echo
  header="| measure |"
  sep="|---|"
  for who in "${labels[@]}"; do header+=" ${title[$who]} |"; sep+="---|"; done
  echo "$header empty JUCE window or plug-in | goal |"
  echo "$sep---|---|"
  cells=()
  for kind in "${start_kinds[@]}"; do
    size="${kind#*-}"
    case "$kind" in
      first-*) what="first start (hint), library of $size presets" ;;
      sim-*)   what="--simulator, library of $size presets" ;;
      knob-*)  what="--simulator, pointer over a knob" ;;
    esac
    mapfile -t cells < <(per_build cell "start-$kind" first_frame_ms "%.0f")
    row "standalone start to first frame on screen (ms), $what" "at most 2 x the empty window" "${cells[@]}" "$(cell empty start first_frame_ms "%.0f")"
    mapfile -t cells < <(per_build cell "start-$kind" first_frame_cpu_s "%.2f")
    row "... CPU used until the first frame (s)" "" "${cells[@]}" "$(cell empty start first_frame_cpu_s "%.2f")"
    case "$kind" in knob-*) continue ;; esac
    mapfile -t cells < <(per_build cell "start-$kind" sound_shown_ms "%.0f")
    row "... the main page's knobs and switches still changing after it (ms)" "0" "${cells[@]}" ""
    mapfile -t cells < <(per_build cell "start-$kind" first_frame_wrong_pixels "%.0f")
    row "... their pixels it showed otherwise than 1.5 s later" "0" "${cells[@]}" ""
    mapfile -t cells < <(per_build cell "start-$kind" first_frame_lamp_pixels "%.0f")
    row "... MIDI lamps' pixels it showed otherwise than 1.5 s later" "0" "${cells[@]}" ""
    mapfile -t cells < <(per_build cell "start-$kind" display_text_pixels "%.0f" 4)
    row "... text pixels in the category display in it" "as 1.5 s later" "${cells[@]}" ""
    mapfile -t cells < <(per_build cell "start-$kind" display_text_pixels "%.0f" 5)
    row "... and 1.5 s later" "" "${cells[@]}" ""
  done
  mapfile -t cells < <(per_build cell firstkey search_ms "%.1f" 5)
  row "first keystroke of a process (--simulator, $idle_library presets): the letter's echo (ms)" "" "${cells[@]}" ""
  mapfile -t cells < <(per_build cell firstkey search_ms "%.1f" 4)
  row "... the table's rows (ms)" "" "${cells[@]}" ""
  mapfile -t cells < <(per_build opens first 6 "%.0f")
  row "plug-in editor, first open in a process, until on screen (ms)" "under 200 ms" "${cells[@]}" ""
  mapfile -t cells < <(per_build opens first 5 "%.0f")
  row "... of which createEditor (ms)" "" "${cells[@]}" ""
  mapfile -t cells < <(per_build opens later 6 "%.0f")
  row "plug-in editor, later opens, until on screen (ms)" "under 100 ms" "${cells[@]}" ""
  mapfile -t cells < <(per_build opens later 5 "%.0f")
  row "... of which createEditor (ms)" "" "${cells[@]}" ""
  for size in $close_sizes; do
    goal=""
    [ "$size" -gt 0 ] && goal="as with 0 presets"
    mapfile -t cells < <(per_build cell "close-$size" close "%.0f" 5)
    row "plug-in editor closed 0.3 s after it showed, library of $size presets: the close (ms)" "$goal" "${cells[@]}" "$(cell empty close-0 close "%.0f" 5)"
  done
  for size in $stall_sizes; do
    goal=""
    [ "$size" -gt 0 ] && goal="as with 0 presets"
    mapfile -t cells < <(per_build cell "stall-$size" idle "%.0f" 5)
    row "plug-in editor open ${stall_seconds} s with no input, library of $size presets: longest message-thread wait (ms)" "$goal" "${cells[@]}" "$(cell empty stall-0 idle "%.0f" 5)"
    mapfile -t cells < <(per_build cell "stall-$size" idle "%.1f" 6)
    row "... 99th percentile (ms)" "" "${cells[@]}" "$(cell empty stall-0 idle "%.1f" 6)"
  done
  mapfile -t cells < <(per_build cell idle idle_cpu_percent "%.2f")
  row "idle CPU, main page (% of a core, ${idle_seconds} s)" "within 0.5 point of the empty window" "${cells[@]}" "$(cell empty idle idle_cpu_percent "%.2f")"
  mapfile -t cells < <(per_build cell idle_librarian idle_cpu_percent "%.2f")
  row "idle CPU, librarian with $idle_library presets (%)" "within 0.5 point of the empty window" "${cells[@]}" "$(cell empty idle idle_cpu_percent "%.2f")"
  for size in $search_sizes; do
    goal="under 16 ms above the echo"
    [ "$size" -gt 10000 ] && goal="under 33 ms above the echo"
    mapfile -t cells < <(per_build cell "search$size" search_ms "%.1f" 4)
    row "search keystroke, $size presets: rows on screen (ms)" "" "${cells[@]}" ""
    mapfile -t cells < <(per_build cell "search$size" search_ms "%.1f" 5)
    row "... the typed letter's echo in the field (ms)" "" "${cells[@]}" ""
    mapfile -t cells < <(per_build gaps "search$size")
    row "... rows above echo (ms)" "$goal" "${cells[@]}" ""
  done
  echo
  echo "Cells: min / median / max (number of samples)."
}
