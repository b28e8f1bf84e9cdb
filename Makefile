# Thin wrapper over CMake's presets (CMakePresets.json); docs/installing.md says what
# each route needs and does. Every target first installs, or names, the
# Debian packages its purpose needs (tools/install-dependencies.sh).
#
#   make           the plug-ins for Octave, in build/release/oct and build/release/mex
#                  (preset release)
#   make package   the Octave package build/release/stackwarp-<version>.tar.gz
#   make dist      the archive for MATLAB, with both plug-ins built for Linux and
#                  Windows x86-64: build/dist/stackwarp-<version>-matlab.zip (preset dist)
#   make demo      the demo's pictures, in $(DEMO_DIR); IMAGE=picture for one of yours,
#                  STEPS=, SIGMA= and NOISE= for other settings of its smoothing
#   make install   the plug-ins, their help files and stackwarp_selftest into
#                  $(PREFIX)/stackwarp, for addpath (PREFIX default ~/octave)
#   make uninstall removes them again from $(PREFIX)
#   make test      every test: the presets release-tests, scalar, avx2,
#                  avx512-emulated, sanitize and fuzz in turn, each configured,
#                  built and run by ctest, then the cross builds arm64 and
#                  arm64-sanitize (under qemu) and windows (under Wine); last, which kernel paths ran
#                  natively, which emulated and which not at all, and where
#                  under the sanitizers, and every skipped test with its
#                  reason; beside them all, in the background, the Octave
#                  suites in a Debian root of each Octave release: Debian 13
#                  and unstable on x86-64, Debian 12, 13 and unstable on arm64
#                  under qemu (TEST_ROOTS= fewer of them)
#   make test-release, test-scalar, test-avx2, test-avx512-emulated, test-sanitize,
#                  test-fuzz: one of them
#   make test-octave-versions: the Octave suites in every Debian root alone
#                  (tools/octave-roots.sh; ROOTS= where they are kept)
#   make test-platforms: the cross builds alone
#   make fuzz-long the long fuzzing run, FUZZ_RUNS executions per target from the
#                  committed seeds over JOBS processes (tools/run-long-fuzz.sh)
#   make bench     the benchmarks (not a test), with a table of ratios and a
#                  check of the dispatched paths, into a record in docs/records
#   make clean     removes build/
#
# JOBS (default: every core) is how many jobs each build and each ctest runs.

JOBS ?= $(shell nproc 2>/dev/null || echo 2)
IMAGE =
STEPS =
SIGMA =
NOISE =
DEMO_DIR = build/demo
OCTAVE_CLI = octave-cli --no-gui --norc --no-history --quiet
DEPENDENCIES = sh tools/install-dependencies.sh
# The Debian roots of the other Octave releases, kept outside the clone so
# that every clone and every run shares them.
ROOTS = /var/cache/stackwarp/roots
OCTAVE_ROOTS = STACKWARP_ROOTS='$(ROOTS)' JOBS=$(JOBS) bash tools/octave-roots.sh
TEST_ROOTS = trixie sid bookworm-arm64 trixie-arm64 sid-arm64
# Which kernel paths the named presets' tests ran natively, emulated or not
# at all, from their last ctest logs.
REPORT_PATHS = sh tests/emulated_avx512/report_paths.sh build
# CMake's builds run a make of their own with JOBS jobs: this make's flags and
# job slots are not theirs. That make, under this one, would name every
# folder it enters; a variable of every target (%) tells it not to, as make
# empties a GNUMAKEFLAGS set for the whole file.
unexport MAKEFLAGS
%: export GNUMAKEFLAGS = --no-print-directory

.PHONY: all test test-release test-scalar test-avx2 test-avx512-emulated test-sanitize test-fuzz test-octave-versions test-platforms fuzz-long demo package dist install uninstall bench clean

all:
	@$(DEPENDENCIES) build
	cmake --preset release
	cmake --build --preset release -j $(JOBS)

# After the build of `all`, which they share: under `make -j` the release
# tree is configured and built once, never by two recipes at a time.
package: all
	cmake --build --preset release --target octave_package

