// The file system primitives that differ between systems: creating private folders, replacing a
// file atomically and durably, appending a line, reading an entry's type, and walking a folder
// tree one open folder per level. Paths are std::filesystem paths, names and texts UTF-8.
//
// Free functions rather than an injected object: they are used by the lowest code that touches
// files (settings, history, snippets, the autostart entry), and there is one file system per
// process. Every function is safe on any thread; none keeps state between calls.
#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>
#include <span>
#include <string_view>

#include "support/result.h"

namespace zoralt {

/// Who may read a file that replace_file() writes.
enum class FileAccess {
    OwnerOnly,  // only this user: our own files, which may hold private text
    Shared,     // as the system's defaults for new files say: files the user saves for use elsewhere
};

/// Creates `folder` and its missing parents; folders it creates are this user's alone. An
/// existing folder is left as it is. Answers the system's description of the failure.
Status create_private_folder(const std::filesystem::path& folder);

/// Replaces the content of `path` with `content` through a temporary file in the same folder
/// (named by temporary_path_for()), flushed to the disk, and a rename, so a crash or a full disk
/// leaves either the old file or the new one, never a truncated one. The file is created
/// owner-only unless `access` says otherwise. The folder must exist. Answers the system's
/// description of the failure; the temporary file is removed then.
Status replace_file(const std::filesystem::path& path, std::string_view content,
                    FileAccess access = FileAccess::OwnerOnly);

/// Removes the temporary files that replace_file() leaves in `folder` when the process is killed
/// between creating one and renaming it; without this every such kill would leave one more. Only
/// regular files that is_leftover_temporary() names go. Only for a folder of our own that no
/// other process is writing to at the time. Failures are ignored.
void remove_leftover_temporaries(const std::filesystem::path& folder,
                                 std::span<const std::string_view> older_files = {});

/// Appends `line` and a newline to `path` (created owner-only when missing) in one write, so that
/// lines from several writers never interleave. Failures are ignored: for notes nobody depends on.
void append_line(const std::filesystem::path& path, std::string_view line);

/// What an entry of the file system is.
struct FileStatus {
    enum class Type { folder, regular, link, other };
    Type type = Type::other;
    std::uint64_t size = 0;  // the length of a regular file; 0 for anything else
};

/// The entry at `path`, or nothing when it does not exist or cannot be read. With `follow_links`
/// a link is answered for by what it points to (nothing when that is missing); without, a link is
/// Type::link.
std::optional<FileStatus> file_status(const std::filesystem::path& path, bool follow_links);

/// What a walk of a folder tree tells its caller, entry by entry.
class FolderVisitor {
public:
    virtual ~FolderVisitor() = default;

    /// An entry of the folder being listed, in the order the system lists them ("." and ".."
    /// left out). Answers whether to list the entry's own entries next, should it be a folder;
    /// the walk then looks at its type (asking that only of the entries that may be entered).
    virtual bool visit(std::string_view name) = 0;

    /// The entry that visit() asked for is a folder that is not a link and is now open: its
    /// entries come next, then leave().
    virtual void enter(std::string_view name) = 0;

    /// Every entry of the folder last entered has been visited.
    virtual void leave() = 0;
};

/// Lists the folder at `root` (followed when it is itself a link) and, depth first, each folder
/// that the visitor asks for. A folder below the root is entered only when it is not a link, and
/// one swapped for a link between its listing and its opening is not entered either. Folders that
/// cannot be opened or read are skipped without a word; nothing is visited for a root that is not
/// a folder. Holds one open folder per level. Blocks until the walk is done.
void walk_folder_tree(const std::filesystem::path& root, FolderVisitor& visitor);

}  // namespace zoralt
