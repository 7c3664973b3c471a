# `make run` builds and starts the viewer; `make test` builds everything with sanitizers and runs every test.
# `make install PREFIX=... DESTDIR=...` installs the Release build; `make deb` packs it as a Debian package.
# `make cross ARCH=arm64` (or armhf, i386, s390x, ppc64el, riscv64) builds the programs for that processor into
# build/cross-ARCH/, where `run PROGRAM ARGS...` runs one under qemu-user; `make test-cross ARCH=...` runs the tests
# there that need no display; `make deb ARCH=arm64` packs that build as a package for the processor. riscv64 is
# built against Debian 13's libraries: on Debian 12 in a fresh Debian 13 root, as root (scripts/in-release.sh).
# `make test-release RELEASE=trixie` (or bookworm) runs the README's two commands in a fresh minimal root
# of that Debian release (as root; the root is made under /var/tmp and removed again).
# `make web` builds the viewer for a web page into build/web/, `make serve-web` serves it on 127.0.0.1,
# `make test-web` tests it in headless Chromium, and its kernels under Node.js (`make test-web-kernels`
# alone), `make bench-web` times it there beside apfel-render.
RELEASE_DIR ?= build/release
TEST_DIR ?= build/test
JOBS ?= $(shell nproc)
PREFIX ?= /usr/local
DESTDIR ?=

# Given on the command line only (an ARCH of the environment does not turn `make deb` into a cross build).
ARCH :=
CROSS_DIR ?= build/cross-$(ARCH)
CROSS_SETUP = --cross $(ARCH)

RELEASE :=

WEB_DIR ?= build/web
WEB_BUILD_DIR ?= build/web-build
WEB_NPM_DIR ?= build/web-npm
WEB_PORT ?= 8640
WEB_KERNEL_DIR ?= build/web-kernel-tests

# Debian 12 has no riscv64 libraries: there a riscv64 build runs in a fresh Debian 13 root, on
# this tree (its build folder stays), with a native build of that release to compare with.
HOST_RELEASE := $(shell . /etc/os-release 2>/dev/null && echo "$$VERSION_CODENAME")
ifeq ($(ARCH):$(HOST_RELEASE),riscv64:bookworm)
IN_RELEASE := trixie
endif

.PHONY: run test setup release test-build bench install deb clean cross-configure cross test-cross test-release \
  setup-web web-npm web serve-web web-kernel-tests test-web-kernels test-web bench-web

setup:
	./scripts/setup.sh

release: setup
	cmake -S . -B $(RELEASE_DIR) -DCMAKE_BUILD_TYPE=Release
	cmake --build $(RELEASE_DIR) -j $(JOBS)

# Only the viewer is built before it starts.
run: setup
	cmake -S . -B $(RELEASE_DIR) -DCMAKE_BUILD_TYPE=Release
	cmake --build $(RELEASE_DIR) -j $(JOBS) --target apfel
	$(RELEASE_DIR)/apfel

test-build: setup
	cmake -S . -B $(TEST_DIR) -DCMAKE_BUILD_TYPE=RelWithDebInfo \
	  -DCMAKE_CXX_COMPILER=clang++ -DAPFEL_SANITIZE=ON
	cmake --build $(TEST_DIR) -j $(JOBS)

test: test-build
	ctest --test-dir $(TEST_DIR) --output-on-failure -j $(JOBS)

install: release
	DESTDIR="$(DESTDIR)" cmake --install $(RELEASE_DIR) --prefix "$(PREFIX)"

bench: release
	$(RELEASE_DIR)/apfel-bench

# apfel_VERSION_ARCH.deb in the Release build folder, or with ARCH= in the cross build's.
ifeq ($(ARCH),)
deb: release
	cd $(RELEASE_DIR) && cpack -G DEB
cross test-cross: cross-configure
else ifneq ($(IN_RELEASE),)
# The same goal with this make in the root; this machine gets the emulator, which runs the
# programs of the build afterwards (build/cross-riscv64/run ...).
cross test-cross deb: setup
	./scripts/setup.sh --cross $(ARCH)
	./scripts/in-release.sh $(IN_RELEASE) \
	  "make $@ ARCH=$(ARCH) JOBS=$(JOBS) CROSS_DIR=$(CROSS_DIR) RELEASE_DIR=$(CROSS_DIR)/native-$(IN_RELEASE)"
else
deb: CROSS_SETUP = --cross $(ARCH) --package
deb: cross-configure
	cmake --build $(CROSS_DIR) -j $(JOBS) --target apfel apfel-render apfel_packaging_files
	cd $(CROSS_DIR) && cpack -G DEB

cross: cross-configure
	cmake --build $(CROSS_DIR) -j $(JOBS) --target apfel apfel-render apfel-bench

