#!/usr/bin/env bash
# Runs a command on this source tree in a fresh minimal root of another Debian release: for
# a build that needs that release's libraries (riscv64's, which Debian 13 has and Debian 12
# has not). The tree is mounted at its own path inside the root, so that the build folders
# the command writes stay where they are, with the same paths; the root itself is removed
# afterwards, also when the command fails.
#   scripts/in-release.sh RELEASE COMMAND    e.g. trixie "make cross ARCH=riscv64"
# Runs ./scripts/setup.sh in the root first. Needs root (debootstrap, chroot, mounts of
# its own). The root is made outside the source tree, under ${TMPDIR:-/var/tmp}.
set -euo pipefail

release=${1:?usage: in-release.sh RELEASE COMMAND (RELEASE: bookworm or trixie)}
command=${2:?usage: in-release.sh RELEASE COMMAND (RELEASE: bookworm or trixie)}
source_dir=$(realpath "$(dirname "$0")/..")
. "$source_dir/scripts/release-root.sh"
release_root_check "$release" in-release.sh
make_release_root "$release"

echo "In the $release root, in $source_dir: ./scripts/setup.sh && $command"
run_in_release_root "./scripts/setup.sh && $command" "$source_dir"
