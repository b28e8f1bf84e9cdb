#!/usr/bin/env python3
"""Ratio table of one `make bench` run, from Google Benchmark's JSON output.

Reads the medians of the repetitions and prints, per workload, the time per
output value of every implementation and the ratios that matter: how many
times faster stackwarp is than the plain form, than OpenCV and (for the
exponential) than glibc's exp, and how far it is from the memory floor. Each
path of stackwarp that was measured gets a row of its own: the dispatched one
(the kernels' own entry, whose path the run records), then the AVX-512, AVX2
and scalar paths. The goals are held to the dispatched row, which is named by
the path that the run recorded (every kernel dispatches alike). Markdown, so that
the table can go into docs/performance.md.

Usage: ratio_table.py RESULTS.json
"""
import json
import sys

# Workload: what one value is, the peers measured, and the goals.
# A goal (peer, ratio) asks peer time / stackwarp time >= ratio; the floor
# goal asks stackwarp time / floor time <= ratio.
WORKLOADS = {
    "B1": ("1024x1024, smooth warp", {"plain": 3.0, "opencv": 3.0, "floor": 2.0}),
    "B2": ("256x256x64, smooth warp", {"plain": 5.0, "opencv_4ch": 2.0, "floor": 2.0}),
    "B3": ("1024x1024, random points", {"plain": 3.5, "opencv": 1.5, "floor": 2.5}),
    "B4": ("2048x2048x16, smooth warp", {"plain": 5.0, "floor": 2.0}),
    "D1": ("1024x1024x3, sigma -0.05", {"plain": 6.0}),
    "D2": ("4096x4096x3, sigma -0.05", {"plain": 6.0}),
    "E1": ("exp over [-60, 0]", {"glibc": 4.0}),
    "E2": ("exp over [-700, 700]", {"glibc": 4.0}),
}
# stackwarp's rows: the benchmark's name after the workload, and the path.
PATHS = [("stackwarp", None), ("stackwarp_avx512", "AVX-512"), ("stackwarp_avx2", "AVX2"),
         ("stackwarp_scalar", "scalar")]
COLUMNS = [("plain", "plain"), ("opencv", "OpenCV 1ch"), ("opencv_4ch", "OpenCV 4ch"), ("glibc", "glibc exp"),
           ("floor", "memory floor")]
PEERS = [("plain", "vs plain"), ("opencv", "vs OpenCV 1ch"), ("opencv_4ch", "vs OpenCV 4ch"), ("glibc", "vs glibc")]


def cpu_model(context):
    if context.get("stackwarp_cpu"):
        return context["stackwarp_cpu"]
    try:
        with open("/proc/cpuinfo") as f:
            for line in f:
                if line.startswith("model name"):
                    return line.split(":", 1)[1].strip()
    except OSError:
        pass
    return "unknown CPU"


def main():
    with open(sys.argv[1]) as f:
        results = json.load(f)
    medians = {}
    for b in results["benchmarks"]:
        if b.get("run_type") == "aggregate" and b.get("aggregate_name") == "median":
            workload, implementation = b["run_name"].split("/", 1)
            value = b.get("ns_per_sample", b.get("ns_per_pixel", b.get("ns_per_value")))
            if value is not None:
                medians.setdefault(workload, {})[implementation] = value

    context = results.get("context", {})
    dispatched = context.get("stackwarp_dispatched_path", "?")
    print()
    print("Run of %s on %s (%s CPUs; widest path it has: %s; dispatched: %s); medians of %s repetitions, "
          "ns per output value (sampler: one point in one image; displacement: one interior pixel; exp: one value)."
          % (context.get("date", "?"), cpu_model(context), context.get("num_cpus", "?"),
             context.get("stackwarp_widest_path", "?"), dispatched,
             results["benchmarks"][0].get("repetitions", "?") if results["benchmarks"] else "?"))
    print()
    present = [c for c in COLUMNS if any(c[0] in m for m in medians.values())]
    header = (["workload", "path", "stackwarp"] + [label for _, label in present] + [label for _, label in PEERS]
              + ["to floor"])
    print("| " + " | ".join(header) + " |")
    print("|" + "|".join(["---"] * len(header)) + "|")
    missed = []
    for workload, (what, goals) in WORKLOADS.items():
        m = medians.get(workload)
        if not m or "stackwarp" not in m:
            continue
        for key, path in PATHS:
            if key not in m:
                continue
            ours = m[key]
            held = key == "stackwarp"  # the goals are the dispatched path's
            label = "dispatched (%s)" % dispatched if held else path
            row = ["%s (%s)" % (workload, what) if held else "", label, "%.2f" % ours]
            row += ["%.2f" % m[c] if held and c in m else "" for c, _ in present]
            for peer, _ in PEERS:
                if peer in m:
                    ratio = m[peer] / ours
                    goal = goals.get(peer) if held else None
                    row.append("**%.2fx**" % ratio if goal else "%.2fx" % ratio)
                    if goal and ratio < goal:
                        missed.append("%s: %.2fx %s, goal %.1fx" % (workload, ratio, peer, goal))
                else:
                    row.append("")
            if "floor" in m:
                ratio = ours / m["floor"]
                goal = goals.get("floor") if held else None
                row.append("**%.2fx**" % ratio if goal else "%.2fx" % ratio)
                if goal and ratio > goal:
                    missed.append("%s: %.2fx the memory floor, goal within %.1fx" % (workload, ratio, goal))
            else:
                row.append("")
            print("| " + " | ".join(row) + " |")
    print()
    print("Ratios: peer time / stackwarp time (higher is better); to floor: stackwarp time / floor time. "
          "Bold: ratios with a goal, held to the dispatched path.")
    print("Goals: " + ("all met" if not missed else "missed: " + "; ".join(missed)))


if __name__ == "__main__":
    main()
