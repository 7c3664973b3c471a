#!/usr/bin/env bash
# The viewer in a real terminal: both answers typed with editing keys, the first picture
# in the window equal pixel for pixel to apfel-render's, the crosshair following the real
# pointer, Esc in the window ends the program with exit code 0 and the terminal as it was.
# Usage: first_picture.sh <apfel> <apfel-render>
APFEL=$(realpath "$1")
APFEL_RENDER=$(realpath "$2")
source "$(dirname "$0")/lib.sh"

start_display
expected_rgb "$e2e_tmp/first.rgb" --depth 50 --z0 0.1,-0.2
start_viewer

wait_for_pane "Rechentiefe?"
# "5x0", back over the 0, rub out the x: "50".
send_keys -l 5x0
send_keys Left BSpace Enter
wait_for_pane "Konstante z0 (Real, Imaginär)?"
# "9,-0.2", the 9 deleted at the start, "0.1" put in its place: "0.1,-0.2".
send_keys -l 9,-0.2
send_keys Home DC
send_keys -l 0.1
send_keys End Enter
line_shown() { pane_text | grep -qx -- "$1"; }
wait_until "the first answer as edited" line_shown "Rechentiefe? 50"
wait_until "the second answer as edited" line_shown "Konstante z0 (Real, Imaginär)? 0.1,-0.2"

window=$(find_window)
move_pointer "$window" 500 400
wait_for_crosshair "$window" "$e2e_tmp/first.rgb" 500 400

press_key "$window" Escape
expect_clean_exit
no_window_left || fail "the window is still there"
echo "PASS: first picture"
