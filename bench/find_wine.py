#!/usr/bin/python3
"""Find Next and Replace All in a 5 MB note under Wine: runs find_bench.exe
(bench/find_bench.cpp, which makes the note itself) on a virtual display of
its own, in a fresh prefix, and prints its lines.

Usage: bench/find_wine.py --exe find_bench.exe --log-dir DIR
"""
import argparse
import os
import sys

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "tests", "wine"))
from wine_desktop import benchDesktop  # noqa: E402


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--exe", required=True)
    parser.add_argument("--log-dir", required=True)
    arguments = parser.parse_args()
    desktop = benchDesktop(arguments.log_dir)
    try:
        sys.stdout.write(desktop.output(os.path.abspath(arguments.exe), timeout=900))
    finally:
        desktop.stop()


if __name__ == "__main__":
    main()
