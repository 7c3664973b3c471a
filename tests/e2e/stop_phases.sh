#!/usr/bin/env bash
# Ctrl-Z stops the viewer in every phase, from an interactive shell: while a picture is
# rendered and while a corner is chosen. While it is stopped the terminal is as the
# shell had it; after fg the picture goes on rendering (and comes out as apfel-render's)
# and the crosshair follows the pointer again. Ctrl-C in either phase changes nothing;
# Esc ends the viewer with exit code 0 and the terminal as it was.
# Usage: stop_phases.sh <apfel> <apfel-render>
APFEL=$(realpath "$1")
APFEL_RENDER=$(realpath "$2")
source "$(dirname "$0")/lib.sh"

start_display
# The deepest limit, one thread and the plain kernel: the picture takes many seconds.
expected_rgb "$e2e_tmp/first.rgb" --depth 32767 --z0 0,0
start_terminal env -i HOME="$e2e_tmp" HISTFILE= PATH="$PATH" DISPLAY="$DISPLAY" LC_ALL=C.UTF-8 TERM=screen PS1='$ ' \
  bash --noprofile --norc -i
wait_for_pane '$'
send_keys -l "stty -a >$e2e_tmp/stty.before"
send_keys Enter
wait_until "the terminal settings" test -s "$e2e_tmp/stty.before"
send_keys -l "sh -c 'echo \$\$ >$e2e_tmp/pid; exec \"\$0\" --threads 1 --kernel reference' $APFEL"
send_keys Enter
wait_for_pane "Rechentiefe?"
send_keys -l 32767
send_keys Enter
wait_for_pane "Konstante z0 (Real, Imaginär)?"
send_keys -l 0,0
send_keys Enter
window=$(find_window)
viewer_pid=$(cat "$e2e_tmp/pid")

stops_reported() { (($(pane_text | grep -c Stopped) == $1)); }
stopped() { [[ "$(ps -o stat= -p "$viewer_pid")" == T* ]]; }
title() { xdo getwindowname "$window"; }
# Stopped from the terminal, the shell's terminal settings in place while it is.
stop_and_check() {
  send_keys C-z
  wait_until "the stop by Ctrl-Z ($1)" stops_reported "$2"
  stopped || fail "the viewer is not stopped ($1)"
  rm -f "$e2e_tmp/stty.stopped"
  send_keys -l "stty -a >$e2e_tmp/stty.stopped"
  send_keys Enter
  wait_until "the settings while stopped" test -s "$e2e_tmp/stty.stopped"
  diff "$e2e_tmp/stty.before" "$e2e_tmp/stty.stopped" >&2 || fail "terminal not given back while stopped ($1)"
  send_keys -l fg
  send_keys Enter
}

# During the render: Ctrl-C does nothing, Ctrl-Z stops it before the picture is complete
# (the title names the picture only once it is).
send_keys C-c
stop_and_check "render" 1
[[ "$(title)" == apfel ]] || fail "the picture was complete before the stop: $(title)"
complete() { [[ "$(title)" == "apfel  32767 "* ]]; }
wait_until "the picture to be completed after fg" complete
move_pointer "$window" 500 400
wait_for_crosshair "$window" "$e2e_tmp/first.rgb" 500 400

# While the first corner is chosen.
stop_and_check "corner" 2
move_pointer "$window" 300 200
wait_for_crosshair "$window" "$e2e_tmp/first.rgb" 300 200
send_keys C-c
move_pointer "$window" 200 100
wait_for_crosshair "$window" "$e2e_tmp/first.rgb" 200 100

press_key "$window" Escape
viewer_gone() { ! kill -0 "$viewer_pid" 2>/dev/null; }
wait_until "the viewer to end" viewer_gone
send_keys -l "echo \$? >$e2e_tmp/rc; stty -a >$e2e_tmp/stty.after"
send_keys Enter
wait_until "the exit code" test -s "$e2e_tmp/stty.after"
[[ "$(cat "$e2e_tmp/rc")" == 0 ]] || fail "exit code $(cat "$e2e_tmp/rc")"
diff "$e2e_tmp/stty.before" "$e2e_tmp/stty.after" >&2 || fail "terminal settings not restored"
echo "PASS: stop in every phase"
