// A temporary home folder for one test: HOME and the XDG variables point into it while it lives.
#pragma once

#include <filesystem>
#include <map>
#include <optional>
#include <string>

namespace zoralt::testing {

/// A fresh folder removed (with its content) when the object goes.
class TempDir {
public:
    TempDir();
    ~TempDir();
    TempDir(const TempDir&) = delete;
    TempDir& operator=(const TempDir&) = delete;

    const std::filesystem::path& path() const { return m_path; }

private:
    std::filesystem::path m_path;
};

/// Sets an environment variable (or unsets it, given nothing) and restores the old value on exit.
class ScopedEnv {
public:
    ScopedEnv(std::string name, std::optional<std::string> value);
    ~ScopedEnv();
    ScopedEnv(const ScopedEnv&) = delete;
    ScopedEnv& operator=(const ScopedEnv&) = delete;

private:
    std::string m_name;
    std::optional<std::string> m_old;
};

/// HOME, XDG_CONFIG_HOME, XDG_DATA_HOME, XDG_CACHE_HOME, XDG_DATA_DIRS and XDG_RUNTIME_DIR set
/// to folders inside a TempDir (created), restored afterwards.
class TempHome {
public:
    TempHome();
    ~TempHome();
    TempHome(const TempHome&) = delete;
    TempHome& operator=(const TempHome&) = delete;

    const std::filesystem::path& home() const { return m_dir.path(); }
    std::filesystem::path config_home() const { return home() / ".config"; }
    std::filesystem::path data_home() const { return home() / ".local/share"; }
    std::filesystem::path data_dirs() const { return home() / ".local/system-share"; }

private:
    TempDir m_dir;
    std::map<std::string, std::optional<std::string>> m_saved;
};

/// Writes `content` to `path`, creating parent folders.
void write_text_file(const std::filesystem::path& path, const std::string& content);

}  // namespace zoralt::testing
