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
case "$release" in
  bookworm | trixie) ;;
  *) echo "test-release.sh: no release '$release' (bookworm or trixie)" >&2; exit 2 ;;
esac
if ((EUID != 0)); then
  echo "test-release.sh: runs as root (debootstrap and chroot need it)" >&2
  exit 2
fi
source_dir=$(realpath "$(dirname "$0")/..")
command -v debootstrap >/dev/null || { echo "test-release.sh: no debootstrap (scripts/setup.sh installs it)" >&2; exit 2; }

# The Debian archive this machine's own release comes from.
host_release=$(. /etc/os-release && echo "${VERSION_CODENAME:-}")
mirror=$(apt-get indextargets --format '$(RELEASE) $(REPO_URI)' 'Created-By: Packages' 2>/dev/null |
  awk -v r="$host_release" '$1 == r { print $2; exit }')
if [[ -z "$mirror" ]]; then
  echo "test-release.sh: no Debian archive for '$host_release' among this machine's package sources" >&2
  exit 1
fi

root=$(mktemp -d "${TMPDIR:-/var/tmp}/apfel-$release.XXXXXX")
cleanup() {
  # Whatever still runs inside the root (a display server of a test) ends first; its mounts
  # live in a mount namespace of their own and go with it.
  local pid
  for pid in $(ls /proc | grep -E '^[0-9]+$'); do
    [[ "$(readlink "/proc/$pid/root" 2>/dev/null)" == "$root" ]] && kill -9 "$pid" 2>/dev/null
  done
  rm -rf --one-file-system "$root"
}
trap cleanup EXIT
trap 'exit 130' INT TERM HUP

echo "Building a minimal $release root in $root from $mirror"
if ! debootstrap --variant=minbase "$release" "$root" "$mirror" >"$root.log" 2>&1; then
  echo "test-release.sh: the $release root cannot be built:" >&2
  grep -E '^(E|W):' "$root.log" | tail -n 5 >&2 || tail -n 5 "$root.log" >&2
  rm -f "$root.log"
  exit 1
fi
rm -f "$root.log"
cp /etc/resolv.conf "$root/etc/resolv.conf"

# The project's files as a clone has them (no build folders), with changes not yet committed.
mkdir "$root/apfel"
if git -C "$source_dir" rev-parse --is-inside-work-tree >/dev/null 2>&1; then
  git -C "$source_dir" ls-files -z --cached --others --exclude-standard |
    tar -C "$source_dir" --null -T - --ignore-failed-read -cf - 2>/dev/null | tar -C "$root/apfel" -xf -
else
  tar -C "$source_dir" --exclude=./build -cf - . | tar -C "$root/apfel" -xf -
fi

# In a mount namespace of its own: the root's /proc, /sys and /dev end with it.
echo "In the $release root: ./scripts/setup.sh && make run </dev/null, then ./scripts/setup.sh && $command"
unshare --mount --propagation private -- bash -euo pipefail -c '
  root=$1 command=$2
  mount -t proc proc "$root/proc"
  mount -t sysfs sysfs "$root/sys"
  mount --rbind /dev "$root/dev"
  mount -t tmpfs tmpfs "$root/tmp"
  chroot "$root" /usr/bin/env -i HOME=/root PATH=/usr/sbin:/usr/bin:/sbin:/bin TERM="${TERM:-dumb}" LANG=C.UTF-8 \
    CI="${CI:-}" bash -euo pipefail -c "cd /apfel && ./scripts/setup.sh && make run </dev/null && ./scripts/setup.sh && $command"
' test-release "$root" "$command"
echo "The README's commands passed on $release"
