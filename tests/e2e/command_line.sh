#!/usr/bin/env bash
# The viewer's command line in a real terminal: a bad argument prints what is wrong and
# where the options are listed, and ends with status 2 before the dialogue, the terminal
# settings as they were; --version prints the number apfel-render prints, with status 0;
# a --save folder that cannot be written is a bad argument too.
# Usage: command_line.sh <apfel> <apfel-render> bad_argument|version|save_unwritable
APFEL=$(realpath "$1")
APFEL_RENDER=$(realpath "$2")
case_name=$3
source "$(dirname "$0")/lib.sh"

# What a program printed just before it ended may already stand in the history.
pane_history_has() { tmux -S "$tmux_socket" capture-pane -p -J -S - -t e2e | grep -qF -- "$1"; }

# Waits for the viewer to end with that status, the terminal as before.
expect_status() {
  expect_terminal_restored
  local rc
  rc=$(cat "$e2e_tmp/rc")
  ((rc == $1)) || fail "exit code $rc, not $1"
}

start_display
case "$case_name" in
  bad_argument)
    start_viewer --threads 0
    expect_status 2
    pane_history_has "apfel: --threads: at least one thread: 0" || fail "no message"
    pane_history_has "apfel --help lists the options." || fail "no pointer to --help"
    ! pane_history_has "Usage:" || fail "the whole usage printed"
    ;;
  version)
    start_viewer --version
    expect_status 0
    render_version=$("$APFEL_RENDER" --version)
    [[ "$render_version" == "apfel-render "* ]] || fail "apfel-render --version printed: $render_version"
    pane_history_has "apfel ${render_version#apfel-render }" || fail "not the version of apfel-render"
    ;;
  save_unwritable)
    : >"$e2e_tmp/file"
    start_viewer --save "$e2e_tmp/file/pictures"
    expect_status 2
    pane_history_has "apfel: --save: cannot create the folder $e2e_tmp/file/pictures" || fail "no message"
    ;;
  *) fail "unknown case: $case_name" ;;
esac
! pane_history_has "Rechentiefe" || fail "the dialogue started"
no_window_left || fail "a window opened"
echo "PASS: command line ($case_name)"
