# The two commands of the README: `make run` and `make test`.
# Both install what is missing (scripts/setup) and build the one tree in build/.
SHELL := /bin/bash
BUILD := build
JOBS ?= $(shell nproc)

.PHONY: all setup configure build ui test test-cpp test-ui test-e2e run bench wasm-check web clean \
        fuzz campaign package windows windows-test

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

# Hostile calls for ten minutes (ZELMORA_FUZZ_SECONDS) under the address and
# undefined-behaviour sanitizers, in a tree of its own (build-sanitize/).
fuzz: setup
	cmake --preset sanitize >/dev/null
	cmake --build build-sanitize -j $(JOBS) --target api_tests
	ZELMORA_SOURCE_DIR=$(CURDIR) ZELMORA_FUZZ_SECONDS=$${ZELMORA_FUZZ_SECONDS:-600} \
	  build-sanitize/api/api_tests --gtest_filter='DispatcherFuzz.*'

# The long runs of the process tests: 200 kills mid-write, a minute of two processes on
# one file, half a minute of load; the multi-shop service behind nginx and PgBouncer
# under half a minute of load, twice, with one process killed each time.
campaign: build
	ZELMORA_SOURCE_DIR=$(CURDIR) ZELMORA_FUZZ_SECONDS=$${ZELMORA_FUZZ_SECONDS:-300} \
	  $(BUILD)/api/api_tests --gtest_filter='DispatcherFuzz.*'
	ZELMORA_KILLS=$${ZELMORA_KILLS:-200} ZELMORA_TWO_PROCESS_SECONDS=60 ZELMORA_LOAD_SECONDS=30 \
	  $(BUILD)/host/zelmora_process_tests
	ZELMORA_CLUSTER_SECONDS=$${ZELMORA_CLUSTER_SECONDS:-30} scripts/pg-cluster run \
	  python3 hub/tests/hub_cluster.py $(BUILD)/host/zelmora /dev/null campaign

wasm-check: setup
	@scripts/wasm-check

# The program with nothing installed: build-web/site/, a static folder (the page and
# the core compiled to WebAssembly) for any static file server.
web: setup ui
	@ZELMORA_WEB_SKIP_UI=1 scripts/build-web

# The Windows program, cross-built with MinGW-w64 into build-windows/: zelmora.exe and
# its installer build-windows/zelmora-setup-<version>.exe (NSIS). The page is embedded.
windows: setup ui
	@scripts/build-windows zelmora zelmora_installer

# Every Windows test under Wine: the core's suites built for Windows, the window with a
# stand-in browser, the installer and the installed program (`make test` runs a slice).
windows-test: setup ui
	@scripts/windows-test

clean:
	rm -rf $(BUILD) ui/dist build-web build-windows
