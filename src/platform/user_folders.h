// Where the user's folders are: the data folder Zoralt writes to and the folders it searches.
#pragma once

#include <filesystem>
#include <optional>
#include <vector>

namespace zoralt {

class UserFolders {
public:
    virtual ~UserFolders() = default;

    /// The per-user data folder, named after the package identifier. It is not created here.
    /// Nothing when it cannot be resolved (no home folder).
    virtual std::optional<std::filesystem::path> data_folder() const = 0;

    /// The folders that file search walks: Desktop, Downloads, Documents, Pictures, Videos, in
    /// that order. A folder that cannot be resolved is left out; the others keep their order.
    /// Resolved anew on every call, so a change of the user's folder settings applies at once.
    virtual std::vector<std::filesystem::path> search_roots() const = 0;
};

}  // namespace zoralt
