#!/usr/bin/env bash
# Runs every test: first the checks of the sources themselves (formatting,
# layering), then the tests once in an ordinary build, once with
# AddressSanitizer and UndefinedBehaviorSanitizer, the tests of the threaded
# parts with ThreadSanitizer, the library once with clang's check of its
# locks, and once against the Windows build under wine (its unit tests, and
# the end-to-end tests of the first build run against quorvane.exe).
set -euo pipefail
cd "$(dirname "$0")"
scripts/install-deps.sh

git ls-files -z '*.cc' '*.h' | xargs -0 clang-format --dry-run -Werror
scripts/check-layers.sh

# The plain tests include the model check (tests/model/): 2,600 fixed
# cases of both programs (and 400 of the library's writer), each run's
# whole outcome against the model's; under the sanitizers below, a
# quarter of that.
scripts/build.sh build -DCMAKE_BUILD_TYPE=Release
ctest --test-dir build --output-on-failure -j2

scripts/build.sh build-sanitize -DCMAKE_BUILD_TYPE=RelWithDebInfo -DQUORVANE_SANITIZE=ON
ASAN_OPTIONS=detect_leaks=1 UBSAN_OPTIONS=print_stacktrace=1 \
  ctest --test-dir build-sanitize --output-on-failure -j2

# The tests of the threaded parts (the extractor's decode-ahead, the
# packer's compression queue, the library's archive read from several
# threads): the tests labelled `threads` in tests/CMakeLists.txt, once more
# under ThreadSanitizer. Only their test programs are built.
cmake -S . -B build-tsan -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DQUORVANE_TSAN=ON >/dev/null
cmake --build build-tsan --target quorvane_unit_tests quorvane_library_tests
TSAN_OPTIONS=halt_on_error=1 ctest --test-dir build-tsan --output-on-failure -j2 -L threads

# The locks' contracts (GUARDED_BY, REQUIRES: platform/thread_annotations.h)
# checked by clang: a field touched without its mutex fails the build. Only
# the libraries are built; the tests above run their code.
cmake -S . -B build-clang -G Ninja -DCMAKE_BUILD_TYPE=Release -DCMAKE_CXX_COMPILER=clang++ \
  -DCMAKE_CXX_FLAGS="-Wthread-safety -Werror=thread-safety" -DQUORVANE_TESTS=OFF >/dev/null
cmake --build build-clang --target quorvane_platform quorvane_pak quorvane_text quorvane_codec \
  quorvane_console quorvane_extract quorvane_extractor quorvane_packer quorvane_library

scripts/build.sh build-win -DCMAKE_TOOLCHAIN_FILE=cmake/mingw-w64-x86_64.cmake \
  -DCMAKE_BUILD_TYPE=Release -DQUORVANE_HOST_E2E_TESTS="$PWD/build/tests/e2e/quorvane_e2e_tests"
# Wine's own server now and then drops a program it is starting ("wine
# client error"): a case that fails so passes when run again, while a fault
# of the program fails both times. The cases that failed once are run again
# and named, those that needed it too, so that a Windows path that fails
# now and then is seen.
scripts/ctest-again-once.sh build-win -j2
