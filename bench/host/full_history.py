#!/usr/bin/env python3
"""Writes a clipboard history file at the launcher's size bound, for the benchmarks that measure it.

usage: full_history.py FILE [BOUND_BYTES]   (default 16 MiB, the history's bound)

100 entries, newest first, as the launcher writes them: three texts at the 4 MiB limit for one
text (a log, a document, a base64 image; a quarter of the bound when that is less) and 97 ordinary
copies that fill the rest (about 40 KB each at 16 MiB), so the file comes within a few kilobytes
of the bound without going over it (the launcher would drop its oldest entries at load).
"""
import base64
import json
import random
import sys

TEXT_LIMIT = 4 << 20
ENTRY_LAYOUT = 200  # what the launcher counts per entry for keys, indentation and numbers


def log_text(size, rng):
    levels = ["INFO", "Debug", "WARN", "Error"]
    lines, total, n = [], 0, 0
    while total < size:
        line = (f"2024-05-{rng.randint(1, 28):02d}T12:{rng.randint(0, 59):02d}:{rng.randint(0, 59):02d}Z "
                f"{rng.choice(levels)} worker-{rng.randint(1, 16)} Request {n} took {rng.randint(1, 999)} ms "
                f"for /api/v2/items/{rng.randint(1000, 9999)}?Filter=Recent&Page={rng.randint(1, 50)}\n")
        lines.append(line)
        total += len(line)
        n += 1
    return "".join(lines)[:size]


def document_text(size, rng):
    words = ["The", "launcher", "keeps", "what", "People", "copy", "résumé", "naïve", "Straße", "report",
             "Quarterly", "numbers", "were", "reviewed", "by", "the", "Team", "and", "approved"]
    out, total = [], 0
    while total < size:
        sentence = " ".join(rng.choice(words) for _ in range(rng.randint(6, 18))) + ". "
        if rng.random() < 0.1:
            sentence += "\n\n"
        out.append(sentence)
        total += len(sentence.encode())
    text = "".join(out).encode()[:size]
    return text.decode(errors="ignore")


def data_uri(size, rng):
    raw = bytes(rng.getrandbits(8) for _ in range(size * 3 // 4 - 64))
    return ("data:image/png;base64," + base64.b64encode(raw).decode())[:size]


def entry(number, content):
    first = content.split("\n", 1)[0].strip()
    preview = first if len(first.encode()) <= 100 else first.encode()[:97].decode(errors="ignore") + "..."
    lines = content.count("\n") + (0 if content.endswith("\n") or content == "" else 1)
    return {"id": f"00000000-0000-4000-8000-{number:012d}", "content": content, "preview": preview or "Whitespace content",
            "item_type": "Text", "copied_at": 1717000000000 - number * 60000, "char_count": len(content),
            "line_count": lines}


def escaped_size(text):
    return len(json.dumps(text, ensure_ascii=False).encode())


def stored_size(item):
    """What the launcher counts for an entry against its bound."""
    return ENTRY_LAYOUT + sum(escaped_size(item[key]) for key in ("id", "content", "preview", "item_type"))


def main():
    path = sys.argv[1]
    bound = int(sys.argv[2]) if len(sys.argv) > 2 else 16 << 20
    rng = random.Random(7)
    size = min(TEXT_LIMIT, bound // 4)
    large = {10: log_text(size, rng), 40: document_text(size, rng), 70: data_uri(size, rng)}
    items = {number: entry(number, text) for number, text in large.items()}
    # The rest of the bound, shared out; each ordinary copy is cut until it fits its share.
    share = (bound - sum(stored_size(item) for item in items.values()) - 1024) // (100 - len(large))
    for number in range(100):
        if number in items:
            continue
        content = (log_text if number % 2 else document_text)(share, rng)
        item = entry(number, content)
        while stored_size(item) > share:
            content = content[:len(content) - (stored_size(item) - share)]
            item = entry(number, content)
        items[number] = item
    ordered = [items[number] for number in range(100)]
    text = json.dumps(ordered, ensure_ascii=False, indent=2)
    with open(path, "w", encoding="utf-8") as out:
        out.write(text)
    estimate = sum(stored_size(item) for item in ordered)
    print(f"{len(ordered)} entries, file {len(text.encode()) / (1 << 20):.2f} MiB, "
          f"{estimate / (1 << 20):.2f} MiB as the launcher counts it (bound {bound / (1 << 20):.2f} MiB)", file=sys.stderr)


if __name__ == "__main__":
    main()
