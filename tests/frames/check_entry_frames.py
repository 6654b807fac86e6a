#!/usr/bin/env python3
"""Checks that the frames a thread of the asynchronous cancellation type runs in libZeltoSwitch.so
have nothing to unwind: every exported ZeltoSwitch_* function, and the two edges of a call's hold
that run before the thread is made deferred and after its type is given back
(cancellation::detail::begin and end). No frame description covering one of them (its split-off
parts included) may name a personality routine or a language-specific data area. Such a thread may
be cancelled at any instruction there, as a function is entered or as it returns
(src/platform/CallEntry.h); the C library's unwinding passes through a frame without a personality as
through C code, while a personality finds no call site at such an instruction and ends the process
("terminate called without an active exception")."""
import argparse
import re
import subprocess
import sys

# The hold's edges, by their mangled names: cancellation::detail::begin(ThreadState&, bool) and
# cancellation::detail::end(ThreadState&, bool).
EDGES = {"_ZN12cancellation6detail5beginERNS0_11ThreadStateEb": "cancellation::detail::begin",
         "_ZN12cancellation6detail3endERNS0_11ThreadStateEb": "cancellation::detail::end"}

# readelf --debug-dump=frames: "00000018 000000000000001c 00000000 CIE" and
# "00000020 0000000000000024 00000024 FDE cie=00000000 pc=0000000000001000..0000000000001050".
CIE = re.compile(r"^([0-9a-f]+) [0-9a-f]+ [0-9a-f]+ CIE\b")
FDE = re.compile(r"^[0-9a-f]+ [0-9a-f]+ [0-9a-f]+ FDE cie=([0-9a-f]+) pc=([0-9a-f]+)\.\.([0-9a-f]+)")
AUGMENTATION = re.compile(r'^\s+Augmentation:\s+"([^"]*)"')


def run(*command):
    return subprocess.run(command, check=True, capture_output=True, text=True).stdout


def frames(readelf, library):
    """(low, high, CIE augmentation) of every frame description of the library's unwinding table."""
    augmentation = {}
    fdes = []
    cie = None
    for line in run(readelf, "--debug-dump=frames", library).splitlines():
        m = CIE.match(line)
        if m:
            cie = int(m.group(1), 16)
            augmentation[cie] = ""
            continue
        m = AUGMENTATION.match(line)
        if m and cie is not None:
            augmentation[cie] = m.group(1)
            continue
        m = FDE.match(line)
        if m:
            cie = None
            fdes.append((int(m.group(2), 16), int(m.group(3), 16), int(m.group(1), 16)))
    return [(low, high, augmentation.get(c, "?")) for low, high, c in fdes]


def functions(readelf, library):
    """{name: [(start, end, symbol)]}: each exported ZeltoSwitch_* function and each edge of the hold,
    with the parts the compiler split off it (name.cold, name.part.0), as far as the symbol table
    lists them."""
    exported = set(EDGES)
    parts = {}
    section = None
    for line in run(readelf, "--symbols", "--wide", library).splitlines():
        if line.startswith("Symbol table"):
            section = ".dynsym" if "'.dynsym'" in line else ".symtab"
            continue
        fields = line.split()
        if len(fields) < 8 or fields[3] != "FUNC" or fields[6] == "UND":
            continue
        name = fields[7].split("@", 1)[0]
        base = name.split(".", 1)[0]
        if not base.startswith("ZeltoSwitch_") and base not in EDGES:
            continue
        if section == ".dynsym" and name == base:
            exported.add(base)
        start = int(fields[1], 16)
        size = int(fields[2], 0)
        parts.setdefault(base, set()).add((start, start + max(size, 1), name))
    return {EDGES.get(name, name): sorted(parts.get(name, ())) for name in exported}


def main():
    parser = argparse.ArgumentParser(description=__doc__)
    parser.add_argument("--readelf", default="readelf")
    parser.add_argument("--library", required=True)
    args = parser.parse_args()

    table = frames(args.readelf, args.library)
    entries = functions(args.readelf, args.library)
    problems = []
    failing = set()
    if len(entries) == len(EDGES):
        problems.append("no exported ZeltoSwitch_* function found in %s" % args.library)
    for name in sorted(entries):
        if not entries[name]:
            problems.append("%s: not in the library's symbol table" % name)
            failing.add(name)
            continue
        covered = False
        for start, end, symbol in entries[name]:
            for low, high, augmentation in table:
                if low < end and start < high:
                    covered = covered or low <= start < high
                    if "P" in augmentation or "L" in augmentation:
                        problems.append("%s: the frame of %s at 0x%x..0x%x has an unwinding handler "
                                        "(augmentation \"%s\")" % (name, symbol, low, high, augmentation))
                        failing.add(name)
        if not covered:
            problems.append("%s: no frame description covers its entry" % name)
            failing.add(name)
    for p in problems:
        print(p)
    print("%d functions checked (%d exported, %d edges of the hold), %d with a frame that has "
          "something to unwind" % (len(entries), len(entries) - len(EDGES), len(EDGES), len(failing)))
    return 1 if problems else 0


if __name__ == "__main__":
    sys.exit(main())
