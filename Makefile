# Thin wrapper over CMake. `make test` runs every test on a fresh machine:
# it installs what is missing, builds the plug-ins for Octave, runs the unit
# tests and the Octave tests, then the unit tests again under AddressSanitizer
# and UndefinedBehaviorSanitizer, and last the unit tests and a bounded run of
# each fuzz target built with clang under both sanitizers.

JOBS ?= $(shell nproc 2>/dev/null || echo 2)

.PHONY: all test test-release test-sanitize test-fuzz deps clean

all: deps
	cmake --preset release
	cmake --build --preset release -j $(JOBS)

test: deps test-release test-sanitize test-fuzz

test-release:
	cmake --preset release
	cmake --build --preset release -j $(JOBS)
	ctest --preset release -j $(JOBS)

test-sanitize:
	cmake --preset sanitize
	cmake --build --preset sanitize -j $(JOBS)
	ctest --preset sanitize -j $(JOBS)

test-fuzz:
	cmake --preset fuzz
	cmake --build --preset fuzz -j $(JOBS)
	ctest --preset fuzz -j $(JOBS)

deps:
	@sh tools/install-dependencies.sh test

clean:
	rm -rf build
