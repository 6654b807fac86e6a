#!/usr/bin/env python3
"""Runs the README's programs as a user would: every fenced c block is compiled against include/ and
the built library and run, every fenced python block is run, each from the checkout with ZeltoLibs
naming the test cards. Fails when a block does not build or ends with a status other than 0, so
that the README cannot drift from the driver."""
import argparse
import os
import pathlib
import re
import subprocess
import sys
import tempfile

FENCE = re.compile(r"^```(c|python)\n(.*?)^```\n", re.M | re.S)


def blocks(readme):
    return [(m.group(1), m.group(2)) for m in FENCE.finditer(readme.read_text())]


def run(kind, source, index, args, env, scratch):
    if kind == "c":
        exe = scratch / f"block{index}"
        src = scratch / f"block{index}.c"
        src.write_text(source)
        subprocess.run([args.cc, "-std=c11", "-Wall", "-Werror", str(src), "-o", str(exe),
                        f"-I{args.include}", f"-L{args.libdir}", "-lZeltoSwitch",
                        f"-Wl,-rpath,{args.libdir}"], check=True)
        command = [str(exe)]
    else:
        src = scratch / f"block{index}.py"
        src.write_text(source)
        command = [args.python, str(src)]
    done = subprocess.run(command, cwd=args.checkout, env=env, capture_output=True, text=True, timeout=60)
    return done.returncode, done.stdout + done.stderr


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--checkout", required=True)
    parser.add_argument("--libdir", required=True)
    parser.add_argument("--include", required=True)
    parser.add_argument("--cc", default="cc")
    parser.add_argument("--python", default=sys.executable)
    args = parser.parse_args()
    checkout = pathlib.Path(args.checkout)
    found = blocks(checkout / "README.md")
    if not any(kind == "c" for kind, _ in found) or not any(kind == "python" for kind, _ in found):
        print("README.md holds no c or no python program")
        return 1
    env = dict(os.environ)
    env["ZeltoLibs"] = str(checkout / "tests" / "data")
    # The Python programs load the library by its name, as an installed one is found.
    env["LD_LIBRARY_PATH"] = args.libdir + os.pathsep + env.get("LD_LIBRARY_PATH", "")
    failed = 0
    with tempfile.TemporaryDirectory() as scratch:
        for index, (kind, source) in enumerate(found):
            status, output = run(kind, source, index, args, env, pathlib.Path(scratch))
            print(f"== README {kind} program {index + 1}: exit {status}\n{output}")
            failed += status != 0
    return 1 if failed else 0


if __name__ == "__main__":
    sys.exit(main())
