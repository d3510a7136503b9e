# Thin wrapper: each target installs what is missing, configures, builds and runs.
JOBS ?= $(shell nproc)

.PHONY: deps run test bench build build-test install clean

deps:
	bash scripts/install-deps

build: deps
	cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DQUORVELLE_TESTS=OFF
	cmake --build build -j $(JOBS)

# The game is a window on the desktop: without a desktop session say so before building for
# minutes (QT_QPA_PLATFORM, when set, names another way to show it).
run:
	@if [ -z "$$DISPLAY" ] && [ -z "$$WAYLAND_DISPLAY" ] && [ -z "$$QT_QPA_PLATFORM" ]; then \
	    echo "make run: the game needs a desktop session (neither DISPLAY nor WAYLAND_DISPLAY is set)." >&2; \
	    echo "Run it from a desktop's terminal; 'make build' builds it and 'make test' runs the tests without one." >&2; \
	    exit 1; \
	fi
	$(MAKE) build
	./build/bin/quorvelle

# Installs the program, its data, desktop entry, icons and AppStream metadata under PREFIX
# (DESTDIR, when set, is put in front of it, as packagers expect).
PREFIX ?= /usr/local
install: build
	cmake --install build --prefix "$(PREFIX)"

build-test: deps
	cmake -S . -B build-test -G Ninja -DCMAKE_BUILD_TYPE=Debug -DCMAKE_CXX_FLAGS_DEBUG="-O1 -g" -DQUORVELLE_SANITIZE=ON
	cmake --build build-test -j $(JOBS)

test: build-test
	cd build-test && ctest --output-on-failure -j $(JOBS)

bench:
	bash scripts/install-deps --bench
	cmake -S . -B build-bench -G Ninja -DCMAKE_BUILD_TYPE=Release -DQUORVELLE_TESTS=OFF -DQUORVELLE_BENCH=ON
	cmake --build build-bench -j $(JOBS)
	cmake --build build-bench --target run-benchmarks

clean:
	rm -rf build build-test build-bench
