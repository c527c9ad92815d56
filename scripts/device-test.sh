#!/usr/bin/env bash
# Boots the package on an emulated validator and tests it there, under a real
# systemd, with the screens drawn on an emulated display:
#
#     bash scripts/device-test.sh            # amd64
#     bash scripts/device-test.sh arm64      # the package of scripts/cross-build.sh
#     bash scripts/device-test.sh amd64 1 4  # only some of the tests
#
# The disk image (Debian 12, the package's dependencies, mosquitto, a kernel) is
# made once with mmdebstrap from Debian's mirror and kept in build/device/
# ($DEVICE_CACHE); it is made again when what goes into it changes. Each run
# boots a copy-on-write layer over it, so the image itself is never changed.
# QEMU runs without acceleration, niced, with its serial console in a file and
# its monitor on a unix socket (screendump, system_reset, mouse input); the
# machine's only network is QEMU's user network without a route out, with the
# machine's ssh port forwarded to a loopback port. Screens captured from the
# emulated display go to build/device/<arch>/screens/. Nothing is mounted on
# the host; QEMU is stopped when the script ends, however it ends.
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
arch="${1:-amd64}"
shift || true
only=("$@")
cache="${DEVICE_CACHE:-$root/build/device}"
work="$cache/$arch"
screens="$work/screens"
build="${BUILD_DIR:-$root/build}"
mirror="${DEVICE_MIRROR:-http://deb.debian.org/debian}"
# Debian's Python, which has the imaging module the captures are compared with.
py=/usr/bin/python3
version="$(bash "$root/scripts/package-version.sh")"

case "$arch" in
amd64)
    qemu=(qemu-system-x86_64 -machine q35 -cpu max)
    console=ttyS0
    deb="${PACKAGE_DIR:-$root/build/package}/tallyport_${version}_amd64.deb"
    sim="$build/tools/simulator/tallyport-sim"
    ;;
arm64)
    # Pointer authentication with QEMU's own cipher instead of the
    # architecture's, which without acceleration costs much of the time.
    qemu=(qemu-system-aarch64 -machine virt -cpu max,pauth-impdef=on)
    console=ttyAMA0
    deb="${PACKAGE_DIR:-$root/build/cross/package}/tallyport_${version}_arm64.deb"
    sim="${CROSS_DIR:-$root/build/cross}/arm64/tools/simulator/tallyport-sim"
    ;;
*)
    echo "device-test: unknown architecture $arch (amd64 or arm64)" >&2
    exit 2
    ;;
esac

for tool in mmdebstrap "${qemu[0]}" qemu-img socat ssh mkfs.ext4; do
    command -v "$tool" >/dev/null || {
        echo "device-test: $tool missing: apt-get install mmdebstrap qemu-system qemu-utils socat openssh-client e2fsprogs" >&2
        exit 1
    }
done
[ -f "$deb" ] || { echo "device-test: $deb missing: run scripts/package.sh (arm64: scripts/cross-build.sh arm64 --package)" >&2; exit 1; }
[ -x "$sim" ] || { echo "device-test: simulator $sim missing: run scripts/build.sh (arm64: scripts/cross-build.sh arm64)" >&2; exit 1; }
mkdir -p "$work" "$screens"

# ---------------------------------------------------------------- the image
key="$cache/id_ed25519"
[ -f "$key" ] || ssh-keygen -q -t ed25519 -N '' -C device-test -f "$key"

# What the package depends on (first of each alternative, without versions),
# what the device runs beside it, and what the tests use in the machine.
mapfile -t depends < <(dpkg-deb -f "$deb" Depends | tr ',' '\n' | sed 's/|.*//; s/(.*)//; s/[[:space:]]//g' | grep .)
packages=(systemd-sysv udev kmod "linux-image-$arch" openssh-server iproute2 procps
    mosquitto mosquitto-clients
    # The GPU-less display: Mesa's software rasteriser behind EGL and GBM.
    libgl1-mesa-dri libegl-mesa0 libgbm1 libgles2
    # Debian's on-screen keyboard, which the screens' keyboard module is built on.
    qml-module-qtquick-virtualkeyboard qtvirtualkeyboard-plugin
    "${depends[@]}")
imagekey="$( (printf '%s\n' "$arch" "$mirror" "${packages[@]}" | sort; cat "$root/scripts/device/setup.sh" "$root/scripts/device/customize.sh") | sha256sum | cut -c1-16)"
image="$work/image-$imagekey"

# The package scripts of another architecture's image run under qemu-user,
# which the kernel starts for their programs only when told to. Registered for
# the making of the image only, under a name of its own ("F": the emulator is
# opened now, so it also serves in the image's chroot); a handler the machine
# already has is used as it is.
emulator=
register_emulator() {
    local fs=/proc/sys/fs/binfmt_misc qemu_arch conf
    case "$arch" in
    arm64) qemu_arch=aarch64 ;;
    *) qemu_arch=$arch ;;
    esac
    [ "$arch" != "$(dpkg --print-architecture)" ] || return 0
    [ -e "$fs/register" ] || mount -t binfmt_misc binfmt_misc "$fs"
    [ ! -e "$fs/qemu-$qemu_arch" ] || return 0
    conf=/usr/lib/binfmt.d/qemu-$qemu_arch.conf
    [ -f "$conf" ] || { echo "device-test: $conf missing: apt-get install qemu-user-static" >&2; exit 1; }
    emulator="$fs/tallyport-device-qemu-$qemu_arch"
    [ ! -e "$emulator" ] || echo -1 > "$emulator"
    sed "s/^:qemu-$qemu_arch:/:tallyport-device-qemu-$qemu_arch:/" "$conf" > "$fs/register"
}
unregister_emulator() {
    [ -z "$emulator" ] || [ ! -e "$emulator" ] || echo -1 > "$emulator"
    emulator=
}

