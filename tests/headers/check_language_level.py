#!/usr/bin/env python3
"""Every C++ header of include/ says at once that it needs C++20: compiled as C++17, each fails, and
the first error the compiler gives is the header's own text, not one from deep inside a header on a
construct of C++20. ZeltoSwitch.h, the C header, compiles as C++17 too."""
import argparse
import pathlib
import subprocess
import sys
import tempfile

MESSAGE = "The ZeltoSwitch C++ headers need C++20: compile with -std=c++20 or later."
C_HEADER = "ZeltoSwitch.h"


def compile_alone(cxx, include, header, standard, scratch):
    source = scratch / "alone.cpp"
    source.write_text(f'#include "{header}"\n')
    return subprocess.run([cxx, standard, "-fsyntax-only", f"-I{include}", str(source)],
                          capture_output=True, text=True)


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--cxx", required=True)
    parser.add_argument("--include", required=True)
    args = parser.parse_args()
    include = pathlib.Path(args.include)
    headers = sorted(str(p.relative_to(include)) for p in include.rglob("*.h"))
    failed = 0
    with tempfile.TemporaryDirectory() as scratch:
        for header in headers:
            done = compile_alone(args.cxx, include, header, "-std=c++17", pathlib.Path(scratch))
            if header == C_HEADER:
                if done.returncode != 0:
                    print(f"{header}: does not compile as C++17:\n{done.stderr}")
                    failed += 1
                continue
            errors = [line for line in done.stderr.splitlines() if "error" in line]
            if done.returncode == 0 or not errors or MESSAGE not in errors[0]:
                print(f"{header}: as C++17, the first error should be the header's own:\n{done.stderr}")
                failed += 1
    print(f"{len(headers)} headers checked, {failed} failed")
    return 1 if failed else 0


if __name__ == "__main__":
    sys.exit(main())
