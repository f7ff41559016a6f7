# Two commands set everything up: `make run` and `make test`.
BUILD ?= build
JOBS ?= $(shell nproc)

.PHONY: all build run demo family test clean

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

# Starts the example proposal system of the family (clientdb-companion) on a
# fresh demo home; it starts clientdb with the family's state file.
family: build
	@home="$$(mktemp -d -t clientdb-family.XXXXXX)"; \
	  cp -r $(BUILD)/share/clientdb/. "$$home" && \
	  $(BUILD)/bin/clientdb-install sample-data "$$home" 200 && \
	  $(BUILD)/bin/clientdb-companion --home "$$home"

test: build
	ctest --test-dir $(BUILD) --output-on-failure -j $(JOBS)

clean:
	rm -rf $(BUILD)
