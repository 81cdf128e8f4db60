#!/usr/bin/env bash
# Installs what is missing, then builds and runs every test:
#   1. unit tests (warnings are errors),
#   2. the same tests again under AddressSanitizer and UndefinedBehaviorSanitizer,
#   3. a short smoke run of every fuzz target (clang, libFuzzer),
#   4. the end-to-end tests of the real program under Xvfb.
# Ends with one line: "TESTS: PASSED" or "TESTS: FAILED (...)".
set -uo pipefail
source "$(dirname "$0")/common.sh"

failed=()
started=$(date +%s)
elapsed() { echo "$(( $(date +%s) - started ))s"; }
run_step() {  # run_step NAME COMMAND...
  local name=$1
  shift
  step "$name ($(elapsed) so far)"
  if "$@"; then
    echo "--- $name: ok"
  else
    echo "--- $name: FAILED"
    failed+=("$name")
  fi
}

build_and_test() {  # build_and_test DIR LABEL [cmake options...]
  local dir=$1 label=$2
  shift 2
  configure_build "$dir" "$@" && cmake --build "$dir" -j "$QV_JOBS" &&
    (cd "$dir" && ctest -L "$label" -j "$QV_JOBS" --output-on-failure --timeout 900)
}

step "Checking the Debian packages"
if ! "$QV_ROOT/scripts/install-deps.sh"; then
  echo "TESTS: FAILED (packages could not be installed)"
  exit 1
fi
mkdir -p "$QV_ROOT/build"

run_step "Unit tests" build_and_test "$QV_ROOT/build/release" unit -DQV_WERROR=ON
run_step "Unit tests under ASan and UBSan" \
  env ASAN_OPTIONS=detect_leaks=1:abort_on_error=1 UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1 \
  bash -c "source '$QV_ROOT/scripts/common.sh'; $(declare -f build_and_test); build_and_test '$QV_ROOT/build/asan' unit -DQV_WERROR=ON -DQV_SANITIZE=ON -DQV_BUILD_BENCH=OFF"
run_step "Fuzz smoke runs" \
  env CC=clang CXX=clang++ bash -c "source '$QV_ROOT/scripts/common.sh'; $(declare -f build_and_test); build_and_test '$QV_ROOT/build/fuzz' fuzz -DQV_FUZZ=ON -DQV_BUILD_APP=OFF -DQV_BUILD_BENCH=OFF"
if [ -d "$QV_ROOT/tests/e2e" ]; then
  run_step "End-to-end tests under Xvfb" bash -c "cd '$QV_ROOT/build/release' && ctest -L e2e --output-on-failure --timeout 900"
fi

echo
if [ ${#failed[@]} -eq 0 ]; then
  echo "TESTS: PASSED (in $(elapsed))"
  exit 0
fi
echo "TESTS: FAILED (${failed[*]}; in $(elapsed))"
exit 1
