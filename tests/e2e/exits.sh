#!/usr/bin/env bash
# The other ways out of the viewer in a real terminal, each leaving the terminal settings
# as they were: the window closed during the zoom phase (exit code 0, text screen
# cleared), the window's connection killed by another program (the same), SIGTERM during
# the zoom phase, Ctrl-C at a prompt ("*Break*", exit code 0), "Overflow" from the start
# value before any window (exit code 0), Esc after another program sized the window far
# beyond the screen (which the viewer bounds; exit code 0).
# Usage: exits.sh <apfel> <apfel-render> window_close|window_kill|sigterm|ctrl_c|overflow|huge_window <close_window>
APFEL=$(realpath "$1")
APFEL_RENDER=$(realpath "$2")
way_out=$3
CLOSE_WINDOW=$(realpath "$4")
source "$(dirname "$0")/lib.sh"

start_display
start_viewer
wait_for_pane "Rechentiefe?"

# Answers, then the zoom phase after the first picture (the crosshair has followed the
# pointer), returning the window.
reach_zoom_phase() {
  expected_rgb "$e2e_tmp/first.rgb" --depth 30 --z0 -0.5,0.5
  send_keys -l 30
  send_keys Enter
  wait_for_pane "Konstante z0 (Real, Imaginär)?"
  send_keys -l -- -0.5,0.5
  send_keys Enter
  window=$(find_window)
  move_pointer "$window" 80 20
  wait_for_crosshair "$window" "$e2e_tmp/first.rgb" 80 20
}

# The closing step pauses, empties the keyboard buffer and then waits for one key: a key
# typed during the pause is dropped, so one is typed at every poll until the end.
any_key_ends() {
  viewer_ended || {
    send_keys -l x
    false
  }
}

text_screen_cleared() { ! pane_has "Rechentiefe"; }

case "$way_out" in
  window_close)
    reach_zoom_phase
    "$CLOSE_WINDOW" "$window"
    expect_clean_exit
    text_screen_cleared || fail "the text screen was not cleared"
    ;;
  window_kill)
    reach_zoom_phase
    xdo windowkill "$window"
    expect_clean_exit
    text_screen_cleared || fail "the text screen was not cleared"
    ;;
  huge_window)
    reach_zoom_phase
    xdo windowsize "$window" 32767 32767
    # At most 16 times the screen in either direction.
    bounded() { [[ "$(window_size "$window")" == "10240 7680" ]]; }
    wait_until "the window to be bounded" bounded
    press_key "$window" Escape
    expect_clean_exit
    ;;
  sigterm)
    reach_zoom_phase
    kill -TERM "$(cat "$e2e_tmp/pid")"
    expect_terminal_restored
    ;;
  ctrl_c)
    send_keys -l 12
    send_keys C-c
    wait_for_pane "Rechentiefe? 12*Break*"
    wait_for_pane "Hit any key to return to system"
    wait_until "a key to end the viewer" any_key_ends
    expect_clean_exit
    ;;
  overflow)
    send_keys -l 50
    send_keys Enter
    wait_for_pane "Konstante z0 (Real, Imaginär)?"
    send_keys -l 1E20,0
    send_keys Enter
    wait_for_pane "Overflow"
    wait_for_pane "Hit any key to return to system"
    no_window_left || fail "a window was opened before the fatal error"
    wait_until "a key to end the viewer" any_key_ends
    expect_clean_exit
    ;;
  *) fail "unknown way out: $way_out" ;;
esac
no_window_left || fail "the window is still there"
echo "PASS: $way_out"
