#!/bin/sh
# Fails when a file under src/ includes a file of a layer above its own, or
# when the modules (foo.h with foo.cpp) include each other in a circle.
# The layers, from the bottom up; a layer may include itself and the layers
# before it in this list, never one after it.
set -eu
layers="text romimage host files adapter eeprom operations cli platform/linux platform/sim virtual_card info rescue programs"

cd "$(dirname "$0")/../src"
find . -name '*.h' -o -name '*.cpp' | sed 's#^\./##' | sort | while read -r file; do
  sed -n 's/^[[:space:]]*#[[:space:]]*include[[:space:]]*"\([^"]*\)".*/\1/p' "$file" |
    while read -r target; do printf '%s %s\n' "$file" "$target"; done
done | awk -v layers="$layers" '
function layer_of(path,   i, best, bestLength) {
  best = 0; bestLength = 0
  for (i = 1; i <= count; ++i) {
    if (index(path, name[i] "/") == 1 && length(name[i]) > bestLength) {
      best = i; bestLength = length(name[i])
    }
  }
  return best
}
function module_of(path) { sub(/\.(h|cpp)$/, "", path); return path }
function visit(node,   i, next_node) {
  state[node] = 1
  path_length = path_length + 1; on_path[path_length] = node
  for (i = 1; i <= edges[node]; ++i) {
    next_node = edge[node, i]
    if (state[next_node] == 1) {
      circle = next_node
      for (j = path_length; j >= 1 && on_path[j] != next_node; --j) circle = on_path[j] " -> " circle
      print "circle of includes: " next_node " -> " circle
      failed = 1
    } else if (state[next_node] == 0) {
      visit(next_node)
    }
  }
  path_length = path_length - 1
  state[node] = 2
}
BEGIN { count = split(layers, name, " ") }
{
  from = layer_of($1); to = layer_of($2)
  if (from == 0) { print $1 ": not in any layer"; failed = 1; next }
  if (to == 0) { print $1 ": includes \"" $2 "\", which is not in any layer"; failed = 1; next }
  if (to > from) {
    print $1 " (" name[from] ") includes " $2 " (" name[to] "), a layer above it"
    failed = 1
  }
  a = module_of($1); b = module_of($2)
  if (a != b && !((a, b) in seen)) {
    seen[a, b] = 1; edge[a, ++edges[a]] = b; nodes[a] = 1; nodes[b] = 1
  }
}
END {
  for (node in nodes) if (state[node] == 0) visit(node)
  if (failed) exit 1
  print "layers: every include looks down, and none closes a circle"
}'
