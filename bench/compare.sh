#!/usr/bin/env bash
# The reading figures are part of the whole table now: bench/run.sh prints every figure.
exec "$(dirname "$0")/run.sh" "$@"
