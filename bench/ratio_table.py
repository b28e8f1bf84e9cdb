#!/usr/bin/env python3
"""Ratio table, path check and record of one `make bench` run, from Google
Benchmark's JSON output.

Reads the repetitions and their medians and prints, per workload, the time per
output value of every implementation and the ratios that matter: how many
times faster stackwarp is than the plain form, than OpenCV and (for the
exponential) than glibc's exp, and how far it is from the memory floor. Each
path of stackwarp that was measured gets a row of its own: the dispatched one
(the kernels' own entry, whose path the run records), then the AVX-512, AVX2
and scalar paths. The goals are held to the dispatched row, which is named by
the path that the run recorded (every kernel dispatches alike). Markdown, so that
the table can go into a record.

Then the path check: for each workload the fastest path, and whether the
dispatched one is it within the run's noise. Two rows differ beyond the noise
when the ranges of their repetitions do not overlap (every repetition of one
faster than every repetition of the other). The check fails, and the script
exits with status 1, when a narrower path than the dispatched one beats it so.

With --record-dir DIR the table, the check and the CPU also go to a record
of their own, DIR/YYYY-MM-DD-<cpu>-bench.md (a -2, -3... before .md for a
later run of the same day), whose name is written to the file given by
--record-name-to; when DIR holds a record of the same CPU model (model name,
family and model), each workload's time is printed as a ratio to the latest
one. --append RECORD FILE... adds the Octave scripts' tables to a record.

Usage: ratio_table.py RESULTS.json [--record-dir DIR [--record-name-to FILE]]
       ratio_table.py --append RECORD FILE...
"""
import datetime
import glob
import json
import os
import re
import subprocess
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


# The paths from the narrowest to the widest.
WIDTH = {"scalar": 0, "AVX2": 1, "AVX-512": 2}
# The CPU's flags that decide which paths it runs.
FLAGS = ["sse2", "avx", "avx2", "fma", "avx512f", "avx512dq", "avx512bw", "avx512vl"]


def cpu_info(context):
    """Model name, family, model and the flags that matter, from /proc/cpuinfo
    where there is one."""
    info = {"model name": context.get("stackwarp_cpu") or "unknown CPU", "cpu family": "?", "model": "?",
            "flags": [], "avx512f lines": 0}
    try:
        with open("/proc/cpuinfo") as f:
            text = f.read()
    except OSError:
        return info
    first = text.split("\n\n")[0]
    for line in first.splitlines():
        key, _, value = line.partition(":")
        key, value = key.strip(), value.strip()
        if key in ("model name", "cpu family", "model"):
            info[key] = value
        elif key == "flags":
            info["flags"] = [f for f in FLAGS if f in value.split()]
    info["avx512f lines"] = sum(1 for line in text.splitlines() if line.startswith("flags") and "avx512f" in line)
    return info


def cpu_slug(info):
    """amd-epyc-f26m2: the model name's words, then family and model."""
    name = re.sub(r"\(r\)|\(tm\)|\bprocessor\b|\bcpu\b|@.*$", "", info["model name"].lower())
    name = re.sub(r"[^a-z0-9]+", "-", name).strip("-") or "cpu"
    return "%s-f%sm%s" % (name, info["cpu family"], info["model"])


def read_results(path):
    """Each workload's implementations: the median and the repetitions'
    values (the median alone where the run kept no repetitions)."""
    with open(path) as f:
        results = json.load(f)
    medians, repetitions = {}, {}
    for b in results["benchmarks"]:
        value = b.get("ns_per_sample", b.get("ns_per_pixel", b.get("ns_per_value")))
        if value is None:
            continue
        workload, implementation = b["run_name"].split("/", 1)
        if b.get("run_type") == "aggregate" and b.get("aggregate_name") == "median":
            medians.setdefault(workload, {})[implementation] = value
        elif b.get("run_type", "iteration") == "iteration":
            repetitions.setdefault(workload, {}).setdefault(implementation, []).append(value)
    for workload, m in medians.items():
        for implementation, value in m.items():
            repetitions.setdefault(workload, {}).setdefault(implementation, [value])
    return results, medians, repetitions


