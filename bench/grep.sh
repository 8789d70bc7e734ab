#!/usr/bin/env bash
# qorch grep -c beside GNU grep -c and ripgrep -c: the regex benchmark
# patterns over a 64 MiB text made by repeating the English corpus. Each
# command runs as a whole process; the figure is the median wall time of
# RUNS runs, and the three counts must agree.
#
# usage: bench/grep.sh QORCH_TOOL [RUNS] [CORPUS_DIR]
#   QORCH_TOOL  the qorch program (build/release/tools/qorch/qorch)
#   RUNS        runs per command (default 7)
#   CORPUS_DIR  folder of .txt files (default /work/shared/corpus/en)
# Speed-ups are the peer's time over ours (above 1: qorch is faster).
set -euo pipefail

tool=${1:?usage: bench/grep.sh QORCH_TOOL [RUNS] [CORPUS_DIR]}
runs=${2:-7}
corpus=${3:-/work/shared/corpus/en}
command -v rg > /dev/null || { echo "grep.sh: ripgrep (rg) is not installed" >&2; exit 2; }

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
text=$work/text.txt
cat "$corpus"/*.txt > "$work/one.txt"
: > "$text"
while [ "$(stat -c %s "$text")" -lt 67108864 ]; do cat "$work/one.txt" >> "$text"; done
truncate -s 67108864 "$text"

# One pattern a line, fields separated by tabs: name, qorch pattern, GNU
# grep mode (E: -E, P: -P) and locale (C, or U for C.UTF-8), GNU grep
# pattern, ripgrep pattern. GNU grep -E cannot say (?i), \x{...} or \p{..};
# \w, \b and \s are ASCII for qorch, so GNU grep -P in the C locale and
# ripgrep's (?-u) say the same.
table=$(cat <<'END'
Twain	Twain	E	C	Twain	Twain
(?i)Twain	(?i)Twain	P	C	(?i)Twain	(?i)Twain
[a-z]shing	[a-z]shing	E	C	[a-z]shing	[a-z]shing
Huck[a-zA-Z]+|Saw[a-zA-Z]+	Huck[a-zA-Z]+|Saw[a-zA-Z]+	E	C	Huck[a-zA-Z]+|Saw[a-zA-Z]+	Huck[a-zA-Z]+|Saw[a-zA-Z]+
\b\w+nn\b	\b\w+nn\b	P	C	\b\w+nn\b	(?-u)\b\w+nn\b
[a-q][^u-z]{13}x	[a-q][^u-z]{13}x	E	U	[a-q][^u-z]{13}x	[a-q][^u-z]{13}x
Tom|Sawyer|Huckleberry|Finn	Tom|Sawyer|Huckleberry|Finn	E	C	Tom|Sawyer|Huckleberry|Finn	Tom|Sawyer|Huckleberry|Finn
(?i)Tom|Sawyer|Huckleberry|Finn	(?i)Tom|Sawyer|Huckleberry|Finn	P	C	(?i)Tom|Sawyer|Huckleberry|Finn	(?i)Tom|Sawyer|Huckleberry|Finn
.{0,2}(Tom|Sawyer|Huckleberry|Finn)	.{0,2}(Tom|Sawyer|Huckleberry|Finn)	E	U	.{0,2}(Tom|Sawyer|Huckleberry|Finn)	.{0,2}(Tom|Sawyer|Huckleberry|Finn)
.{2,4}(Tom|Sawyer|Huckleberry|Finn)	.{2,4}(Tom|Sawyer|Huckleberry|Finn)	E	U	.{2,4}(Tom|Sawyer|Huckleberry|Finn)	.{2,4}(Tom|Sawyer|Huckleberry|Finn)
Tom.{10,25}river|river.{10,25}Tom	Tom.{10,25}river|river.{10,25}Tom	E	U	Tom.{10,25}river|river.{10,25}Tom	Tom.{10,25}river|river.{10,25}Tom
[a-zA-Z]+ing	[a-zA-Z]+ing	E	C	[a-zA-Z]+ing	[a-zA-Z]+ing
\s[a-zA-Z]{0,12}ing\s	\s[a-zA-Z]{0,12}ing\s	P	C	\s[a-zA-Z]{0,12}ing\s	(?-u)\s[a-zA-Z]{0,12}ing\s
([A-Za-z]awyer|[A-Za-z]inn)\s	([A-Za-z]awyer|[A-Za-z]inn)\s	P	C	([A-Za-z]awyer|[A-Za-z]inn)\s	(?-u)([A-Za-z]awyer|[A-Za-z]inn)\s
["'][^"']{0,30}[?!\.]["']	["'][^"']{0,30}[?!\.]["']	E	U	["'][^"']{0,30}[?!\.]["']	["'][^"']{0,30}[?!\.]["']
\x{221E}|\x{2713}	\x{221E}|\x{2713}	P	U	\x{221E}|\x{2713}	\x{221E}|\x{2713}
\p{Sm}	\p{Sm}	P	U	\p{Sm}	\p{Sm}
END
)

# Median wall time in milliseconds of running "$@" $runs times; the count it
# prints goes to $last_count.
time_cmd() {
  local -a t=()
  local k s e
  for ((k = 0; k < runs; k++)); do
    s=$(date +%s%N)
    last_count=$("$@" < /dev/null 2> /dev/null || true)
    e=$(date +%s%N)
    t+=($(( (e - s) / 1000 )))
  done
  local sorted
  sorted=$(printf '%s\n' "${t[@]}" | sort -n)
  median_us=$(sed -n "$(( (runs + 1) / 2 ))p" <<< "$sorted")
}

printf '%-38s %9s %9s %9s %9s %7s %7s\n' pattern count 'qorch ms' 'grep ms' 'rg ms' 'x grep' 'x rg'
sum_g=0
sum_r=0
n=0
below=0
bad=0
while IFS=$'\t' read -r name q_pat g_mode g_loc g_pat r_pat; do
  time_cmd "$tool" grep -c -- "$q_pat" "$text"
  q_us=$median_us q_count=$last_count
  if [ "$g_loc" = C ]; then loc=C; else loc=C.UTF-8; fi
  time_cmd env LC_ALL=$loc grep -c"$g_mode" -- "$g_pat" "$text"
  g_us=$median_us g_count=$last_count
  time_cmd rg -c --no-config -- "$r_pat" "$text"
  r_us=$median_us r_count=$last_count
  [ -z "$r_count" ] && r_count=0
  note=
  if [ "$q_count" != "$g_count" ] || [ "$q_count" != "$r_count" ]; then
    note="  counts differ: qorch $q_count, grep $g_count, rg $r_count"
    bad=1
  fi
  xg=$(awk -v a="$g_us" -v b="$q_us" 'BEGIN { printf "%.2f", a / b }')
  xr=$(awk -v a="$r_us" -v b="$q_us" 'BEGIN { printf "%.2f", a / b }')
  sum_g=$(awk -v s="$sum_g" -v x="$xg" 'BEGIN { print s + log(x) }')
  sum_r=$(awk -v s="$sum_r" -v x="$xr" 'BEGIN { print s + log(x) }')
  awk -v x="$xg" 'BEGIN { exit !(x < 0.5) }' && below=$((below + 1))
  n=$((n + 1))
  printf '%-38s %9s %9.1f %9.1f %9.1f %7s %7s%s\n' "$name" "$q_count" "$(awk -v u="$q_us" 'BEGIN{print u/1000}')" \
    "$(awk -v u="$g_us" 'BEGIN{print u/1000}')" "$(awk -v u="$r_us" 'BEGIN{print u/1000}')" "$xg" "$xr" "$note"
done <<< "$table"
printf 'geometric mean speed-up: %.2fx GNU grep, %.2fx ripgrep; patterns below 0.5x GNU grep: %d of %d\n' \
  "$(awk -v s="$sum_g" -v n="$n" 'BEGIN { print exp(s / n) }')" "$(awk -v s="$sum_r" -v n="$n" 'BEGIN { print exp(s / n) }')" \
  "$below" "$n"
exit $bad
