#!/usr/bin/env bash
# Prints the Debian package's version: the program's own version text (the one
# its screens show, which stays the same from build to build) followed by
# "+git<commits>.<short hash>", so that every later commit makes a higher
# version and an operator's repository tells two builds apart:
#
#     1.0.21-1-g4a2310e+git301.0a1b2c3
#
# <commits> counts every commit HEAD reaches, so it grows with each commit
# after it on the same history (dpkg --compare-versions orders by it first).
# Sources without their history (a tarball, a shallow clone) cannot tell that
# number: they are built as "+git0." and the hash (or "src"), which sorts below
# every numbered build, with a warning; PACKAGE_VERSION gives a whole version
# instead (it must begin with the program's version).
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"

app="$(sed -n 's/.*setApplicationVersion(QStringLiteral("\([^"]*\)")).*/\1/p' "$root/src/main.cpp")"
if [ -z "$app" ]; then
    echo "package-version: no version text found in src/main.cpp" >&2
    exit 1
fi
if [ -n "${PACKAGE_VERSION:-}" ]; then
    case "$PACKAGE_VERSION" in
    "$app" | "$app"+*) ;;
    *)
        echo "package-version: PACKAGE_VERSION=$PACKAGE_VERSION does not begin with the program's version $app" >&2
        exit 1
        ;;
    esac
    echo "$PACKAGE_VERSION"
    exit 0
fi
if ! git -C "$root" rev-parse --verify -q HEAD >/dev/null 2>&1; then
    echo "package-version: no git history in $root to number the build by: $app+git0.src," \
        "which sorts below every numbered build (PACKAGE_VERSION gives another)" >&2
    echo "$app+git0.src"
    exit 0
fi
hash="$(git -C "$root" rev-parse --short=7 HEAD)"
if [ "$(git -C "$root" rev-parse --is-shallow-repository)" = true ]; then
    echo "package-version: a shallow clone counts too few commits: $app+git0.$hash," \
        "which sorts below every numbered build (git fetch --unshallow for the number)" >&2
    echo "$app+git0.$hash"
    exit 0
fi
echo "$app+git$(git -C "$root" rev-list --count HEAD).$hash"
