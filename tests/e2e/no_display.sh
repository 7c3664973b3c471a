#!/usr/bin/env bash
# The viewer where no window can be shown to anybody: without any display, and with a
# video driver named that draws nowhere. Each time the answers are read, then "Illegal
# function call" ends it with exit code 0, and nothing but the viewer's own text reaches
# the terminal (no complaint of a library probing for displays).
# Usage: no_display.sh <apfel> <apfel-render>   (APFEL_EMULATOR: the emulator the viewer runs under, if any)
APFEL=$(realpath "$1")
APFEL_RENDER=$(realpath "$2")
source "$(dirname "$0")/lib.sh"

export LC_ALL=C.UTF-8
unset DISPLAY WAYLAND_DISPLAY WAYLAND_SOCKET XDG_RUNTIME_DIR SDL_VIDEODRIVER

# Runs the viewer on both answers with the given environment settings; a viewer that
# never ends is stopped at the deadline and fails.
expect_no_display() {
  local what=$1 rc=0
  shift
  printf '50\n0,0\n' | timeout "$E2E_DEADLINE" env "$@" ${APFEL_EMULATOR:+"$APFEL_EMULATOR"} "$APFEL" >"$e2e_tmp/out" 2>"$e2e_tmp/err" || rc=$?
  ((rc != 124)) || fail "$what: the viewer hung; output: $(cat "$e2e_tmp/out")"
  ((rc == 0)) || fail "$what: exit code $rc; stderr: $(cat "$e2e_tmp/err")"
  grep -qF "Illegal function call" "$e2e_tmp/out" || fail "$what: no \"Illegal function call\": $(cat "$e2e_tmp/out")"
  [[ ! -s "$e2e_tmp/err" ]] || fail "$what: more than the viewer's own text: $(cat "$e2e_tmp/err")"
}

expect_no_display "no display"
expect_no_display "the dummy video driver" SDL_VIDEODRIVER=dummy
expect_no_display "the offscreen video driver" SDL_VIDEODRIVER=offscreen
echo "PASS: no display"
