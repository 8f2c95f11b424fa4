#!/usr/bin/env bash
# Fails, naming the files, when a C++ source or header that git tracks does not
# match the project's .clang-format. Quick (seconds): CI runs it before the build.
# Mend with: git ls-files '*.cpp' '*.h' | xargs clang-format -i
set -euo pipefail
cd "$(dirname "$0")/.."
mapfile -t files < <(git ls-files '*.cpp' '*.h')
bad=$(printf '%s\n' "${files[@]}" | xargs -P "$(nproc)" -n 50 clang-format --dry-run 2>&1 |
      sed -n 's/^\([^:]*\):[0-9]*:[0-9]*: warning: code should be clang-formatted.*/\1/p' | sort -u)
if [ -n "$bad" ]; then
  echo "These files do not match .clang-format (clang-format $(clang-format --version | grep -o '[0-9][0-9.]*' | head -1)):" >&2
  echo "$bad" >&2
  exit 1
fi
echo "format: ${#files[@]} files match .clang-format"
