#!/bin/sh
# Counts the values two lists share with coreutils, for comparison: one number per line, the
# two lists cut apart, each sorted, and the lines they have in common counted.
set -eu
export LC_ALL=C
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
tr -s ' \t\r\n\v\f' '\n' > "$work/numbers"
n=$(head -n 1 "$work/numbers")
tail -n +2 "$work/numbers" | head -n "$n" | sort > "$work/first"
tail -n +"$((n + 2))" "$work/numbers" | head -n "$n" | sort > "$work/second"
comm -12 "$work/first" "$work/second" | wc -l | tr -d '\n'
