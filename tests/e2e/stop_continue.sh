#!/usr/bin/env bash
# The viewer stopped at a prompt and continued from an interactive shell, first with
# kill -TSTP, then with Ctrl-Z, each time continued with fg: once continued it takes the
# terminal again, writes the prompt and the line being edited anew, keeps editing in its
# own mode (Ctrl-C gives "*Break*" rather than ending the process), and at the end
# leaves the terminal as the shell had it, exit code 0.
# Usage: stop_continue.sh <apfel> <apfel-render>
APFEL=$(realpath "$1")
APFEL_RENDER=$(realpath "$2")
source "$(dirname "$0")/lib.sh"

# An interactive shell with job control in the terminal, the user typing into it.
start_terminal env -i HOME="$e2e_tmp" HISTFILE= PATH="$PATH" TERM=screen PS1='$ ' bash --noprofile --norc -i
wait_for_pane '$'
send_keys -l "stty -a >$e2e_tmp/stty.before"
send_keys Enter
wait_until "the terminal settings" test -s "$e2e_tmp/stty.before"
send_keys -l "sh -c 'echo \$\$ >$e2e_tmp/pid; exec \"\$0\"' $APFEL"
send_keys Enter
wait_for_pane "Rechentiefe?"
send_keys -l 12
wait_for_pane "Rechentiefe? 12"
viewer_pid=$(cat "$e2e_tmp/pid")

# The shell reports each stop; after fg it writes the job's command line, and the prompt
# and the line follow it.
stops_reported() { (($(pane_text | grep -c Stopped) == $1)); }
last_line_is() { [[ "$(pane_text | grep -v '^$' | tail -n 1)" == "$1" ]]; }

kill -TSTP "$viewer_pid"
wait_until "the first stop" stops_reported 1
send_keys -l fg
send_keys Enter
wait_until "the prompt written anew after fg" last_line_is "Rechentiefe? 12"
send_keys -l 3
wait_until "the edited line after fg" last_line_is "Rechentiefe? 123"

send_keys C-z
wait_until "the stop by Ctrl-Z" stops_reported 2
send_keys -l fg
send_keys Enter
wait_until "the prompt written anew after the second fg" last_line_is "Rechentiefe? 123"
send_keys -l 4
wait_until "the edited line after the second fg" last_line_is "Rechentiefe? 1234"
send_keys C-c
wait_for_pane "Rechentiefe? 1234*Break*"
wait_for_pane "Hit any key to return to system"
viewer_gone() { ! kill -0 "$viewer_pid" 2>/dev/null; }
any_key_ends() {
  viewer_gone || {
    send_keys -l x
    false
  }
}
wait_until "a key to end the viewer" any_key_ends
send_keys -l "echo \$? >$e2e_tmp/rc; stty -a >$e2e_tmp/stty.after"
send_keys Enter
wait_until "the exit code" test -s "$e2e_tmp/stty.after"
[[ "$(cat "$e2e_tmp/rc")" == 0 ]] || fail "exit code $(cat "$e2e_tmp/rc")"
diff "$e2e_tmp/stty.before" "$e2e_tmp/stty.after" >&2 || fail "terminal settings not restored"
echo "PASS: stop and continue"
