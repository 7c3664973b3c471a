#!/usr/bin/env bash
# The viewer on a terminal that cannot move its cursor (TERM=dumb): the dialogue asks in
# plain lines with the terminal's own echo and erasing, with the same prompts, answers,
# "Redo from start" and "*Break*" as elsewhere, and not one escape sequence reaches the
# terminal, up to the end with exit code 0 and the terminal settings as they were.
# Usage: plain_terminal.sh <apfel> <apfel-render>
APFEL=$(realpath "$1")
APFEL_RENDER=$(realpath "$2")
source "$(dirname "$0")/lib.sh"

# The viewer starts once every byte of the pane is recorded.
cat >"$e2e_tmp/pane.sh" <<PANE
while [ ! -e "$e2e_tmp/recording" ]; do sleep 0.05; done
stty -a >"$e2e_tmp/stty.before"
env TERM=dumb DISPLAY= "$APFEL"
echo \$? >"$e2e_tmp/rc.part"
stty -a >"$e2e_tmp/stty.after"
mv "$e2e_tmp/rc.part" "$e2e_tmp/rc"
PANE
start_terminal bash --noprofile --norc "$e2e_tmp/pane.sh"
# Every byte the viewer writes to the terminal.
tmux -S "$tmux_socket" pipe-pane -o -t e2e "cat >>'$e2e_tmp/output'"
touch "$e2e_tmp/recording"
wait_for_pane "Rechentiefe?"

line_shown() { pane_text | grep -qxF -- "$1"; }
# A line that does not read, corrected with the terminal's erase key; then an answer.
send_keys -l "5x"
send_keys BSpace
send_keys -l "y"
send_keys Enter
wait_until "the refused line" line_shown "Rechentiefe? 5y"
wait_until "the answer to it" line_shown "Redo from start"
send_keys -l 12
send_keys C-c
wait_for_pane "Rechentiefe? 12*Break*"
wait_for_pane "Hit any key to return to system"
any_key_ends() {
  viewer_ended || {
    send_keys -l x
    false
  }
}
wait_until "a key to end the viewer" any_key_ends
expect_clean_exit
# Exactly the dialogue's text and the terminal's echo (the erase key's one rubs the x
# out; Ctrl-C ends the line as its byte): no escape sequence, no clearing at the end.
expected=$'Rechentiefe? 5x\b \by\r\n\r\nRedo from start\r\nRechentiefe? 12\x03*Break*\r\nHit any key to return to system\r\n'
printf '%s' "$expected" | cmp -s - "$e2e_tmp/output" ||
  fail "not the plain dialogue: $(od -c "$e2e_tmp/output" | head -20)"
! grep -q $'\x1b' "$e2e_tmp/output" || fail "escape sequences on a dumb terminal: $(od -c "$e2e_tmp/output")"
echo "PASS: plain terminal"
