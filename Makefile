# The two everyday commands: `make run` and `make test`. Both install any
# missing Debian packages first (as root; otherwise they print the list).
JOBS ?= $(shell nproc)
BUILD_RELEASE := build/release
BUILD_ASAN := build/asan
# clang: GCC 12 miscompiles coroutine temporaries (see CMakeLists.txt).
CMAKE_COMPILERS := -DCMAKE_CXX_COMPILER=clang++ -DCMAKE_C_COMPILER=clang

.PHONY: deps run test bench configure-release configure-asan clean

deps:
	@scripts/install-deps.sh

configure-release: deps
	@cmake -S . -B $(BUILD_RELEASE) $(CMAKE_COMPILERS) -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null

configure-asan: deps
	@cmake -S . -B $(BUILD_ASAN) $(CMAKE_COMPILERS) -DCMAKE_BUILD_TYPE=Asan >/dev/null

run: configure-release
	@cmake --build $(BUILD_RELEASE) -j $(JOBS) --target brickvolley
	@$(BUILD_RELEASE)/app/brickvolley $(ARGS)

test: configure-asan
	@cmake --build $(BUILD_ASAN) -j $(JOBS)
	@cd $(BUILD_ASAN) && ctest --output-on-failure -j $(JOBS) --timeout 300

bench: configure-release
	@cmake --build $(BUILD_RELEASE) -j $(JOBS) --target benchmarks
	@for b in $(BUILD_RELEASE)/bench/bench_*; do echo "== $$b"; $$b; done

clean:
	rm -rf build
