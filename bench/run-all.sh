#!/usr/bin/env bash
# Runs every benchmark under a virtual display, first with the OpenGL renderer,
# then with the software renderer of a board without a GPU.
#
# The verdict is the counted rows': bench_screens --counted runs the screens'
# rows under callgrind and judges the instructions they execute, which the
# other programs of a shared machine cannot move. The wall-clock rows follow
# as a second opinion: every program prints them beside the floor measured in
# the same run, with NOISY where the floor itself moved more than the budget
# in that run, and their verdicts are listed apart without deciding anything.
# The event log and MQTT rows need no renderer: measured once, they stand on
# both lines.
#
#   bench/run-all.sh [build dir]        (default: build)
#   COUNTED_RUNS=5                      counted runs per renderer (about 5
#                                       minutes each on a quiet machine)
#
# What the programs and their children write to the standard error (the
# screens' own log lines among it) goes to bench-errors.log in the build dir;
# a program that fails is named at the end, and the others still run.
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
build="$(cd "${1:-$root/build}" && pwd)"
display=(xvfb-run -a -s "-screen 0 1280x1024x24")
errors="$build/bench-errors.log"
: >"$errors"
failed=()
printed="$(mktemp -d)"
trap 'rm -rf "$printed"' EXIT

# Runs one program, its standard error to the log, its own lines of the
# screens' log left out of what it prints; what it prints is kept under its
# name for the verdicts.
run() {
    local name="$1"
    shift
    echo "== $name" >>"$errors"
    if ! "$@" 2>>"$errors" | { grep --line-buffered -v '^\[' || true; } | tee "$printed/$name"; then
        failed+=("$name")
    fi
}

# The verdicts one program printed, "row: VERDICT" a line. A row is named by
# its text up to the figures (the first colon or run of blanks), after the
# section it stands in where a program repeats a row per section.
verdicts() {
    local name="$1"
    if [ ! -s "$printed/$name" ]; then
        echo "${name% (*)}: NOT RUN"
        return
    fi
    awk -v program="${name% (*)}" '
        /^ *bursts of [0-9]+:$/ { section = $0; gsub(/^ +|:$/, "", section); next }
        match($0, /: (MET|MISSED|NOT MEASURED)/) {
            verdict = substr($0, RSTART + 2, RLENGTH - 2)
            row = $0
            sub(/^ +/, "", row)
            sub(/(:|  ).*/, "", row)
            if (row ~ /^p99 MqttClient/ && section != "")
                row = row " (" section ")"
            flag = $0 ~ /NOISY/ ? " (NOISY)" : $0 ~ /UNSTABLE/ ? " (UNSTABLE)" : ""
            print program " " row ": " verdict flag
        }' "$printed/$name"
}

# One line: every row's verdict, and how many were missed.
summary() {
    local label="$1"
    shift
    local rows=()
    local name
    for name in "$@"; do
        mapfile -t -O "${#rows[@]}" rows < <(verdicts "$name")
    done
    local missed=0
    local row
    for row in "${rows[@]}"; do
        [[ "$row" == *": MET" ]] || missed=$((missed + 1))
    done
    local joined
    joined="$(printf '%s; ' "${rows[@]}")"
    echo "$label: ${#rows[@]} rows, $missed not met -- ${joined%; }"
}

echo "== event log (no renderer)"
run "event log" "$build/bench/eventlog/bench_eventlog"
echo "== MQTT receive (no renderer)"
run "MQTT receive" "$build/bench/mqtt/bench_mqtt"
for backend in "" software; do
    echo "== renderer: ${backend:-OpenGL}"
    run "feedback (${backend:-OpenGL})" env QT_QUICK_BACKEND="$backend" "${display[@]}" \
        "$build/bench/feedback/bench_feedback"
    run "screens (${backend:-OpenGL})" env QT_QUICK_BACKEND="$backend" "${display[@]}" \
        "$build/bench/screens/bench_screens"
    run "counted (${backend:-OpenGL})" env QT_QUICK_BACKEND="$backend" "${display[@]}" \
        "$build/bench/screens/bench_screens" --counted "${COUNTED_RUNS:-5}"
done
echo "standard error of the benchmarks and their children: $errors"
echo "== wall clock, a second opinion (NOISY: the floor moved more than the budget in this run)"
for renderer in OpenGL software; do
    summary "wall clock $renderer" "event log" "MQTT receive" "feedback ($renderer)" "screens ($renderer)"
done
echo "== verdicts (counted)"
for renderer in OpenGL software; do
    summary "$renderer" "counted ($renderer)"
done
if [ ${#failed[@]} -gt 0 ]; then
    echo "FAILED: ${failed[*]}"
    exit 1
fi
