#!/usr/bin/env bash
# The manual pages as a user reads them.
#   manual_pages.sh lint <page>...
#     The formatters find nothing to warn about (mandoc's lint at every level, and groff
#     with all warnings, as man --warnings uses it).
#   manual_pages.sh options <page> <program>   (APFEL_EMULATOR: the emulator it runs under, if any)
#     The page's OPTIONS section names exactly the options the program's --help lists,
#     --help ends with status 0, and --version prints the version on the page's footer.
set -euo pipefail

fail() {
  echo "FAIL: $*" >&2
  exit 1
}

lint() {
  local page out
  for page in "$@"; do
    out=$(mandoc -T lint -W all "$page" 2>&1) || true
    [[ -z "$out" ]] || fail "mandoc on $page:"$'\n'"$out"
    out=$(groff -ww -z -man "$page" 2>&1) || fail "groff failed on $page: $out"
    [[ -z "$out" ]] || fail "groff on $page:"$'\n'"$out"
  done
  echo "$# pages without warnings"
}

# The option names of a rendered page's OPTIONS section, one a line, sorted: the tags of
# its list stand at the section's indent ("-h, --help", "--depth N").
page_options() {
  MANWIDTH=200 man -l "$1" | awk '
    /^[A-Z]/ { inside = ($0 == "OPTIONS"); next }
    inside && /^       -/ {
      sub(/^ +/, "")
      n = split($0, items, ", ")
      for (i = 1; i <= n; ++i) {
        split(items[i], words, " ")
        if (words[1] !~ /^-/) break
        print words[1]
      }
    }' | sort -u
}

# The option names that --help lists, one a line, sorted: the first column of its option
# lines ("  -h,--help   ...", "  --zoom X1,Y1,X2,Y2 ...").
help_options() {
  awk '/^  -/ { n = split($1, names, ","); for (i = 1; i <= n; ++i) print names[i] }' <<<"$1" | sort -u
}

# Runs the program with one argument, away from any terminal and display, so that a
# program that does not know the argument cannot start a dialogue or open a window.
run_alone() {
  setsid -w env -u DISPLAY timeout 60 ${APFEL_EMULATOR:+"$APFEL_EMULATOR"} "$1" "$2" </dev/null 2>&1
}

options() {
  local page=$1 program=$2 help status=0
  help=$(run_alone "$program" --help) || status=$?
  ((status == 0)) || echo "$(basename "$program") --help ended with status $status" >&2

  local documented listed
  documented=$(page_options "$page")
  listed=$(help_options "$help")
  [[ -n "$documented" ]] || fail "no options found in the OPTIONS section of $page"
  local only_page only_help
  only_page=$(comm -23 <(echo "$documented") <(echo "$listed"))
  only_help=$(comm -13 <(echo "$documented") <(echo "$listed"))
  [[ -z "$only_page" ]] || echo "on the page, not in --help:" $only_page >&2
  [[ -z "$only_help" ]] || echo "in --help, not on the page:" $only_help >&2

  local version version_out
  version=$(zcat -f "$page" | sed -n 's/^\.TH .* "apfel \([^"]*\)".*/\1/p')
  [[ -n "$version" ]] || fail "no version on the footer of $page"
  version_out=$(run_alone "$program" --version) || true
  [[ "$version_out" == *"$version"* ]] || echo "--version does not print $version: $(head -n 1 <<<"$version_out")" >&2

  [[ $status == 0 && -z "$only_page" && -z "$only_help" && "$version_out" == *"$version"* ]] ||
    fail "$(basename "$page") and $(basename "$program") --help disagree (--help printed:"$'\n'"$help)"
  echo "$(basename "$program"): $(wc -l <<<"$documented") options on the page and in --help"
}

case "${1:-}" in
  lint) shift && lint "$@" ;;
  options) options "$2" "$3" ;;
  *) fail "usage: manual_pages.sh lint <page>... | options <page> <program>" ;;
esac
