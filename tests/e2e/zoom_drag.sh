#!/usr/bin/env bash
# A zoom with real pointer events: the crosshair follows the pointer, the button pressed
# over the first corner, the frame follows the pointer while the button is held, the
# release renders the next picture, equal pixel for pixel to apfel-render with the same
# corners, and the title of each zoom phase tells the window; then Esc. With "resized"
# the window is first resized, which changes its scale and border, and the frame is
# dragged up and to the left. With "threads4" the viewer computes on 4 threads (the
# others: on one thread per core). With "saved" the viewer keeps its pictures (--save):
# each PNG is the file apfel-render writes from the recipe inside it, byte for byte; with
# "save_fails" no picture can be written (a file size limit): each failure is told at
# once on the terminal and behind the picture's title, the viewer goes on, leaves no
# file behind, lists the pictures not saved once it has ended and ends with status 1.
# Usage: zoom_drag.sh <apfel> <apfel-render> plain|resized|threads4|saved|save_fails
APFEL=$(realpath "$1")
APFEL_RENDER=$(realpath "$2")
variant=$3
source "$(dirname "$0")/lib.sh"

# The window titles of the zoom phases after the first and the second picture.
first_title="apfel  60  0.00000000 - 0.00000010i  width 5.6"
viewer_args=()
# What a title and the terminal say of a picture that could not be saved.
note=
not_saved() { echo "apfel: picture $1 not saved: cannot write $e2e_tmp/saved/pictures/apfel-000$1.png: File too large"; }
# Whether the terminal shows that line as a line of its own (also when it wraps).
shows_line() { tmux -S "$tmux_socket" capture-pane -p -J -t e2e | grep -qxF -- "$1"; }
told_at_once() {
  wait_until "\"$(not_saved "$1")\" on the terminal" shows_line "$(not_saved "$1")"
  pane_has "Konstante z0 (Real, Imaginär)? 0,0" || fail "the dialogue is not shown as it was: $(pane_text)"
}
case "$variant" in
  plain | threads4 | saved | save_fails)
    corners=(100 60 419 300)
    second_title="apfel  60  -0.52499995 + 0.52499992i  width 2.8"
    [[ "$variant" != threads4 ]] || viewer_args=(--threads 4)
    [[ "$variant" != saved && "$variant" != save_fails ]] || viewer_args=(--save "$e2e_tmp/saved/pictures")
    if [[ "$variant" == save_fails ]]; then
      export VIEWER_FILE_LIMIT=1
      note="  not saved: file too large"
    fi
    ;;
  resized)
    corners=(500 400 200 150)
    second_title="apfel  60  0.26687503 - 0.20015629i  width 2.63"
    ;;
  *) fail "unknown variant: $variant" ;;
esac
read -r xa ya xb yb <<<"${corners[*]}"

titled() { [[ "$(xdo getwindowname "$1")" == "$2" ]]; }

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
  xdo windowsize "$window" 900 700
  resized() { [[ "$(window_size "$window")" == "900 700" ]]; }
  wait_until "the window to take its new size" resized
fi

# Each step waits until the screen shows that the viewer has seen the previous event, so
# the corners are the positions the pointer had when the button changed.
move_pointer "$window" "$xa" "$ya"
wait_for_crosshair "$window" "$e2e_tmp/first.rgb" "$xa" "$ya"
wait_until "the title \"$first_title$note\"" titled "$window" "$first_title$note"
[[ -z "$note" ]] || told_at_once 1
xdo mousedown 1
wait_for_frame "$window" "$e2e_tmp/first.rgb" "$xa" "$ya" "$xa" "$ya"
move_pointer "$window" "$xb" "$yb"
wait_for_frame "$window" "$e2e_tmp/first.rgb" "$xa" "$ya" "$xb" "$yb"

expected_rgb "$e2e_tmp/second.rgb" --depth 60 --z0 0,0 --zoom "$xa,$ya,$xb,$yb"
xdo mouseup 1
wait_for_crosshair "$window" "$e2e_tmp/second.rgb" "$xb" "$yb"
wait_until "the title \"$second_title$note\"" titled "$window" "$second_title$note"
[[ -z "$note" ]] || told_at_once 2

press_key "$window" Escape
if [[ "$variant" == save_fails ]]; then
  expect_terminal_restored
  [[ "$(cat "$e2e_tmp/rc")" == 1 ]] || fail "exit code $(cat "$e2e_tmp/rc") with pictures not saved"
else
  expect_clean_exit
fi
no_window_left || fail "the window is still there"

if [[ "$variant" == saved ]]; then
  saved=$(cd "$e2e_tmp/saved/pictures" && echo *)
  [[ "$saved" == "apfel-0001.png apfel-0002.png" ]] || fail "saved: $saved"
  recipes=("--depth 60 --z0 0,0" "--depth 60 --z0 0,0 --zoom 100,60,419,300")
  for i in 1 2; do
    png="$e2e_tmp/saved/pictures/apfel-000$i.png"
    recipe=$("$CONVERT" "$png" -format '%[apfel]' info:)
    [[ "$recipe" == "${recipes[i - 1]}" ]] || fail "recipe of picture $i: $recipe"
    "$APFEL_RENDER" --from "$png" --png "$e2e_tmp/again.png" >/dev/null || fail "apfel-render --from $png failed"
    cmp "$png" "$e2e_tmp/again.png" || fail "picture $i differs from apfel-render --from it"
  done
  "$CONVERT" "$e2e_tmp/saved/pictures/apfel-0002.png" -depth 8 "rgb:$e2e_tmp/saved.rgb"
  cmp "$e2e_tmp/saved.rgb" "$e2e_tmp/second.rgb" || fail "the second picture is not the one apfel-render makes"
fi
if [[ "$variant" == save_fails ]]; then
  [[ -z "$(ls -A "$e2e_tmp/saved/pictures")" ]] || fail "left behind: $(ls -A "$e2e_tmp/saved/pictures")"
  # Listed again once the terminal is given back: each line twice in the terminal's history.
  history=$(tmux -S "$tmux_socket" capture-pane -p -J -S - -t e2e)
  for i in 1 2; do
    count=$(grep -cxF -- "$(not_saved "$i")" <<<"$history")
    ((count == 2)) || fail "the message for picture $i shown $count times: $history"
  done
fi
echo "PASS: zoom ($variant)"
