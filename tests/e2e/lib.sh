# Shared steps of the end-to-end tests: a private virtual X display, a private tmux
# server with the viewer in its pane, typing, screenshots and the comparison with the
# headless renderer. Sourced by the test scripts; everything started here is stopped by
# the EXIT trap, and only that.

set -euo pipefail

# Generous deadlines: they only bound a wait for something that must happen, so a slow
# machine or a sanitizer build makes a test slower, never wrong.
E2E_DEADLINE=${E2E_DEADLINE:-120}

# The real ImageMagick, not whatever else may be called convert on PATH.
CONVERT=${CONVERT:-/usr/bin/convert}

e2e_tmp=$(mktemp -d "${TMPDIR:-/tmp}/apfel-e2e.XXXXXX")
xvfb_pid=
tmux_socket="$e2e_tmp/tmux.sock"

e2e_cleanup() {
  local status=$?
  if [[ -S "$tmux_socket" ]]; then tmux -S "$tmux_socket" kill-server 2>/dev/null || true; fi
  if [[ -n "$xvfb_pid" ]]; then
    kill "$xvfb_pid" 2>/dev/null || true
    wait "$xvfb_pid" 2>/dev/null || true
  fi
  if ((status != 0)) && [[ -n "${E2E_KEEP:-}" ]]; then
    echo "kept: $e2e_tmp" >&2
  else
    rm -rf "$e2e_tmp"
  fi
}
trap e2e_cleanup EXIT

fail() {
  echo "FAIL: $*" >&2
  if [[ -S "$tmux_socket" ]]; then
    echo "--- terminal:" >&2
    tmux -S "$tmux_socket" capture-pane -p -t e2e >&2 2>/dev/null || true
  fi
  exit 1
}

# Polls a command until it succeeds; fails the test when the deadline passes first.
wait_until() {
  local what=$1
  shift
  local end=$((SECONDS + E2E_DEADLINE))
  until "$@"; do
    ((SECONDS < end)) || fail "timed out waiting for $what"
    sleep 0.1
  done
}

# Starts Xvfb on a display number it picks itself (-displayfd), so parallel runs never
# meet; -noreset keeps the server as it is when the viewer's connection closes. No window
# manager: the window gets exactly the size the viewer asks for.
start_display() {
  local fd_file="$e2e_tmp/displayfd"
  : >"$fd_file"
  Xvfb -displayfd 3 -noreset -nolisten tcp -screen 0 1600x1200x24 3>"$fd_file" 2>"$e2e_tmp/xvfb.log" &
  xvfb_pid=$!
  wait_until "the X display" grep -q '^[0-9]' "$fd_file"
  export DISPLAY=":$(head -n 1 "$fd_file")"
}

# A tmux server of its own (private socket) with the C.UTF-8 locale, running the pane
# script given as arguments. The pane stays after its command ends so that it can still
# be read.
start_terminal() {
  printf 'set -g remain-on-exit on\nset -g history-limit 1000\n' >"$e2e_tmp/tmux.conf"
  env LC_ALL=C.UTF-8 LANG=C.UTF-8 \
    tmux -u -S "$tmux_socket" -f "$e2e_tmp/tmux.conf" new-session -d -x 100 -y 30 -s e2e "$@"
}

# The pane's text as shown, with the blanks at the ends of lines dropped.
pane_text() { tmux -S "$tmux_socket" capture-pane -p -t e2e; }

pane_has() { pane_text | grep -qF -- "$1"; }

wait_for_pane() { wait_until "\"$1\" in the terminal" pane_has "$1"; }

# Sends tmux key names (Left, BSpace, Home, End, DC, Enter) or, with -l, literal text.
send_keys() { tmux -S "$tmux_socket" send-keys -t e2e "$@"; }

# Runs xdotool. An X error on the way (a window that vanished while it walked the tree,
# as the video library's short-lived windows do at start) is not the answer: the call is
# made again until the deadline. Otherwise its output and status are xdotool's.
xdo() {
  local end=$((SECONDS + E2E_DEADLINE)) out status
  while :; do
    status=0
    out=$(xdotool "$@" 2>"$e2e_tmp/xdo.err") || status=$?
    if ! grep -q 'X Error\|BadWindow\|BadDrawable\|BadMatch' "$e2e_tmp/xdo.err"; then
      [[ -z "$out" ]] || printf '%s\n' "$out"
      return "$status"
    fi
    ((SECONDS < end)) || fail "xdotool $* kept failing: $(cat "$e2e_tmp/xdo.err")"
    sleep 0.1
  done
}

