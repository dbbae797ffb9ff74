#!/usr/bin/env python3
"""From a copy in another program to the entry in the launcher's history file.

usage: copy_to_history.py HISTORY_FILE COPIES [COPIER...]

The copier is a program that holds the text it reads on its standard input on the clipboard until
it is ended: `xclip` by default (DISPLAY must name the X server the launcher watches), or for
example `wl-copy --foreground` (WAYLAND_DISPLAY naming the compositor). Each round starts it with
a new text (the copy) and polls the history file every 2 ms until the text is in it. The previous
copier is ended once the next one owns the clipboard. Prints one JSON object with the latencies in ms.
"""
import json
import os
import subprocess
import sys
import time
import uuid


def main():
    history, copies = sys.argv[1], int(sys.argv[2])
    copier = sys.argv[3:] or ["xclip", "-quiet", "-selection", "clipboard", "-i"]
    latencies, owners, missed = [], [], 0
    for round_ in range(copies):
        text = f"zoralt bench copy {round_} {uuid.uuid4()}"
        needle = json.dumps(text)
        start = time.monotonic()
        owner = subprocess.Popen(copier, stdin=subprocess.PIPE, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        owner.stdin.write(text.encode())
        owner.stdin.close()
        owners.append(owner)
        deadline = start + 5
        while time.monotonic() < deadline:
            try:
                with open(history, encoding="utf-8") as f:
                    if needle in f.read():
                        latencies.append((time.monotonic() - start) * 1000)
                        break
            except FileNotFoundError:
                pass
            time.sleep(0.002)
        else:
            missed += 1
        while len(owners) > 1:
            old = owners.pop(0)
            old.kill()
            old.wait()
        # Copies a person makes are seconds apart; a pause also spreads the rounds over the cycle.
        time.sleep(0.4 + (round_ % 7) * 0.05)
    for owner in owners:
        owner.kill()
        owner.wait()
    ordered = sorted(latencies)
    pick = lambda q: ordered[min(len(ordered) - 1, int(round(q * (len(ordered) - 1))))] if ordered else None
    print(json.dumps({"copies": copies, "missed": missed, "median_ms": pick(0.5), "p95_ms": pick(0.95),
                      "max_ms": ordered[-1] if ordered else None}))


if __name__ == "__main__":
    sys.exit(main())
