#!/usr/bin/env bash
# A zoom with real pointer events: the crosshair follows the pointer, the button pressed
# over the first corner, the frame follows the pointer while the button is held, the
# release renders the next picture, equal pixel for pixel to apfel-render with the same
# corners, and the title of each zoom phase tells the window; then Esc. With "resized"
# the window is first resized, which changes its scale and border, and the frame is
# dragged up and to the left. With "threads4" the viewer computes on 4 threads (the
# others: on one thread per core).
# Usage: zoom_drag.sh <apfel> <apfel-render> plain|resized|threads4
APFEL=$(realpath "$1")
APFEL_RENDER=$(realpath "$2")
variant=$3
source "$(dirname "$0")/lib.sh"

# The window titles of the zoom phases after the first and the second picture.
first_title="apfel  60  0.00000000 - 0.00000010i  width 5.6"
viewer_args=()
case "$variant" in
  plain | threads4)
    corners=(100 60 419 300)
    second_title="apfel  60  -0.52499995 + 0.52499992i  width 2.8"
    [[ "$variant" == plain ]] || viewer_args=(--threads 4)
    ;;
  resized)
    corners=(500 400 200 150)
    second_title="apfel  60  0.26687503 - 0.20015629i  width 2.63"
    ;;
  *) fail "unknown variant: $variant" ;;
esac
read -r xa ya xb yb <<<"${corners[*]}"

titled() { [[ "$(xdotool getwindowname "$1")" == "$2" ]]; }

start_display
expected_rgb "$e2e_tmp/first.rgb" --depth 60 --z0 0,0
start_viewer "${viewer_args[@]}"
wait_for_pane "Rechentiefe?"
send_keys -l 60
send_keys Enter
wait_for_pane "Konstante z0 (Real, Imaginär)?"
send_keys -l 0,0
send_keys Enter
window=$(find_window)

if [[ "$variant" == resized ]]; then
  xdotool windowsize "$window" 900 700
  resized() { [[ "$(window_size "$window")" == "900 700" ]]; }
  wait_until "the window to take its new size" resized
fi

# Each step waits until the screen shows that the viewer has seen the previous event, so
# the corners are the positions the pointer had when the button changed.
move_pointer "$window" "$xa" "$ya"
wait_for_crosshair "$window" "$e2e_tmp/first.rgb" "$xa" "$ya"
wait_until "the title \"$first_title\"" titled "$window" "$first_title"
xdotool mousedown 1
wait_for_frame "$window" "$e2e_tmp/first.rgb" "$xa" "$ya" "$xa" "$ya"
move_pointer "$window" "$xb" "$yb"
wait_for_frame "$window" "$e2e_tmp/first.rgb" "$xa" "$ya" "$xb" "$yb"

expected_rgb "$e2e_tmp/second.rgb" --depth 60 --z0 0,0 --zoom "$xa,$ya,$xb,$yb"
xdotool mouseup 1
wait_for_crosshair "$window" "$e2e_tmp/second.rgb" "$xb" "$yb"
wait_until "the title \"$second_title\"" titled "$window" "$second_title"

press_key "$window" Escape
expect_clean_exit
no_window_left || fail "the window is still there"
echo "PASS: zoom ($variant)"
