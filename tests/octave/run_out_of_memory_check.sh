#!/bin/sh
# A call whose output does not fit in memory ends naming the function, on
# both routes. Octave without std::pmr copies a .mex file's output when the
# call returns, while the output still holds its memory; that copy failing
# would end the call with the interpreter's bare "out of memory or dimension
# too large for Octave's index type", so the .mex adapter asks for its room
# first. bilistack's output here is 7 x 6 x 2^20 doubles (352321536 bytes,
# NaN everywhere: the images are empty). Each octave-cli runs under a limit
# of its address space: its own size with the plug-in loaded, plus 1.5
# outputs (the output fits, its copy does not) and plus 0.5 (nothing fits).
#
# Usage: run_out_of_memory_check.sh OCTAVE_CLI OCT_DIR MEX_DIR
set -u
octave=$1 oct_dir=$2 mex_dir=$3
bytes=352321536
message="bilistack: failed to allocate $bytes bytes of memory"

# Prints the process's address space in kB, then what the call gave.
call='s = fileread ("/proc/self/status"); printf ("VmSize %s\n", regexp (s, "VmSize:\\s*(\\d+)", "tokens"){1}{1});
  try
    r = bilistack (zeros (0, 0, 2^20), ones (7, 6), ones (7, 6));
    printf ("RESULT %s %d\n", mat2str (size (r)), all (isnan (r(:))));
  catch err
    printf ("ERROR [%s] %s\n", err.identifier, err.message);
  end_try_catch'

run() {  # run DIR LIMIT_KB: the lines the call printed
    (if [ "$2" != none ]; then ulimit -v "$2" || exit 1; fi
     "$octave" --no-gui --norc --no-history --quiet \
         --eval "addpath ('$1'); bilistack (1, 1, 1); $call" 2>&1)
}

if [ -n "${STACKWARP_UNDER_QEMU:-}" ]; then
    echo "SKIPPED: under qemu's user-mode emulation ($STACKWARP_UNDER_QEMU) the limit of the address space and the size of the process are the emulator's, not Octave's"
    exit 77
fi

status=0
for route in oct mex; do
    if [ $route = oct ]; then dir=$oct_dir; else dir=$mex_dir; fi
    base=$(run "$dir" none | sed -n 's/^VmSize //p')
    if [ -z "$base" ]; then echo "$route: no size of the process"; status=1; continue; fi
    for share in 3 1; do          # halves of the output above the process's size
        limit=$((base + share * bytes / 2048))
        said=$(run "$dir" "$limit" | grep -v '^VmSize')
        echo "$route, address space $limit kB: $said"
        case "$share:$route:$said" in
            "3:oct:RESULT [7 6 1048576] 1") ;;
            "3:mex:RESULT [7 6 1048576] 1" | "3:mex:ERROR [] $message") ;;
            "1:"*":ERROR [] $message") ;;
            3:*) echo "  expected the result (on the .mex, or: $message)"; status=1 ;;
            *) echo "  expected: $message"; status=1 ;;
        esac
    done
done
exit $status
