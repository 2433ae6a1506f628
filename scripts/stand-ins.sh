#!/usr/bin/env bash
# stand-ins.sh [area]
#   Lists every stand-in: a function that does the least for an area not
#   built yet, marked by the line "// STAND-IN: <area>" directly above its
#   definition. One line each: area, file:line, the definition's first line.
#   With an area, only that area's. Exits 1 when a marker stands above no
#   definition.
set -euo pipefail
top=$(cd "$(dirname "$0")/.." && pwd)
cd "$top"
wanted=${1:-}
status=0
while IFS= read -r file; do
  awk -v file="$file" -v wanted="$wanted" '
    marked {
      line = $0
      sub(/^[ \t]+/, "", line)
      sub(/[ \t]*\{.*$/, "", line)
      if (line == "" || line ~ /^\/\//) { printf "%s:%d: marker above no definition\n", file, at > "/dev/stderr"; bad = 1 }
      else if (wanted == "" || area == wanted) printf "%-26s %-34s %s\n", area, file ":" at + 1, line
      marked = 0
    }
    /^[ \t]*\/\/ STAND-IN: / {
      area = $0
      sub(/^[ \t]*\/\/ STAND-IN: /, "", area)
      at = FNR
      marked = 1
    }
    END { exit bad }
  ' "$file" || status=1
done < <(grep -rl --include='*.cpp' --include='*.h' '// STAND-IN: ' src | sort)
exit $status
