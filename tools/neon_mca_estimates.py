#!/usr/bin/env python3
"""Estimates, by llvm-mca, the cycles that the kernels' NEON inner loops and
their scalar counterparts take on AArch64 CPUs, for docs/records/.

No AArch64 CPU is measured: llvm-mca runs each loop body, as the AArch64
compiler builds it from the kernels' sources, through LLVM's scheduling
model of a CPU, and reports the cycles per iteration in the steady state,
with every load hitting the first-level cache and every branch predicted.

The loops are marked in a copy of the sources (LLVM-MCA-BEGIN/END comments
put out by asm statements at fixed lines, which must each be found once),
their branches marked with the way they go for a point inside the image, a
finite result and an exponential that the fast step decides
(__builtin_expect); the copy is compiled to assembly with the project's
flags, and the path of the common case from each mark to the other
(regions_of) is fed to llvm-mca alone.

Usage: tools/neon_mca_estimates.py [--compiler aarch64-linux-gnu-g++]
       [--llvm-mca CMD] [--cpus neoverse-n1,neoverse-v1,neoverse-v2,apple-m1]
       [--output FILE.md]
CMD reads the assembly on its standard input (it may be a wrapper that runs
another release's llvm-mca).
"""
import argparse
import datetime
import os
import re
import shutil
import subprocess
import sys
import tempfile

ROOT = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))

# The project's flags for a Release build (CMakeLists.txt, StackwarpPlugin.cmake).
FLAGS = ["-std=c++17", "-O3", "-DNDEBUG", "-fPIC", "-fvisibility=hidden", "-fvisibility-inlines-hidden",
         "-ffp-contract=off", "-fno-exceptions", "-fno-tree-loop-distribute-patterns"]


def begin(name, images=False):
    operand = ' :: "i"(Images)' if images else ""
    suffix = "%0" if images else ""
    return f'__asm__ volatile("# LLVM-MCA-BEGIN {name}{suffix}"{operand});'


def end(name, images=False):
    operand = ' :: "i"(Images)' if images else ""
    suffix = "%0" if images else ""
    return f'__asm__ volatile("# LLVM-MCA-END {name}{suffix}"{operand});'


