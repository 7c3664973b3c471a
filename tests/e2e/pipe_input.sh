#!/usr/bin/env bash
# The viewer with its answers on a pipe instead of a terminal: the lines are read as they
# come, the picture appears, Esc in the window ends it with exit code 0; the end of the
# input at a prompt ends it cleanly, also with exit code 0; a fatal error on the graphics
# screen, whose window closes at once, is also written to standard error.
# Usage: pipe_input.sh <apfel> <apfel-render>
APFEL=$(realpath "$1")
APFEL_RENDER=$(realpath "$2")
source "$(dirname "$0")/lib.sh"

export LC_ALL=C.UTF-8
start_display

# Runs the viewer on the given input in the background; its process id is in viewer_pid.
run_on_pipe() {
  printf "$1" | "$APFEL" >"$e2e_tmp/out" 2>"$e2e_tmp/err" &
  viewer_pid=$!
}

# Waits for the viewer to end and checks its exit code.
expect_exit_0() {
  wait_until "the viewer to end" bash -c "! kill -0 $viewer_pid 2>/dev/null"
  local rc=0
  wait "$viewer_pid" || rc=$?
  ((rc == 0)) || fail "$1: exit code $rc; stderr: $(cat "$e2e_tmp/err")"
}

prompts='Rechentiefe? 50\nKonstante z0 (Real, Imaginär)? 0,0\n'

# Both answers on the pipe: the first picture, then Esc.
expected_rgb "$e2e_tmp/first.rgb" --depth 50 --z0 0,0
run_on_pipe '50\n0,0\n'
window=$(find_window)
move_pointer "$window" 100 300
wait_for_crosshair "$window" "$e2e_tmp/first.rgb" 100 300
press_key "$window" Escape
expect_exit_0 "answers on a pipe"
[[ "$(head -c "$(printf "$prompts" | wc -c)" "$e2e_tmp/out")" == "$(printf "$prompts")" ]] ||
  fail "answers on a pipe: the prompts and lines read were not shown: $(cat "$e2e_tmp/out")"
no_window_left || fail "the window is still there"

# The input ends at the second prompt, then at the first: no window, exit code 0.
run_on_pipe '50\n'
expect_exit_0 "input ending at the second prompt"
grep -qF "Konstante z0 (Real, Imaginär)?" "$e2e_tmp/out" || fail "no second prompt: $(cat "$e2e_tmp/out")"
run_on_pipe ''
expect_exit_0 "input ending at the first prompt"
grep -qF "Rechentiefe?" "$e2e_tmp/out" || fail "no first prompt: $(cat "$e2e_tmp/out")"
! grep -qF "Konstante" "$e2e_tmp/out" || fail "a second prompt without a first answer"
no_window_left || fail "a window was left behind"

# The squared modulus of z0 overflows at the first pixel, with the window open.
run_on_pipe '50\n1.8477591e19,7.6536686e18\n'
expect_exit_0 "overflow on the graphics screen"
[[ "$(cat "$e2e_tmp/err")" == "Overflow" ]] ||
  fail "overflow on the graphics screen: standard error is not the message: $(cat "$e2e_tmp/err")"
no_window_left || fail "the window of the overflow was left behind"
echo "PASS: answers on a pipe"
