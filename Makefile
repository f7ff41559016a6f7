# Two commands set everything up: `make run` and `make test`. The build
# configurations are CMake presets (CMakePresets.json); these targets are short
# aliases for them.
BUILD := build
JOBS ?= $(shell nproc)
PREFIX ?= $(HOME)/.local
# No "Entering directory" lines from the make that CMake's build runs.
MAKEFLAGS += --no-print-directory

# What the program needs to run: itself and the shipped installation (which
# the installation tool compiles), and the example companion of the family.
PROGRAM_TARGETS = clientdb clientdb-install clientdb-companion installation

.PHONY: all build run demo family test install uninstall package test-sanitize fuzz fuzz-run \
        fuzz-seeds clean

all: build

$(BUILD)/CMakeCache.txt:
	cmake --preset default

build: $(BUILD)/CMakeCache.txt
	cmake --build $(BUILD) -j $(JOBS)

# Starts clientdb on the shipped installation in a fresh home (a new temporary
# directory each time, unless CLIENTDB_HOME names one). Builds only the program.
run: $(BUILD)/CMakeCache.txt
	cmake --build $(BUILD) -j $(JOBS) --target $(PROGRAM_TARGETS)
	@home="$${CLIENTDB_HOME:-$$(mktemp -d -t clientdb-home.XXXXXX)}"; \
	  $(BUILD)/bin/clientdb --home "$$home"

# Starts clientdb on a fresh home filled with 200 invented sample clients.
demo: $(BUILD)/CMakeCache.txt
	cmake --build $(BUILD) -j $(JOBS) --target $(PROGRAM_TARGETS)
	@home="$$(mktemp -d -t clientdb-demo.XXXXXX)"; \
	  cp -r $(BUILD)/share/clientdb/. "$$home" && \
	  $(BUILD)/bin/clientdb-install sample-data "$$home" 200 && \
	  $(BUILD)/bin/clientdb --home "$$home"

# Starts the example proposal system of the family (clientdb-companion) on a
# fresh demo home; it starts clientdb with the family's state file.
family: $(BUILD)/CMakeCache.txt
	cmake --build $(BUILD) -j $(JOBS) --target $(PROGRAM_TARGETS)
	@home="$$(mktemp -d -t clientdb-family.XXXXXX)"; \
	  cp -r $(BUILD)/share/clientdb/. "$$home" && \
	  $(BUILD)/bin/clientdb-install sample-data "$$home" 200 && \
	  $(BUILD)/bin/clientdb-companion --home "$$home"

# Everything, with compiler warnings as errors, then every test.
test:
	cmake --preset werror
	cmake --build --preset werror -j $(JOBS)
	ctest --preset default -j $(JOBS)

# Installs clientdb, clientdb-install, clientdb-companion, the shipped installation and the man
# page under PREFIX (default ~/.local: bin/ is then on the usual PATH).
install: $(BUILD)/CMakeCache.txt
	cmake --build $(BUILD) -j $(JOBS) --target $(PROGRAM_TARGETS)
	cmake --install $(BUILD) --prefix "$(PREFIX)"

# Removes every file that the last `make install` put (listed in
# $(BUILD)/install_manifest.txt).
uninstall: $(BUILD)/CMakeCache.txt
	cmake --build $(BUILD) --target uninstall

# The Debian package of the programs, the installation and the man page under
# /usr: $(BUILD)/clientdb_VERSION_ARCH.deb (needs dpkg-deb; dpkg-dev for the
# library dependencies). `sudo apt install ./build/clientdb_*.deb` installs it.
package: $(BUILD)/CMakeCache.txt
	cmake --build $(BUILD) -j $(JOBS) --target $(PROGRAM_TARGETS)
	cd $(BUILD) && cpack -G DEB

# The whole suite (tmux tests included) built with AddressSanitizer and
# UndefinedBehaviorSanitizer, in a build directory of its own.
# The kill -9 trials are left out there (they run in make test).
test-sanitize:
	cmake --preset sanitize
	cmake --build --preset sanitize -j $(JOBS)
	ctest --preset sanitize -j $(JOBS)

# libFuzzer targets (needs clang): built into build-fuzz/bin/fuzz/ with the
# build's own shipped installation. make fuzz-run SECONDS=N runs each target
# (the CTest tests labelled fuzz) for N seconds on a copy of its seeds.
FUZZ_BUILD := build-fuzz
SECONDS ?= 60
fuzz:
	cmake --preset fuzz
	cmake --build --preset fuzz -j $(JOBS)

fuzz-run: fuzz
	CLIENTDB_FUZZ_SECONDS=$(SECONDS) ctest --preset fuzz -j $(JOBS)

# Writes the seed corpora of fuzz/corpus from the installation of $(BUILD)
# and the seed writer of $(FUZZ_BUILD).
fuzz-seeds: fuzz $(BUILD)/CMakeCache.txt
	cmake --build $(BUILD) -j $(JOBS) --target $(PROGRAM_TARGETS)
	tools/fuzz_seeds.sh $(BUILD) $(FUZZ_BUILD)

clean:
	rm -rf $(BUILD) build-sanitize build-release $(FUZZ_BUILD)