# (file, text found once, text it becomes)
MARKS = [
    ("bilistack/sample_stack_bilinear_neon.cpp",
     "            Cells2 cells;\n",
     "            " + begin("sampler_sweep_neon_", True) + "\n            Cells2 cells;\n"),
    ("bilistack/sample_stack_bilinear_neon.cpp",
     "                sweep_two_points<Images, false>(cells, tile.offset + i, run, i, rows, fill2, fill);\n            }\n",
     "                sweep_two_points<Images, false>(cells, tile.offset + i, run, i, rows, fill2, fill);\n            }\n"
     "            " + end("sampler_sweep_neon_", True) + "\n"),
    ("bilistack/sample_stack_bilinear_neon.cpp",
     "    float64x2_t sums[Images];\n",
     '    __asm__ volatile("# LLVM-MCA-VIA cells_one_below_%0" :: "i"(OneBelowTheOther));\n'
     "    float64x2_t sums[Images];\n"),
    ("bilistack/sample_stack_bilinear_neon.cpp",
     "            const Cells2 cells = locate2(x_coords + i, y_coords + i, bounds);\n",
     "            " + begin("sampler_locate_neon") + "\n"
     "            const Cells2 cells = locate2(x_coords + i, y_coords + i, bounds);\n"),
    ("bilistack/sample_stack_bilinear_neon.cpp",
     "            vst1q_s64(tile.inside + i, vreinterpretq_s64_u64(cells.inside));\n",
     "            vst1q_s64(tile.inside + i, vreinterpretq_s64_u64(cells.inside));\n"
     "            " + end("sampler_locate_neon") + "\n"),
    ("bilistack/sampler_tile.h",
     "    for (std::int64_t i = from; i < n; ++i) locate_into_tile(x_coords[i], y_coords[i], rows, cols, tile, i);\n",
     "    for (std::int64_t i = from; i < n; ++i) {\n        " + begin("sampler_locate_scalar") +
     "\n        locate_into_tile(x_coords[i], y_coords[i], rows, cols, tile, i);\n        " +
     end("sampler_locate_scalar") + "\n    }\n"),
    ("bilistack/sampler_tile.h",
     "    for (std::int64_t i = from; i < n; ++i) {\n        if (!tile.inside[i]) {\n            out[i] = fill;\n"
     "            continue;\n        }\n        const double *pixel = image + tile.offset[i];\n"
     "        out[i] = blend(tile.top_left[i], tile.bottom_left[i], tile.top_right[i], tile.bottom_right[i], pixel[0],\n"
     "                       pixel[1], pixel[rows], pixel[rows + 1], fill);\n",
     "    for (std::int64_t i = from; i < n; ++i) {\n        " + begin("sampler_sweep_scalar") +
     "\n        if (__builtin_expect(!tile.inside[i], 0)) {\n            out[i] = fill;\n"
     "            continue;\n        }\n        const double *pixel = image + tile.offset[i];\n"
     "        out[i] = blend(tile.top_left[i], tile.bottom_left[i], tile.top_right[i], tile.bottom_right[i], pixel[0],\n"
     "                       pixel[1], pixel[rows], pixel[rows + 1], fill);\n        " +
     end("sampler_sweep_scalar") + "\n"),
    ("driftmap/compute_displacement_field_neon.cpp",
     "        for (; i + 2 * kLanes <= count; i += 2 * kLanes) {\n",
     "        for (; i + 2 * kLanes <= count; i += 2 * kLanes) {\n            " + begin("driftmap_weigh_neon") + "\n"),
    ("driftmap/compute_displacement_field_neon.cpp",
     "            vst1q_f64(weight + i + kLanes, w1);\n",
     "            vst1q_f64(weight + i + kLanes, w1);\n            " + end("driftmap_weigh_neon") + "\n"),
    ("driftmap/compute_displacement_field_neon.cpp",
     "        for (; r + kLanes <= end; r += kLanes) {\n",
     "        for (; r + kLanes <= end; r += kLanes) {\n            " + begin("driftmap_displace_neon") + "\n"),
    ("driftmap/compute_displacement_field_neon.cpp",
     "            vst1q_f64(row_displacement + r, settle_nan2(row_shift));\n",
     "            vst1q_f64(row_displacement + r, settle_nan2(row_shift));\n            " +
     end("driftmap_displace_neon") + "\n"),
    ("driftmap/edge_weights.h",
     "        weight[i] = edge_exponent(features, plane, first + i, first + i + step, sigma);\n",
     "        " + begin("driftmap_distance_scalar") +
     "\n        weight[i] = edge_exponent(features, plane, first + i, first + i + step, sigma);\n        " +
     end("driftmap_distance_scalar") + "\n"),
    ("common/exp_correctly_rounded_sse2.h",
     "    for (; i < count; ++i) values[i] = exp_correctly_rounded(values[i]);\n",
     "    for (; i < count; ++i) {\n        " + begin("driftmap_exp_scalar") +
     "\n        values[i] = exp_correctly_rounded(values[i]);\n        " + end("driftmap_exp_scalar") + "\n    }\n"),
    ("driftmap/edge_weights.h",
     "        neighbour_weights(e, r, weight);\n        displacement_of(weight, column_displacement[r], row_displacement[r]);\n",
     "        " + begin("driftmap_displace_scalar") +
     "\n        neighbour_weights(e, r, weight);\n        displacement_of(weight, column_displacement[r], row_displacement[r]);\n"
     "        " + end("driftmap_displace_scalar") + "\n"),
]

def via(name):
    return f'__asm__ volatile("# LLVM-MCA-VIA {name}");'


# Marks that only the common case passes, in the order each region's path
# passes them: a point inside the image, an exponential of a normal result
# that the fast step decides.
VIAS = {
    "sampler_sweep_neon_4_apart": ["cells_one_below_0"],
    "sampler_sweep_neon_4_one_below": ["cells_one_below_1"],
    "sampler_sweep_neon_1_apart": ["cells_one_below_0"],
    "sampler_sweep_neon_1_one_below": ["cells_one_below_1"],
    "sampler_locate_scalar": ["point_inside"],
    "driftmap_exp_scalar": ["exp_decided"],
}
# A region whose path is one of several from the same marks: the marks' name.
BEGINS = {"sampler_sweep_neon_4_apart": "sampler_sweep_neon_4", "sampler_sweep_neon_4_one_below": "sampler_sweep_neon_4",
          "sampler_sweep_neon_1_apart": "sampler_sweep_neon_1", "sampler_sweep_neon_1_one_below": "sampler_sweep_neon_1"}
