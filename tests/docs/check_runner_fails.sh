#!/bin/sh
# The docs tests can fail: run_block.sh must fail every block of PAGE
# (broken_blocks.md) for the reason it shows, and a line where no block opens.
#   check_runner_fails.sh AWK PAGE SCRATCH OCTAVE_CLI PLUGIN_DIR
set -u
awk_program=$1 page=$2 scratch=$3 octave_cli=$4 plugin_dir=$5
here=$(cd "$(dirname "$0")" && pwd)
rm -rf "$scratch"
mkdir -p "$scratch/root"
failures=0 blocks=0

expect_failure() {  # LINE LANGUAGE EXPECTED
    output=$(sh "$here/run_block.sh" "$awk_program" "$page" "$1" "$2" "$scratch/root" "$scratch/block.$1" \
                "$octave_cli" "$plugin_dir" 2>&1)
    status=$?
    if [ "$status" -eq 0 ] || ! printf '%s\n' "$output" | grep -q "$3"; then
        echo "FAILED: the block at line $1 ($2) gave status $status, without \"$3\":"
        printf '%s\n' "$output" | sed 's/^/  /'
        failures=$((failures + 1))
    else
        echo "ok: line $1 ($2): $(printf '%s\n' "$output" | tail -n 1)"
    fi
}

listing=$("$awk_program" -v mode=list -f "$here/command_blocks.awk" "$page")
tab=$(printf '\t')
while IFS="$tab" read -r line language folders verdict; do
    blocks=$((blocks + 1))
    # The block that warns fails for its warning, the others for their status.
    if sed -n "$((line + 1))p" "$page" | grep -q '^warning ('; then
        expect_failure "$line" "$language" "Octave warned"
    else
        expect_failure "$line" "$language" "the block failed"
    fi
done <<END
$listing
END
expect_failure 1 sh "no command block opens here"

if [ "$blocks" -ne 5 ]; then
    echo "FAILED: $page should hold 5 command blocks, the extractor found $blocks"
    failures=$((failures + 1))
fi
[ "$failures" -eq 0 ] && echo "every broken block failed the runner"
exit $((failures != 0))
