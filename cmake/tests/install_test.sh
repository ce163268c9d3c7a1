#!/usr/bin/env bash
# Installs the build tree into a fresh prefix and uses it as a library user
# would: the installed files, the CMake package and the pkg-config files.
# Arguments: <build dir> <consumer source dir> <C++ compiler> <source dir> <extra flags>
set -euo pipefail
build=$1 consumer=$2 cxx=$3 source=$4 flags=${5:-}
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
prefix=$work/prefix
fail() { echo "FAILED: $*"; exit 1; }

cmake --install "$build" --prefix "$prefix" >/dev/null

# The libraries alone configure without GoogleTest and Google Benchmark.
cmake -S "$source" -B "$work/libraries-only" -DBUILD_TESTING=OFF -DTREL_BUILD_BENCHMARKS=OFF \
  -DCMAKE_DISABLE_FIND_PACKAGE_GTest=ON -DCMAKE_DISABLE_FIND_PACKAGE_benchmark=ON >"$work/libraries-only.log" 2>&1 \
  || { cat "$work/libraries-only.log"; fail "configure without the test tools"; }

# Libraries: the real file, the SONAME link and the development link, each
# with SONAME lib<name>.so.4 and RUNPATH $ORIGIN only.
for lib in TrelCommonDLL TrelEvaluation TrelCalibration TrelEvaluationAdapterJNI TrelCalibrationAdapterJNI; do
  so=$prefix/lib/lib$lib.so
  [ -L "$so" ] || fail "$so is not a link"
  [ -L "$so.4" ] || fail "$so.4 is not a link"
  real=$(readlink -f "$so")
  [ -f "$real" ] && [ ! -L "$real" ] || fail "no real file behind $so"
  soname=$(readelf -d "$real" | sed -n 's/.*(SONAME).*\[\(.*\)\]/\1/p')
  [ "$soname" = "lib$lib.so.4" ] || fail "$lib: SONAME '$soname'"
  runpath=$(readelf -d "$real" | sed -n 's/.*(\(RUNPATH\|RPATH\)).*\[\(.*\)\]/\2/p')
  [ "$runpath" = '$ORIGIN' ] || fail "$lib: RUNPATH '$runpath'"
done

# Headers: the public ones and what they include, nothing private.
expected="calibration/TrelCalibration.h common/TrelCommonDLL.h containers/DefinedDouble.h evaluation/api/TrelEvaluation.h platform/export.h"
found=$(cd "$prefix/include/trel" && find . -type f | sed 's|^\./||' | sort | tr '\n' ' ' | sed 's/ $//')
[ "$found" = "$expected" ] || fail "installed headers: $found"
[ -f "$prefix/lib/cmake/Trel/TrelConfig.cmake" ] || fail "no package config"
[ -f "$prefix/lib/cmake/Trel/TrelConfigVersion.cmake" ] || fail "no package version file"

# The CMake package.
cmake -S "$consumer" -B "$work/cmake-build" -DCMAKE_PREFIX_PATH="$prefix" -DCMAKE_CXX_COMPILER="$cxx" \
  -DCMAKE_CXX_FLAGS="$flags" -DCMAKE_EXE_LINKER_FLAGS="$flags" >/dev/null
cmake --build "$work/cmake-build" >/dev/null
echo "== through find_package"
"$work/cmake-build/first_calls"

# A different major version is refused.
mkdir -p "$work/v5"
cat > "$work/v5/CMakeLists.txt" <<'CMAKE'
cmake_minimum_required(VERSION 3.16)
project(V5 LANGUAGES NONE)
find_package(Trel 5 QUIET)
if(Trel_FOUND)
  message(FATAL_ERROR "version 5 accepted")
endif()
CMAKE
cmake -S "$work/v5" -B "$work/v5/build" -DCMAKE_PREFIX_PATH="$prefix" >/dev/null || fail "major version check"

# pkg-config, from the installed files alone.
export PKG_CONFIG_PATH=$prefix/lib/pkgconfig
# shellcheck disable=SC2046
"$cxx" -std=c++17 $flags "$consumer/first_calls.cpp" -o "$work/first_calls_pc" \
  $(pkg-config --cflags --libs trel-evaluation trel-calibration) -ldl
echo "== through pkg-config"
LD_LIBRARY_PATH=$prefix/lib "$work/first_calls_pc"
