"""What the Windows tests under Wine share: their command line, running a
Windows program, and the text slots of a settings file."""
import argparse
import os
import subprocess
import sys
import unittest


def run_tests(paths, optional=()):
    """Parses the command line (each of `paths` a required option naming a
    file or folder, each of `optional` an optional one), makes the paths
    absolute (the tests change folders) and runs the tests of __main__."""
    parser = argparse.ArgumentParser()
    for option in paths:
        parser.add_argument(option, required=True)
    for option in optional:
        parser.add_argument(option)
    args, rest = parser.parse_known_args()
    for option in paths:
        name = option.lstrip("-").replace("-", "_")
        setattr(args, name, os.path.abspath(getattr(args, name)))
    sys.modules["__main__"].ARGS = args
    unittest.main(argv=[sys.argv[0]] + rest, verbosity=2)


def wine(wine_run, *args, check=True, timeout=120):
    """Runs a Windows program (or a Wine tool) to its end, output captured."""
    return subprocess.run([wine_run, *args], check=check, capture_output=True, text=True, timeout=timeout)


def put_text(block, offset, text):
    """Writes `text` into a settings block as UTF-16 with its terminating zero."""
    data = text.encode("utf-16-le") + b"\0\0"
    block[offset:offset + len(data)] = data