make_image() {
    local tree="$work/tree" raw="$work/image.raw"
    rm -rf "$tree" "$raw" "$image.part"
    register_emulator
    trap unregister_emulator EXIT
    echo "device-test: making the $arch image ($(echo "${packages[@]}" | wc -w) packages from $mirror)"
    local start=$SECONDS
    nice mmdebstrap --quiet --variant=minbase --arch="$arch" \
        --include="$(IFS=,; echo "${packages[*]}")" \
        --setup-hook="sh '$root/scripts/device/setup.sh' \"\$1\"" \
        --customize-hook="sh '$root/scripts/device/customize.sh' \"\$1\" '$key.pub'" \
        bookworm "$tree" "$mirror" > "$work/mmdebstrap.log" 2>&1 || {
        tail -n 20 "$work/mmdebstrap.log" >&2
        rm -rf "$tree"
        echo "device-test: mmdebstrap failed, log in $work/mmdebstrap.log" >&2
        exit 1
    }
    unregister_emulator
    trap - EXIT
    mkdir -p "$image.part"
    cp "$tree"/boot/vmlinuz-* "$image.part/vmlinuz"
    cp "$tree"/boot/initrd.img-* "$image.part/initrd.img"
    # The file system is filled from the tree as it is: no loop device, no mount.
    mkfs.ext4 -q -F -L root -d "$tree" "$raw" 4G >> "$work/mmdebstrap.log" 2>&1
    qemu-img convert -O qcow2 "$raw" "$image.part/disk.qcow2"
    rm -rf "$tree" "$raw"
    mv "$image.part" "$image"
    echo "device-test: image made in $((SECONDS - start)) s ($(du -sm "$image" | cut -f1) MiB)"
}
if [ ! -f "$image/disk.qcow2" ]; then
    make_image
else
    echo "device-test: reusing the $arch image $image"
fi
# Images made for earlier package lists are of no further use.
find "$work" -maxdepth 1 -name 'image-*' ! -path "$image" -exec rm -rf {} +

# ---------------------------------------------------------- the machine
run="$work/run"
# DEVICE_REUSE=1 boots the machine of the last run as it was left (to look
# again at one test); otherwise the package is installed on a fresh machine.
if [ "${DEVICE_REUSE:-0}" = 1 ] && [ -f "$run/disk.qcow2" ]; then
    find "$run" -mindepth 1 ! -name disk.qcow2 -delete
else
    rm -rf "$run"
fi
mkdir -p "$run"
monitor="$run/monitor.sock"
qmp="$run/qmp.sock"
serial="$run/serial.log"
qemu_pid=
boot_start=

stop_machine() {
    if [ -n "$qemu_pid" ] && kill -0 "$qemu_pid" 2>/dev/null; then
        kill "$qemu_pid" 2>/dev/null || true
        for _ in $(seq 50); do kill -0 "$qemu_pid" 2>/dev/null || break; sleep 0.1; done
        kill -9 "$qemu_pid" 2>/dev/null || true
    fi
    [ -z "$qemu_pid" ] || wait "$qemu_pid" 2>/dev/null || true
    qemu_pid=
}
cleanup() {
    stop_machine
    rm -f "$monitor" "$qmp"
}
trap cleanup EXIT
trap 'exit 130' INT TERM

free_port() { "$py" -c 'import socket; s=socket.socket(); s.bind(("127.0.0.1",0)); print(s.getsockname()[1])'; }

# Starts the machine on the layer over the image (a new layer with "fresh").
start_machine() {
    if [ "${1:-}" = fresh ] || [ ! -f "$run/disk.qcow2" ]; then
        rm -f "$run/disk.qcow2"
        qemu-img create -q -f qcow2 -b "$image/disk.qcow2" -F qcow2 "$run/disk.qcow2"
    fi
    ssh_port=$(free_port)
    : > "$serial"
    boot_start=$(date +%s.%N)
    nice -n 10 "${qemu[@]}" -smp 2 -m 1536 -nodefaults -no-user-config \
        -kernel "$image/vmlinuz" -initrd "$image/initrd.img" \
        -append "root=/dev/vda rw console=$console vt.global_cursor_default=0 ${KERNEL_ARGS:-}" \
        -drive "file=$run/disk.qcow2,if=virtio,format=qcow2" \
        -netdev "user,id=net0,restrict=on,hostfwd=tcp:127.0.0.1:$ssh_port-:22" \
        -device virtio-net-pci,netdev=net0 \
        -device virtio-gpu-pci,xres=480,yres=800 \
        -device qemu-xhci -device usb-tablet \
        -display none -serial "file:$serial" \
        -monitor "unix:$monitor,server=on,wait=off" \
        -qmp "unix:$qmp,server=on,wait=off" \
        > "$run/qemu.log" 2>&1 &
    qemu_pid=$!
}

# A command in the machine, as root.
guest() {
    ssh -q -F none -i "$key" -p "$ssh_port" -o StrictHostKeyChecking=no -o UserKnownHostsFile=/dev/null \
        -o ConnectTimeout=10 -o BatchMode=yes root@127.0.0.1 "$@"
}
copy_in() { # file, destination in the machine
    scp -q -F none -i "$key" -P "$ssh_port" -o StrictHostKeyChecking=no -o UserKnownHostsFile=/dev/null \
        -o BatchMode=yes "$1" "root@127.0.0.1:$2"
}
# A command for the QEMU monitor; its answer on standard output.
monitor() { printf '%s\n' "$*" | socat -t 3 - "UNIX-CONNECT:$monitor" | tr -d '\r' | grep -v '^(qemu)\|^QEMU ' || true; }

# Waits until the machine answers over ssh; the seconds since power-on on stdout.
wait_for_machine() {
    local deadline=$((SECONDS + ${1:-600}))
    until guest true 2>/dev/null; do
        kill -0 "$qemu_pid" 2>/dev/null || { echo "device-test: QEMU ended, see $run/qemu.log" >&2; return 1; }
        [ $SECONDS -lt $deadline ] || { echo "device-test: no answer from the machine, console in $serial" >&2; return 1; }
        sleep 2
    done
}

