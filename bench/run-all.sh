#!/usr/bin/env bash
# Runs every benchmark under a virtual display, first with the OpenGL renderer
# (the budgets hold for it), then with the software renderer of a board
# without a GPU. Every program prints its rows beside the floor measured in
# the same run, the load average, and whether each budget is met.
#
#   bench/run-all.sh [build dir]        (default: build)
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

# Runs one program, its standard error to the log, its own lines of the
# screens' log left out of what it prints.
run() {
    local name="$1"
    shift
    echo "== $name" >>"$errors"
    if ! "$@" 2>>"$errors" | { grep -v '^\[' || true; }; then
        failed+=("$name")
    fi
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
done
echo "standard error of the benchmarks and their children: $errors"
if [ ${#failed[@]} -gt 0 ]; then
    echo "FAILED: ${failed[*]}"
    exit 1
fi
