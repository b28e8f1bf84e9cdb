#!/bin/sh
# Usage: check_no_fused_arithmetic.sh OBJDUMP FILE...
# (objdump -d -w prints address, bytes, mnemonic and operands, tab apart.)
# Fails if any FILE (object, archive or program for AArch64) holds a fused
# multiply-add, scalar (fmadd, fmsub, fnmadd, fnmsub) or vector (fmla, fmls),
# which rounds once where the kernels' arithmetic rounds twice; and fails if
# none of the files holds NEON arithmetic on doubles (fadd or fmul on .2d
# lanes), which would mean that the NEON paths were not built in. Prints what
# it found, and how many instructions it read in each file.
set -eu
objdump=$1
shift
status=0
vector_arithmetic=0
for file in "$@"; do
    listing=$("$objdump" -d -w "$file")
    instructions=$(printf '%s\n' "$listing" | awk -F'\t' 'NF >= 3' | wc -l)
    found=$(printf '%s\n' "$listing" | awk -F'\t' 'NF >= 3 && $3 ~ /^ *(fmadd|fmsub|fnmadd|fnmsub|fmla|fmls) *$/')
    vector=$(printf '%s\n' "$listing" | awk -F'\t' 'NF >= 3 && $3 ~ /^ *(fadd|fmul) *$/ && $4 ~ /^v[0-9]+\.2d/' | wc -l)
    vector_arithmetic=$((vector_arithmetic + vector))
    if [ "$instructions" -eq 0 ]; then
        echo "$file: no instructions to read" >&2
        status=1
    elif [ -n "$found" ]; then
        echo "$file: $(printf '%s\n' "$found" | wc -l) fused multiply-adds among $instructions instructions, the first:" >&2
        printf '%s\n' "$found" | head -5 >&2
        status=1
    else
        echo "$file: no fused multiply-add among $instructions instructions, $vector NEON additions and products of doubles"
    fi
done
if [ "$vector_arithmetic" -eq 0 ]; then
    echo "no NEON addition or product of doubles in any file: the NEON paths are missing" >&2
    status=1
fi
exit $status
