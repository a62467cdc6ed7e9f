#!/bin/sh
# Fuzzes one target for a bounded time: new inputs go to a working corpus in the build tree,
# the committed seeds are read as well. Usage: run-fuzzer.sh FUZZER WORK_DIR SEED_DIR SECONDS MAX_LEN
set -eu
mkdir -p "$2"
exec "$1" -max_total_time="$4" -max_len="$5" -timeout=10 -rss_limit_mb=2048 -print_final_stats=1 "$2" "$3"
