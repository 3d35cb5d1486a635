#!/usr/bin/env bash
# tools/check_layers.sh on trees the test builds: a small tree that keeps
# every rule of the table passes; the same tree with one wrong include fails
# and names the file and line; and a copy of the repository's own sources
# with one wrong include added reports exactly that include beyond what the
# unchanged copy reports.
#
#   tests/tools/check_layers_test.sh REPOSITORY
set -uo pipefail

repo=$(cd "${1:?usage: check_layers_test.sh REPOSITORY}" && pwd)
check=$repo/tools/check_layers.sh
work=$(mktemp -d /tmp/tessark-layers-XXXXXX)
trap 'rm -rf "$work"' EXIT
passed=0 failed=0

expect() {  # description, condition result (0 = holds)
  if [[ $2 -eq 0 ]]; then
    passed=$((passed + 1))
  else
    failed=$((failed + 1))
    echo "FAILED: $1"
  fi
}

# A tree in which every allowed kind of include occurs once.
clean=$work/clean
write() {  # file, lines...
  local file=$clean/$1; shift
  mkdir -p "$(dirname "$file")"
  printf '%s\n' "$@" >"$file"
}
write platform/platform.h '// Window system.' '#pragma once' '#include <cstdint>'
write core/matrix.cpp '// Matrices.' '#include "core/matrix.h"' '#include "platform/platform.h"' \
  '#include "GL/glext.h"' '#include <vector>'
write core/matrix.h '#pragma once'
write script/interpreter.cpp '#include "script/interpreter.h"' '#include "core/matrix.h"' '#include "platform/platform.h"'
write script/grammar.y '%{' '#include "core/matrix.h"' '%}'
write script/lexer.l '%{' '#include "script/tokens.h"' '%}'
write core/engine.h '#pragma once' '#include "platform/platform.h"'
write resources/texture_bank.cpp '#include "core/matrix.h"' '#include "platform/platform.h"' \
  '#include "core/engine.h"' '#include "script/command.h"'
write models/object.cpp '#include "resources/texture_bank.h"' '#include "core/engine.h"' '#include "script/command.h"'
write models/object_drawing.cpp '#include "models/object.h"' '#include "elements/light.h"'
write view/camera.cpp '#include "models/object.h"' '#include "resources/font.h"' '#include "core/engine.h"'
write elements/light.cpp '#include "models/object.h"' '#include "resources/texture_bank.h"' '#include "view/camera.h"'
write effects/bloom.cpp '#include "elements/light.h"' '#include "models/object.h"' '#include "view/scene_view.h"'
write lightmaps/baker.cpp '#include "effects/bloom.h"' '#include "elements/light.h"' '#include "view/hud.h"'
write dispatch/registry.cpp '#include "lightmaps/baker.h"' '#include "script/command_ring.h"' \
  '#include "core/engine.h"' '#include "core/matrix.h"'
write engine/frame.cpp '#include "dispatch/registry.h"' '#include "view/camera.h"' '#include "lightmaps/baker.h"'
write core/notes.txt '#include "view/camera.h"'

out=$("$check" "$clean" 2>&1); rc=$?
expect "a tree that keeps the rules passes (exit $rc, output: $out)" $((rc != 0 || ${#out} != 0))

# Each case: a file, the include added as its last line, the folder named in
# the report.
cases=(
  "core/matrix.cpp|#include \"view/camera.h\"|core"
  "core/matrix.cpp|  #  include \"view/camera.h\"|core"
  "platform/platform.h|#include \"core/matrix.h\"|platform"
  "script/interpreter.cpp|#include \"resources/texture_bank.h\"|script"
  "script/grammar.y|#include \"engine/frame.h\"|script"
  "resources/texture_bank.cpp|#include \"view/camera.h\"|resources"
  "resources/texture_bank.cpp|#include \"models/object.h\"|resources"
  "models/object.cpp|#include \"elements/light.h\"|models"
  "models/object.cpp|#include \"script/command_ring.h\"|models"
  "models/object.cpp|#include \"view/camera.h\"|models"
  "view/camera.cpp|#include \"elements/light.h\"|view"
  "view/camera.cpp|#include \"engine/frame.h\"|view"
  "elements/light.cpp|#include \"effects/bloom.h\"|elements"
  "lightmaps/baker.cpp|#include \"dispatch/registry.h\"|lightmaps"
  "dispatch/registry.cpp|#include \"engine/picking.h\"|dispatch"
)
for c in "${cases[@]}"; do
  IFS='|' read -r file include folder <<<"$c"
  target=${include#*\"}; target=${target%\"}
  rm -rf "$work/wrong"
  cp -r "$clean" "$work/wrong"
  echo "$include" >>"$work/wrong/$file"
  line=$(wc -l <"$work/wrong/$file")
  out=$("$check" "$work/wrong" 2>&1); rc=$?
  expect "$file + $include: exit 1 (got $rc)" $((rc != 1))
  expected="$file:$line: $folder -> $target not allowed"
  expect "$file + $include: reports '$expected' alone (got: $out)" "$([[ "$out" == "$expected" ]]; echo $?)"
done

# In a git work tree only tracked files count.
rm -rf "$work/git"
cp -r "$clean" "$work/git"
(cd "$work/git" && git init -q && git add -A)
printf '#include "view/camera.h"\n' >"$work/git/core/untracked.cpp"
out=$("$check" "$work/git" 2>&1); rc=$?
expect "an untracked file is not checked (exit $rc, output: $out)" $((rc != 0 || ${#out} != 0))

# The repository's own sources: one wrong include added to a core/ file is
# reported, and nothing else changes.
copy=$work/repo
mkdir -p "$copy"
layers=(core platform script resources models view elements effects lightmaps dispatch engine)
if git -C "$repo" rev-parse --git-dir >/dev/null 2>&1; then
  (cd "$repo" && git ls-files -- "${layers[@]}" | tar -cf - -T -) | tar -xf - -C "$copy"
else  # a copy of the repository without .git
  for folder in "${layers[@]}"; do
    [[ -d "$repo/$folder" ]] && cp -r "$repo/$folder" "$copy/"
  done
fi
before=$("$check" "$copy" 2>&1); rc=$?
expect "the repository's own sources pass (exit $rc, output: $before)" $((rc != 0 || ${#before} != 0))
victim=$(cd "$copy" && ls core/*.cpp | head -n 1)
echo '#include "view/camera.h"' >>"$copy/$victim"
line=$(wc -l <"$copy/$victim")
after=$("$check" "$copy" 2>&1); rc=$?
expect "the repository copy with a wrong include fails (exit $rc)" $((rc != 1))
added=$(diff <(echo "$before") <(echo "$after") | sed -n 's/^> //p')
expected="$victim:$line: core -> view/camera.h not allowed"
expect "the repository copy reports '$expected' (new lines: $added)" "$([[ "$added" == "$expected" ]]; echo $?)"

# Exceptions stay few: each is one file allowed one more header, with its
# reason written above it.
exceptions=$(sed -n '/^EXCEPTIONS=(/,/^)/p' "$check" | grep -c '^  "')
expect "at most 2 per-file exceptions (found $exceptions)" $((exceptions > 2))

echo "$passed passed, $failed failed"
((failed == 0))
