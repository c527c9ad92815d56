#!/usr/bin/env bash
# Installs every Debian 12 package Tallyport needs to build, run and test.
# Idempotent: when everything is present it only asks dpkg and returns.
set -euo pipefail

packages=(
    build-essential cmake pkg-config clang-format
    qtbase5-dev qtbase5-private-dev qtdeclarative5-dev qtdeclarative5-dev-tools qtquickcontrols2-5-dev libqt5serialport5-dev libqt5svg5-dev
    qttools5-dev qttools5-dev-tools
    qml-module-qtquick2 qml-module-qtquick-window2 qml-module-qtquick-controls
    qml-module-qtquick-controls2 qml-module-qtquick-templates2 qml-module-qtquick-layouts
    qml-module-qtquick-extras qml-module-qtgraphicaleffects qml-module-qtqml-models2
    qml-module-qttest qt5-image-formats-plugins
    # the on-screen keyboard the screens' input method hands over to
    qml-module-qtquick-virtualkeyboard qtvirtualkeyboard-plugin qml-module-qt-labs-folderlistmodel
    libmosquitto-dev mosquitto mosquitto-clients
    libqrcodegencpp-dev libsystemd-dev fonts-dejavu-core
    xvfb xauth x11-utils libgl1-mesa-dri imagemagick
    librsvg2-bin optipng
    # the fuzz targets (scripts/fuzz.sh): clang with its libFuzzer and sanitizer runtimes
    clang libclang-rt-14-dev
    # the Debian package and its service unit (scripts/package.sh, package-test.sh)
    debhelper lintian systemd
    # counted benchmark rows (bench_screens --counted): callgrind and its client-request header
    valgrind
    # the fleet's locks and rehearsal (tools/fleet): its clients, the capture, the certificates
    python3-paho-mqtt tcpdump openssl
    # the fleet's central cluster (tools/fleet runs its own nodes, ports and epmd)
    rabbitmq-server
)

missing=()
for p in "${packages[@]}"; do
    if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed"; then
        missing+=("$p")
    fi
done

if [ ${#missing[@]} -eq 0 ]; then
    echo "install-deps: all ${#packages[@]} packages present"
    exit 0
fi

echo "install-deps: installing ${missing[*]}"
sudo_cmd=()
if [ "$(id -u)" -ne 0 ]; then
    sudo_cmd=(sudo)
fi
export DEBIAN_FRONTEND=noninteractive
"${sudo_cmd[@]}" apt-get update -q
"${sudo_cmd[@]}" apt-get install -y -q --no-install-recommends "${missing[@]}"

# The package starts a broker of the machine's own on installation; the fleet
# rehearsal runs nodes of its own, so one installed here only for that is
# stopped and left disabled (it would take memory and CPU from every test).
if [[ " ${missing[*]} " == *" rabbitmq-server "* ]] && [ -d /run/systemd/system ]; then
    "${sudo_cmd[@]}" systemctl disable --now rabbitmq-server.service || true
fi
