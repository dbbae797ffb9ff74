#!/usr/bin/env python3
"""Prints "<key> <file>" for each source file given: a digest of everything clang-tidy's verdict on
it depends on (its preprocessed text, its compile flags, the checks, clang-tidy's version).

usage: tidy_keys.py COMPILE_COMMANDS CLANG_TIDY_CONFIG FILE...
"""
import hashlib
import json
import os
import shlex
import subprocess
import sys


def main():
    commands_path, config_path, files = sys.argv[1], sys.argv[2], sys.argv[3:]
    # Keys hold no path of this checkout's own, so that another clone of the same sources finds
    # them too.
    root = os.path.dirname(os.path.realpath(config_path))
    with open(commands_path) as stream:
        commands = {os.path.realpath(entry["file"]): entry for entry in json.load(stream)}
    common = hashlib.sha256()
    with open(config_path, "rb") as stream:
        common.update(stream.read())
    common.update(subprocess.run(["clang-tidy", "--version"], capture_output=True, check=True).stdout)
    for name in files:
        entry = commands[os.path.realpath(name)]
        argv = entry["arguments"] if "arguments" in entry else shlex.split(entry["command"])
        # The flags as given, without the output file; then the text the compiler would see.
        flags = []
        skip = False
        for arg in argv:
            if skip:
                skip = False
            elif arg == "-o":
                skip = True
            elif arg not in ("-c", entry["file"]):
                flags.append(arg)
        preprocessed = subprocess.run(flags + ["-E", entry["file"], "-o", "-"], cwd=entry["directory"],
                                      capture_output=True, check=True).stdout
        key = common.copy()
        key.update("\0".join(flags).replace(root, "<root>").encode())
        key.update(preprocessed.replace(root.encode(), b"<root>"))
        print(key.hexdigest(), name)


if __name__ == "__main__":
    main()
