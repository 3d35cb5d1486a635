#!/usr/bin/env bash
# Saves the README's pictures of the demo (docs/demo-1.png ...): the engine
# plays Data/script.txt up to its endless loop on a copy of a build's data
# folder, then holds the camera at three places and saves a screenshot at
# each with "scene save".
#
#   tools/make_demo_screenshots.sh [BUILD_DIR]   (default: build-release)
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build=${1:-$root/build-release}
source "$root/tools/xvfb.sh"
start_private_display

data=$(mktemp -d)
trap 'rm -rf "$data"' EXIT
cp -L "$build"/Data/* "$data"/
rm -f "$data"/screen*.png
sed '/^pattern = 4;$/,$d' "$root/Data/script.txt" >"$data/script.txt"
cat >>"$data/script.txt" <<'SCRIPT'
sleep 8000;
framer cam active 0;
scene position(-60, 70, -210);
scene rotation(-14, 12, 0);
sleep 3000;
scene save;
scene position(-250, 80, 40);
scene rotation(-14, 100, 0);
sleep 3000;
scene save;
scene position(0, 330, -260);
scene rotation(-50, 0, 0);
sleep 3000;
scene save;
sleep 1000;
scene stop;
SCRIPT
"$build/tessark" --data "$data"
mkdir -p "$root/docs"
for n in 1 2 3; do
  cp "$data/screen$n.png" "$root/docs/demo-$n.png"
done
echo "docs/demo-1.png to docs/demo-3.png written"
