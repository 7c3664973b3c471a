#!/usr/bin/env bash
# The exact arithmetic's header refuses a compiler that evaluates floating-point operations
# in a wider format (the x87 unit of 32-bit x86), naming the flags that fix it, and
# compiles with those flags and with the build's own compiler and flags.
# Usage: wide_evaluation.sh <source folder> <compiler of the build> [its flags...]
set -euo pipefail

source_dir=$1
shift
build_compiler=("$@")

tmp=$(mktemp -d "${TMPDIR:-/tmp}/apfel-wide-evaluation.XXXXXX")
trap 'rm -rf "$tmp"' EXIT

fail() {
  echo "FAIL: $*" >&2
  exit 1
}

echo '#include "fractal/exact_round.h"' >"$tmp/arithmetic.cpp"
printf '#include <cfloat>\n#include <cmath>\nstatic_assert(FLT_EVAL_METHOD == 2);\n' >"$tmp/wide.cpp"

compile() {  # compile FILE COMPILER-AND-FLAGS...: a syntax check, its messages in $tmp/out
  local file=$1
  shift
  "$@" -std=c++20 -I "$source_dir" -fsyntax-only "$file" >"$tmp/out" 2>&1
}

# A compiler for 32-bit x86 with x87 arithmetic: the build's own if it has the 32-bit
# libraries, or the cross compiler for i386.
wide=()
for candidate in "${build_compiler[0]} -m32 -mfpmath=387" "i686-linux-gnu-g++ -mfpmath=387"; do
  read -r -a command <<<"$candidate"
  if command -v "${command[0]}" >/dev/null && compile "$tmp/wide.cpp" "${command[@]}"; then
    wide=("${command[@]}")
    break
  fi
done
if ((${#wide[@]} == 0)); then
  echo "SKIP: no compiler with x87 arithmetic here (scripts/setup.sh --cross i386 installs one)"
  exit 77
fi
echo "x87 arithmetic: ${wide[*]}"

if compile "$tmp/arithmetic.cpp" "${wide[@]}"; then
  fail "the header compiles with ${wide[*]}"
fi
grep -q -e '-msse2 -mfpmath=sse' "$tmp/out" || { cat "$tmp/out" >&2; fail "the refusal does not name the flags"; }
compile "$tmp/arithmetic.cpp" "${wide[@]}" -msse2 -mfpmath=sse || { cat "$tmp/out" >&2; fail "refused with -msse2 -mfpmath=sse"; }
compile "$tmp/arithmetic.cpp" "${build_compiler[@]}" || { cat "$tmp/out" >&2; fail "refused by the build's compiler"; }
echo "refused with x87 arithmetic, compiled with SSE2's and with the build's"
