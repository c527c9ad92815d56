#!/usr/bin/env bash
# A fleet on one machine: a central cluster of three broker nodes and N device
# stacks bridged to it (mosquitto with the package's bridge, the program on the
# offscreen platform, the device-service simulator), the scenarios run against
# it and their figures printed. Everything on 127.0.0.1, in a folder of its own
# under the build folder, stopped and removed at the end whatever happens.
#
#     bash tools/fleet/fleet.sh                 # 50 devices
#     bash tools/fleet/fleet.sh --devices 4 --outage 20 --window 10
#     bash tools/fleet/fleet.sh --help          # every option
#
# Needs root the first time (apt-get) and to run the broker nodes as their
# own system user.
set -euo pipefail
root="$(cd "$(dirname "$0")/../.." && pwd)"
build="${BUILD_DIR:-$root/build}"

if [ ! -x /usr/lib/rabbitmq/bin/rabbitmq-server ]; then
    sudo=""; [ "$(id -u)" = 0 ] || sudo="sudo"
    $sudo apt-get update -q >/dev/null
    $sudo apt-get install -y -q --no-install-recommends rabbitmq-server >/dev/null
fi
if [ ! -f "$build/CMakeCache.txt" ]; then
    bash "$root/scripts/install-deps.sh"
    cmake -S "$root" -B "$build" -DTALLYPORT_WERROR=ON >/dev/null
fi
cmake --build "$build" -j"$(nproc)" --target tallyport tallyport-sim >/dev/null

# The program cleans up after itself; should it be killed outright, what its
# record names is stopped here and the folder removed.
python3 "$root/tools/fleet/fleet.py" --build "$build" "$@" &
pid=$!
leftover() {
    trap - EXIT INT TERM
    kill -TERM "$pid" 2>/dev/null && wait "$pid" 2>/dev/null
    keep=()
    case " $* " in *" --keep "*) keep=(--keep) ;; esac
    run="$build/fleet/run-$pid"
    [ ! -d "$run" ] || python3 "$root/tools/fleet/fleet.py" --sweep "$run" "${keep[@]}"
    return 0
}
trap 'leftover "$@"' EXIT
trap 'exit 130' INT TERM
wait "$pid"