# Only what the tests run: no benchmarks, nothing for a display; and this machine's
# apfel-render, whose files those of the other processor must equal. CROSS_EXCLUDE: a
# regular expression of tests left out. The package test
# needs the target's libraries installed as packages: on arm64, the architecture
# packages are made for.
test-cross: CROSS_SETUP = --cross $(ARCH) $(if $(filter arm64,$(ARCH)),--package)
test-cross: cross-configure
	cmake -S . -B $(RELEASE_DIR) -DCMAKE_BUILD_TYPE=Release
	cmake --build $(RELEASE_DIR) -j $(JOBS) --target apfel-render
	cmake --build $(CROSS_DIR) -j $(JOBS) --target apfel apfel-render \
	  apfel_unit_tests apfel_flow_tests apfel_movie_tests apfel_render_tool_tests
	ctest --test-dir $(CROSS_DIR) --output-on-failure -j $(JOBS) -LE display \
	  $(if $(CROSS_EXCLUDE),-E '$(CROSS_EXCLUDE)')
endif

cross-configure: setup
	@test -n "$(ARCH)" || { echo "make $(MAKECMDGOALS) ARCH=arm64 (or armhf, i386, s390x, ppc64el, riscv64)" >&2; exit 2; }
	./scripts/setup.sh $(CROSS_SETUP) $(CROSS_DIR)/sysroot
	cmake -S . -B $(CROSS_DIR) -DCMAKE_BUILD_TYPE=Release -DCMAKE_TOOLCHAIN_FILE=$(abspath cmake/cross-toolchain.cmake) \
	  -DAPFEL_CROSS_ARCH=$(ARCH) -DAPFEL_SYSROOT=$(abspath $(CROSS_DIR)/sysroot) \
	  -DAPFEL_NATIVE_RENDER=$(abspath $(RELEASE_DIR))/apfel-render

test-release: setup
	@test -n "$(RELEASE)" || { echo "make test-release RELEASE=trixie (or bookworm)" >&2; exit 2; }
	./scripts/test-release.sh $(RELEASE)

setup-web:
	./scripts/setup.sh --web

# The npm packages of the lock file (the terminal; what drives the browser in the tests), in the build folder.
web-npm: setup-web
	mkdir -p $(WEB_NPM_DIR)
	cp web/package.json web/package-lock.json $(WEB_NPM_DIR)/
	cd $(WEB_NPM_DIR) && PUPPETEER_SKIP_DOWNLOAD=1 npm ci --ignore-scripts --no-audit --no-fund

# The font generator runs on this machine: it comes from the Release build.
web: setup web-npm
	cmake -S . -B $(RELEASE_DIR) -DCMAKE_BUILD_TYPE=Release
	cmake --build $(RELEASE_DIR) -j $(JOBS) --target make_font
	NODE_PATH=/usr/share/nodejs emcmake cmake -S web -B $(WEB_BUILD_DIR) -DCMAKE_BUILD_TYPE=Release \
	  -DAPFEL_MAKE_FONT=$(abspath $(RELEASE_DIR))/tools/font/make_font \
	  -DAPFEL_XTERM=$(abspath $(WEB_NPM_DIR))/node_modules/@xterm/xterm -DAPFEL_PAGE_DIR=$(abspath $(WEB_DIR))
	NODE_PATH=/usr/share/nodejs cmake --build $(WEB_BUILD_DIR) -j $(JOBS)

serve-web: web
	node web/serve.js $(WEB_DIR) --port $(WEB_PORT)

# The kernels' exactness tests, built with Emscripten as the page's lane block is, run under Node.js.
web-kernel-tests: setup-web
	NODE_PATH=/usr/share/nodejs emcmake cmake -S tests/web/kernels -B $(WEB_KERNEL_DIR) -DCMAKE_BUILD_TYPE=Release
	NODE_PATH=/usr/share/nodejs cmake --build $(WEB_KERNEL_DIR) -j $(JOBS)

WEB_KERNEL_TESTS = node $(WEB_KERNEL_DIR)/apfel-kernel-tests.js
test-web-kernels: web-kernel-tests
	$(WEB_KERNEL_TESTS)

# The kernel tests, then the page in headless Chromium against this machine's apfel-render, one test
# file after the other (each runs even when one before it fails); the screenshot of a zoomed picture
# is left in build/web-test/.
WEB_TESTS = views recipe
test-web: web web-kernel-tests
	cmake --build $(RELEASE_DIR) -j $(JOBS) --target apfel-render
	mkdir -p build/web-test
	status=0; \
	$(WEB_KERNEL_TESTS) || status=1; \
	NODE_PATH=$(abspath $(WEB_NPM_DIR))/node_modules node tests/web/page_test.js $(WEB_DIR) \
	  $(abspath $(RELEASE_DIR))/apfel-render build/web-test/screenshot.png || status=1; \
	for test in $(WEB_TESTS); do \
	  NODE_PATH=$(abspath $(WEB_NPM_DIR))/node_modules node tests/web/$${test}_test.js $(WEB_DIR) \
	    $(abspath $(RELEASE_DIR))/apfel-render build/web-test/$${test} || status=1; \
	done; \
	exit $$status

# The page's picture times beside apfel-render's, BENCH_ROUNDS interleaved rounds (medians).
BENCH_ROUNDS ?= 5
bench-web: web
	cmake --build $(RELEASE_DIR) -j $(JOBS) --target apfel-render
	NODE_PATH=$(abspath $(WEB_NPM_DIR))/node_modules node bench/page_bench.js $(WEB_DIR) \
	  $(abspath $(RELEASE_DIR))/apfel-render $(BENCH_ROUNDS)

clean:
	rm -rf build