screendump() { # name: the emulated display, as build/device/<arch>/screens/<name>.png
    local ppm="$run/$1.ppm"
    rm -f "$ppm"
    monitor "screendump $ppm" >/dev/null
    for _ in $(seq 50); do [ -s "$ppm" ] && break; sleep 0.1; done
    "$py" -c 'import sys; from PIL import Image; Image.open(sys.argv[1]).save(sys.argv[2])' "$ppm" "$screens/$1.png"
    rm -f "$ppm"
    echo "$screens/$1.png"
}

# ------------------------------------------------------------------ tests
failures=0
check() { # description, command...
    local what="$1"
    shift
    if "$@" >/dev/null 2>&1; then
        echo "  ok   $what"
    else
        echo "  FAIL $what"
        failures=$((failures + 1))
    fi
}
wanted() { [ ${#only[@]} -eq 0 ] || [[ " ${only[*]} " == *" $1 "* ]]; }

# Installs the simulator and the package on a fresh machine, which then stays
# installed on the layer for the boots after.
install_package() {
    echo "device-test: install $(basename "$deb"), mosquitto and the simulator"
    start_machine fresh
    wait_for_machine
    copy_in "$sim" /usr/local/bin/tallyport-sim
    copy_in "$deb" /root/
    guest "cat > /etc/systemd/system/tallyport-sim.service" <<'UNIT'
[Unit]
Description=Simulated device services of the validator
After=mosquitto.service
Wants=mosquitto.service

[Service]
ExecStart=/usr/local/bin/tallyport-sim --manual
Restart=always
RestartSec=1s

[Install]
WantedBy=multi-user.target
UNIT
    guest systemctl enable --now mosquitto.service tallyport-sim.service >/dev/null 2>&1
    guest "DEBIAN_FRONTEND=noninteractive apt-get install -y -q /root/$(basename "$deb")" > "$run/install.log" 2>&1 || {
        cat "$run/install.log" >&2
        return 1
    }
    guest systemctl poweroff >/dev/null 2>&1 || true
    wait "$qemu_pid" 2>/dev/null || true
    qemu_pid=
}

# Power-on, then waits for the service to be active (READY=1 received).
boot() {
    start_machine
    # The first kernel line marks the end of the firmware's part of the boot.
    kernel_at=
    local deadline=$((SECONDS + 600))
    while [ -z "$kernel_at" ] && [ $SECONDS -lt $deadline ]; do
        grep -qa 'Linux version' "$serial" && kernel_at=$(date +%s.%N)
        sleep 0.05
    done
    wait_for_machine
}

test_1() {
    echo "device-test: 1. it starts as a device starts"
    boot
    local active=
    for _ in $(seq 120); do
        active=$(guest systemctl is-active tallyport.service || true)
        [ "$active" = activating ] || break
        sleep 2
    done
    check "service is active" test "$active" = active
    guest journalctl -b --no-pager -o short-monotonic > "$run/test1-boot-journal.txt" || true
    local props
    props=$(guest systemctl show tallyport.service -p ExecMainStartTimestampMonotonic \
        -p ActiveEnterTimestampMonotonic -p NRestarts -p StatusErrno)
    echo "$props" > "$run/test1-props"
    local started ready
    started=$(sed -n 's/^ExecMainStartTimestampMonotonic=//p' <<< "$props")
    ready=$(sed -n 's/^ActiveEnterTimestampMonotonic=//p' <<< "$props")
    check "systemd got READY=1 (active after a start of its own)" test "${ready:-0}" -gt "${started:-0}"
    local firmware
    firmware=$("$py" -c "print(f'{$kernel_at - $boot_start:.1f}')")
    echo "  figure: power-on to first frame $("$py" -c "print(f'{$firmware + $ready / 1e6:.1f}')") s" \
        "(firmware and kernel loading $firmware s, kernel start to READY=1 $("$py" -c "print(f'{$ready / 1e6:.1f}')") s)"
    echo "  figure: service start to READY=1 $("$py" -c "print(f'{($ready - $started) / 1e6:.2f}')") s"
    local shot
    shot=$(screendump test1-first-frame)
    echo "  screen: $shot"
    # The simulator's idle board leads to the scan screens.
    for _ in $(seq 60); do
        guest "journalctl -b -u tallyport.service -q -o cat | grep -q 'Setting screen : ScanScreens'" && break
        sleep 2
    done
    sleep 3
    # The capture tests' scan screens, drawn as this platform draws them: the
    # software renderer's where the board draws without OpenGL.
    local refs="$build/screenshots" platform best=0 same r try found=0
    platform=$(guest "sed -n 's/^QT_QPA_PLATFORM=//p' /etc/default/tallyport")
    [ "$platform" != linuxfb ] || refs="$refs/software"
    # The scan screen's hand brings the card to the reader and back: a picture
    # taken while it moves matches less. A few pictures, a second or two apart,
    # until one shows it at rest as the capture tests do.
    for try in 1 2 3 4 5 6; do
        shot=$(screendump test1-scan)
        for r in card ticket; do
            [ -f "$refs/el_GR-ScanScreens-$r.png" ] || continue
            found=1
            same=$("$py" "$root/scripts/device/compare.py" "$shot" "$refs/el_GR-ScanScreens-$r.png")
            echo "  figure: $same of the pixels as in the capture tests' el_GR-ScanScreens-$r.png ($platform, picture $try)"
            best=$("$py" -c "print(max($best, ${same%\%}))")
        done
        [ "$found" = 1 ] && "$py" -c "import sys; sys.exit($best < 92)" && break
        [ "$found" = 1 ] || break
        sleep 1.5
    done
    echo "  screen: $shot"
    if [ "$best" != 0 ]; then
        # A black or unchanged console screen matches about 80%.
        check "display shows the scan screen of the capture tests" "$py" -c "import sys; sys.exit($best < 92)"
    else
        echo "  skip comparison: no scan screens in $refs (run tst_ScreenCapture there)"
    fi
    guest journalctl -b -u tallyport.service -o short-monotonic --no-pager > "$run/test1-journal.txt" || true
    echo "  journal of the service in $run/test1-journal.txt; lines by priority:"
    local p n names=(emerg alert crit err warning notice info debug)
    for p in 0 1 2 3 4 5 6 7; do
        n=$(guest "journalctl -b -u tallyport.service -p $p..$p -q --no-pager -o cat | wc -l")
        [ "$n" = 0 ] || echo "    ${names[$p]}: $n"
    done
    check "program's lines in the journal at info" \
        guest "journalctl -b -u tallyport.service -p info..info -q -o cat | grep -q '\[MainWindow\]\|Application started\|\['"
    # Asked again now: a program that is killed after READY=1 (its watchdog
    # missed while the screens are built) is active a moment after the start.
    local restarts
    restarts=$(guest systemctl show tallyport.service -p NRestarts --value)
    check "no restart of the service (${restarts:-?} restarts)" test "$restarts" = 0
    grep -E 'Watchdog timeout|Main process exited|Scheduled restart' "$run/test1-journal.txt" | sed 's/^/    /' | cut -c1-150 || true
}


# An answered configuration change: published to the program's "/config/set",
# answered by its "/config" with the new value.
config_set() { # json, text the answer must hold
    # Only a program connected to the broker hears it: after a start that
    # takes half a minute here.
    local _
    for _ in $(seq 60); do
        guest "journalctl -q -o cat _PID=\$(systemctl show tallyport.service -p MainPID --value) | grep -q \"Subscribing to 'vorn/ui/config/set'\"" && break
        sleep 2
    done
    guest "mosquitto_sub -h 127.0.0.1 -t vorn/ui/config -C 1 -W 20 > /tmp/answer & sleep 1;
        mosquitto_pub -h 127.0.0.1 -t vorn/ui/config/set -m '$1'; wait; grep -q '$2' /tmp/answer"
}
main_pid() { guest systemctl show tallyport.service -p MainPID --value; }
wait_active() { # the service active with a process other than the one given
    local deadline=$((SECONDS + ${2:-180})) pid
    while [ $SECONDS -lt $deadline ]; do
        pid=$(main_pid)
        if [ "$(guest systemctl is-active tallyport.service)" = active ] && [ "$pid" != 0 ] && [ "$pid" != "${1:-0}" ]; then
            return 0
        fi
        sleep 1
    done
    return 1
}
events() { guest "grep -a '^size=' /var/lib/tallyport/events.ini | tail -n 1 | cut -d= -f2" || true; }

# Starts the service again with another platform in /etc/default/tallyport;
# prints the seconds from start to READY=1.
restart_with() { # platform
    guest "sed -i 's/^#\?QT_QPA_PLATFORM=.*/QT_QPA_PLATFORM=$1/' /etc/default/tallyport; systemctl reset-failed tallyport.service; systemctl restart tallyport.service" || true
    guest systemctl show tallyport.service -p ExecMainStartTimestampMonotonic -p ActiveEnterTimestampMonotonic \
        | sort | cut -d= -f2 | tr '\n' ' ' | "$py" -c 'import sys; a, s = map(int, sys.stdin.read().split()); print(f"{(a - s) / 1e6:.2f}" if a > s else "never")'
}

test_2() {
    echo "device-test: 2. the platform default"
    [ -n "$qemu_pid" ] || boot
    wait_active 0 || true
    local packaged
    packaged=$(guest "sed -n 's/^QT_QPA_PLATFORM=//p' /etc/default/tallyport")
    echo "  packaged default: ${packaged:-none}"
    local platform ready
    for platform in eglfs linuxfb; do
        ready=$(restart_with "$platform")
        echo "  figure: $platform: service start to READY=1 $ready s," \
            "$(guest "journalctl -b -u tallyport.service -q -o cat --since=-60s | grep -o 'No OpenGL context[^:]*\|software renderer\|GL_RENDERER.*' | sort -u | tr '\n' ' '")"
        sleep 4
        echo "  screen: $(screendump "test2-$platform")"
        check "$platform starts on the GPU-less board" test "$ready" != never
    done
    # Offscreen can make no OpenGL context here: the program draws in software and says so.
    ready=$(restart_with offscreen)
    check "offscreen: started with the software renderer ($ready s)" test "$ready" != never
    check "offscreen: the fallback is logged" \
        guest "journalctl -b -u tallyport.service -q -o cat --since=-60s | grep -q 'No OpenGL context on the platform offscreen'"
    # A platform that cannot start (an X display that is not there).
    guest "sed -i 's/^QT_QPA_PLATFORM=.*/QT_QPA_PLATFORM=xcb/' /etc/default/tallyport; systemctl reset-failed tallyport.service; systemctl restart tallyport.service" || true
    sleep 60
    local state restarts
    state=$(guest systemctl is-active tallyport.service || true)
    restarts=$(guest systemctl show tallyport.service -p NRestarts --value)
    echo "  a platform that cannot start: after 60 s the service is $state after $restarts restarts; a technician sees:"
    guest "systemctl status tallyport.service --no-pager -n 3 | sed -n '1,3p;/Main PID\|Process:/p;\$p'" 2>/dev/null | sed 's/^/    /' | cut -c1-150
    check "it stops restarting (failed after a few starts)" test "$state" = failed
    guest "sed -i 's/^QT_QPA_PLATFORM=.*/QT_QPA_PLATFORM=$packaged/' /etc/default/tallyport; systemctl reset-failed tallyport.service; systemctl restart tallyport.service" || true
}

test_3() {
    echo "device-test: 3. hardening met by real writes"
    [ -n "$qemu_pid" ] || boot
    wait_active 0 || true
    local before
    before=$(events)
    check "a configuration change is answered under the sandbox" config_set '{"gui": {"displayOffMin": 5}}' '"displayOffMin": 5'
    check "and written to gui.conf" guest "grep -qx 'displayOffMin=5' /var/lib/tallyport/gui.conf"
    check "the event log is written (${before:-none} events)" test -n "$before"
    # linuxfb's console switch ("Failed to open tty") is the tty's, not a file's.
    check "no write refused in the journal" \
        guest "! journalctl -b -u tallyport.service -q -o cat | grep -v 'open tty' | grep -i 'read-only file system\|permission denied\|cannot write\|not writable'"
    guest systemd-analyze security tallyport.service --no-pager > "$run/test3-security.txt" 2>&1 || true
    echo "  systemd-analyze security: $(tail -n 1 "$run/test3-security.txt")"
    sed -n 's/^✗ \(.*\)/    flagged: \1/p' "$run/test3-security.txt" | cut -c1-110
    # Each directive still flagged is named in the unit's comments with the
    # reason it stays open (the word after "~" for a list, else the name).
    guest cat /lib/systemd/system/tallyport.service > "$run/test3-unit.txt" || true
    local flag word unexplained=
    for flag in $(sed -n 's/^✗ \([^ ]*\) .*/\1/p' "$run/test3-security.txt"); do
        case "$flag" in
        *=~*) word=$(sed 's/.*=~//; s/(\([^|)]*\).*/\1/' <<< "$flag") ;;
        *) word=${flag%%=*} ;;
        esac
        grep '^#' "$run/test3-unit.txt" | grep -qF -- "$word" || unexplained="$unexplained $flag"
    done
    check "every directive still flagged has its reason in the unit (${unexplained:- none missing})" \
        test -s "$run/test3-security.txt" -a -z "$unexplained"
}

test_4() {
    echo "device-test: 4. the watchdog, pulled for real"
    [ -n "$qemu_pid" ] || boot
    wait_active 0 || true
    check "a configuration change is answered" config_set '{"gui": {"displayOffMin": 7}}' '"displayOffMin": 7'
    local before pid stopped_at restarted
    before=$(events)
    pid=$(main_pid)
    stopped_at=$(date +%s.%N)
    guest kill -STOP "$pid"
    if wait_active "$pid" 240; then
        restarted=$("$py" -c "print(f'{$(date +%s.%N) - $stopped_at:.1f}')")
        echo "  figure: frozen to restarted and ready again $restarted s (watchdog 10 s, restart delay 2 s, plus the start)"
    fi
    check "frozen program killed and the service active again" test -n "${restarted:-}"
    guest journalctl -b -u tallyport.service -o short-monotonic --no-pager > "$run/test4-journal.txt" || true
    check "journal says the watchdog restarted it" grep -q 'Watchdog timeout' "$run/test4-journal.txt"
    grep -E 'Watchdog timeout|Killing process|Main process exited|Scheduled restart|State .* timed out' "$run/test4-journal.txt" \
        | sed 's/^/    /' | cut -c1-150
    check "the answered value kept" guest "grep -qx 'displayOffMin=7' /var/lib/tallyport/gui.conf"
    check "the event log kept (${before:-?} events before, $(events) after)" test "$(events)" -ge "${before:-0}"
}

test_5() {
    echo "device-test: 5. stop, restart, reboot"
    [ -n "$qemu_pid" ] || boot
    wait_active 0 || true
    local pid
    check "a change answered before a stop" config_set '{"gui": {"displayOffMin": 11}}' '"displayOffMin": 11'
    guest systemctl stop tallyport.service || true
    check "stopped with exit status 0" test "$(guest systemctl show tallyport.service -p ExecMainStatus --value)" = 0
    check "its stop logged" guest "journalctl -b -u tallyport.service -q -o cat | grep -q 'Stopping on '"
    check "the value kept over the stop" guest "grep -qx 'displayOffMin=11' /var/lib/tallyport/gui.conf"
    guest systemctl start tallyport.service || true
    check "a change answered before a restart" config_set '{"gui": {"displayOffMin": 12}}' '"displayOffMin": 12'
    pid=$(main_pid)
    guest systemctl restart tallyport.service || true
    check "restarted, the value kept" guest "test \$(systemctl show tallyport.service -p MainPID --value) != $pid && grep -qx 'displayOffMin=12' /var/lib/tallyport/gui.conf"
    check "a change answered right before a reboot" config_set '{"gui": {"displayOffMin": 13}}' '"displayOffMin": 13'
    guest systemctl reboot || true
    sleep 20
    wait_for_machine
    check "after the reboot the service is active" wait_active 0
    check "and the value kept" guest "grep -qx 'displayOffMin=13' /var/lib/tallyport/gui.conf"
}

test_6() {
    echo "device-test: 6. a power cut"
    [ -n "$qemu_pid" ] || boot
    wait_active 0 || true
    # Passengers every 300 ms from the simulator, then a settings save, then the cut.
    guest "systemctl stop tallyport-sim; systemd-run --unit=sim-flow /usr/local/bin/tallyport-sim --pace 300 --passengers-only" >/dev/null
    sleep 10
    local before
    before=$(events)
    guest "mosquitto_pub -h 127.0.0.1 -t vorn/ui/config/set -m '{\"gui\": {\"displayOffMin\": 9}}'"
    monitor system_reset
    echo "  reset during validations (${before:-?} events a moment before) and a settings save"
    kernel_at=
    wait_for_machine
    check "service came up by itself" wait_active 0
    check "gui.conf whole and readable" guest "grep -q '^\[log\]' /var/lib/tallyport/gui.conf"
    check "serial number file kept" guest "test -s /etc/serialnumber"
    check "event log present, no more than one event lost (${before:-?} before, $(events) after)" \
        test "$(events)" -ge "$(( ${before:-1} - 1 ))"
    guest "ls -la /var/lib/tallyport" | sed 's/^/    /' || true
    guest "journalctl -b -u tallyport.service -q -o cat | grep -i 'dropped\|cut short\|corrupt\|temporar'" | sed 's/^/    /' || true
    guest "systemctl start tallyport-sim" || true
}

# The package of an earlier commit, built once from that commit's own sources
# (git archive, so neither the checkout nor its worktrees change) with that
# commit's scripts/package.sh, kept in the cache by commit. Its version is
# lower than this checkout's: it counts fewer commits, and commits from before
# the build number was introduced gave the program's version alone.
previous_package() { # commit; the .deb on stdout
    local commit dir version count
    commit=$(git -C "$root" rev-parse --verify -q "$1^{commit}") || {
        echo "device-test: no commit $1 in $root (DEVICE_PREVIOUS)" >&2
        return 1
    }
    dir="$cache/previous/$commit"
    if ! ls "$dir"/tallyport_*_"$arch".deb >/dev/null 2>&1; then
        echo "device-test: building the package of $(git -C "$root" log -1 --format='%h (%ad, %s)' --date=short "$commit" | cut -c1-100)" >&2
        rm -rf "$dir"
        mkdir -p "$dir/tree"
        git -C "$root" archive "$commit" | tar xf - -C "$dir/tree"
        count=$(git -C "$root" rev-list --count "$commit")
        version="$(sed -n 's/.*setApplicationVersion(QStringLiteral("\([^"]*\)")).*/\1/p' "$dir/tree/src/main.cpp")+git$count.$(git -C "$root" rev-parse --short=7 "$commit")"
        PACKAGE_DIR="$dir/out" PACKAGE_VERSION="$version" nice bash "$dir/tree/scripts/package.sh" > "$dir/package.log" 2>&1 || {
            tail -n 20 "$dir/package.log" >&2
            echo "device-test: the package of $commit failed to build, log in $dir/package.log" >&2
            return 1
        }
        mv "$dir/out"/tallyport_*_"$arch".deb "$dir/"
        rm -rf "$dir/tree" "$dir/out"
    fi
    ls "$dir"/tallyport_*_"$arch".deb | head -n 1
}

installed() { guest "dpkg-query -W -f='\${Version}' tallyport" || true; }

test_7() {
    echo "device-test: 7. an upgrade"
    if [ "$arch" != "$(dpkg --print-architecture)" ]; then
        echo "  skip: the earlier package is built for this machine's architecture only"
        return 0
    fi
    local old new old_version new_version pid apt
    old=$(previous_package "${DEVICE_PREVIOUS:-aff018b}") || { check "the earlier commit's package builds" false; return 0; }
    new="$deb"
    old_version=$(dpkg-deb -f "$old" Version)
    new_version=$(dpkg-deb -f "$new" Version)
    echo "  from $old_version to $new_version"
    check "the new version sorts above the old one (dpkg --compare-versions)" \
        dpkg --compare-versions "$new_version" gt "$old_version"
    # A machine with the old package only, configured and holding events.
    if [ -n "$qemu_pid" ]; then
        guest systemctl poweroff >/dev/null 2>&1 || true
        wait "$qemu_pid" 2>/dev/null || true
        qemu_pid=
    fi
    local saved_deb="$deb"
    deb="$old"
    install_package || { deb="$saved_deb"; check "the old package installs" false; return 0; }
    deb="$saved_deb"
    boot
    wait_active 0 || true
    check "the old version runs" test "$(installed)" = "$old_version"
    check "a configuration change answered by the old version" config_set '{"gui": {"displayOffMin": 17}}' '"displayOffMin": 17'
    guest "systemctl stop tallyport-sim; systemd-run --unit=sim-flow /usr/local/bin/tallyport-sim --pace 300 --passengers-only" >/dev/null 2>&1
    sleep 15
    guest "systemctl stop sim-flow; systemctl start tallyport-sim" >/dev/null 2>&1 || true
    sleep 2
    # The operator's own line in the environment file, a conffile.
    guest "sed -i 's/^TALLYPORT_OPTIONS=.*/TALLYPORT_OPTIONS=-v 3/' /etc/default/tallyport; systemctl restart tallyport.service"
    wait_active 0 || true
    local before
    before=$(events)
    guest "cp /var/lib/tallyport/events.ini /root/events.before; dpkg -L tallyport | sort > /root/old.list"
    check "the old version holds events (${before:-none})" test "${before:-0}" -gt 0
    pid=$(main_pid)

    copy_in "$new" /root/
    # No terminal and nothing on standard input: a conffile question fails the install.
    apt=$(guest "apt-get install -y -q /root/$(basename "$new") < /dev/null 2>&1; echo exit \$?") || true
    echo "$apt" > "$run/test7-upgrade.txt"
    check "apt-get install ./new.deb: done without a question" grep -qx 'exit 0' "$run/test7-upgrade.txt"
    grep -i 'conffile\|configuration file\|error\|warn' "$run/test7-upgrade.txt" | sed 's/^/    /' | cut -c1-150 || true
    check "the new version installed" test "$(installed)" = "$new_version"
    check "the service restarted on the new program" wait_active "$pid" 120
    check "the running program is the new file, not the replaced one" \
        guest "! readlink /proc/\$(systemctl show tallyport.service -p MainPID --value)/exe | grep -q deleted"
    check "the configuration kept" guest "grep -qx 'displayOffMin=17' /var/lib/tallyport/gui.conf"
    check "the operator's line in /etc/default/tallyport kept" guest "grep -qx 'TALLYPORT_OPTIONS=-v 3' /etc/default/tallyport"
    check "every event kept (${before:-?} before, $(events) after)" \
        guest "! grep -v '^size=' /root/events.before | grep -vxFf /var/lib/tallyport/events.ini"
    check "a configuration change answered by the new version" config_set '{"gui": {"displayOffMin": 18}}' '"displayOffMin": 18'
    guest "dpkg -L tallyport | sort > /root/new.list; comm -23 /root/old.list /root/new.list" > "$run/test7-old-only.txt" || true
    check "nothing left of the old package ($(wc -l < "$run/test7-old-only.txt") of its paths not in the new one)" \
        guest "for f in \$(comm -23 /root/old.list /root/new.list); do [ -d \"\$f\" ] || [ ! -e \"\$f\" ] || exit 1; done; \
            ! find /etc /opt/vorn /lib/systemd /usr/lib/sysusers.d -name '*.dpkg-*' -o -name '*.ucf-*' | grep -q .; \
            [ \$(dpkg -l | grep -c ' tallyport ') = 1 ]"

    # Back to the old version: refused without being asked for, done when asked.
    apt=$(guest "apt-get install -y -q /root/$(basename "$old") < /dev/null 2>&1; echo exit \$?") || true
    echo "$apt" > "$run/test7-downgrade.txt"
    if grep -qx 'exit 0' "$run/test7-downgrade.txt"; then
        echo "  a downgrade without --allow-downgrades was done"
    else
        echo "  a downgrade without --allow-downgrades: $(grep '^E:' "$run/test7-downgrade.txt" | head -n 1)"
    fi
    check "a downgrade is refused clearly unless asked for" grep -q 'downgrade' "$run/test7-downgrade.txt"
    pid=$(main_pid)
    # A version from before the environment file was the operator's ships it
    # as a conffile again, which dpkg finds already there: keep the operator's.
    apt=$(guest "apt-get install -y -q --allow-downgrades -o Dpkg::Options::=--force-confold /root/$(basename "$old") < /dev/null 2>&1; echo exit \$?") || true
    echo "$apt" > "$run/test7-downgrade-allowed.txt"
    check "with --allow-downgrades (and --force-confold): done without a question" grep -qx 'exit 0' "$run/test7-downgrade-allowed.txt"
    check "the old version back" test "$(installed)" = "$old_version"
    check "and running" wait_active "$pid" 120
    check "the configuration still kept" guest "grep -qx 'displayOffMin=18' /var/lib/tallyport/gui.conf"
    check "and the operator's line in /etc/default/tallyport" guest "grep -qx 'TALLYPORT_OPTIONS=-v 3' /etc/default/tallyport"
}

# A finger on the display: taps and strokes through the usb-tablet (pixels of
# the 480x800 display), then a pause for the screen to settle.
tap() { # x y [seconds held]
    "$py" "$root/scripts/device/pointer.py" "$qmp" tap "$@"
    sleep 0.6
}
swipe() { # x1 y1 x2 y2
    "$py" "$root/scripts/device/pointer.py" "$qmp" swipe "$@"
    sleep 1.5
}
# Waits for the screen to settle after a tap: the program idle (under a
# third of a processor) for a second, or the seconds given gone by.
settle() {
    guest "pid=\$(systemctl show tallyport.service -p MainPID --value); end=\$((\$(date +%s) + ${1:-30}))
        ticks() { awk '{print \$14 + \$15}' /proc/\$pid/stat; }
        a=\$(ticks); while [ \$(date +%s) -lt \$end ]; do sleep 1; b=\$(ticks); [ \$((b - a)) -lt 30 ] && exit 0; a=\$b; done; exit 1" \
        >/dev/null 2>&1 || true
}
# Keys tapped one after the other, each by its place in the table given.
keys() { # table name, text
    local -n where=$1
    local text="$2" i k
    for ((i = 0; i < ${#text}; i++)); do
        k=${text:i:1}
        [ -n "${where[$k]:-}" ] || { echo "device-test: no place for key '$k'" >&2; return 1; }
        tap ${where[$k]}
    done
}
# Waits for the program to show a screen (its "Setting screen" line) after
# the journal cursor given; the new cursor on stdout.
screen_cursor() { guest "journalctl -u tallyport.service -n 0 --show-cursor -q | sed -n 's/^-- cursor: //p'"; }
wait_screen() { # cursor, screen name, seconds
    local deadline=$((SECONDS + ${3:-60}))
    while [ $SECONDS -lt $deadline ]; do
        guest "journalctl -u tallyport.service -q -o cat ${1:+--after-cursor='$1'} -b | grep -q 'Setting screen : $2\\b'" && return 0
        sleep 1
    done
    return 1
}

# Places of the keys, read from captures of the device's own keyboard (Qt's,
# 480x250 at the bottom of the display) and of the PIN page.
declare -A letters=([K]="335 639" [C]="160 697" [123]="54 755")
declare -A digits=([1]="41 581" [2]="80 581" [3]="120 581" [4]="160 581" [5]="200 581"
    [6]="240 581" [7]="280 581" [8]="320 581" [9]="360 581" [0]="399 581" [enter]="427 639")
# The keyboard of a field for digits only: a pad in the middle.
declare -A numpad=([7]="152 581" [8]="210 581" [9]="268 581" [back]="326 581"
    [4]="152 639" [5]="210 639" [6]="268 639" [1]="152 697" [2]="210 697" [3]="268 697"
    [0]="210 755" [enter]="326 755")
declare -A pin=([1]="116 324" [2]="240 324" [3]="364 324" [4]="116 401" [5]="240 401" [6]="364 401"
    [7]="116 478" [8]="240 478" [9]="364 478" [0]="240 555")

test_8() {
    echo "device-test: 8. typing on the device"
    [ -n "$qemu_pid" ] || boot
    wait_active 0 || true
    local serial=K20261215 delay=45 restarts cursor packaged
    packaged=$(guest "sed -n 's/^QT_QPA_PLATFORM=//p' /etc/default/tallyport")
    # A device whose /etc/serialnumber is empty, set up as the package sets one
    # up: the number is entered on the first page and kept in the state folder.
    # Drawn by linuxfb: through eglfs this board's OpenGL is Mesa's software
    # one, and the keyboard's first switch to its digits keeps the render
    # thread (and the GUI thread waiting on it) busy on the emulated processor
    # for longer than the watchdog allows. The pointer's arrow, which a touch
    # screen does not have, is left out of the captures.
    guest "systemctl stop tallyport.service; : > /etc/serialnumber;
        rm -f /var/lib/tallyport/gui.conf /var/lib/tallyport/serialnumber;
        DEBIAN_FRONTEND=noninteractive dpkg-reconfigure tallyport;
        sed -i 's/^QT_QPA_PLATFORM=.*/QT_QPA_PLATFORM=linuxfb/; /^QT_QPA_FB_HIDECURSOR=/d' /etc/default/tallyport;
        echo QT_QPA_FB_HIDECURSOR=1 >> /etc/default/tallyport;
        systemctl reset-failed tallyport.service; systemctl restart tallyport.service" >/dev/null 2>&1 || true
    wait_active 0 || true
    restarts=$(guest systemctl show tallyport.service -p NRestarts --value)
    check "a device without a serial number shows its first-start page" wait_screen "" InitPage 120
    sleep 4
    echo "  screen: $(screendump test8-1-first-start)"
    cursor=$(screen_cursor)
    # The field, then the keyboard: K, the digits' layout, the digits, Enter.
    tap 240 412
    settle
    echo "  screen: $(screendump test8-2-keyboard)"
    tap ${letters[K]}
    tap ${letters[123]}
    settle
    echo "  screen: $(screendump test8-3-digits)"
    keys digits "${serial:1}"
    settle
    echo "  screen: $(screendump test8-4-typed)"
    tap ${digits[enter]}
    settle
    echo "  screen: $(screendump test8-5-confirm)"
    # The confirmation's Yes.
    tap 159 465
    check "the scan screen follows the confirmation" wait_screen "$cursor" ScanScreens 30
    check "the serial number file holds the number typed ($(guest cat /var/lib/tallyport/serialnumber 2>/dev/null || true))" \
        guest "test \"\$(cat /var/lib/tallyport/serialnumber)\" = $serial"
    sleep 4
    echo "  screen: $(screendump test8-6-scan)"

    # The technician: the clock held, the PIN, the Validator page scrolled to
    # its Configure, the shutdown delay typed over and saved.
    cursor=$(screen_cursor)
    tap 385 65 1.5
    check "holding the clock opens the PIN page" wait_screen "$cursor" Login 20
    settle
    keys pin 4826
    settle
    echo "  screen: $(screendump test8-7-pin)"
    tap 240 645
    check "the PIN opens the maintenance menu" wait_screen "$cursor" Settings 20
    settle
    echo "  screen: $(screendump test8-8-menu)"
    tap 240 115
    settle
    swipe 240 700 240 200
    swipe 240 700 240 200
    swipe 240 700 240 200
    settle
    echo "  screen: $(screendump test8-9-validator)"
    tap 240 754
    settle
    echo "  screen: $(screendump test8-10-configure)"
    # The shutdown delay's field: the caret after its text, so Backspace clears it.
    tap 400 217
    settle
    echo "  screen: $(screendump test8-11-keyboard)"
    tap ${numpad[back]}
    tap ${numpad[back]}
    tap ${numpad[back]}
    keys numpad "$delay"
    tap ${numpad[enter]}
    settle
    echo "  screen: $(screendump test8-12-typed)"
    # Save.
    tap 357 423
    settle
    echo "  screen: $(screendump test8-13-saved)"
    check "the configuration file holds the value typed ($(guest "grep '^shutdownDelaySec=' /var/lib/tallyport/gui.conf" || echo none))" \
        guest "grep -qx 'shutdownDelaySec=$delay' /var/lib/tallyport/gui.conf"
    check "no restart while typing ($(guest systemctl show tallyport.service -p NRestarts --value) restarts, $restarts before)" \
        test "$(guest systemctl show tallyport.service -p NRestarts --value)" = "$restarts"
    guest "journalctl -b -u tallyport.service -q -o cat | grep -i 'keyboard\|input' | grep -v 'libinput: event'" 2>/dev/null | sed 's/^/    /' | cut -c1-150 || true
    # The same first keys through the packaged platform, for the figure: the
    # first-start page again, its field, K, then the digits' layout.
    cursor=$(screen_cursor)
    guest "rm -f /var/lib/tallyport/serialnumber;
        sed -i 's/^QT_QPA_PLATFORM=.*/QT_QPA_PLATFORM=$packaged/; /^QT_QPA_FB_HIDECURSOR=/d' /etc/default/tallyport;
        systemctl reset-failed tallyport.service; systemctl restart tallyport.service" >/dev/null 2>&1 || true
    wait_active 0 || true
    restarts=$(guest systemctl show tallyport.service -p NRestarts --value)
    if wait_screen "$cursor" InitPage 120; then
        settle
        tap 240 412
        settle
        tap ${letters[K]}
        local switched
        switched=$(date +%s.%N)
        tap ${letters[123]}
        settle 40
        echo "  figure: $packaged: the screen at rest $("$py" -c "print(f'{$(date +%s.%N) - $switched:.1f}')") s after the tap on the digits' layout (40 s at most)," \
            "$(($(guest systemctl show tallyport.service -p NRestarts --value) - restarts)) restart(s) by the watchdog" \
            "($(guest "journalctl -u tallyport.service -q -o cat --after-cursor='$cursor' | grep -c 'Watchdog timeout'") watchdog timeouts)"
        echo "  screen: $(screendump "test8-14-$packaged-digits")"
    fi
    guest "echo $serial > /var/lib/tallyport/serialnumber; chown tallyport: /var/lib/tallyport/serialnumber;
        systemctl reset-failed tallyport.service; systemctl restart tallyport.service" >/dev/null 2>&1 || true
}

# One block, read whole before it runs: an edit of this file during a run
# changes nothing in it.
{
start=$SECONDS
# The upgrade alone installs the earlier package itself.
[ "${DEVICE_REUSE:-0}" = 1 ] && [ -f "$run/disk.qcow2" ] || [ "${only[*]}" = 7 ] || install_package
if [ "${only[*]}" = shell ]; then
    # A machine to look at by hand; it runs until this script is stopped.
    boot
    echo "device-test: ssh -i $key -p $ssh_port root@127.0.0.1 (monitor: socat - UNIX-CONNECT:$monitor)"
    wait "$qemu_pid"
fi
wanted 1 && test_1
wanted 2 && test_2
wanted 3 && test_3
wanted 4 && test_4
wanted 5 && test_5
wanted 6 && test_6
wanted 7 && test_7
wanted 8 && test_8
stop_machine
echo "device-test: $arch in $((SECONDS - start)) s, screens in $screens"
if [ "$failures" -gt 0 ]; then
    echo "device-test: $failures check(s) failed"
    exit 1
fi
echo "device-test: all checks passed"
exit 0
}
