#!/usr/bin/env python3
"""Runs the README's programs as a user would: every fenced c block is compiled against include/ and
the built library and run, every fenced cpp block likewise as C++20, every fenced python block is
run, each from the checkout with ZeltoLibs naming the sample cards. Where the README says what a
program prints (a plain fenced block after "prints:", before the next program), the program must
print exactly that. Fails when a block does not build, ends with a status other than 0 or prints
something else, so that the README cannot drift from the driver."""
import argparse
import os
import pathlib
import re
import subprocess
import sys
import tempfile

KINDS = ("c", "cpp", "python")
FENCE = re.compile(r"^```(c|cpp|python)\n(.*?)^```\n", re.M | re.S)
PRINTS = re.compile(r"prints:\n\n```\n(.*?)^```\n", re.M | re.S)


def blocks(readme):
    """The programs in order: (kind, source, the output the README gives or None)."""
    text = readme.read_text()
    found = list(FENCE.finditer(text))
    programs = []
    for index, match in enumerate(found):
        until = found[index + 1].start() if index + 1 < len(found) else len(text)
        printed = PRINTS.search(text, match.end(), until)
        programs.append((match.group(1), match.group(2), printed.group(1) if printed else None))
    return programs


def build(kind, source, index, args, scratch):
    """The command that runs the block, compiled first where it needs it."""
    if kind == "python":
        src = scratch / f"block{index}.py"
        src.write_text(source)
        return [args.python, str(src)]
    exe = scratch / f"block{index}"
    src = scratch / f"block{index}.{kind}"
    src.write_text(source)
    compiler, standard = (args.cc, "-std=c11") if kind == "c" else (args.cxx, "-std=c++20")
    subprocess.run([compiler, standard, "-Wall", "-Werror", str(src), "-o", str(exe), f"-I{args.include}",
                    f"-L{args.libdir}", "-lZeltoSwitch", f"-Wl,-rpath,{args.libdir}"], check=True)
    return [str(exe)]


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--checkout", required=True)
    parser.add_argument("--libdir", required=True)
    parser.add_argument("--include", required=True)
    parser.add_argument("--cc", default="cc")
    parser.add_argument("--cxx", default="c++")
    parser.add_argument("--python", default=sys.executable)
    args = parser.parse_args()
    checkout = pathlib.Path(args.checkout)
    found = blocks(checkout / "README.md")
    missing = [kind for kind in KINDS if not any(k == kind for k, _, _ in found)]
    if missing:
        print("README.md holds no program of kind", ", ".join(missing))
        return 1
    env = dict(os.environ)
    env["ZeltoLibs"] = str(checkout / "cards")
    # The Python programs load the library by its name, as an installed one is found.
    env["LD_LIBRARY_PATH"] = args.libdir + os.pathsep + env.get("LD_LIBRARY_PATH", "")
    failed = 0
    with tempfile.TemporaryDirectory() as scratch:
        for index, (kind, source, expected) in enumerate(found):
            command = build(kind, source, index, args, pathlib.Path(scratch))
            done = subprocess.run(command, cwd=args.checkout, env=env, capture_output=True, text=True,
                                  timeout=60)
            print(f"== README {kind} program {index + 1}: exit {done.returncode}\n{done.stdout}{done.stderr}")
            failed += done.returncode != 0
            if expected is not None and done.stdout != expected:
                print(f"== README {kind} program {index + 1} should print:\n{expected}")
                failed += 1
    return 1 if failed else 0


if __name__ == "__main__":
    sys.exit(main())
