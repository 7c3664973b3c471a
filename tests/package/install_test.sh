#!/usr/bin/env bash
# The Debian package as a user gets it: built as `make deb` builds it (a Release build,
# then CPack), unpacked into a fresh root with dpkg -x, its apfel-render run from there
# makes the same picture as the build folder's and the same again from the PNG's recipe,
# its manual pages render with man -l, and lintian finds no error in it. The install
# rules with a prefix and DESTDIR put the same files under that prefix and nowhere else.
# Usage: install_test.sh <source dir> <package build dir> <apfel-render of this build> <version> <jobs>
# For a package for another processor (ARCH):
#   PACKAGE_CMAKE_ARGS  the cross build's configure arguments (its toolchain and libraries)
#   PACKAGE_ARCH        ARCH, the package's architecture
#   APFEL_EMULATOR      the program that runs ARCH's programs here
#   PACKAGE_TARGETS     what to build before packing (default: everything)
# and <apfel-render of this build> is then one of the build machine: the installed program
# under the emulator makes the same PNG bytes as it.
set -euo pipefail

source_dir=$(realpath "$1")
build_dir=$2
built_render=$3
version=$4
jobs=$5
read -ra cmake_args <<<"${PACKAGE_CMAKE_ARGS:-}"
arch=${PACKAGE_ARCH:-$(dpkg --print-architecture)}
targets=()
for target in ${PACKAGE_TARGETS:-}; do targets+=(--target "$target"); done
emulator=()
[[ -z "${APFEL_EMULATOR:-}" ]] || emulator=("$APFEL_EMULATOR")

for tool in dpkg dpkg-deb dpkg-shlibdeps; do
  if ! command -v "$tool" >/dev/null; then
    echo "SKIP: $tool not found: the package cannot be built or unpacked here (./scripts/setup.sh installs it)"
    exit 77
  fi
done
if [[ ! -x "$built_render" ]]; then
  echo "SKIP: no apfel-render of the build machine to compare with ('$built_render'; make test-cross builds one)"
  exit 77
fi
built_render=$(realpath "$built_render")
if [[ "$arch" != "$(dpkg --print-architecture)" ]] &&
  [[ "$(dpkg-query -W -f='${Status}' "libc6:$arch" 2>/dev/null || true)" != "install ok installed" ]]; then
  echo "SKIP: the $arch libraries are not installed as packages, so dpkg-shlibdeps cannot compute the" \
    "package's dependencies (./scripts/setup.sh --cross $arch --package installs them)"
  exit 77
fi

tmp=$(mktemp -d "${TMPDIR:-/tmp}/apfel-package.XXXXXX")
trap 'rm -rf "$tmp"' EXIT

fail() {
  echo "FAIL: $*" >&2
  exit 1
}

# The package, as make deb makes it; the build folder is kept between runs, so only what
# changed is built again.
cmake -S "$source_dir" -B "$build_dir" -DCMAKE_BUILD_TYPE=Release -DAPFEL_TESTS=OFF "${cmake_args[@]}" >"$tmp/configure.log" ||
  fail "configure: $(cat "$tmp/configure.log")"
cmake --build "$build_dir" -j "$jobs" "${targets[@]}" >"$tmp/build.log" 2>&1 || fail "build: $(tail -n 40 "$tmp/build.log")"
rm -f "$build_dir"/*.deb
(cd "$build_dir" && cpack -G DEB) >"$tmp/cpack.log" 2>&1 || fail "cpack: $(cat "$tmp/cpack.log")"
deb="$build_dir/apfel_${version}_${arch}.deb"
[[ -f "$deb" ]] || fail "no $(basename "$deb"); made: $(ls "$build_dir"/*.deb 2>/dev/null)"

# The control fields: dependencies computed from the libraries the programs link.
field() { dpkg-deb -f "$deb" "$1"; }
[[ "$(field Package)" == apfel && "$(field Version)" == "$version" ]] || fail "package $(field Package) $(field Version)"
[[ "$(field Section)" == graphics ]] || fail "section: $(field Section)"
[[ "$(field Architecture)" == "$arch" ]] || fail "architecture: $(field Architecture)"
depends=$(field Depends)
depended=$(sed 's/, */\n/g' <<<"$depends" | cut -d ' ' -f 1)
# Each release names its own runtime packages (libpng16-16 on Debian 12, libpng16-16t64
# and libavformat61 on 13).
for library in 'libc6' 'libstdc\+\+6' 'libsdl2-2\.0-0' 'libpng16-16(t64)?' 'libavformat[0-9]+' 'libhwy1(t64)?'; do
  grep -qxE -- "$library" <<<"$depended" || fail "Depends lacks $library: $depends"
