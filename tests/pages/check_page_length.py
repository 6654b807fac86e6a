#!/usr/bin/env python3
"""Fails when a page has more lines than its bound. The README is read whole, top to bottom, by a
user who wants the driver working: it stays within the bound, and detail goes to the docs/ pages it
links."""
import argparse
import pathlib
import sys


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("page", type=pathlib.Path)
    parser.add_argument("--max-lines", type=int, required=True)
    args = parser.parse_args()
    lines = len(args.page.read_text().splitlines())
    if lines > args.max_lines:
        print(f"{args.page} has {lines} lines, more than its {args.max_lines}: move detail to docs/")
        return 1
    print(f"{args.page}: {lines} lines of at most {args.max_lines}")
    return 0


if __name__ == "__main__":
    sys.exit(main())
