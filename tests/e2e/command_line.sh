#!/usr/bin/env bash
# The viewer's command line in a real terminal: a bad argument prints the usage and ends
# with status 2 before the dialogue, the terminal settings as they were; --version prints
# the number apfel-render prints, with status 0.
# Usage: command_line.sh <apfel> <apfel-render> bad_argument|version
APFEL=$(realpath "$1")
APFEL_RENDER=$(realpath "$2")
case_name=$3
source "$(dirname "$0")/lib.sh"

# What a program printed just before it ended may already stand in the history.
pane_history_has() { tmux -S "$tmux_socket" capture-pane -p -S - -t e2e | grep -qF -- "$1"; }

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
    pane_history_has "Usage: apfel [OPTIONS]" || fail "no usage"
    ;;
  version)
    start_viewer --version
    expect_status 0
    render_version=$("$APFEL_RENDER" --version)
    [[ "$render_version" == "apfel-render "* ]] || fail "apfel-render --version printed: $render_version"
    pane_history_has "apfel ${render_version#apfel-render }" || fail "not the version of apfel-render"
    ;;
  *) fail "unknown case: $case_name" ;;
esac
! pane_history_has "Rechentiefe" || fail "the dialogue started"
no_window_left || fail "a window opened"
echo "PASS: command line ($case_name)"
