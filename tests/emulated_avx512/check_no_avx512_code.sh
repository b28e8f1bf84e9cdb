#!/bin/sh
# Usage: check_no_avx512_code.sh OBJDUMP FILE...
# Fails if any FILE (object, archive or program) holds an instruction that
# only AVX-512 has: one that names a ZMM or opmask register, or one in the
# EVEX encoding, which every AVX-512 instruction takes, on XMM and YMM
# registers too (in 64-bit code its first byte, after any prefixes, is 0x62).
# Prints what it found, and how many instructions it read in each file.
set -eu
objdump=$1
shift
status=0
for file in "$@"; do
    listing=$("$objdump" -d -w "$file")
    instructions=$(printf '%s\n' "$listing" | awk -F'\t' 'NF >= 3' | wc -l)
    found=$(printf '%s\n' "$listing" |
        awk -F'\t' 'NF >= 3 && ($2 ~ /^((26|2e|36|3e|64|65|66|67|f2|f3) )*62 / || $3 ~ /%zmm|%k[0-7]/)')
    if [ "$instructions" -eq 0 ]; then
        echo "$file: no instructions to read" >&2
        status=1
    elif [ -n "$found" ]; then
        echo "$file: $(printf '%s\n' "$found" | wc -l) AVX-512 instructions among $instructions, the first:" >&2
        printf '%s\n' "$found" | head -5 >&2
        status=1
    else
        echo "$file: no AVX-512 instruction among $instructions"
    fi
done
exit $status
