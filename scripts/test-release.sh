#!/usr/bin/env bash
# Runs the README's two commands in a fresh minimal root of a Debian release, as a new user
# of that release would: builds the root with debootstrap from the archive this machine
# uses, copies the project's files into it and runs, inside it,
#   ./scripts/setup.sh && make run </dev/null     (builds; the viewer ends at the first prompt)
#   ./scripts/setup.sh && make test
# Then the root is removed, also when any of it fails.
#   scripts/test-release.sh RELEASE [COMMAND]    RELEASE: bookworm or trixie; COMMAND instead of
#                                               make test (e.g. "make deb")
# Needs root (debootstrap, chroot, mounts of its own). The root is made outside the source
# tree, under ${TMPDIR:-/var/tmp}.
set -euo pipefail

release=${1:?usage: test-release.sh RELEASE [COMMAND] (RELEASE: bookworm or trixie)}
command=${2:-make test}
source_dir=$(realpath "$(dirname "$0")/..")
. "$source_dir/scripts/release-root.sh"
release_root_check "$release" test-release.sh
make_release_root "$release"

# The project's files as a clone has them (no build folders), with changes not yet committed.
mkdir "$root/apfel"
if git -C "$source_dir" rev-parse --is-inside-work-tree >/dev/null 2>&1; then
  git -C "$source_dir" ls-files -z --cached --others --exclude-standard |
    tar -C "$source_dir" --null -T - --ignore-failed-read -cf - 2>/dev/null | tar -C "$root/apfel" -xf -
else
  tar -C "$source_dir" --exclude=./build -cf - . | tar -C "$root/apfel" -xf -
fi

echo "In the $release root: ./scripts/setup.sh && make run </dev/null, then ./scripts/setup.sh && $command"
run_in_release_root "./scripts/setup.sh && make run </dev/null && ./scripts/setup.sh && $command"
echo "The README's commands passed on $release"
