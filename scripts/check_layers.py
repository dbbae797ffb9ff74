#!/usr/bin/env python3
"""Keeps the includes of src/ pointing down its layers:

    support -> model -> platform -> services -> commands -> app -> hosts

A file may include its own layer and those below it, never one above. Inside the platform layer
the interfaces (src/platform/*.h) use nothing but support, model and other interfaces; each
implementation folder (linux/, windows/, fake/) adds only itself. The portable folders include
no header of an operating system or a toolkit: those belong in src/platform/<os>/ and src/hosts/
(src/platform/windows/ holds the Win32 facilities beside the pure Windows rules that every build
tests).

    scripts/check_layers.py [src folder]      prints each offending line; exit 1 when there is one
"""
import pathlib
import re
import sys

LAYERS = ["support", "model", "platform", "services", "commands", "app", "hosts"]

# The fakes hand the backend the Linux power plans, which their program starter records.
ALLOWED_SIBLINGS = {("platform/fake", "platform/linux/linux_power_plan.h")}

# Headers of a system or a toolkit, allowed only in src/platform/<os>/ and src/hosts/.
SYSTEM_HEADER = re.compile(
    r"^(unistd|fcntl|dirent|poll|pwd|grp|termios|spawn|sys/.*|glib.*|gio/.*|gtk/.*|gdk/.*|X11/.*|"
    r"webkit2/.*|jsc/.*|windows|winsock2|shlobj|shellapi|shobjidl|objbase|knownfolders|tlhelp32|psapi|bcrypt|wrl.*|WebView2.*)\.h$"
)
INCLUDE = re.compile(r'^\s*#\s*include\s*([<"])([^>"]+)[>"]')


def where(relative):
    """The layer index and the platform part ('' for the interfaces, 'platform/<os>' otherwise)."""
    parts = relative.split("/")
    top = parts[0]
    if top not in LAYERS:
        return None, ""
    part = "/".join(parts[:2]) if top == "platform" and len(parts) > 2 else ""
    return LAYERS.index(top), part


def problems(src):
    for path in sorted(src.rglob("*")):
        if path.suffix not in (".h", ".cpp", ".c"):
            continue
        relative = path.relative_to(src).as_posix()
        layer, part = where(relative)
        if layer is None:
            yield f"{relative}: not inside a layer folder ({', '.join(LAYERS)})"
            continue
        portable = LAYERS[layer] != "hosts" and not part.startswith(("platform/linux", "platform/windows"))
        for number, line in enumerate(path.read_text(encoding="utf-8", errors="replace").splitlines(), 1):
            match = INCLUDE.match(line)
            if not match:
                continue
            bracket, target = match.groups()
            at = f"{relative}:{number}: {line.strip()}"
            if bracket == "<":
                if portable and SYSTEM_HEADER.match(target):
                    yield f"{at}  <- a system header outside src/platform/<os>/ and src/hosts/"
                continue
            target_layer, target_part = where(target)
            if target_layer is None:
                continue  # generated or third-party headers
            if target_layer > layer:
                yield f"{at}  <- {LAYERS[layer]} may not include {LAYERS[target_layer]}"
            elif target_layer == layer == LAYERS.index("platform") and target_part and target_part != part:
                if (part, target) not in ALLOWED_SIBLINGS:
                    what = "the interfaces" if not part else part
                    yield f"{at}  <- {what} may not include {target_part}"
            elif target_layer < layer and target_part and LAYERS[layer] != "hosts":
                yield f"{at}  <- only the hosts choose a platform implementation ({target_part})"


def main():
    src = pathlib.Path(sys.argv[1] if len(sys.argv) > 1 else pathlib.Path(__file__).parent.parent / "src")
    found = list(problems(src))
    for problem in found:
        print(problem)
    if found:
        print(f"layers: {len(found)} include(s) against the order {' -> '.join(LAYERS)}", file=sys.stderr)
        return 1
    return 0


if __name__ == "__main__":
    sys.exit(main())
