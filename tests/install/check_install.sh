#!/usr/bin/env bash
# Installs the build into a fresh prefix and builds a client against the installed files alone, both
# ways a user does: with pkg-config and with find_package, and the C and the COM example with them.
# Checks what is installed (the library with its SONAME and links, the public headers, the package
# files, the sample cards, nothing else) and that a client links with -lZeltoSwitch only and runs
# on the installed library, not the build's.
#
# check_install.sh SOURCE_DIR BUILD_DIR WORK_DIR LIBDIR CMAKE GENERATOR CC CXX [SANITIZER_FLAGS]
set -euo pipefail

source_dir=$1 build_dir=$2 work=$3 libdir=$4 cmake=$5 generator=$6 cc=$7 cxx=$8 sanitize=${9:-}
prefix=$work/prefix
lib=$prefix/$libdir
cards=$prefix/share/ZeltoSwitch/cards
failures=0

fail() {
    echo "FAIL: $*" >&2
    failures=$((failures + 1))
}

# Nothing of the build tree may be found at run time but through the prefix.
unset LD_LIBRARY_PATH PKG_CONFIG_PATH CMAKE_PREFIX_PATH
rm -rf "$work"
mkdir -p "$work"
"$cmake" --install "$build_dir" --prefix "$prefix" >"$work/install.log"

# What is installed, and nothing more: no program, no static library, nothing of the tests.
expected=$(
    (cd "$source_dir/include" && find . -name '*.h' | sed 's|^\./|include/|')
    printf '%s\n' "$libdir/libZeltoSwitch.so" "$libdir/libZeltoSwitch.so.4" "$libdir/libZeltoSwitch.so.4.3.0" \
        "$libdir/pkgconfig/zeltoswitch.pc" "$libdir/cmake/ZeltoSwitch/ZeltoSwitchConfig.cmake" \
        "$libdir/cmake/ZeltoSwitch/ZeltoSwitchConfigVersion.cmake" \
        "$libdir/cmake/ZeltoSwitch/ZeltoSwitchTargets.cmake" \
        share/ZeltoSwitch/cards/mux.dcf share/ZeltoSwitch/cards/matrix.dcf
)
installed=$(cd "$prefix" && find . ! -type d | sed 's|^\./||' | grep -v "^$libdir/cmake/ZeltoSwitch/ZeltoSwitchTargets-.*\.cmake$")
unexpected=$(comm -13 <(sort <<<"$expected") <(sort <<<"$installed"))
missing=$(comm -23 <(sort <<<"$expected") <(sort <<<"$installed"))
[ -z "$unexpected" ] || fail "installed but not for clients: $unexpected"
[ -z "$missing" ] || fail "not installed: $missing"

# The sample cards are the plain ones of cards/, and the library is installed without its debug
# information (which stays in the build's library).
for card in mux.dcf matrix.dcf; do
    cmp -s "$source_dir/cards/$card" "$cards/$card" || fail "the installed $card is not cards/$card"
done
described=$(file -L "$lib/libZeltoSwitch.so.4.3.0")
grep -q ', stripped$' <<<"$described" || fail "the installed library is not stripped: $described"

# The versioned library: its SONAME, the runtime link and the development link.
soname=$(readelf -d "$lib/libZeltoSwitch.so.4.3.0" | sed -n 's/.*(SONAME).*\[\(.*\)\]/\1/p') || true
[ "$soname" = libZeltoSwitch.so.4 ] || fail "SONAME is '$soname', not libZeltoSwitch.so.4"
[ "$(readlink "$lib/libZeltoSwitch.so.4")" = libZeltoSwitch.so.4.3.0 ] || fail "libZeltoSwitch.so.4 is no link to the library"
[ "$(readlink "$lib/libZeltoSwitch.so")" = libZeltoSwitch.so.4 ] || fail "libZeltoSwitch.so is no link to libZeltoSwitch.so.4"

# A client's program needs the driver and the C library, nothing of the driver's own dependencies.
check_needed() {
    local needed extra
    needed=$(readelf -d "$1" | sed -n 's/.*(NEEDED).*\[\(.*\)\]/\1/p')
    grep -qx libZeltoSwitch.so.4 <<<"$needed" || fail "$1 does not need libZeltoSwitch.so.4"
    extra=$(grep -vx -e libZeltoSwitch.so.4 -e 'libc\.so\..*' <<<"$needed" |
        { if [ -n "$sanitize" ]; then grep -v -e '^libasan' -e '^libubsan' -e '^libm\.' -e '^libgcc_s' -e '^libstdc++'; else cat; fi; } || true)
    [ -z "$extra" ] || fail "$1 needs more than the driver: $extra"
}