MARKS += [
    ("bilistack/bilinear_cell.h", "    std::int32_t r = cy;\n", "    " + via("point_inside") + "\n    std::int32_t r = cy;\n"),
    ("common/exp_correctly_rounded.h", "        if (upper == lower) return scale(upper, k);\n",
     "        " + via("exp_decided") + "\n        if (upper == lower) return scale(upper, k);\n"),
]

# The way each branch on these paths goes in the common case, so that the
# compiler keeps the rare cases out of the way.
EXPECTED = [
    ("bilistack/bilinear_cell.h", "    if (cx < 1 || x > cols_d || cy < 1 || y > rows_d) return false;\n",
     "    if (__builtin_expect(cx < 1 || x > cols_d || cy < 1 || y > rows_d, 0)) return false;\n"),
    ("bilistack/bilinear_cell.h", "    if (x == cols_d) {\n", "    if (__builtin_expect(x == cols_d, 0)) {\n"),
    ("bilistack/bilinear_cell.h", "    if (y == rows_d) {\n", "    if (__builtin_expect(y == rows_d, 0)) {\n"),
    ("bilistack/bilinear_cell.h", "    return sum == sum ? sum : nan_of_pixels(fill, pixels...);\n",
     "    return __builtin_expect(sum == sum, 1) ? sum : nan_of_pixels(fill, pixels...);\n"),
    ("bilistack/sampler_tile.h", "    if (locate(x, y, rows, cols, cell)) {\n",
     "    if (__builtin_expect(locate(x, y, rows, cols, cell), 1)) {\n"),
    ("bilistack/sample_stack_bilinear_neon.cpp", "    if (lanes_of(vbicq_u64(cells.inside, finite)) != 0)\n",
     "    if (__builtin_expect(lanes_of(vbicq_u64(cells.inside, finite)) != 0, 0))\n"),
    ("common/exp_correctly_rounded.h", "    if (!(x > -745.2 && x < 709.8)) {\n",
     "    if (__builtin_expect(!(x > -745.2 && x < 709.8), 0)) {\n"),
    ("common/exp_correctly_rounded.h", "    if (x >= -0x1p-54 && x <= 0x1p-54) return 1.0;\n",
     "    if (__builtin_expect(x >= -0x1p-54 && x <= 0x1p-54, 0)) return 1.0;\n"),
    ("common/exp_correctly_rounded.h", "    if (k > -1022 || (k == -1022 && hi >= 1.0)) {\n",
     "    if (__builtin_expect(k > -1022 || (k == -1022 && hi >= 1.0), 1)) {\n"),
    ("common/exp_correctly_rounded.h", "    if (e > 1023) return", "    if (__builtin_expect(e > 1023, 0)) return"),
    ("common/exp_correctly_rounded.h", "    if (e < -1022) return", "    if (__builtin_expect(e < -1022, 0)) return"),
    ("common/exp_correctly_rounded_neon.h", "    if ((vgetq_lane_u64(decided, 0) & vgetq_lane_u64(decided, 1)) == 0)\n",
     "    if (__builtin_expect((vgetq_lane_u64(decided, 0) & vgetq_lane_u64(decided, 1)) == 0, 0))\n"),
    ("driftmap/edge_weights.h", "return result == result ? result : double_of(kNaNResultBits);",
     "return __builtin_expect(result == result, 1) ? result : double_of(kNaNResultBits);"),
]

