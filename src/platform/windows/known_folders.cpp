/*
 * Answers the user's folders on Windows by asking the shell for its known folders on every call.
 * The data folder and the web view's profile folder append the package identifier to
 * RoamingAppData or LocalAppData. The search roots are five folders in a fixed order, and any the
 * shell cannot name is skipped.
 */
#include "platform/windows/known_folders.h"

#include <windows.h>
// after windows.h
#include <knownfolders.h>
#include <shlobj.h>

#include <string>

#include "model/package_info.h"
#include "platform/windows/win32_text.h"

namespace zoralt {

namespace {

// The folder's current path; nothing when the shell cannot name it (a profile without it).
std::optional<std::filesystem::path> known_folder(const KNOWNFOLDERID& id) {
    PWSTR path = nullptr;
    const HRESULT result = SHGetKnownFolderPath(id, KF_FLAG_DEFAULT, nullptr, &path);
    std::optional<std::filesystem::path> folder;
    // An empty path counts as none, the same as a failed call.
    if (SUCCEEDED(result) && path != nullptr && *path != L'\0') folder = std::filesystem::path(std::wstring(path));
    // Freed whether or not the call succeeded; CoTaskMemFree accepts a null pointer.
    CoTaskMemFree(path);
    return folder;
}

}  // namespace

std::optional<std::filesystem::path> known_desktop_folder() { return known_folder(FOLDERID_Desktop); }

std::optional<std::filesystem::path> web_view_profile_folder() {
    auto local = known_folder(FOLDERID_LocalAppData);
    // Without LocalAppData there is no profile folder at all, rather than one relative to the
    // current folder.
    if (!local) return std::nullopt;
    return *local / path_from_utf8(kPackage.identifier);
}

std::optional<std::filesystem::path> KnownFolders::data_folder() const {
    auto roaming = known_folder(FOLDERID_RoamingAppData);
    if (!roaming) return std::nullopt;
    return *roaming / path_from_utf8(kPackage.identifier);
}

std::vector<std::filesystem::path> KnownFolders::search_roots() const {
    std::vector<std::filesystem::path> roots;
    for (const KNOWNFOLDERID* id :
         {&FOLDERID_Desktop, &FOLDERID_Downloads, &FOLDERID_Documents, &FOLDERID_Pictures, &FOLDERID_Videos}) {
        // A folder the shell cannot name is skipped and later ones move up. Without Downloads, the
        // roots are Desktop, Documents, Pictures, Videos.
        if (auto folder = known_folder(*id)) roots.push_back(std::move(*folder));
    }
    return roots;
}

}  // namespace zoralt
