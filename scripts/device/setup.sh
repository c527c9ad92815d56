#!/bin/sh
# mmdebstrap setup hook for the emulated validator's disk image, run before
# any package is installed:
#     setup.sh <root of the image>
# The kernel's first image needs only what finds the root file system on the
# emulated disk; with every module in it, each package that touches it during
# the installation makes it again for minutes on an emulated build.
set -eu
target="$1"
mkdir -p "$target/etc/initramfs-tools/conf.d" "$target/usr/share/initramfs-tools/modules.d"
printf 'MODULES=list\n' > "$target/etc/initramfs-tools/conf.d/device-test"
printf '%s\n' virtio_pci virtio_mmio virtio_blk ext4 > "$target/usr/share/initramfs-tools/modules.d/device-test"
