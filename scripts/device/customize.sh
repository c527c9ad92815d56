#!/bin/sh
# mmdebstrap customize hook for the emulated validator's disk image:
#     customize.sh <root of the image> <ssh public key of the test driver>
# The machine is reached only through QEMU's user network, forwarded to a
# loopback port of the host; the driver logs in as root with its own key.
set -eu
target="$1"
key="$2"

echo validator > "$target/etc/hostname"
printf '127.0.0.1\tlocalhost\n127.0.1.1\tvalidator\n' > "$target/etc/hosts"
printf '/dev/vda\t/\text4\terrors=remount-ro\t0\t1\n' > "$target/etc/fstab"

install -d -m 0700 "$target/root/.ssh"
install -m 0600 "$key" "$target/root/.ssh/authorized_keys"

cat > "$target/etc/systemd/network/50-wired.network" <<NET
[Match]
Name=en* eth*

[Network]
DHCP=ipv4
NET
chroot "$target" systemctl enable systemd-networkd.service

# What a validator does not run and what only slows an emulated boot: timers
# that would start apt or man-db in the middle of a measurement, and the login
# prompt that would draw on the display the screens use.
for unit in apt-daily.timer apt-daily-upgrade.timer man-db.timer e2scrub_all.timer fstrim.timer \
    getty@tty1.service systemd-networkd-wait-online.service; do
    chroot "$target" systemctl mask "$unit" >/dev/null 2>&1 || true
done
# The journal is kept on disk, as on the device, so a boot after a power cut
# still shows the one before.
install -d "$target/var/log/journal"

# The device's serial number, read by the first configuration the package writes.
echo K20260417 > "$target/etc/serialnumber"
