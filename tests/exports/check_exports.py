#!/usr/bin/env python3
"""Checks the dynamic symbols of libZeltoSwitch.so against its public headers: the library exports
the ZeltoSwitch_* functions of include/ZeltoSwitch.h (ZELTOSWITCH_API), the COM runtime functions
of include/ZeltoCom/ (ZELTOCOM_API) and the six COM server entry points, each a function, and no
other symbol: no C++ internal, no template instance of the standard library, no data."""
import argparse
import pathlib
import re
import subprocess
import sys

ENTRY_POINTS = {"DllMain", "DllGetClassObject", "DllCanUnloadNow", "DllRegisterServer",
                "DllUnregisterServer", "DllInstall"}


def declared(headers, macro):
    """The names of the functions declared with `macro` in the given header files."""
    names = set()
    pattern = re.compile(r"\b" + macro + r"\b[^;{}()]*?\b([A-Za-z_][A-Za-z0-9_]*)\s*\(")
    for header in headers:
        text = re.sub(r"/\*.*?\*/|//[^\n]*", "", header.read_text(), flags=re.S)
        text = re.sub(r"#\s*define[^\n]*", "", text)
        names.update(pattern.findall(text))
    return names


def exported(nm, library):
    """(kind, demangled name) of every defined dynamic symbol."""
    out = subprocess.run([nm, "-D", "--defined-only", "-C", library], check=True, capture_output=True,
                         text=True).stdout
    symbols = []
    for line in out.splitlines():
        parts = line.split(None, 2)
        if len(parts) == 3:
            symbols.append((parts[1], parts[2]))
        elif len(parts) == 2:  # no address
            symbols.append((parts[0], parts[1]))
    return symbols


def main():
    parser = argparse.ArgumentParser(description=__doc__)
    parser.add_argument("--nm", default="nm")
    parser.add_argument("--library", required=True)
    parser.add_argument("--include", required=True, help="the public include folder")
    args = parser.parse_args()

    include = pathlib.Path(args.include)
    ivic = declared([include / "ZeltoSwitch.h"], "ZELTOSWITCH_API")
    com = declared(sorted((include / "ZeltoCom").glob("*.h")), "ZELTOCOM_API")
    expected = ivic | com | ENTRY_POINTS
    problems = []
    if len(ivic) != 79:
        problems.append("include/ZeltoSwitch.h declares %d ZeltoSwitch_* functions, not 79" % len(ivic))
    if not com:
        problems.append("no COM runtime function found in include/ZeltoCom/")

    seen = set()
    for kind, name in exported(args.nm, args.library):
        base = name.split("(", 1)[0]
        if kind != "T":
            problems.append("exported, not a function (%s): %s" % (kind, name))
        elif base not in expected:
            problems.append("exported, not in the API: %s" % name)
        elif base in seen:
            problems.append("exported twice (an overload the headers do not declare): %s" % name)
        seen.add(base)
    for name in sorted(expected - seen):
        problems.append("declared in the public headers, not exported: %s" % name)

    for p in problems:
        print(p)
    print("%d exported symbols checked: %d IVI-C functions, %d COM runtime functions, %d entry points"
          % (len(seen), len(ivic), len(com), len(ENTRY_POINTS)))
    return 1 if problems else 0


if __name__ == "__main__":
    sys.exit(main())
