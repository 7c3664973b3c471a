#!/usr/bin/env bash
# Installs every Debian package that building, running and testing need; does nothing when all are present.
# Debian 12 and Debian 13 are supported; on any other system it installs nothing and ends with status 2.
#   scripts/setup.sh                        what the viewer, the tests and the package need here
#   scripts/setup.sh --cross ARCH [ROOT]    also what a build for another processor needs (ARCH: arm64,
#                                           armhf, i386, s390x, ppc64el, riscv64): its cross compiler and qemu-user,
#                                           and in ROOT (default build/cross-ARCH/sysroot) the target's libraries;
#                                           on Debian 12, for riscv64 only qemu-user (Debian 12 has no riscv64
#                                           libraries: make builds for it in a Debian 13 root, scripts/in-release.sh)
#   scripts/setup.sh --cross ARCH --package [ROOT]
#                                           and what packing it needs: the libraries the programs link,
#                                           installed as packages of ARCH, where dpkg-shlibdeps finds them
#   scripts/setup.sh --web                  also what the web build and its tests need: Emscripten, Node.js
#                                           with npm, Chromium, and GoogleTest's sources (built with Emscripten)
set -euo pipefail

# Package names are those both releases share; where a name carries a version (the clang
# runtime, a library's soname), a package without one that depends on the release's own
# is named instead, or the name is read from the archive (the cross runtime below).
release=$( (. /etc/os-release && echo "${ID:-}:${VERSION_ID:-}") 2>/dev/null || true)
case "$release" in
  debian:12 | debian:13) ;;
  *)
    system=$( (. /etc/os-release && echo "${PRETTY_NAME:-}") 2>/dev/null || true)
    echo "setup.sh: ${system:-this system} is not supported: apfel is set up on Debian 12 (bookworm) or Debian 13 (trixie)" >&2
    exit 2
    ;;
esac

# llvm brings the symbolizer that the sanitizers name a report's lines with (without it
# they say so on standard error, where the tests read the programs' own messages).
packages=(
  cmake make g++ clang libclang-rt-dev llvm pkg-config
  libsdl2-dev libpng-dev zlib1g-dev libcli11-dev libhwy-dev
  libavformat-dev libavcodec-dev libavutil-dev
  libgtest-dev libgmock-dev libbenchmark-dev
  console-setup-linux
  tmux xvfb xdotool imagemagick x11-utils locales libx11-dev
  dpkg-dev lintian mandoc groff-base man-db file
  debootstrap
)

cross_arch=
cross_package=
if [[ "${1:-}" == --web ]]; then
  packages+=(emscripten chromium googletest)
  # npm comes with Node.js where Node.js is not Debian's own.
  command -v npm >/dev/null || packages+=(npm)
fi
emulator_only=
if [[ "${1:-}" == --cross ]]; then
  cross_arch=${2:?usage: setup.sh --cross ARCH [--package] [ROOT]}
  shift 2
  if [[ "${1:-}" == --package ]]; then
    cross_package=1
    shift
  fi
  sysroot=$(realpath -m "${1:-"$(dirname "$0")/../build/cross-$cross_arch/sysroot"}")
  # The cross compiler is named after the GNU triplet of the processor it builds for
  # (i686-linux-gnu for i386), which is not always the name of Debian's library folder.
  case "$cross_arch" in
    arm64) triplet=aarch64-linux-gnu ;;
    armhf) triplet=arm-linux-gnueabihf ;;
    i386) triplet=i686-linux-gnu ;;
    s390x) triplet=s390x-linux-gnu ;;
    ppc64el) triplet=powerpc64le-linux-gnu ;;
    riscv64) triplet=riscv64-linux-gnu ;;
    *) echo "setup.sh: no cross build for '$cross_arch' (arm64, armhf, i386, s390x, ppc64el, riscv64)" >&2; exit 2 ;;
  esac
  packages+=(qemu-user)
  # Debian's archive has riscv64 packages from Debian 13 on; on Debian 12 the emulator here
  # runs the programs of a build made in a Debian 13 root.
  if [[ "$cross_arch" == riscv64 && "$release" == debian:12 ]]; then
    emulator_only=1
  else
    packages+=("g++-$triplet")
  fi
fi

sudo=()
((EUID == 0)) || sudo=(sudo)
updated=
update() {
  [[ -n "$updated" ]] || "${sudo[@]}" apt-get update
  updated=1
}

missing=()
for p in "${packages[@]}"; do
  status=$(dpkg-query -W -f='${Status}' "$p" 2>/dev/null || true)
  [[ "$status" == "install ok installed" ]] || missing+=("$p")
done

