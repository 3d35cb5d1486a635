#!/usr/bin/env bash
# Checks that the tracked C++ sources (.h, .hpp, .cpp, .cc) are laid out as
# the repository's .clang-format says: runs clang-format --dry-run --Werror on
# each, prints what would change and exits 1 when any file is not formatted.
# Generated sources (the flex and bison output in the build tree) are not
# tracked; the lexer and grammar sources (.l, .y) and the fuzz corpora are not
# C++ and are left out.
#
#   tools/check_format.sh [ROOT]   (default: the repository this script is in)
#
# ROOT must be a git work tree or a copy of one made without .git; in a copy
# every such file outside build folders is checked.
set -euo pipefail

root=${1:-$(cd "$(dirname "$0")/.." && pwd)}
cd "$root"
[[ -f .clang-format ]] || { echo "$root has no .clang-format" >&2; exit 2; }
formatter=$(command -v clang-format-14 || command -v clang-format || true)
[[ -n "$formatter" ]] || { echo "clang-format is missing (tools/install-deps.sh installs it)" >&2; exit 2; }

list_files() {
  local top
  top=$(git rev-parse --show-toplevel 2>/dev/null || true)
  if [[ -n "$top" && "$(cd "$top" && pwd -P)" == "$(pwd -P)" ]]; then
    git ls-files -- '*.h' '*.hpp' '*.cpp' '*.cc'
  else
    find . \( -path './build*' -o -path './.git' \) -prune -o -type f \
      \( -name '*.h' -o -name '*.hpp' -o -name '*.cpp' -o -name '*.cc' \) -print | sed 's|^\./||'
  fi
}

files=()
while IFS= read -r file; do
  case "$file" in fuzz/*/corpus*/*) continue ;; esac
  files+=("$file")
done < <(list_files | sort)

((${#files[@]})) || { echo "no C++ sources found under $root" >&2; exit 2; }
report=$(mktemp)
trap 'rm -f "$report"' EXIT
if "$formatter" --style=file --dry-run --Werror "${files[@]}" 2>"$report"; then
  exit 0
fi
# One line per place: FILE:LINE:COLUMN: error: code should be clang-formatted
mapfile -t bad < <(sed -n 's/^\([^:]*\):[0-9]*:[0-9]*: error: .*/\1/p' "$report" | uniq -c |
  awk '{ printf "  %s (%d places)\n", $2, $1 }')
if ((${#bad[@]} == 0)); then
  cat "$report" >&2  # clang-format failed for another reason
  exit 2
fi
head -n 30 "$report"
echo "Not formatted: ${#bad[@]} of ${#files[@]} files (clang-format -i FILE fixes one):"
printf '%s\n' "${bad[@]}"
exit 1
