#!/usr/bin/env bash
# The rooms of the source tree and the include arrows between them, drawn from the code's own
# #include lines and the CMake targets. A room is a library target (kit_base, play_rules, play,
# screens, ...); a file belongs to the target that lists it, a header to the target of its .cpp
# (a header without one to the first target of its folder that includes it). An arrow from room A
# to room B runs back up when A does not link B (directly or through the rooms it links), or when
# it ends in app/ from anywhere outside app/: app/ is the composition root on top, and nothing
# below it may reach up into it. tests/, bench/ and fuzz/ sit outside the house and may include
# any room but app/'s own files are theirs only in tests/.
#
# Usage: scripts/include-arrows.sh [--check] [--list]
#   prints the number of rooms and arrows and every arrow that runs back up;
#   --list also prints every arrow; --check exits 1 when any arrow runs back up.
set -euo pipefail
cd "$(dirname "$0")/.."

check=0
list=0
for arg in "$@"; do
  case "$arg" in
    --check) check=1 ;;
    --list) list=1 ;;
    *) echo "usage: $0 [--check] [--list]" >&2; exit 2 ;;
  esac
done

# Source folders: every top-level folder whose CMakeLists.txt declares a library.
folders=()
for f in */CMakeLists.txt; do
  d=${f%/CMakeLists.txt}
  case "$d" in tests | bench | fuzz | gen | build*) continue ;; esac
  grep -q 'add_library(' "$f" && folders+=("$d")
done

# One stream for awk: the CMake lines of each source folder, then every #include line.
{
  for d in "${folders[@]}"; do
    # Join each command onto one line, comments dropped.
    sed -e 's/#.*//' "$d/CMakeLists.txt" | tr '\n' ' ' | sed -e 's/)/)\n/g' |
      sed -n -e 's/^ *\(add_library\|target_sources\|target_link_libraries\)(\(.*\))$/\1 \2/p' |
      sed -e "s|^|CMAKE $d |"
    find "$d" -name '*.h' -printf "HEADER $d %p\n"
  done
  for d in "${folders[@]}" tests bench fuzz; do
    [ -d "$d" ] || continue
    find "$d" \( -name '*.cpp' -o -name '*.h' -o -name '*.cc' \) -print0 |
      { xargs -0 grep -H -E '^[[:space:]]*#[[:space:]]*include[[:space:]]+"[^"]+/[^"]+"' || true; } |
      sed -E 's/^([^:]+):[[:space:]]*#[[:space:]]*include[[:space:]]+"([^"]+)".*/INCLUDE \1 \2/'
  done
} | awk -v check="$check" -v list="$list" '
function folder_of(path) { return substr(path, 1, index(path, "/") - 1) }
function reaches(from, to,    i, n, parts, seen_key) {
  if (from == to) return 1
  if ((from SUBSEP to) in reach_memo) return reach_memo[from, to]
  reach_memo[from, to] = 0           # a cycle in the links does not recurse for ever
  n = split(links[from], parts, " ")
  for (i = 1; i <= n; ++i)
    if (parts[i] != "" && reaches(parts[i], to)) { reach_memo[from, to] = 1; return 1 }
  return 0
}
$1 == "CMAKE" && $3 == "add_library" {
  folder = $2; target = $4
  is_target[target] = 1
  target_folder[target] = folder
  folder_targets[folder] = folder_targets[folder] " " target
  for (i = 5; i <= NF; ++i) if ($i ~ /\.(cpp|h)$/) owner[folder "/" $i] = target
  next
}
$1 == "CMAKE" && $3 == "target_sources" {
  for (i = 5; i <= NF; ++i) if ($i ~ /\.(cpp|h)$/) owner[$2 "/" $i] = $4
  next
}
$1 == "CMAKE" && $3 == "target_link_libraries" {
  for (i = 5; i <= NF; ++i) if ($i !~ /^(PUBLIC|PRIVATE|INTERFACE)$/) links[$4] = links[$4] " " $i
  next
}
$1 == "HEADER" { headers[$3] = $2; next }
$1 == "INCLUDE" { ++n_inc; inc_file[n_inc] = $2; inc_path[n_inc] = $3; next }
END {
  # A header belongs to its .cpp; a header of its own to the first target of its folder that
  # includes it, else to the last (top) target of the folder.
  for (h in headers) {
    cpp = h; sub(/\.h$/, ".cpp", cpp)
    if (!(h in owner) && (cpp in owner)) owner[h] = owner[cpp]
  }
  for (h in headers) {
    if (h in owner) continue
    split(folder_targets[headers[h]], ts, " ")
    best = ""
    for (t = 1; t in ts; ++t) {
      for (k = 1; k <= n_inc; ++k)
        if (inc_path[k] == h && (inc_file[k] in owner) && owner[inc_file[k]] == ts[t]) { best = ts[t]; break }
      if (best != "") break
    }
    if (best == "") for (t = 1; t in ts; ++t) best = ts[t]
    owner[h] = best
  }
  rooms = 0
  for (t in is_target) ++rooms
  for (k = 1; k <= n_inc; ++k) {
    file = inc_file[k]; path = inc_path[k]
    if (!(path in owner)) continue            # a system or generated header
    to = owner[path]
    outside = folder_of(file)
    if (outside == "tests" || outside == "bench" || outside == "fuzz") from = outside
    else if (file in owner) from = owner[file]
    else continue                             # a file no target builds
    if (from == to) continue
    arrow = from " -> " to
    if (!(arrow in arrows)) { arrows[arrow] = 0; ++n_arrows }
    ++arrows[arrow]
    if (!(arrow in example)) example[arrow] = file " includes " path
    up = 0
    if (folder_of(path) == "app" && outside != "app" && outside != "tests") up = 1
    else if (from in is_target && !reaches(from, to)) up = 1
    if (up) back_up[arrow] = 1
  }
  n_up = 0
  for (a in back_up) ++n_up
  printf "rooms: %d   include arrows between rooms: %d   running back up: %d\n", rooms, n_arrows, n_up
  if (list) for (a in arrows) printf "arrow %s (%d)\n", a, arrows[a] | "sort"
  close("sort")
  for (a in back_up) printf "back up: %s (%d; %s)\n", a, arrows[a], example[a] | "sort"
  close("sort")
  if (check && n_up > 0) exit 1
}'
