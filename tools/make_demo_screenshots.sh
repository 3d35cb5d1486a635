#!/usr/bin/env bash
# Saves the README's pictures of the demo (docs/demo-1.png ...): the engine
# plays Data/script.txt up to its endless loop on a copy of a build's data
# folder, then the views of tools/demo_views.txt, each saved with "scene
# save". The run is headless on a 20 ms fixed step with seed 1, so it needs
# no display and gives the same pictures every time; the demo-pictures test
# (tests/demo/) plays exactly this and compares its frames with docs/.
#
#   tools/make_demo_screenshots.sh [BUILD_DIR]   (default: build-release)
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build=${1:-$root/build-release}

data=$(mktemp -d)
trap 'rm -rf "$data"' EXIT
cp -L "$build"/Data/* "$data"/
rm -f "$data"/screen*.png
sed '/^pattern = 4;$/,$d' "$root/Data/script.txt" >"$data/script.txt"
cat "$root/tools/demo_views.txt" >>"$data/script.txt"
"$build/tessark" --data "$data" --headless --fixed-step 20 --seed 1
mkdir -p "$root/docs"
for n in 1 2 3; do
  cp "$data/screen$n.png" "$root/docs/demo-$n.png"
done
echo "docs/demo-1.png to docs/demo-3.png written"