# The viewer's window on the display (waits for it to be mapped).
find_window() {
  local id=
  # By class: this xdotool cannot read a UTF-8 window name outside a UTF-8 locale.
  window_found() {
    id=$(xdo search --onlyvisible --class '^apfel$' | head -n 1) || true
    [[ -n "$id" ]]
  }
  wait_until "a window to appear" window_found
  echo "$id"
}

window_size() {
  local WINDOW X Y WIDTH HEIGHT SCREEN
  eval "$(xdo getwindowgeometry --shell "$1")"
  echo "$WIDTH $HEIGHT"
}

# The part of the window that shows the 640 x 480 screen, as W H X Y: the screen at the
# largest whole scale that fits the window, centred, the rest a black border (the video
# library's rule for a logical size with integer scaling); in a window smaller than the
# screen, scaled down to fit its width or height.
picture_area() {
  local width height scale w h
  read -r width height < <(window_size "$1")
  if ((width >= 640 && height >= 480)); then
    if ((width * 480 < height * 640)); then scale=$((width / 640)); else scale=$((height / 480)); fi
    w=$((640 * scale)) h=$((480 * scale))
  elif ((width * 480 < height * 640)); then
    w=$width h=$((480 * width / 640))
  else
    w=$((640 * height / 480)) h=$height
  fi
  echo "$w $h $(((width - w) / 2)) $(((height - h) / 2))"
}

# Window coordinates of the middle of screen pixel (x, y).
window_point() {
  local w h ox oy
  read -r w h ox oy < <(picture_area "$1")
  echo "$((ox + (2 * $2 + 1) * w / 1280)) $((oy + (2 * $3 + 1) * h / 960))"
}

# Moves the pointer over screen pixel (x, y) of the window.
move_pointer() {
  local wx wy
  read -r wx wy < <(window_point "$1" "$2" "$3")
  xdo mousemove --window "$1" "$wx" "$wy"
}

# A screenshot of the window brought to 640 x 480 RGB bytes: the picture area cropped,
# then one sample from the middle of each screen pixel (nearest neighbour).
screenshot_rgb() {
  local window=$1 out=$2 w h ox oy
  read -r w h ox oy < <(picture_area "$window")
  import -silent -window "$window" "$e2e_tmp/shot.png" 2>/dev/null || return 1
  "$CONVERT" "$e2e_tmp/shot.png" -crop "${w}x${h}+${ox}+${oy}" +repage -sample '640x480!' -depth 8 "rgb:$out"
}

# The picture apfel-render makes for the same answers, as RGB bytes through its palette;
# the arguments are apfel-render's.
expected_rgb() {
  local out=$1
  shift
  "$APFEL_RENDER" "$@" --png "$e2e_tmp/expected.png" >"$e2e_tmp/expected.view" ||
    fail "apfel-render $* failed"
  "$CONVERT" "$e2e_tmp/expected.png" -depth 8 "rgb:$out"
}

# How many pixels of two 640 x 480 RGB files differ, not counting the rectangles given
# as "x0,y0 x1,y1" (corners included). The colour channels only: a newer ImageMagick
# gives the difference an alpha channel too, opaque everywhere.
count_differing() {
  local a=$1 b=$2 rect
  shift 2
  local masks=()
  for rect in "$@"; do masks+=(-draw "rectangle $rect"); done
  "$CONVERT" -size 640x480 -depth 8 "rgb:$a" "rgb:$b" -compose difference -composite \
    -compose over +antialias -fill black "${masks[@]}" \
    -alpha off -separate -evaluate-sequence max -threshold 0 -format '%[fx:round(mean*w*h)]' info:
}

# The prompt of the zoom phase covers the first eight text cells: pixel columns 0..63 of
# rows 0..15.
readonly PROMPT_CELLS="0,0 63,15"

