#!/usr/bin/env bash
# Compiles every source of the module with clang for the Windows target, pedantic and with all
# warnings as errors, syntax only: the module must stay free of GNU extensions so that it also
# builds with the platform's own compiler. Uses the cross compiler's C++ library headers.
# Usage: scripts/check-portable.sh
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
cxx=$(ls -d /usr/lib/gcc/x86_64-w64-mingw32/*-posix/include/c++ | sort -V | tail -n 1)
flags=(--target=x86_64-w64-mingw32 -std=c++20 -fsyntax-only -pedantic -Wall -Wextra -Werror
       -isystem "$cxx" -isystem "$cxx/x86_64-w64-mingw32" -isystem "$cxx/backward" -I"$root")
failed=0
count=0
for source in "$root"/{platform,lfx,lfx/kernels,apo,server}/*.cpp; do
  count=$((count + 1))
  clang++ "${flags[@]}" "$source" || { echo "not portable: ${source#$root/}"; failed=$((failed + 1)); }
done
[ "$failed" -eq 0 ] || exit 1
echo "$count module sources compile with clang -pedantic for x86_64-w64-mingw32"