# Runs a client on the installed cards; it must load the installed library and end with the given
# line (which the programs print only when every step succeeded).
check_run() {
    local program=$1 line=$2 output loads
    # Read whole before it is searched: grep -q stops at the first match, and under pipefail the
    # writer it leaves would fail the pipeline whenever ldd had more to print.
    loads=$(ldd "$program")
    grep -q "libZeltoSwitch.so.4 => $lib/libZeltoSwitch.so.4 " <<<"$loads" ||
        fail "$program does not load the installed library: $(grep ZeltoSwitch <<<"$loads" || true)"
    if output=$(ZeltoLibs=$cards "$program" 2>&1); then
        [ "$(tail -n 1 <<<"$output")" = "$line" ] || fail "$program answered: $output"
    else
        fail "$program failed: $output"
    fi
}

# 1. pkg-config
export PKG_CONFIG_PATH=$lib/pkgconfig
libs=$(pkg-config --libs zeltoswitch)
cflags=$(pkg-config --cflags zeltoswitch)
read -r -a include_flags <<<"$cflags"
# shellcheck disable=SC2015 # any false test is a failure
[ "${#include_flags[@]}" = 1 ] && [ "$(realpath -m "${include_flags[0]#-I}")" = "$prefix/include" ] || fail "pkg-config --cflags gives '$cflags'"
read -r -a lib_flags <<<"$libs"
# shellcheck disable=SC2015
[ "${#lib_flags[@]}" = 2 ] && [ "${lib_flags[1]}" = -lZeltoSwitch ] &&
    [ "$(realpath -m "${lib_flags[0]#-L}")" = "$lib" ] || fail "pkg-config --libs gives '$libs'"
# shellcheck disable=SC2086 # the flags are words
"$cc" -std=c11 -Wall -Wextra -Werror $sanitize "$source_dir/tests/install/client/installed_client.c" \
    $cflags $libs -o "$work/pkgconfig_client"
# The C example, built by the line its comment gives.
# shellcheck disable=SC2086,SC2046 # the flags are words
"$cc" $sanitize "$source_dir/examples/first_session.c" $(pkg-config --cflags --libs zeltoswitch) \
    -o "$work/first_session"
# The COM example by its line too: pkg-config gives no language standard, the headers need C++20.
# shellcheck disable=SC2086,SC2046 # the flags are words
"$cxx" -std=c++20 $sanitize "$source_dir/examples/com_session.cpp" $(pkg-config --cflags --libs zeltoswitch) \
    -o "$work/com_session"
unset PKG_CONFIG_PATH
check_needed "$work/pkgconfig_client"
LD_LIBRARY_PATH=$lib check_run "$work/pkgconfig_client" 'installed client: (1)MUX-2W4'
LD_LIBRARY_PATH=$lib check_run "$work/first_session" 'first session: done'
LD_LIBRARY_PATH=$lib check_run "$work/com_session" 'COM session: done'

# 2. find_package; the imported target gives the program a run path to the installed library.
"$cmake" -S "$source_dir/tests/install/client" -B "$work/cmake_client" -G "$generator" \
    -DCMAKE_PREFIX_PATH="$prefix" -DCMAKE_C_COMPILER="$cc" -DCMAKE_CXX_COMPILER="$cxx" \
    -DCMAKE_C_FLAGS="$sanitize" -DCMAKE_CXX_FLAGS="$sanitize" -DCMAKE_EXE_LINKER_FLAGS="$sanitize" \
    -DEXAMPLES_DIR="$source_dir/examples" >"$work/cmake_client.log"
"$cmake" --build "$work/cmake_client" >>"$work/cmake_client.log"
check_needed "$work/cmake_client/installed_client"
check_run "$work/cmake_client/installed_client" 'installed client: (1)MUX-2W4'
check_run "$work/cmake_client/com_session" 'COM session: done'

if [ "$failures" -ne 0 ]; then
    echo "$failures install checks failed" >&2
    exit 1
fi
echo "install: the installed library serves a client built with pkg-config and with find_package"