# The archive is built against the stand-in MATLAB installation of the
# platform tests (tests/platforms), in a tree without the tests; `make test`
# makes it in the tests' tree too and checks it there.
dist:
	@$(DEPENDENCIES) dist
	cmake --preset dist
	cmake --build --preset dist -j $(JOBS) --target matlab_archive

# Configures, builds and tests preset $(1); its results also in
# build/$(1)/ctest-results.xml, where the summary of the Octave releases
# reads release-tests'.
define test_preset
cmake --preset $(1)
cmake --build --preset $(1) -j $(JOBS)
ctest --preset $(1) -j $(JOBS) --output-junit ctest-results.xml
endef

# The presets one after another, in one recipe, so that `make -j` neither
# starts a build before the packages are in nor runs two suites at once: each
# already uses every core, and the timeouts of the slow suites (memcheck, the
# soak) assume a machine that is not oversubscribed.
# But the Debian roots' suites, x86-64 and arm64, run beside them, in the
# background from the start: under qemu theirs are the longest. Their output
# comes before the summary, and their failure fails make test after it; if
# make ends first (a preset failed), they are stopped.
test:
	@$(DEPENDENCIES) test
	@STACKWARP_ROOTS_OWNER=$$PPID $(OCTAVE_ROOTS) start $(TEST_ROOTS)
	$(call test_preset,release-tests)
	$(call test_preset,scalar)
	$(call test_preset,avx2)
	$(call test_preset,avx512-emulated)
	$(call test_preset,sanitize)
	$(call test_preset,fuzz)
	$(call test_preset,arm64)
	$(call test_preset,arm64-sanitize)
	$(call test_preset,windows)
	@$(OCTAVE_ROOTS) wait; roots=$$?; \
	$(REPORT_PATHS) release-tests scalar avx2 avx512-emulated sanitize fuzz arm64 arm64-sanitize windows || roots=1; \
	cat build/octave-releases.txt; exit $$roots

test-release:
	@$(DEPENDENCIES) test
	$(call test_preset,release-tests)

test-scalar:
	@$(DEPENDENCIES) test
	$(call test_preset,scalar)

test-avx2:
	@$(DEPENDENCIES) test
	$(call test_preset,avx2)

# The roots are made when missing or when the registry has replaced one of
# their packages; the host's line comes from the last release-tests run.
test-octave-versions:
	@$(DEPENDENCIES) test
	$(OCTAVE_ROOTS) test

test-avx512-emulated:
	@$(DEPENDENCIES) test
	$(call test_preset,avx512-emulated)
	@$(REPORT_PATHS) avx512-emulated

test-sanitize:
	@$(DEPENDENCIES) test
	$(call test_preset,sanitize)

test-fuzz:
	@$(DEPENDENCIES) test
	$(call test_preset,fuzz)

# Not a test: hours on a few cores (10^8 executions per target by default).
FUZZ_RUNS = 100000000
fuzz-long:
	@$(DEPENDENCIES) test
	sh tools/run-long-fuzz.sh $(FUZZ_RUNS) $(JOBS)

# The cross-compiled builds: ARM64 Linux under qemu-aarch64 (also under the
# sanitizers), Windows x86-64 (MinGW-w64) under Wine.
test-platforms:
	@$(DEPENDENCIES) test
	$(call test_preset,arm64)
	$(call test_preset,arm64-sanitize)
	$(call test_preset,windows)

# The recipe execs the demo's runner, so that make's SIGTERM reaches it; the
# runner also ends the demo when make is told to stop by another signal
# (demo/run_demo.sh).
demo: all
	@$(DEPENDENCIES) demo
	exec sh demo/run_demo.sh $(firstword $(OCTAVE_CLI)) build/release/oct '$(IMAGE)' '$(DEMO_DIR)' '$(STEPS)' '$(SIGMA)' '$(NOISE)'

# The addpath route: both builds of the plug-ins, their help files and the
# self-test into $(PREFIX)/stackwarp (the .mex files in mex/ below it).
PREFIX = $(HOME)/octave
install: all
	cmake --install build/release --prefix '$(PREFIX)'
	@echo "In Octave: addpath ('$(PREFIX)/stackwarp'), then stackwarp_selftest to check it"

