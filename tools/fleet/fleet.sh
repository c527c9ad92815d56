#!/usr/bin/env bash
# A fleet on one machine: a cluster of three central RabbitMQ nodes (MQTT over
# mutual TLS only, the user taken from each certificate, topic permissions per
# device, TLS between the nodes, as the package's central example sets them;
# --central mosquitto: three separate mosquitto brokers) with their own ports,
# node names and epmd, and N device stacks bridged to them (mosquitto
# with the package's bridge and the device's own certificate, the program on
# the offscreen platform, the device-service simulator), the scenarios and the
# locks run against it and their figures printed. Everything on 127.0.0.1, in
# a folder of its own under the build folder, stopped and removed at the end
# whatever happens. Exits non-zero when a device went missing or a lock held
# nothing back.
#
#     bash tools/fleet/fleet.sh                 # 50 devices, locked
#     bash tools/fleet/fleet.sh --open          # the same in plain MQTT, for comparison
#     bash tools/fleet/fleet.sh --devices 5 --outage 20 --window 8
#     bash tools/fleet/fleet.sh --help          # every option
#
# Needs root: apt-get the first time, the keys owned by the brokers' user as
# on a device, and tcpdump on the loopback.
set -euo pipefail
root="$(cd "$(dirname "$0")/../.." && pwd)"
build="${BUILD_DIR:-$root/build}"
# Debian's interpreter, which has Debian's paho-mqtt.
python=/usr/bin/python3

need=()
for p in mosquitto openssl tcpdump python3-paho-mqtt rabbitmq-server; do
    dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || need+=("$p")
done
if [ ${#need[@]} -gt 0 ]; then
    sudo=""; [ "$(id -u)" = 0 ] || sudo="sudo"
    $sudo apt-get update -q >/dev/null
    $sudo apt-get install -y -q --no-install-recommends "${need[@]}" >/dev/null
    # The run starts nodes of its own; the machine's broker installed just now is not wanted.
    if [[ " ${need[*]} " == *" rabbitmq-server "* ]] && [ -d /run/systemd/system ]; then
        $sudo systemctl disable --now rabbitmq-server.service || true
    fi
fi
if [ ! -f "$build/CMakeCache.txt" ]; then
    bash "$root/scripts/install-deps.sh"
    cmake -S "$root" -B "$build" -DTALLYPORT_WERROR=ON >/dev/null
fi
cmake --build "$build" -j"$(nproc)" --target tallyport tallyport-sim >/dev/null

# The program cleans up after itself; should it be killed outright, what its
# record names (and is still the process it started) is stopped here and the
# folder removed.
"$python" "$root/tools/fleet/fleet.py" --build "$build" "$@" &
pid=$!
reaped=0
leftover() {
    trap - EXIT INT TERM
    # Until it is reaped the number is still the child's; after, it may be
    # anyone's, and nothing is sent.
    if [ "$reaped" = 0 ]; then
        kill -TERM "$pid" 2>/dev/null && wait "$pid" 2>/dev/null
    fi
    keep=()
    case " $* " in *" --keep "*) keep=(--keep) ;; esac
    run="$build/fleet/run-$pid"
    [ ! -d "$run" ] || "$python" "$root/tools/fleet/fleet.py" --sweep "$run" "${keep[@]}"
    return 0
}
trap 'leftover "$@"' EXIT
trap 'exit 130' INT TERM
status=0
wait "$pid" || status=$?
reaped=1
exit "$status"