done
(($(field Description | wc -l) > 3)) || fail "no long description: $(field Description)"

root="$tmp/root"
mkdir "$root"
dpkg -x "$deb" "$root"
doc="$root/usr/share/doc/apfel"
for file in usr/bin/apfel usr/bin/apfel-render usr/share/man/man1/apfel.1.gz usr/share/man/man1/apfel-render.1.gz \
  usr/share/doc/apfel/copyright usr/share/doc/apfel/changelog.gz usr/share/doc/apfel/README.md \
  usr/share/doc/apfel/LICENSE usr/share/doc/apfel/terminus-font-license.txt; do
  [[ -f "$root/$file" ]] || fail "$file not in the package"
done
for notice in "Copyright (c) 2026 The apfel developers" "Permission is hereby granted, free of charge" \
  "Copyright (c) 2010 Dimitar Toshkov Zhekov" "SIL OPEN FONT LICENSE Version 1.1"; do
  grep -qF "$notice" "$doc/copyright" || fail "copyright file lacks \"$notice\""
done

# Nothing is looked up in the build or source folder: no library path, and no path into
# the source folder (where make puts the build folders) in the programs; the installed
# program runs from a folder of its own.
for program in apfel apfel-render; do
  if readelf -d "$root/usr/bin/$program" | grep -E 'RPATH|RUNPATH'; then fail "$program carries a library path"; fi
  if grep -qaF "$source_dir/" "$root/usr/bin/$program"; then fail "$program names a path in $source_dir"; fi
  # (A program for another processor finds its libraries in the emulator's root instead.)
  if ((${#emulator[@]} == 0)) && ldd "$root/usr/bin/$program" | grep -F 'not found'; then fail "$program lacks a library"; fi
done
picture=(--depth 300 --z0=-0.25,0.125 --zoom 100,60,419,300 --zoom 200,150,520,390)
mkdir "$tmp/elsewhere"
(cd "$tmp/elsewhere" && "${emulator[@]}" "$root/usr/bin/apfel-render" "${picture[@]}" --png installed.png >installed.view) ||
  fail "the installed apfel-render failed"
"$built_render" "${picture[@]}" --png "$tmp/built.png" >"$tmp/built.view" || fail "the built apfel-render failed"
cmp "$tmp/elsewhere/installed.png" "$tmp/built.png" || fail "the installed apfel-render made another picture"
diff "$tmp/elsewhere/installed.view" "$tmp/built.view" >&2 || fail "the installed apfel-render printed another window"
# The recipe that the PNG carries brings the same file back.
(cd "$tmp/elsewhere" && "${emulator[@]}" "$root/usr/bin/apfel-render" --from installed.png --png again.png >again.view) ||
  fail "the installed apfel-render --from failed"
cmp "$tmp/elsewhere/again.png" "$tmp/built.png" || fail "apfel-render --from its own PNG made another file"

# The installed manual pages render, without a warning, with the page's own NAME line.
for page in apfel apfel-render; do
  MANWIDTH=80 man --warnings -l "$root/usr/share/man/man1/$page.1.gz" >"$tmp/$page.txt" 2>"$tmp/$page.err" ||
    fail "man -l $page.1.gz failed: $(cat "$tmp/$page.err")"
  [[ ! -s "$tmp/$page.err" ]] || fail "man -l $page.1.gz warned: $(cat "$tmp/$page.err")"
  grep -qE "^ +$page - " "$tmp/$page.txt" || fail "man -l $page.1.gz shows no NAME line: $(head -n 8 "$tmp/$page.txt")"
done

if command -v lintian >/dev/null; then
  status=0
  report=$(lintian --fail-on error "$deb" 2>&1) || status=$?
  grep -v 'running with root privileges' <<<"$report" || true
  ((status == 0)) || fail "lintian reports errors"
else
  echo "lintian not found: the package is not checked by it (./scripts/setup.sh installs it)"
fi

# The install rules on their own: everything under the prefix inside DESTDIR.
DESTDIR="$tmp/destdir" cmake --install "$build_dir" --prefix /opt/apfel >"$tmp/install.log" ||
  fail "cmake --install: $(cat "$tmp/install.log")"
installed=$(cd "$tmp/destdir" && find . -type f | sort)
packaged=$(cd "$root/usr" && find . -type f | sed 's|^\./|./opt/apfel/|' | sort)
[[ "$installed" == "$packaged" ]] || fail "cmake --install and the package differ:"$'\n'"$(diff <(echo "$installed") <(echo "$packaged"))"

echo "$(basename "$deb"): $(wc -l <<<"$packaged") files; installed apfel-render made the same picture; manual pages render"
