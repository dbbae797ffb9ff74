/*
 * Checks that a program file and every folder above it belong to root or to the effective user and
 * cannot be written by other users. check_program_location checks the lexically normalised path
 * first, then the canonical path when resolving links changes it. check_chain climbs with lstat,
 * so a link on the way is judged by its owner and by the folders above it, not by its target.
 */
#include "platform/linux/program_location.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <string>

namespace zoralt {
namespace {

bool trusted_owner(uid_t owner) { return owner == 0 || owner == ::geteuid(); }

bool writable_by_others(const struct stat& status) {
    if (S_ISLNK(status.st_mode)) return false;  // a link's own bits mean nothing; its folder counts
    if ((status.st_mode & S_IWOTH) != 0) return true;
    // A group write bit counts only for groups other than 0 and the effective group: a 0775 folder
    // of group 1000 passes when getegid() is 1000 and fails when its group is 50.
    return (status.st_mode & S_IWGRP) != 0 && status.st_gid != 0 && status.st_gid != ::getegid();
}

// Looks at `path` and each folder above it, from the path itself up to the root.
Status check_chain(const std::filesystem::path& path) {
    for (std::filesystem::path place = path;; place = place.parent_path()) {
        struct stat status {};
        if (::lstat(place.c_str(), &status) != 0) return fail(place.string() + ": " + std::strerror(errno));
        if (!trusted_owner(status.st_uid)) {
            return fail(place.string() + " belongs to another user, who can replace " + path.string());
        }
        if (writable_by_others(status)) {
            return fail(place.string() + " can be written by other users, who can replace " + path.string());
        }
        // The loop ends at the root, whose parent_path is itself; a relative path never reaches
        // this test and ends when lstat fails on an empty path.
        if (place == place.root_path()) return ok_status();
    }
}

}  // namespace

Status check_program_location(const std::filesystem::path& program) {
    if (!program.is_absolute()) return fail(program.string() + " is not an absolute path");
    // lexically_normal removes "." and ".." by text alone, so "/usr/bin/../lib/x" is checked as
    // "/usr/lib/x" before any link is followed.
    if (auto written = check_chain(program.lexically_normal()); !written) return written;
    std::error_code error;
    const auto resolved = std::filesystem::canonical(program, error);
    if (error) return fail(program.string() + ": " + error.message());
    // When the resolved path differs, its own chain is checked as well, so a link that leads into
    // a folder others can write still fails.
    return resolved == program ? ok_status() : check_chain(resolved);
}

}  // namespace zoralt