def ratio_table(results, medians, context, lines):
    dispatched = context.get("stackwarp_dispatched_path", "?")
    lines.append("Medians of %s repetitions, ns per output value (sampler: one point in one image; displacement: "
                 "one interior pixel; exp: one value)." %
                 (results["benchmarks"][0].get("repetitions", "?") if results["benchmarks"] else "?"))
    lines.append("")
    present = [c for c in COLUMNS if any(c[0] in m for m in medians.values())]
    header = (["workload", "path", "stackwarp"] + [label for _, label in present] + [label for _, label in PEERS]
              + ["to floor"])
    lines.append("| " + " | ".join(header) + " |")
    lines.append("|" + "|".join(["---"] * len(header)) + "|")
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
            lines.append("| " + " | ".join(row) + " |")
    lines.append("")
    lines.append("Ratios: peer time / stackwarp time (higher is better); to floor: stackwarp time / floor time. "
                 "Bold: ratios with a goal, held to the dispatched path.")
    lines.append("Goals: " + ("all met" if not missed else "missed: " + "; ".join(missed)))


def path_check(medians, repetitions, context, lines):
    """The fastest path of each workload against the dispatched one; returns
    the failures (a narrower path faster beyond the noise)."""
    dispatched = context.get("stackwarp_dispatched_path", "?")
    failures = []
    lines.append("Path check: the fastest path of each workload, and whether the dispatched one (%s) is it within "
                 "the noise (the ranges of the repetitions, min to max, overlap)." % dispatched)
    lines.append("")
    lines.append("| workload | fastest path | its median (range) | dispatched median (range) | dispatched is the fastest |")
    lines.append("|---|---|---|---|---|")
    for workload in WORKLOADS:
        m = medians.get(workload, {})
        reps = repetitions.get(workload, {})
        if "stackwarp" not in m:
            continue
        paths = [(m[key], path, key) for key, path in PATHS[1:] if key in m]
        if not paths:
            continue
        best_median, best_path, best_key = min(paths)
        ours = reps["stackwarp"]
        theirs = reps[best_key]
        if best_path == dispatched:
            verdict = "yes"
        elif max(theirs) < min(ours):
            verdict = "**no**: %s faster in every repetition" % best_path
        else:
            verdict = "yes, within the noise"
        lines.append("| %s | %s | %.2f (%.2f-%.2f) | %.2f (%.2f-%.2f) | %s |" %
                     (workload, best_path, best_median, min(theirs), max(theirs), m["stackwarp"], min(ours),
                      max(ours), verdict))
        for median, path, key in paths:
            narrower = WIDTH.get(path, 9) < WIDTH.get(dispatched, -1)
            if narrower and max(reps[key]) < min(ours):
                failures.append("%s: the %s path (%.2f ns, %.2f-%.2f) beats the dispatched %s (%.2f, %.2f-%.2f)" %
                                (workload, path, median, min(reps[key]), max(reps[key]), dispatched,
                                 m["stackwarp"], min(ours), max(ours)))
    lines.append("")
    lines.append("Path check: " + ("passed" if not failures else "FAILED: " + "; ".join(failures)))
    return failures


def latest_record_of(record_dir, info, slug, exclude=None):
    """The newest earlier record of the same CPU model (family, model and
    model name), and its medians."""
    candidates = sorted(glob.glob(os.path.join(record_dir, "*-%s-bench*.md" % slug)), key=record_order)
    for path in reversed(candidates):
        if exclude and os.path.abspath(path) == os.path.abspath(exclude):
            continue
        medians = medians_of_record(path)
        cpu = (medians or {}).get("cpu", {})
        # A record put together from older text may lack the model name.
        if (cpu.get("cpu family") == info["cpu family"] and cpu.get("model") == info["model"]
                and cpu.get("model name") in (None, info["model name"])):
            return path, medians
    return None, None


def record_order(path):
    """Records by date, then by their number within the day."""
    name = os.path.basename(path)
    number = re.search(r"-bench(?:-(\d+))?\.md$", name)
    return (name[:10], int(number.group(1)) if number and number.group(1) else 1)


def medians_of_record(path):
    with open(path) as f:
        text = f.read()
    found = re.search(r"```json\n(.*?)\n```", text, re.S)
    if not found:
        return None
    try:
        return json.loads(found.group(1))
    except ValueError:
        return None


