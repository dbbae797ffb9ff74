#!/usr/bin/env bash
# Sets up, builds and starts Zoralt on the current desktop. Arguments go to the launcher.
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
"$root/scripts/setup.sh"
"$root/scripts/build.sh"
exec "$root/build/zoralt" "$@"