# (region, source compiled, what one iteration makes, how many, title)
REGIONS = [
    ("sampler_sweep_neon_4_apart", "bilistack/sample_stack_bilinear_neon.cpp", "value", 8,
     "Sampler sweep, NEON: 2 points x 4 images, cells apart"),
    ("sampler_sweep_neon_4_one_below", "bilistack/sample_stack_bilinear_neon.cpp", "value", 8,
     "Sampler sweep, NEON: 2 points x 4 images, cells one below the other"),
    ("sampler_sweep_neon_1_apart", "bilistack/sample_stack_bilinear_neon.cpp", "value", 2,
     "Sampler sweep, NEON: 2 points x 1 image, cells apart"),
    ("sampler_sweep_neon_1_one_below", "bilistack/sample_stack_bilinear_neon.cpp", "value", 2,
     "Sampler sweep, NEON: 2 points x 1 image, cells one below the other"),
    ("sampler_sweep_scalar", "bilistack/sample_stack_bilinear_scalar.cpp", "value", 1,
     "Sampler sweep, scalar: 1 point x 1 image"),
    ("sampler_locate_neon", "bilistack/sample_stack_bilinear_neon.cpp", "point", 2,
     "Sampler locate, NEON: 2 points"),
    ("sampler_locate_scalar", "bilistack/sample_stack_bilinear_scalar.cpp", "point", 1,
     "Sampler locate, scalar: 1 point"),
    ("driftmap_weigh_neon", "driftmap/compute_displacement_field_neon.cpp", "edge", 4,
     "Edge weights, NEON: 4 edges (distance and exponential)"),
    ("driftmap_distance_scalar", "driftmap/compute_displacement_field_scalar.cpp", "edge", 1,
     "Edge distances, scalar: 1 edge"),
    ("driftmap_exp_scalar", "driftmap/compute_displacement_field_scalar.cpp", "edge", 1,
     "Edge exponentials, scalar: 1 edge"),
    ("driftmap_displace_neon", "driftmap/compute_displacement_field_neon.cpp", "pixel", 2,
     "Displacements, NEON: 2 pixels"),
    ("driftmap_displace_scalar", "driftmap/compute_displacement_field_scalar.cpp", "pixel", 1,
     "Displacements, scalar: 1 pixel"),
]


# The CPUs whose scheduling models llvm-mca names by these prefixes.
MODEL_NAMES = {"A57": "Cortex-A57 (2012)", "Cy": "Cyclone (Apple A7, 2013)", "N1": "Neoverse N1",
               "V1": "Neoverse V1", "V2": "Neoverse V2", "N2": "Neoverse N2"}


def marked_copy(work):
    for folder in ("common", "bilistack", "driftmap"):
        shutil.copytree(os.path.join(ROOT, folder), os.path.join(work, folder))
    for path, old, new in MARKS + EXPECTED:
        full = os.path.join(work, path)
        text = open(full).read()
        if text.count(old) != 1:
            sys.exit(f"{path}: the text to mark is there {text.count(old)} times, not once:\n{old}")
        open(full, "w").write(text.replace(old, new))


BRANCH = re.compile(r"(b\.?(?:eq|ne|cs|hs|cc|lo|mi|pl|vs|vc|hi|ls|ge|lt|gt|le|al)|cbn?z|tbn?z)\s.*?(\.L\d+)$")
JUMP = re.compile(r"b\s+(\.L\d+)$")


def instruction_of(line):
    """The instruction on a line of assembly, or None for a label, a directive or a comment."""
    stripped = line.split("//")[0].strip()
    if not stripped or stripped.startswith(".") or stripped.endswith(":") or stripped.startswith("#"):
        return None
    return stripped


def regions_of(assembly, keys):
    """The path that runs from each region's BEGIN mark to its END mark.

    The path is the shortest one, counted in instructions, that passes the
    region's VIA marks in order (put where only the common case goes, past
    an early return or a rare branch that is shorter), calls no function,
    and does not come back to the BEGIN mark: the rare cases on these paths
    (NaN lanes, lanes finished one at a time, an outside point) all take
    more instructions or a call."""
    lines = assembly.split("\n")
    labels = {}
    for i, line in enumerate(lines):
        m = re.match(r"^(\.L\d+):", line)
        if m:
            labels[m.group(1)] = i

    def successors(i):  # the lines that line i may go on to
        ins = instruction_of(lines[i])
        if ins is None:
            return [i + 1]
        if re.match(r"(bl|blr|br|ret)\b", ins):
            return []
        jump = JUMP.match(ins)
        if jump:
            return [labels[jump.group(1)]]
        branch = BRANCH.match(ins)
        if branch:
            return [i + 1, labels[branch.group(2)]]
        return [i + 1]

    def shortest(start, goal, begin):  # lines from start to a line that matches goal
        import heapq
        queue, seen = [(0, start, None)], {}
        while queue:
            cost, i, previous = heapq.heappop(queue)
            if i in seen or i >= len(lines):
                continue
            seen[i] = previous
            if i != start and goal.search(lines[i]):
                path = []
                while i is not None:
                    path.append(i)
                    i = seen[i]
                return path[::-1]
            if i != start and begin.search(lines[i]):
                continue
            step = 0 if instruction_of(lines[i]) is None else 1
            for j in successors(i):
                heapq.heappush(queue, (cost + step, j, i))
        return None

    found = {}
    for key in keys:
        name = BEGINS.get(key, key)
        begin = re.compile(r"LLVM-MCA-BEGIN " + name + r"\b")
        start = next((i for i, line in enumerate(lines) if begin.search(line)), None)
        if start is None:
            continue
        goals = [re.compile(r"LLVM-MCA-VIA " + via + r"\b") for via in VIAS.get(key, [])]
        goals.append(re.compile(r"LLVM-MCA-END " + name + r"\b"))
        path, at = [], start
        for goal in goals:
            leg = shortest(at, goal, begin)
            if leg is None:
                path = None
                break
            path += leg[1:]
            at = leg[-1]
        if path is not None:
            found[key] = [instruction_of(lines[i]) for i in path if instruction_of(lines[i]) is not None]
    return found


