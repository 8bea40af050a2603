# The two commands of the README: `make run` and `make test`.
# Both install what is missing (scripts/setup) and build the one tree in build/.
SHELL := /bin/bash
BUILD := build
JOBS ?= $(shell nproc)

.PHONY: all setup configure build ui test test-cpp test-ui test-e2e run bench wasm-check clean package

all: build

setup:
	@scripts/setup

$(BUILD)/build.ninja:
	cmake --preset default

configure: setup $(BUILD)/build.ninja

ui: setup
	@scripts/build-ui

# The page is built first so that configuring embeds the real page.
build: setup ui $(BUILD)/build.ninja
	cmake --build $(BUILD) -j $(JOBS)

test: build
	@scripts/test-all

run: build
	@scripts/run

# The Debian package (build/zelmora_<version>_<arch>.deb): program, menu entry, icon.
package: build
	cd $(BUILD) && cpack -G DEB

bench: setup ui
	cmake --preset bench >/dev/null
	cmake --build build-bench -j $(JOBS)
	ZELMORA_BENCH_BUILD=build-bench scripts/bench

wasm-check: setup
	@scripts/wasm-check

clean:
	rm -rf $(BUILD) ui/dist
