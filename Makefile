# Two commands set everything up: `make run` and `make test`.
BUILD ?= build
JOBS ?= $(shell nproc)
PREFIX ?= $(HOME)/.local

# What the program needs to run: itself and the shipped installation (which
# the installation tool compiles), and the example companion of the family.
PROGRAM_TARGETS = clientdb clientdb-install clientdb-companion installation

.PHONY: all build run demo family test install clean

all: build

$(BUILD)/CMakeCache.txt:
	cmake -S . -B $(BUILD) -DCMAKE_BUILD_TYPE=RelWithDebInfo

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
test: $(BUILD)/CMakeCache.txt
	cmake -S . -B $(BUILD) -DCLIENTDB_WERROR=ON
	cmake --build $(BUILD) -j $(JOBS)
	ctest --test-dir $(BUILD) --output-on-failure -j $(JOBS)

# Installs clientdb, clientdb-install, clientdb-companion, the shipped installation and the man
# page under PREFIX (default ~/.local: bin/ is then on the usual PATH).
install: $(BUILD)/CMakeCache.txt
	cmake --build $(BUILD) -j $(JOBS) --target $(PROGRAM_TARGETS)
	cmake --install $(BUILD) --prefix "$(PREFIX)"

clean:
	rm -rf $(BUILD)