# Removes from $(PREFIX) what `make install` put there: the files that this
# build tree installs (listed by installing it into a scratch folder), then
# the folders that they leave empty.
uninstall:
	@test -f build/release/cmake_install.cmake || \
	  { echo "make uninstall: no build/release to list the installed files from; run make first"; exit 1; }
	@staging=$$(mktemp -d) && trap 'rm -rf "$$staging"' EXIT && \
	  cmake --install build/release --prefix "$$staging" >/dev/null && cd "$$staging" && \
	  for file in $$(find . ! -type d | sort); do rm -fv '$(PREFIX)'/"$${file#./}"; done && \
	  for folder in $$(find . -mindepth 1 -type d | sort -r); do rmdir '$(PREFIX)'/"$${folder#./}" 2>/dev/null || true; done

# The kernels against their plain forms, OpenCV's remap on one thread and the
# memory floor, and the exponential against glibc's, medians of interleaved
# repetitions, then a table of ratios and the path check (which path is the
# fastest for each workload); then the plug-ins in Octave against Octave's own
# functions, and on users' workloads (rotations of photos and stacks), with a
# record of their own; then 32 frame files on 1, 2, 4 and 8 local worker processes
# against one process. All of it goes to a record of its own in
# $(RECORDS) (bench/ratio_table.py). The run fails at its end when the path
# check failed: a narrower path beat the dispatched one beyond the noise.
BENCH_DIR = build/bench
RECORDS = docs/records
BENCH_FLAGS ?= --benchmark_repetitions=7 --benchmark_enable_random_interleaving=true \
               --benchmark_display_aggregates_only=true --benchmark_min_time=0.3 --benchmark_counters_tabular=true

bench:
	@mkdir -p $(BENCH_DIR) && date +%s > $(BENCH_DIR)/started
	@$(DEPENDENCIES) bench
	cmake --preset bench
	cmake --build --preset bench -j $(JOBS)
	$(BENCH_DIR)/bench/stackwarp_bench $(BENCH_FLAGS) \
	    --benchmark_out=$(BENCH_DIR)/results.json --benchmark_out_format=json
	STACKWARP_BENCH_FLAGS='$(strip $(BENCH_FLAGS))' python3 bench/ratio_table.py $(BENCH_DIR)/results.json \
	    --record-dir $(RECORDS) --record-name-to $(BENCH_DIR)/record-name > $(BENCH_DIR)/ratios.md; \
	    echo $$? > $(BENCH_DIR)/path-check-status; cat $(BENCH_DIR)/ratios.md
	{ $(OCTAVE_CLI) --eval "addpath('bench'); octave_peer_ratios('$(BENCH_DIR)/oct', '$(BENCH_DIR)/mex', '$(BENCH_DIR)/bench_oct')"; \
	  echo $$? > $(BENCH_DIR)/octave-status; } | tee $(BENCH_DIR)/octave-peers.md
	$(OCTAVE_CLI) --eval "addpath('bench'); user_workload_ratios('$(BENCH_DIR)/oct', '$(RECORDS)')"; \
	    echo $$? >> $(BENCH_DIR)/octave-status
	{ $(OCTAVE_CLI) --eval "addpath('bench'); parallel_scaling('$(BENCH_DIR)/oct')"; \
	  echo $$? >> $(BENCH_DIR)/octave-status; } | tee $(BENCH_DIR)/parallel-scaling.md
	python3 bench/ratio_table.py --append "$$(cat $(BENCH_DIR)/record-name)" \
	    $(BENCH_DIR)/octave-peers.md $(BENCH_DIR)/parallel-scaling.md
	@printf '\nThe whole run, its build included, took %s s.\n' "$$(( $$(date +%s) - $$(cat $(BENCH_DIR)/started) ))" \
	    >> "$$(cat $(BENCH_DIR)/record-name)"
	@echo "Record: $$(cat $(BENCH_DIR)/record-name)"
	@! grep -qv '^0$$' $(BENCH_DIR)/octave-status
	@exit $$(cat $(BENCH_DIR)/path-check-status)

clean:
	rm -rf build
