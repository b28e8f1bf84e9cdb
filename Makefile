# Thin wrapper over CMake. `make test` runs every test on a fresh machine:
# it installs what is missing, builds the plug-ins for Octave, runs the unit
# tests and the Octave tests (the Octave package and `cmake --install`
# round trips among them), then the unit tests again under AddressSanitizer
# and UndefinedBehaviorSanitizer. `make package` makes the Octave package
# build/release/stackwarp-<version>.tar.gz.

JOBS ?= $(shell nproc 2>/dev/null || echo 2)

.PHONY: all test test-release test-sanitize package deps clean

all: deps
	cmake --preset release
	cmake --build --preset release -j $(JOBS)

test: deps test-release test-sanitize

test-release:
	cmake --preset release
	cmake --build --preset release -j $(JOBS)
	ctest --preset release -j $(JOBS)

test-sanitize:
	cmake --preset sanitize
	cmake --build --preset sanitize -j $(JOBS)
	ctest --preset sanitize -j $(JOBS)

package: deps
	cmake --preset release
	cmake --build --preset release --target octave_package

deps:
	@sh tools/install-dependencies.sh test

clean:
	rm -rf build
