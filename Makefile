# Thin wrapper: each target installs what is missing, configures, builds and runs.
JOBS ?= $(shell nproc)

# Sources are globbed, and automoc does not notice a class that gained Q_OBJECT in a new file of an
# existing build folder: make it scan again (it only regenerates what changed).
FRESH_MOC = sh -c 'rm -f "$$0"/*_autogen/timestamp "$$0"/tests/*_autogen/timestamp'

.PHONY: deps run test bench build build-test clean

deps:
	bash scripts/install-deps

build: deps
	cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DQUORVELLE_TESTS=OFF
	$(FRESH_MOC) build
	cmake --build build -j $(JOBS)

run: build
	./build/bin/quorvelle

build-test: deps
	cmake -S . -B build-test -G Ninja -DCMAKE_BUILD_TYPE=Debug -DCMAKE_CXX_FLAGS_DEBUG="-O1 -g" -DQUORVELLE_SANITIZE=ON
	$(FRESH_MOC) build-test
	cmake --build build-test -j $(JOBS)

test: build-test
	cd build-test && ctest --output-on-failure -j $(JOBS)

bench: deps
	cmake -S . -B build-bench -G Ninja -DCMAKE_BUILD_TYPE=Release -DQUORVELLE_TESTS=OFF -DQUORVELLE_BENCH=ON
	$(FRESH_MOC) build-bench
	cmake --build build-bench -j $(JOBS)
	cmake --build build-bench --target run-benchmarks

clean:
	rm -rf build build-test build-bench
