#!/usr/bin/env bash
# The shared waits on the display survive transient X errors: an xdotool that first
# dies on "BadWindow" (a window vanished while it walked the tree) and then answers is
# asked again, and its answer counts. Runs against a stand-in xdotool, no display.
# Usage: lib_test.sh <apfel> <apfel-render>
APFEL=$(realpath "$1")
APFEL_RENDER=$(realpath "$2")
source "$(dirname "$0")/lib.sh"
E2E_DEADLINE=20

# The stand-in: the first $STUB_FAILS calls fail as xdotool does on an X error, the
# later ones print $STUB_ANSWER (exit code 0) or nothing (exit code 1, none found).
mkdir "$e2e_tmp/bin"
cat >"$e2e_tmp/bin/xdotool" <<'STUB'
#!/usr/bin/env bash
calls=$(($(cat "$STUB_DIR/calls" 2>/dev/null || echo 0) + 1))
echo "$calls" >"$STUB_DIR/calls"
if ((calls <= STUB_FAILS)); then
  printf 'X Error of failed request:  BadWindow (invalid Window parameter)\n' >&2
  exit 1
fi
[[ -n "$STUB_ANSWER" ]] || exit 1
echo "$STUB_ANSWER"
STUB
chmod +x "$e2e_tmp/bin/xdotool"
export PATH="$e2e_tmp/bin:$PATH" STUB_DIR="$e2e_tmp"

stub() {
  rm -f "$e2e_tmp/calls"
  export STUB_FAILS=$1 STUB_ANSWER=$2
}

stub 2 4194312
[[ "$(find_window)" == 4194312 ]] || fail "find_window did not get past the X errors"

stub 2 ""
no_window_left || fail "no_window_left took an X error for a window"
stub 2 4194312
! no_window_left || fail "no_window_left took an X error for no window"

stub 1 $'WINDOW=4194312\nX=0\nY=0\nWIDTH=900\nHEIGHT=700\nSCREEN=0'
[[ "$(window_size 4194312)" == "900 700" ]] || fail "window_size did not get past the X error"
echo "PASS: waits on the display retry after X errors"
