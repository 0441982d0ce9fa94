# The two everyday commands: `make run` and `make test`. Both install any
# missing Debian packages first (as root; otherwise they print the list).
JOBS ?= $(shell nproc)
BUILD_RELEASE := build/release
BUILD_ASAN := build/asan
# clang: GCC 12 miscompiles coroutine temporaries (see CMakeLists.txt).
CMAKE_COMPILERS := -DCMAKE_CXX_COMPILER=clang++ -DCMAKE_C_COMPILER=clang

.PHONY: deps run test bench bench-all configure-release configure-asan clean server web serve-web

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
	@BV_WEB_JOBS=$(JOBS) scripts/build-web.sh
	@cd $(BUILD_ASAN) && ctest --output-on-failure -j $(JOBS) --timeout 300

# The performance table (bench/figures.sh: each figure against its anchor
# measured in the same run); `make bench-all` runs every benchmark binary.
bench: configure-release
	@cmake --build $(BUILD_RELEASE) -j $(JOBS) --target benchmarks brickvolley-sim brickvolley-bot brickvolley-server brickvolley
	@bench/figures.sh $(BUILD_RELEASE)

bench-all: configure-release
	@cmake --build $(BUILD_RELEASE) -j $(JOBS) --target benchmarks
	@for b in $(BUILD_RELEASE)/bench/bench_*; do echo "== $$b"; $$b; done

# The reward/configuration/report server on a loopback port, SQLite in the
# user's data directory (see docs/server.md).
SERVER_PORT ?= 8080
server: configure-release
	@cmake --build $(BUILD_RELEASE) -j $(JOBS) --target brickvolley-server
	@$(BUILD_RELEASE)/server/brickvolley-server --host 127.0.0.1 --port $(SERVER_PORT) $(ARGS)

# The WebAssembly build (build/web/: index.html, its JS, wasm and packed
# assets, and the scenario runner for node), and a static server for it.
web: deps
	@BV_WEB_JOBS=$(JOBS) scripts/build-web.sh

serve-web: web
	@scripts/serve-web.sh

clean:
	rm -rf build
