#!/usr/bin/env bash
# Checks every tracked C and C++ file against the checked-in .clang-format and lists the files that
# differ; fails when there is one. Fix them with: clang-format -i <file>...
set -euo pipefail
cd "$(dirname "$0")/.."

if ! command -v clang-format >/dev/null; then
  echo "check-format: clang-format is missing (scripts/install-deps.sh installs it)" >&2
  exit 2
fi

if ! git rev-parse --is-inside-work-tree >/dev/null 2>&1; then
  echo "check-format: not a git checkout; the tracked files are unknown" >&2
  exit 2
fi

jobs=$(nproc 2>/dev/null || echo 2)
reports=$(mktemp -d)
trap 'rm -rf "$reports"' EXIT
# clang-format names each file it would change in its warnings. Each batch writes its own report,
# so the names come out whole however many run at once; an error (a file it cannot read or parse)
# fails the batch.
# A tracked file deleted in the work tree and not yet committed is skipped.
if ! git ls-files -z -- '*.c' '*.cpp' '*.h' '*.hpp' |
  while IFS= read -r -d '' file; do if [ -e "$file" ]; then printf '%s\0' "$file"; fi; done |
  xargs -0 -r -n 64 -P "$jobs" sh -c 'clang-format --dry-run "$@" 2>"$(mktemp -p "$0")"' "$reports"; then
  cat "$reports"/* >&2
  echo "check-format: clang-format failed" >&2
  exit 2
fi
misformatted=$(cat "$reports"/* |
  sed -n -E 's/^(.+):[0-9]+:[0-9]+: warning: code should be clang-formatted.*/\1/p' | sort -u)

if [ -n "$misformatted" ]; then
  echo "These files differ from .clang-format (fix with clang-format -i):" >&2
  sed 's/^/  /' <<<"$misformatted" >&2
  exit 1
fi
