#!/usr/bin/env python3
"""Runs a page's programs as a user would: every fenced c block is compiled against include/ and the
built library and run, every fenced cpp block likewise as C++20, every fenced python block is run,
each from the checkout with ZeltoLibs naming the sample cards. Where the page says what a program
prints (a plain fenced block after a line ending in "prints:", before the next program), the program
must print exactly that. Fails when a block does not build, ends with a status other than 0 or prints
something else, so that the page cannot drift from the driver.

With --emulator the programs run on emulated cards instead: for every run the card emulator is
started afresh with the --card definitions (every relay open), and the program gets the resource
name it prints as its first argument, as a program on a test station gets its cards' name. A line
ending in "prints:" that names "HTTP cards" or "Tarlo cards" gives the output on those cards, one
that names neither the output on both; the program runs on each form for each output the page gives
(on both forms when it gives none)."""
import argparse
import os
import pathlib
import re
import subprocess
import sys
import tempfile

KINDS = ("c", "cpp", "python")
FENCE = re.compile(r"^```(c|cpp|python)\n(.*?)^```\n", re.M | re.S)
PRINTS = re.compile(r"^([^\n]*)prints:\n\n```\n(.*?)^```\n", re.M | re.S)
FORMS = ("HTTP", "Tarlo")
# The emulator listens on the fixed Tarlo port of an address of its own.
TARLO_ADDRESS = "127.0.0.2"


def blocks(page):
    """The programs in order: (kind, source, [(forms, the output the page gives)])."""
    text = page.read_text()
    found = list(FENCE.finditer(text))
    programs = []
    for index, match in enumerate(found):
        until = found[index + 1].start() if index + 1 < len(found) else len(text)
        outputs = [([form for form in FORMS if f"{form} cards" in printed.group(1)] or list(FORMS),
                    printed.group(2)) for printed in PRINTS.finditer(text, match.end(), until)]
        programs.append((match.group(1), match.group(2), outputs))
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
    subprocess.run([compiler, standard, "-Wall", "-Werror", *args.flag, str(src), "-o", str(exe),
                    f"-I{args.include}", f"-L{args.libdir}", "-lZeltoSwitch", f"-Wl,-rpath,{args.libdir}"],
                   check=True)
    return [str(exe)]


class Cards:
    """Emulated cards of one form for one run; the resource name to open them by."""

    def __init__(self, args, form, env):
        command = [args.emulator] + (["--tarlo", "--address", TARLO_ADDRESS] if form == "Tarlo" else [])
        self.process = subprocess.Popen(command + args.card, cwd=args.checkout, env=env,
                                        stdout=subprocess.PIPE, text=True)
        self.resource = None
        for line in self.process.stdout:
            if line.startswith("resource: "):
                self.resource = line[len("resource: "):].strip()
                break
        if self.resource is None:
            self.process.wait()
            raise RuntimeError(f"the card emulator ended with {self.process.returncode} before it served")

    def __enter__(self):
        return self

    def __exit__(self, *failure):
        self.process.terminate()
        self.process.communicate(timeout=30)


def run(command, args, env, form):
    """Runs the program as the page has it, on cards of that form when the page runs on cards."""
    def once(extra):
        return subprocess.run(command + extra, cwd=args.checkout, env=env, capture_output=True, text=True,
                              timeout=60)
    if not args.emulator:
        return once([])
    with Cards(args, form, env) as cards:
        return once([cards.resource])


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--checkout", required=True)
    parser.add_argument("--libdir", required=True)
    parser.add_argument("--include", required=True)
    parser.add_argument("--page", default="README.md", help="the page, relative to the checkout")
    parser.add_argument("--kinds", default=",".join(KINDS), help="the kinds of program the page must hold")
    parser.add_argument("--emulator", help="the card emulator: run the programs on its cards")
    parser.add_argument("--card", action="append", default=[], help="SLOT=FILE.dcf, a card it serves")
    parser.add_argument("--cc", default="cc")
    parser.add_argument("--cxx", default="c++")
    parser.add_argument("--python", default=sys.executable)
    parser.add_argument("--flag", action="append", default=[], help="a flag the C and C++ programs are built with")
    args = parser.parse_args()
    checkout = pathlib.Path(args.checkout)
    found = blocks(checkout / args.page)
    missing = [kind for kind in args.kinds.split(",") if not any(k == kind for k, _, _ in found)]
    if missing:
        print(args.page, "holds no program of kind", ", ".join(missing))
        return 1
    env = dict(os.environ)
    env["ZeltoLibs"] = str(checkout / "cards")
    # The Python programs load the library by its name, as an installed one is found.
    env["LD_LIBRARY_PATH"] = args.libdir + os.pathsep + env.get("LD_LIBRARY_PATH", "")
    failed = 0
    with tempfile.TemporaryDirectory() as scratch:
        for index, (kind, source, outputs) in enumerate(found):
            command = build(kind, source, index, args, pathlib.Path(scratch))
            for forms, expected in outputs or [(list(FORMS), None)]:
                for form in forms if args.emulator else [None]:
                    done = run(command, args, env, form)
                    where = f" on {form} cards" if form else ""
                    print(f"== {args.page} {kind} program {index + 1}{where}: exit {done.returncode}\n"
                          f"{done.stdout}{done.stderr}")
                    failed += done.returncode != 0
                    if expected is not None and done.stdout != expected:
                        print(f"== {args.page} {kind} program {index + 1}{where} should print:\n{expected}")
                        failed += 1
    return 1 if failed else 0


if __name__ == "__main__":
    sys.exit(main())
