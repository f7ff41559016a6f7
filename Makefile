# Two commands set everything up: `make run` and `make test`.
BUILD ?= build
JOBS ?= $(shell nproc)

.PHONY: all build run demo test test-sanitize fuzz fuzz-run fuzz-seeds clean

all: build

$(BUILD)/CMakeCache.txt:
	cmake -S . -B $(BUILD) -DCMAKE_BUILD_TYPE=RelWithDebInfo

build: $(BUILD)/CMakeCache.txt
	cmake --build $(BUILD) -j $(JOBS)

# Starts clientdb on the shipped installation in a fresh home (a new temporary
# directory each time, unless CLIENTDB_HOME names one).
run: build
	@home="$${CLIENTDB_HOME:-$$(mktemp -d -t clientdb-home.XXXXXX)}"; \
	  $(BUILD)/bin/clientdb --home "$$home"

# Starts clientdb on a fresh home filled with 200 invented sample clients.
demo: build
	@home="$$(mktemp -d -t clientdb-demo.XXXXXX)"; \
	  cp -r $(BUILD)/share/clientdb/. "$$home" && \
	  $(BUILD)/bin/clientdb-install sample-data "$$home" 200 && \
	  $(BUILD)/bin/clientdb --home "$$home"

test: build
	ctest --test-dir $(BUILD) --output-on-failure -j $(JOBS)

# The whole suite (tmux tests included) built with AddressSanitizer and
# UndefinedBehaviorSanitizer, in a build directory of its own.
SANITIZE_BUILD ?= build-sanitize
test-sanitize:
	cmake -S . -B $(SANITIZE_BUILD) -DCMAKE_BUILD_TYPE=RelWithDebInfo -DCLIENTDB_SANITIZE=ON
	cmake --build $(SANITIZE_BUILD) -j $(JOBS)
	ASAN_OPTIONS=detect_leaks=1:abort_on_error=1 UBSAN_OPTIONS=print_stacktrace=1 \
	  ctest --test-dir $(SANITIZE_BUILD) --output-on-failure -j $(JOBS)

# libFuzzer targets (needs clang): built into $(FUZZ_BUILD)/bin/fuzz/.
# make fuzz-run SECONDS=N runs each target for N seconds on a copy of its seeds.
FUZZ_BUILD ?= build-fuzz
SECONDS ?= 60
fuzz:
	CXX=clang++ CC=clang cmake -S . -B $(FUZZ_BUILD) -DCMAKE_BUILD_TYPE=RelWithDebInfo \
	  -DCLIENTDB_FUZZ=ON -DCLIENTDB_BUILD_TESTS=OFF
	cmake --build $(FUZZ_BUILD) -j $(JOBS)

# The targets that run the program take the shipped installation of $(BUILD).
fuzz-run: fuzz build
	CLIENTDB_SHARE=$(abspath $(BUILD))/share/clientdb \
	  tools/fuzz_run.sh $(FUZZ_BUILD)/bin/fuzz fuzz/corpus $(SECONDS)

# Writes the seed corpora of fuzz/corpus from the installation of $(BUILD).
fuzz-seeds: build
	tools/fuzz_seeds.sh $(BUILD)

clean:
	rm -rf $(BUILD) $(SANITIZE_BUILD) $(FUZZ_BUILD)