if ((${#missing[@]})); then
  echo "Installing: ${missing[*]}"
  update
  DEBIAN_FRONTEND=noninteractive "${sudo[@]}" apt-get install -y --no-install-recommends "${missing[@]}"
fi

[[ -n "$cross_arch" ]] || exit 0
if [[ -n "$emulator_only" ]]; then
  echo "setup.sh: Debian 12 has no $cross_arch libraries; qemu-user is installed here, the compiler and" \
    "the libraries are Debian 13's, in the root where make builds for $cross_arch (scripts/in-release.sh trixie ...)"
  exit 0
fi

add_architecture() {
  if ! dpkg --print-foreign-architectures | grep -qx "$cross_arch"; then
    echo "Adding the architecture $cross_arch to dpkg"
    "${sudo[@]}" dpkg --add-architecture "$cross_arch"
    updated=
  fi
}

# The libraries of the programs as installed packages of the target (libc6 of both
# architectures at one revision: apt brings this machine's to the archive's if needed).
# The runtime library a -dev package of this release depends on: the first of its
# dependencies whose name matches the pattern (libavformat59 on Debian 12, libavformat61 on 13).
runtime_of() {
  apt-cache depends --no-recommends --no-suggests --no-conflicts --no-breaks --no-replaces --no-enhances "$1" |
    sed -n 's/^ *Depends: \([^ <>]*\).*/\1/p' | grep -m1 -E "^$2\$" ||
    { echo "setup.sh: no runtime library of $1 in the package lists" >&2; exit 1; }
}

if [[ -n "$cross_package" ]]; then
  runtime=()
  names=(libc6 libstdc++6 libgcc-s1
    "$(runtime_of libhwy-dev 'libhwy[0-9].*')" "$(runtime_of libpng-dev 'libpng16-.*')"
    "$(runtime_of libsdl2-dev 'libsdl2-2\.0-.*')" "$(runtime_of libx11-dev 'libx11-[0-9].*')"
    "$(runtime_of libavformat-dev 'libavformat[0-9].*')" "$(runtime_of libavcodec-dev 'libavcodec[0-9].*')"
    "$(runtime_of libavutil-dev 'libavutil[0-9].*')")
  for p in "${names[@]}"; do
    status=$(dpkg-query -W -f='${Status}' "$p:$cross_arch" 2>/dev/null || true)
    [[ "$status" == "install ok installed" ]] || runtime+=("$p:$cross_arch")
  done
  if ((${#runtime[@]})); then
    add_architecture
    update
    echo "Installing: ${runtime[*]}"
    DEBIAN_FRONTEND=noninteractive "${sudo[@]}" apt-get install -y --no-install-recommends "${runtime[@]}" || {
      echo "setup.sh: the $cross_arch libraries cannot be installed beside this machine's (the archive may hold" \
        "another revision of libc6 for $cross_arch); the package for $cross_arch needs them" >&2
      exit 1
    }
  fi
fi

# The target's libraries go into a folder of their own, not into the system: a second
# architecture's libc6 can only be installed beside this one's at the very same revision,
# and the emulator then finds the target's loader and libraries under that folder alone.
# apt resolves them for the target alone (an empty list of installed packages), downloads
# them, and dpkg -x unpacks them. The C library's headers and start files come from the
# cross compiler's own packages, so those of the target's -dev packages stay out.
sysroot_packages=(
  libc6 libstdc++6 libpng-dev libhwy-dev libcli11-dev libgtest-dev libgmock-dev libbenchmark-dev
  libsdl2-dev libx11-dev libavformat-dev libavcodec-dev libavutil-dev
)
stamp="$sysroot/.packages"
wanted="merged /usr; links inside; ${sysroot_packages[*]}"
if [[ -f "$stamp" && "$(cat "$stamp")" == "$wanted" ]]; then
  exit 0
fi

add_architecture
update

work=$(mktemp -d "${TMPDIR:-/tmp}/apfel-sysroot.XXXXXX")
trap 'rm -rf "$work"' EXIT
chmod 755 "$work"  # apt downloads as its own user
mkdir -p "$work/archives/partial"
: >"$work/status"
echo "Downloading the $cross_arch libraries into $sysroot"
apt-get -q -o Dir::State::status="$work/status" -o Dir::Cache::archives="$work/archives" \
  -o Debug::NoLocking=1 -o APT::Architecture="$cross_arch" -o APT::Architectures::="$cross_arch" \
  -o APT::Install-Recommends=0 install --download-only -y "${sysroot_packages[@]}" >"$work/apt.log" ||
  { cat "$work/apt.log" >&2; exit 1; }

rm -rf "$sysroot"
mkdir -p "$sysroot"
for deb in "$work"/archives/*.deb; do
  case "$(basename "$deb")" in
    libc6-dev_* | linux-libc-dev_* | libcrypt-dev_* | libstdc++-*-dev_* | libgcc-*-dev_*) continue ;;
  esac
  dpkg -x "$deb" "$sysroot"
done
# Debian 13's packages have their files under /usr alone, its systems link /lib and the
# others there (the emulator looks for the loader in /lib): so does the folder.
for dir in bin sbin lib lib32 lib64 libx32; do
  if [[ -d "$sysroot/usr/$dir" && ! -e "$sysroot/$dir" ]]; then
    ln -s "usr/$dir" "$sysroot/$dir"
  fi
done
# Links that name a path of the target's root (the loader's /lib64/ld64.so.2 on ppc64el)
# point into the folder instead.
find "$sysroot" -type l -lname '/*' -print0 | while IFS= read -r -d '' link; do
  ln -sfnr "$sysroot$(readlink "$link")" "$link"
done
echo "$wanted" >"$stamp"
echo "$(ls "$work"/archives/*.deb | wc -l) packages unpacked into $sysroot"
