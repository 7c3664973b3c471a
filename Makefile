# `make run` builds and starts the viewer; `make test` builds everything with sanitizers and runs every test.
# `make install PREFIX=... DESTDIR=...` installs the Release build; `make deb` packs it as a Debian package.
RELEASE_DIR ?= build/release
TEST_DIR ?= build/test
JOBS ?= $(shell nproc)
PREFIX ?= /usr/local
DESTDIR ?=

.PHONY: run test setup release test-build bench install deb clean

setup:
	./scripts/setup.sh

release: setup
	cmake -S . -B $(RELEASE_DIR) -DCMAKE_BUILD_TYPE=Release
	cmake --build $(RELEASE_DIR) -j $(JOBS)

run: release
	$(RELEASE_DIR)/apfel

test-build: setup
	cmake -S . -B $(TEST_DIR) -DCMAKE_BUILD_TYPE=RelWithDebInfo \
	  -DCMAKE_CXX_COMPILER=clang++ -DAPFEL_SANITIZE=ON
	cmake --build $(TEST_DIR) -j $(JOBS)

test: test-build
	ctest --test-dir $(TEST_DIR) --output-on-failure -j $(JOBS)

install: release
	DESTDIR="$(DESTDIR)" cmake --install $(RELEASE_DIR) --prefix "$(PREFIX)"

# apfel_VERSION_ARCH.deb in the Release build folder.
deb: release
	cd $(RELEASE_DIR) && cpack -G DEB

bench: release
	$(RELEASE_DIR)/apfel-bench

clean:
	rm -rf build
