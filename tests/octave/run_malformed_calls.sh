#!/usr/bin/env bash
# Runs every call of a table of refused calls (tests/refusals/<plug-in>.txt;
# its header gives the format; read by read_refusal_table.m beside it, as
# for every Octave suite) in a child octave-cli of its own, so that a
# crash fails that case instead of ending the run. A case passes when its
# call raised exactly the table's message, with the plug-in's name in front,
# and its identifier, read both from the error caught and from lasterr, and
# Octave then went on: it computed, called the same plug-in correctly, and
# exited normally, each child with an address space of 4 GB. Calls marked
# "sizes only" need arrays that no memory holds; they are left to the unit
# tests.
#
# Usage: run_malformed_calls.sh OCTAVE_CLI PLUGIN_DIR TABLE
# PLUGIN_DIR holds the plug-ins built as .oct or as .mex files; the table
# is named after the plug-in whose calls it holds.
set -u

octave=$1 plugin_dir=$2 table=$3

# A well-formed call of each plug-in and what it must print, to show that
# the plug-in still works in the same process after the refused call.
declare -A good_call=(
    [bilistack]='printf ("AFTER:%g\n", bilistack (magic (4), 2.5, 1.5))'
    [driftmap]='[dx, dy] = driftmap (zeros (11, 11, 3), 11, 11, 0, -1); printf ("AFTER:%g\n", numel (dx) + dx(6, 6) + dy(6, 6))'
)
declare -A good_result=([bilistack]='AFTER:6.5' [driftmap]='AFTER:121')

# The table's calls as read_refusal_table.m reads them for every Octave
# suite, one a line: where, outputs, the call, the identifier, the message.
refusals_dir=$(cd "$(dirname "$table")" && pwd)
plugin=$(basename "$table" .txt)
calls=$("$octave" --no-gui --norc --no-history --quiet --eval "addpath ('$refusals_dir');
calls = read_refusal_table ('$plugin');
for i = 1:numel (calls)
  printf ('%s\t%d\t%s\t%s\t%s\n', calls{i}.where, calls{i}.nout, calls{i}.expression, calls{i}.identifier, ...
          calls{i}.message);
endfor") || { echo "cannot read $table" >&2; exit 1; }

# Each child gets no more address space than this: a refused call that asked
# for the data of one of the tables' ranges (8 GB or more, which Octave would
# then make in full) fails at once, whatever the machine's memory.
memory_limit_kb=$((4 * 1024 * 1024))

passed=0 failed=0
while IFS=$'\t' read -r where nout expression identifier expected; do
    [ -n "$where" ] || continue
    call=$expression
    if [ "$nout" -gt 0 ]; then
        call="[$(seq -s ', ' -f 'out%g' 1 "$nout")] = $expression"
    fi

    script="addpath ('$plugin_dir');
try
  $call;
  printf ('NO ERROR\n');
catch err
  printf ('MESSAGE:%s\n', err.message);
  printf ('IDENTIFIER:%s\n', err.identifier);
  [last_message, last_identifier] = lasterr ();
  printf ('LASTERR:%s|%s\n', last_identifier, last_message);
end_try_catch
printf ('ALIVE:%d\n', 6 * 7);
${good_call[$plugin]};"
    output=$(ulimit -v "$memory_limit_kb" && timeout 120 "$octave" --no-gui --norc --no-history --quiet --eval "$script" 2>&1)
    status=$?
    # Under qemu (the arm64 roots) every octave-cli ends with this line, and
    # exit status 0.
    if [ -n "${STACKWARP_UNDER_QEMU:-}" ]; then
        output=$(grep -vxF 'error: ignoring const execution_exception& while preparing to exit' <<<"$output")
    fi

    problem=""
    if [ $status -ne 0 ]; then
        problem="octave-cli exited with status $status"
    elif ! grep -qxF "MESSAGE:$expected" <<<"$output"; then
        problem="did not end with the expected message"
    elif ! grep -qxF "IDENTIFIER:$identifier" <<<"$output" || ! grep -qxF "LASTERR:$identifier|$expected" <<<"$output"; then
        problem="did not raise it with identifier $identifier"
    elif ! grep -qxF "ALIVE:42" <<<"$output" || ! grep -qxF "${good_result[$plugin]}" <<<"$output"; then
        problem="Octave did not carry on after the message"
    fi
    if [ -n "$problem" ]; then
        failed=$((failed + 1))
        printf 'FAIL  %s: %s\n      %s\n      expected: %s (%s)\n      output:\n%s\n' "$where" "$call" "$problem" "$expected" "$identifier" \
            "$(sed 's/^/        /' <<<"$output")"
    else
        passed=$((passed + 1))
    fi
done <<<"$calls"

echo "malformed calls: $passed passed, $failed failed"
[ $failed -eq 0 ] && [ $passed -gt 0 ]