POST_INDEX = re.compile(r"^(\w+)\s+(.*)\[(x\d+|sp)\],\s*#?(-?\d+)$")
PRE_INDEX = re.compile(r"^(\w+)\s+(.*)\[(x\d+|sp),\s*#?(-?\d+)\]!$")


def split_writebacks(body):
    """Each load or store that moves its base register (post- or pre-index)
    as the access and an addition. The CPUs move the base in a micro-op of
    its own, which does not wait for a store's data; llvm-mca would hold the
    new base until the stored value is ready, and so chain every iteration
    of a loop to the one before through its pointer."""
    split = []
    for ins in body:
        post, pre = POST_INDEX.match(ins), PRE_INDEX.match(ins)
        if post:
            split += [f"{post.group(1)}\t{post.group(2)}[{post.group(3)}]",
                      f"add\t{post.group(3)}, {post.group(3)}, #{post.group(4)}"]
        elif pre:
            split += [f"add\t{pre.group(3)}, {pre.group(3)}, #{pre.group(4)}",
                      f"{pre.group(1)}\t{pre.group(2)}[{pre.group(3)}]"]
        else:
            split.append(ins)
    return split


def cycles_per_iteration(llvm_mca, cpu, body, iterations=500):
    result = subprocess.run(llvm_mca + ["-mtriple=aarch64", f"-mcpu={cpu}", f"-iterations={iterations}", "-"],
                            input="\n".join(split_writebacks(body)) + "\n", capture_output=True, text=True)
    if result.returncode != 0:
        sys.exit(f"llvm-mca failed for {cpu}:\n{result.stderr}")
    total = int(re.search(r"Total Cycles:\s+(\d+)", result.stdout).group(1))
    model = re.search(r"\[\d[.\d]*\]\s+-\s+([A-Za-z0-9]+?)Unit", result.stdout)
    return total / iterations, (model.group(1) if model else "?")


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--compiler", default="aarch64-linux-gnu-g++")
    parser.add_argument("--llvm-mca", default="llvm-mca")
    parser.add_argument("--cpus", default="neoverse-n1,neoverse-v1,neoverse-v2,apple-m1")
    parser.add_argument("--output", default="-")
    args = parser.parse_args()
    llvm_mca = args.llvm_mca.split()
    cpus = args.cpus.split(",")

    version = subprocess.run(llvm_mca + ["--version"], capture_output=True, text=True).stdout
    version = re.search(r"LLVM version ([\w.]+)", version).group(1)
    compiler = subprocess.run([args.compiler, "--version"], capture_output=True, text=True).stdout.split("\n")[0]

    with tempfile.TemporaryDirectory() as work:
        marked_copy(work)
        assembly = {}
        for source in sorted({r[1] for r in REGIONS}):
            out = subprocess.run([args.compiler] + FLAGS + ["-I" + os.path.join(work, d) for d in
                                                            ("common", "bilistack", "driftmap")] +
                                 ["-S", "-o", "-", os.path.join(work, source)], capture_output=True, text=True)
            if out.returncode != 0:
                sys.exit(out.stderr)
            assembly[source] = regions_of(out.stdout, [r[0] for r in REGIONS if r[1] == source])

    rows, models = [], {}
    for name, source, unit, per_iteration, title in REGIONS:
        body = assembly[source].get(name)
        if body is None:
            sys.exit(f"{source}: no region {name} in the assembly")
        figures = []
        for cpu in cpus:
            cycles, model = cycles_per_iteration(llvm_mca, cpu, body)
            models[cpu] = model
            figures.append(cycles / per_iteration)
        rows.append((title, name, len(body), unit, figures))

    by_name = {name: figures for _, name, _, _, figures in rows}

    def ratio_row(title, scalar, neon):
        return f"| {title} | " + " | ".join(
            f"{s:.2f} / {n:.2f} = **{s / n:.2f}x**" for s, n in zip(scalar, neon)) + " |"

    def plus(*terms):  # sums of (weight, region) terms, per CPU
        return [sum(w * by_name[r][c] for w, r in terms) for c in range(len(cpus))]

    lines = [f"# NEON paths against the scalar ones: estimates of llvm-mca {version}", "",
             f"Made {datetime.datetime.now(datetime.timezone.utc):%Y-%m-%d} by `tools/neon_mca_estimates.py "
             f"--llvm-mca '{' '.join(llvm_mca)}'`.", "",
             "**These are a model's estimates, not measurements: no AArch64 CPU ran this code.** llvm-mca "
             f"{version} runs each loop body as the compiler built it through LLVM's scheduling model of a CPU and "
             "reports the cycles per iteration in its steady state, with every load hitting the first-level "
             "cache, every branch predicted and no cost for the loop's own overhead beyond its instructions. "
             "Where a loop waits on memory (the sampler on stacks larger than the caches, with scattered "
             "points), a CPU would take longer than this and gain less from the NEON path.", "",
             f"Assembly: {compiler}, with the project's flags ({' '.join(FLAGS)}), of the kernels' sources as "
             "committed, with the loops marked (see the tool). Each loop's path is the common case: a point "
             "inside the image, finite results, exponentials that the fast step decides.", "",
             "Scheduling models, by the prefix of their resource names: " +
             ", ".join(f"{cpu} takes {MODEL_NAMES.get(models[cpu], models[cpu])}'s" for cpu in cpus) +
             ". LLVM has no model of its own for Apple's M1: `-mcpu=apple-m1` takes the Cyclone model (Apple "
             "A7, 2013), so that column says little of an M1. Before LLVM 16 and 17, Neoverse N1 and V1 took "
             "Cortex-A57's model too.", "",
             "## Each loop", "",
             "| Loop | Instructions per iteration | Cycles per | " + " | ".join(cpus) + " |",
             "|---|---|---|" + "---|" * len(cpus)]
    for title, name, count, unit, figures in rows:
        lines.append(f"| {title} (`{name}`) | {count} | {unit} | " + " | ".join(f"{f:.2f}" for f in figures) + " |")
    lines += ["", "## Each path, per value it gives: scalar / NEON cycles", "",
              "The sampler's cost per output value is its sweep's, plus its locating of the point shared by "
              "the K images; the displacement kernel's per interior pixel is four edges' weights (each edge "
              "serves two pixels) and the pixel's displacements.", "",
              "| Path, case | " + " | ".join(cpus) + " |", "|---|" + "---|" * len(cpus)]
    for k in (1, 4, 16):
        for case, label in (("apart", "cells apart"), ("one_below", "cells one below the other")):
            lines.append(ratio_row(f"Sampler, K = {k}, {label}",
                                   plus((1, "sampler_sweep_scalar"), (1 / k, "sampler_locate_scalar")),
                                   plus((1, f"sampler_sweep_neon_{1 if k == 1 else 4}_{case}"),
                                        (1 / k, "sampler_locate_neon"))))
    lines.append(ratio_row("Displacement kernel, per pixel",
                           plus((4, "driftmap_distance_scalar"), (4, "driftmap_exp_scalar"),
                                (1, "driftmap_displace_scalar")),
                           plus((4, "driftmap_weigh_neon"), (1, "driftmap_displace_neon"))))
    lines += ["", "With K = 1 the sampler sweeps runs of one image, with more images runs of four (the rows of "
              "K = 4 and 16 take the loop of four; a stack whose K is no multiple of 4 ends with a shorter run)."]
    text = "\n".join(lines) + "\n"
    if args.output == "-":
        sys.stdout.write(text)
    else:
        open(args.output, "w").write(text)


if __name__ == "__main__":
    main()