def compare(medians, earlier_path, earlier, lines):
    lines.append("Against the latest record of the same CPU model, %s (its time / this run's time per row; above 1: this "
                 "run is faster):" % os.path.basename(earlier_path))
    lines.append("")
    lines.append("| workload | path | this run | that record | ratio |")
    lines.append("|---|---|---|---|---|")
    before = earlier.get("medians", {})
    for workload in WORKLOADS:
        for key, path in PATHS:
            now = medians.get(workload, {}).get(key)
            then = before.get(workload, {}).get(key)
            if now is None or then is None:
                continue
            lines.append("| %s | %s | %.2f | %.2f | %.2fx |" % (workload, path or "dispatched", now, then, then / now))
    lines.append("")


def git(*arguments):
    try:
        return subprocess.run(["git"] + list(arguments), capture_output=True, text=True, check=True).stdout.strip()
    except (OSError, subprocess.CalledProcessError):
        return "?"


def record_path(record_dir, slug, day):
    path = os.path.join(record_dir, "%s-%s-bench.md" % (day, slug))
    number = 2
    while os.path.exists(path):
        path = os.path.join(record_dir, "%s-%s-bench-%d.md" % (day, slug, number))
        number += 1
    return path


def main():
    arguments = sys.argv[1:]
    if arguments[:1] == ["--append"]:
        with open(arguments[1], "a") as record:
            for name in arguments[2:]:
                with open(name) as f:
                    record.write("\n" + f.read().strip("\n") + "\n")
        return 0
    results, medians, repetitions = read_results(arguments[0])
    record_dir = arguments[arguments.index("--record-dir") + 1] if "--record-dir" in arguments else None
    name_to = arguments[arguments.index("--record-name-to") + 1] if "--record-name-to" in arguments else None

    context = results.get("context", {})
    info = cpu_info(context)
    slug = cpu_slug(info)
    now = datetime.datetime.now(datetime.timezone.utc)
    try:
        load = "%.1f %.1f %.1f" % os.getloadavg()
    except OSError:
        load = "?"
    try:
        cores = "%d of %d (%s)" % (len(os.sched_getaffinity(0)), os.cpu_count(),
                                  ",".join(str(c) for c in sorted(os.sched_getaffinity(0))))
    except AttributeError:
        cores = "?"
    head = git("rev-parse", "--short", "HEAD")
    changed = git("status", "--porcelain", "--untracked-files=no")
    lines = []
    lines.append("# `make bench` on %s, %s" % (info["model name"], now.strftime("%Y-%m-%d %H:%M UTC")))
    lines.append("")
    lines.append("- CPU: model name `%s`, cpu family %s, model %s; flags %s; `grep -c avx512f /proc/cpuinfo`: %d; "
                 "%s CPUs" % (info["model name"], info["cpu family"], info["model"], " ".join(info["flags"]) or "?",
                              info["avx512f lines"], context.get("num_cpus", "?")))
    lines.append("- Paths: widest the CPU has %s, dispatched %s" %
                 (context.get("stackwarp_widest_path", "?"), context.get("stackwarp_dispatched_path", "?")))
    lines.append("- Commit %s%s; this script run on cores %s; load average at its end %s" %
                 (head, " with uncommitted changes" if changed not in ("", "?") else "", cores, load))
    lines.append("- Benchmark flags: %s" % os.environ.get("STACKWARP_BENCH_FLAGS", "(not given)"))
    lines.append("")
    ratio_table(results, medians, context, lines)
    lines.append("")
    failures = path_check(medians, repetitions, context, lines)
    lines.append("")
    if record_dir:
        os.makedirs(record_dir, exist_ok=True)
        earlier_path, earlier = latest_record_of(record_dir, info, slug)
        if earlier_path:
            compare(medians, earlier_path, earlier, lines)
        path = record_path(record_dir, slug, now.strftime("%Y-%m-%d"))
        data = {"cpu": {k: info[k] for k in ("model name", "cpu family", "model")},
                "dispatched": context.get("stackwarp_dispatched_path", "?"), "medians": medians}
        with open(path, "w") as record:
            record.write("\n".join(lines).rstrip("\n") + "\n\n")
            record.write("Medians, for the comparison of later runs:\n\n```json\n%s\n```\n" %
                         json.dumps(data, sort_keys=True))
        lines.append("Record: %s" % path)
        if name_to:
            with open(name_to, "w") as f:
                f.write(path + "\n")
    print("\n".join(lines))
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