# Rectangles of the figures, one a line, for count_differing, and how many pixels each
# inverts.
crosshair_rects() { printf '%s\n' "0,$2 639,$2" "$1,0 $1,479"; }
crosshair_pixels() { echo 1118; }  # row and column, the crossing pixel not inverted
frame_rects() {
  local l=$(($1 < $3 ? $1 : $3)) r=$(($1 < $3 ? $3 : $1)) t=$(($2 < $4 ? $2 : $4)) b=$(($2 < $4 ? $4 : $2))
  printf '%s\n' "$l,$t $r,$t" "$l,$b $r,$b" "$l,$t $l,$b" "$r,$t $r,$b"
}
frame_pixels() {
  local dx=$(($1 - $3)) dy=$(($2 - $4))
  dx=${dx#-} dy=${dy#-}
  if ((dx < 2 || dy < 2)); then echo $(((dx + 1) * (dy + 1))); else echo $((2 * dx + 2 * dy)); fi
}

# The colours in the prompt cells of a 640 x 480 RGB file, one "#RRGGBB" a line.
prompt_colours() {
  "$CONVERT" -size 640x480 -depth 8 "rgb:$1" -crop 64x16+0+0 +repage -unique-colors -depth 8 txt:- |
    grep -o '#[0-9A-F]\{6\}' | sort
}

# The window shows the expected picture with the prompt over its first cells and the
# given figure on it: every pixel outside the prompt and the figure as expected, exactly
# the figure's pixels inverted (an inverted pixel always changes its colour), and the
# prompt cells in white text on black.
# The figure's rectangles must stay clear of the prompt cells. Usage:
#   shows <window> <expected.rgb> <figure pixel count> <figure rectangles...>
shows() {
  local window=$1 expected=$2 figure=$3
  shift 3
  screenshot_rgb "$window" "$e2e_tmp/actual.rgb" || return 1
  last_outside=$(count_differing "$e2e_tmp/actual.rgb" "$expected" "$PROMPT_CELLS" "$@") || return 1
  last_inside=$(count_differing "$e2e_tmp/actual.rgb" "$expected" "$PROMPT_CELLS") || return 1
  # A count that is not a number (a failed comparison) must not pass as 0.
  [[ "$last_outside" =~ ^[0-9]+$ && "$last_inside" =~ ^[0-9]+$ ]] || return 1
  ((last_outside == 0 && last_inside == figure)) &&
    [[ "$(prompt_colours "$e2e_tmp/actual.rgb")" == $'#000000\n#FFFFFF' ]]
}

# Waits until `shows` holds: a picture is drawn row by row and a figure follows the
# pointer only at the viewer's next poll, so earlier screenshots may show less.
wait_for_screen() {
  local what=$1
  shift
  local end=$((SECONDS + E2E_DEADLINE))
  last_outside='?' last_inside='?'
  until shows "$@"; do
    ((SECONDS < end)) || fail "the window never showed $what (at the end: $last_outside pixels differ" \
      "outside the figure, $last_inside in all, $3 expected)"
    sleep 0.2
  done
}

# The picture with the prompt and the crosshair at (x, y), x >= 64 and y >= 16.
wait_for_crosshair() {
  local rects
  mapfile -t rects < <(crosshair_rects "$3" "$4")
  wait_for_screen "the picture with the crosshair at ($3, $4)" "$1" "$2" "$(crosshair_pixels)" "${rects[@]}"
}

# The picture with the prompt and the frame between two corners, clear of the prompt.
wait_for_frame() {
  local rects
  mapfile -t rects < <(frame_rects "$3" "$4" "$5" "$6")
  wait_for_screen "the picture with the frame ($3, $4)-($5, $6)" "$1" "$2" "$(frame_pixels "$3" "$4" "$5" "$6")" \
    "${rects[@]}"
}

# Gives the window the keyboard focus (there is no window manager to do it) and presses
# a key through the X test extension, as a real keyboard would.
press_key() {
  xdo windowfocus --sync "$1"
  xdo key "$2"
}

# Starts the viewer in the terminal, with the arguments given. The pane records the
# terminal settings before and after the run and the exit code; the viewer's process id
# goes to $e2e_tmp/pid. With VIEWER_FILE_LIMIT set, the viewer can write no file larger
# than that many 512-byte blocks (ulimit -f), as on a full disk.
start_viewer() {
  local args= limit=
  (($# == 0)) || args=$(printf ' %q' "$@")
  [[ -z "${VIEWER_FILE_LIMIT:-}" ]] || limit="ulimit -f $VIEWER_FILE_LIMIT; "
  cat >"$e2e_tmp/pane.sh" <<PANE
stty -a >"$e2e_tmp/stty.before"
env DISPLAY="$DISPLAY" sh -c 'echo \$\$ >"$e2e_tmp/pid"; $limit exec "\$@"' viewer "$APFEL"$args
echo \$? >"$e2e_tmp/rc.part"
stty -a >"$e2e_tmp/stty.after"
mv "$e2e_tmp/rc.part" "$e2e_tmp/rc"
PANE
  start_terminal bash --noprofile --norc "$e2e_tmp/pane.sh"
}

viewer_ended() { [[ -f "$e2e_tmp/rc" ]]; }

# Waits for the viewer to end and checks that the terminal settings are as before it.
expect_terminal_restored() {
  wait_until "the viewer to end" viewer_ended
  diff "$e2e_tmp/stty.before" "$e2e_tmp/stty.after" >&2 || fail "terminal settings not restored"
}

# As expect_terminal_restored, and the exit code is 0.
expect_clean_exit() {
  expect_terminal_restored
  local rc
  rc=$(cat "$e2e_tmp/rc")
  ((rc == 0)) || fail "exit code $rc; terminal: $(pane_text)"
}

no_window_left() { ! xdo search --class '^apfel$' >/dev/null; }
