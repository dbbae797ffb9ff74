// Whether a program stands where only its user and root can put something else in its place.
#pragma once

#include <filesystem>

#include "support/result.h"

namespace zoralt {

/// Succeeds when `program` (an absolute path) and every folder above it, both as written and with
/// its links resolved, belong to root or to the user this process runs as, and none of them can
/// be written by other users: no write bit for others, and a group write bit only for root's
/// group or the user's own. A world-writable folder counts even with its sticky bit (/tmp): what
/// stands under it can vanish at a reboot and be made again by anyone. Fails with a sentence
/// naming the first place that others can replace, or the system's text when the path cannot be
/// examined. Reads the file system only; any thread.
Status check_program_location(const std::filesystem::path& program);

}  // namespace zoralt
