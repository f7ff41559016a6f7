#!/usr/bin/env bash
# Runs one fuzz target for a bounded time on a working copy of its seed corpus
# (the seeds in the repository are never changed). A crash leaves its input and
# the log in a kept working directory and fails the run. CTest runs it for every
# target (ctest --test-dir build-fuzz -L fuzz).
# Usage: tools/fuzz_run.sh TARGET CORPUS_DIR [SECONDS]
#   SECONDS defaults to $CLIENTDB_FUZZ_SECONDS, else 60.
set -euo pipefail
target=$1
corpus_dir=$2
seconds=${3:-${CLIENTDB_FUZZ_SECONDS:-60}}
name=$(basename "$target")
work=$(mktemp -d -t "clientdb-fuzz-$name.XXXXXX")
mkdir -p "$work/corpus" "$work/artifacts"
if [ -d "$corpus_dir" ]; then cp -r "$corpus_dir/." "$work/corpus/"; fi
echo "fuzz: $name for ${seconds}s"
if ! "$target" -max_total_time="$seconds" -timeout=10 -rss_limit_mb=2048 \
    -artifact_prefix="$work/artifacts/" "$work/corpus" >"$work/log" 2>&1; then
  echo "fuzz: $name FAILED; input and log in $work" >&2
  tail -n 40 "$work/log" >&2
  exit 1
fi
tail -n 1 "$work/log"
rm -rf "$work"
