#!/usr/bin/env bash
# test.sh -- installs what is missing, builds with sanitizers and runs every test, headless
set -euo pipefail
cd "$(dirname "$0")"
timings=()
phase() { timings+=("$1 ${SECONDS}s"); SECONDS=0; }  # how long each step took, told at the end

SECONDS=0
tools/setup.sh --all
phase set-up
jobs="$(nproc)"
cmake -S . -B build-test -DCMAKE_BUILD_TYPE=Debug -DTARVENNA_SANITIZE=ON -DTARVENNA_WERROR=ON -DTARVENNA_TESTS=ON >/dev/null
cmake --build build-test -j"$jobs"
phase build
# The web page, for the tests in headless Chromium (tests/web/); it says its files' sizes.
tools/make-web.sh
phase web
# The Windows game, its zip and installer and its unit tests, for the tests under Wine (tests/windows/).
tools/make-windows.sh --tests
phase windows
# A short run of the picture reader's fuzzer; tools/fuzz/run-fuzz.sh SECONDS runs it longer.
echo "Fuzzing the TGA reader for 10 seconds"
if ! tools/fuzz/run-fuzz.sh 10 >build-test/fuzz.log 2>&1; then
  tail -n 40 build-test/fuzz.log
  echo "The fuzzer did not build or found a fault (build-test/fuzz.log); a fault leaves its input in build-fuzz/tga-crash-*"
  exit 1
fi
phase fuzzing
# The Debian packages, built as Debian builds them (their build runs the unit tests on the
# optimised game), and lintian's and hardening-check's word on them. lintian reads the source
# package and every binary one from the .changes. Control-flow protection is not asked for: no
# program linked on Debian 12 has it (debian/rules).
tools/package/make-package.sh >/dev/null
if ! verdict=$(lintian --info --pedantic --fail-on error,warning build-deb/tarvenna_*.changes 2>&1 |
               grep -v "running with root privileges"; exit "${PIPESTATUS[0]}"); then
  echo "$verdict"
  echo "lintian found errors or warnings in the packages"
  exit 1
fi
[ -z "$verdict" ] || echo "$verdict"
unpacked=$(mktemp -d)
dpkg-deb -x build-deb/tarvenna_*_"$(dpkg --print-architecture)".deb "$unpacked"
if ! hardening-check --quiet --nocfprotection "$unpacked/usr/games/tarvenna"; then
  echo "hardening-check found the game built without a hardening feature"
  exit 1
fi
rm -rf "$unpacked"
phase package
export LSAN_OPTIONS="suppressions=$PWD/tests/lsan.supp:print_suppressions=0"
# GCC 12's sanitizer runtime takes a thread's dynamic TLS block that happens to start 16 bytes
# into a page for a glibc 2.19 header and reads a length from before it: LeakSanitizer's tracer
# then crashes at exit ("Tracer caught signal 11") after tests that passed, now and then, more
# often under load. Not intercepting __tls_get_addr avoids the misreading; leaks are still found.
export ASAN_OPTIONS="detect_leaks=1:intercept_tls_get_addr=0"
status=0
ctest --test-dir build-test --output-on-failure -j"$jobs" || status=$?
phase tests
printf 'test.sh on %s cores:' "$jobs"; printf ' %s' "${timings[@]}"; echo
exit $status
