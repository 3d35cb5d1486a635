#!/usr/bin/env bash
# Checks the layering: every #include "folder/..." of a tracked .h/.cpp/.l/.y
# file under the engine's folders must be allowed by the table below. Prints
# "file:line: folder -> target not allowed" for each one that is not and
# exits 1 then, 0 when all are allowed.
#
#   tools/check_layers.sh [ROOT]   (default: the repository this script is in)
#
# Under ROOT the tracked files are those git lists when ROOT is the top of a
# work tree, otherwise every such file (a copy of the tree for a test).
set -euo pipefail

# folder -> what it may include besides itself: folders, or single headers
# written as folder/file.
ALLOWED=(
  "platform:"
  "core: platform"
  "script: core platform"
  "resources: core platform script/command.h"
  "models: core platform resources script/command.h"
  "view: core platform resources models"
  "elements: core platform resources models view script/command.h"
  "effects: core platform resources models view elements script/command.h"
  "lightmaps: core platform resources models view elements effects script/command.h"
  "dispatch: core platform script resources models view elements effects lightmaps"
  "engine: core platform script resources models view elements effects lightmaps dispatch"
)
# Single files that may include one more header: file: header...
EXCEPTIONS=(
  # Light 0 drives per-pixel lighting; the light record header holds only GL types.
  "models/object_drawing.cpp: elements/light.h"
  "models/per_pixel.cpp: elements/light.h"
)

root=${1:-$(cd "$(dirname "$0")/.." && pwd)}
cd "$root"

declare -A allowed=()
folders=()
for row in "${ALLOWED[@]}"; do
  folder=${row%%:*}
  folders+=("$folder")
  allowed[$folder]=" $folder ${row#*:} "
done
declare -A excepted=()
for row in "${EXCEPTIONS[@]}"; do
  excepted[${row%%:*}]=" ${row#*:} "
done

list_files() {
  local top
  top=$(git rev-parse --show-toplevel 2>/dev/null || true)
  if [[ -n "$top" && "$(cd "$top" && pwd -P)" == "$(pwd -P)" ]]; then
    git ls-files -- "${folders[@]}"
  else
    for folder in "${folders[@]}"; do
      [[ -d "$folder" ]] && find "$folder" -type f
    done
  fi
}

status=0
while IFS= read -r file; do
  case "$file" in *.h|*.cpp|*.l|*.y) ;; *) continue ;; esac
  [[ -f "$file" ]] || continue  # tracked but deleted in the work tree
  folder=${file%%/*}
  line=0
  while IFS= read -r text || [[ -n "$text" ]]; do
    line=$((line + 1))
    [[ "$text" =~ ^[[:space:]]*#[[:space:]]*include[[:space:]]*\"(([^\"/]+)/[^\"]*)\" ]] || continue
    target=${BASH_REMATCH[1]} target_folder=${BASH_REMATCH[2]}
    [[ -n "${allowed[$target_folder]+known}" ]] || continue  # not one of the engine's folders
    if [[ "${allowed[$folder]}" == *" $target_folder "* || "${allowed[$folder]}" == *" $target "* ||
          "${excepted[$file]:-}" == *" $target "* ]]; then
      continue
    fi
    echo "$file:$line: $folder -> $target not allowed"
    status=1
  done <"$file"
done < <(list_files | sort)
exit $status
