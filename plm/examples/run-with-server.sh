#!/usr/bin/env bash
# Starts plm-server on a free port, runs a client program against it and
# stops the server again: run-with-server.sh SERVER CLIENT [SERVER OPTIONS...]
# The client gets the address and the port as its two arguments.
set -euo pipefail
server=$1
client=$2
shift 2

out=$(mktemp)
trap 'kill "$pid" 2>/dev/null || true; wait "$pid" 2>/dev/null || true; rm -f "$out"' EXIT
"$server" --port 0 "$@" >"$out" &
pid=$!

for _ in $(seq 100); do
  if grep -q '^listening on ' "$out"; then break; fi
  sleep 0.05
done
endpoint=$(sed -n 's/^listening on //p' "$out" | head -n1)
if [ -z "$endpoint" ]; then
  echo "plm-server did not start" >&2
  exit 1
fi
"$client" "${endpoint%:*}" "${endpoint##*:}"
