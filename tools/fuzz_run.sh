#!/usr/bin/env bash
# Runs every fuzz target for a bounded time on a working copy of its seed
# corpus (the seeds in the repository are never changed). A crash leaves its
# input in the working directory and fails the run.
# Usage: tools/fuzz_run.sh BIN_DIR CORPUS_DIR SECONDS
set -euo pipefail
bin_dir=$1
corpus_dir=$2
seconds=$3
work=$(mktemp -d -t clientdb-fuzz.XXXXXX)
status=0
for target in "$bin_dir"/*; do
  [ -x "$target" ] || continue
  name=$(basename "$target")
  mkdir -p "$work/$name/corpus" "$work/$name/artifacts"
  if [ -d "$corpus_dir/$name" ]; then cp -r "$corpus_dir/$name/." "$work/$name/corpus/"; fi
  echo "fuzz: $name for ${seconds}s"
  if ! "$target" -max_total_time="$seconds" -timeout=10 -rss_limit_mb=2048 \
      -artifact_prefix="$work/$name/artifacts/" "$work/$name/corpus" \
      >"$work/$name/log" 2>&1; then
    echo "fuzz: $name FAILED; input and log in $work/$name" >&2
    tail -n 40 "$work/$name/log" >&2
    status=1
    continue
  fi
  tail -n 1 "$work/$name/log"
done
[ $status -ne 0 ] || rm -rf "$work"
exit $status
