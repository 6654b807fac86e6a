#!/usr/bin/env python3
"""Checks that loading libZeltoSwitch.so leaves nothing of the library to be made on a first call.

A function-local static with a dynamic initialiser is made on its function's first call, under a
one-time guard. A thread of a process that is inside that first call when another thread forks
leaves the guard "in progress" in the child for good, and the child's first call waits for ever. So
every such static of the library is made while the library loads: once loaded, and with no call
made, each guard variable of the library must read "made" (its first byte set)."""
import argparse
import subprocess
import sys

# Guards that may be left unmade at load (demangled name: why a forked child cannot be stuck on
# it). None is: every function-local static of the library is made while it loads.
ALLOWED = {
}


def guards(nm, library):
    """{offset: demangled name} of every guard variable the library defines (thread-local ones,
    which each thread makes for itself, left out)."""
    def table(*flags):
        out = subprocess.run([nm, "--defined-only", "-f", "sysv", *flags, library], check=True,
                             capture_output=True, text=True).stdout
        for line in out.splitlines():
            # A demangled name may hold "|" itself (operator|=); the six fields after it do not.
            fields = [f.strip() for f in line.rsplit("|", 6)]
            if len(fields) >= 7 and fields[1]:
                yield fields[0], int(fields[1], 16), fields[3]
    mangled = {offset: name for name, offset, kind in table() if name.startswith("_ZGV") and kind != "TLS"}
    demangled = {offset: name for name, offset, _ in table("-C")}
    return {offset: demangled.get(offset, name) for offset, name in mangled.items()}


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--nm", required=True)
    parser.add_argument("--library", required=True)
    parser.add_argument("--helper", required=True)
    args = parser.parse_args()

    found = guards(args.nm, args.library)
    if not found:
        print("no guard variable found: the check would prove nothing")
        return 1
    run = subprocess.run([args.helper, args.library], input="".join(f"{o:x}\n" for o in found),
                         capture_output=True, text=True, timeout=60)
    if run.returncode != 0:
        print(run.stderr)
        return 1
    made = {int(o, 16): int(b) for o, b in (line.split() for line in run.stdout.splitlines())}
    unmade = sorted(name for offset, name in found.items() if made.get(offset) != 1)
    stuck = [name for name in unmade if name not in ALLOWED]
    gone = sorted(set(ALLOWED) - set(found.values()))
    for name in stuck:
        print("made on the first call, not at load:", name)
    for name in gone:
        print("allowed but no longer in the library (take it off the list):", name)
    print(f"{len(found)} guard variables, {len(unmade)} not made at load, {len(stuck)} of them not allowed")
    return 1 if stuck or gone else 0


if __name__ == "__main__":
    sys.exit(main())
