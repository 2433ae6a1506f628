# check.sh: what the program's script tests share, sourced once `program`
# and `here` are set. Settings, the command port and every output go into
# a private folder ($work) that is removed at the end; there is no display.
# `check "what" 'condition'` counts the condition and names it when false.
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
export XDG_CONFIG_HOME="$work" XDG_RUNTIME_DIR="$work"
unset DISPLAY
passed=0
failed=0

check() {
  if eval "$2"; then
    passed=$((passed + 1))
  else
    echo "FAILED: $1"
    failed=$((failed + 1))
  fi
}
