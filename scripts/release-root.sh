# shellcheck shell=bash
# A fresh minimal root of a Debian release, built with debootstrap from the archive this
# machine uses, and commands run inside it; sourced by test-release.sh and in-release.sh.
#   make_release_root RELEASE           builds it in a new folder under ${TMPDIR:-/var/tmp}, named
#                                       in $root; it is removed when the script ends, also on failure
#   run_in_release_root COMMAND [FOLDER]
#                                       runs COMMAND with bash in the root, in /apfel; with FOLDER, that
#                                       folder of this machine is mounted at its own path inside the
#                                       root and COMMAND runs there, so that what it writes stays
# Needs root (debootstrap, chroot, mounts of its own).

release_root_check() {
  local release=$1 caller=$2
  case "$release" in
    bookworm | trixie) ;;
    *) echo "$caller: no release '$release' (bookworm or trixie)" >&2; exit 2 ;;
  esac
  if ((EUID != 0)); then
    echo "$caller: runs as root (debootstrap and chroot need it)" >&2
    exit 2
  fi
  command -v debootstrap >/dev/null || { echo "$caller: no debootstrap (scripts/setup.sh installs it)" >&2; exit 2; }
}

make_release_root() {
  local release=$1 host_release mirror
  # The Debian archive this machine's own release comes from.
  host_release=$(. /etc/os-release && echo "${VERSION_CODENAME:-}")
  mirror=$(apt-get indextargets --format '$(RELEASE) $(REPO_URI)' 'Created-By: Packages' 2>/dev/null |
    awk -v r="$host_release" '$1 == r { print $2; exit }')
  if [[ -z "$mirror" ]]; then
    echo "release-root: no Debian archive for '$host_release' among this machine's package sources" >&2
    exit 1
  fi

  root=$(mktemp -d "${TMPDIR:-/var/tmp}/apfel-$release.XXXXXX")
  trap release_root_remove EXIT
  trap 'exit 130' INT TERM HUP

  echo "Building a minimal $release root in $root from $mirror"
  if ! debootstrap --variant=minbase "$release" "$root" "$mirror" >"$root.log" 2>&1; then
    echo "release-root: the $release root cannot be built:" >&2
    grep -E '^(E|W):' "$root.log" | tail -n 5 >&2 || tail -n 5 "$root.log" >&2
    rm -f "$root.log"
    exit 1
  fi
  rm -f "$root.log"
  cp /etc/resolv.conf "$root/etc/resolv.conf"
}

release_root_remove() {
  # Whatever still runs inside the root (a display server of a test) ends first; its mounts
  # (a folder of this machine among them) live in a mount namespace of their own and go
  # with it, so that the removal below sees none of them.
  local pid
  for pid in $(ls /proc | grep -E '^[0-9]+$'); do
    [[ "$(readlink "/proc/$pid/root" 2>/dev/null)" == "$root" ]] && kill -9 "$pid" 2>/dev/null
  done
  rm -rf --one-file-system "$root"
}

run_in_release_root() {
  local command=$1 folder=${2:-}
  # In a mount namespace of its own: the root's /proc, /sys and /dev end with it.
  unshare --mount --propagation private -- bash -euo pipefail -c '
    root=$1 command=$2 folder=$3
    mount -t proc proc "$root/proc"
    mount -t sysfs sysfs "$root/sys"
    mount --rbind /dev "$root/dev"
    mount -t tmpfs tmpfs "$root/tmp"
    inside=/apfel
    if [[ -n "$folder" ]]; then
      mkdir -p "$root$folder"
      mount --bind "$folder" "$root$folder"
      inside=$folder
    fi
    chroot "$root" /usr/bin/env -i HOME=/root PATH=/usr/sbin:/usr/bin:/sbin:/bin TERM="${TERM:-dumb}" LANG=C.UTF-8 \
      CI="${CI:-}" bash -euo pipefail -c "cd \"$inside\" && $command"
  ' release-root "$root" "$command" "$folder"
}
