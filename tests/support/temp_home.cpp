/*
 * Temporary folders and environment changes that undo themselves. TempDir makes a randomly named
 * 0700 folder in the system's temporary folder and removes it with its content when it goes.
 * ScopedEnv and TempHome save each variable's old value, with nullopt for unset, and restore it on
 * destruction; TempHome points HOME and the XDG variables into its own TempDir.
 */
#include "support/temp_home.h"

#include <cstdlib>
#include <fstream>
#include <random>
#include <stdexcept>

namespace zoralt::testing {
namespace {

std::optional<std::string> get_env(const std::string& name) {
    const char* value = std::getenv(name.c_str());
    return value ? std::optional<std::string>(value) : std::nullopt;
}

void set_env(const std::string& name, const std::optional<std::string>& value) {
#ifdef _WIN32
    // An empty value removes the variable; the C runtime passes the change on to the process.
    ::_putenv_s(name.c_str(), value ? value->c_str() : "");
#else
    // nullopt unsets the variable, so a restored value of nothing removes it again.
    if (value)
        ::setenv(name.c_str(), value->c_str(), 1);
    else
        ::unsetenv(name.c_str());
#endif
}

// A folder of a new random name in the system's temporary folder, made by us alone.
std::filesystem::path make_unique_folder() {
    std::random_device entropy;
    // 36 symbols and 8 places make names such as "zoralt-test-k3z09abq".
    std::uniform_int_distribution<int> digit(0, 35);
    const auto base = std::filesystem::temp_directory_path();
    for (int attempt = 0; attempt < 100; ++attempt) {
        std::string name = "zoralt-test-";
        for (int i = 0; i < 8; ++i) name += "0123456789abcdefghijklmnopqrstuvwxyz"[digit(entropy)];
        std::error_code error;
        // create_directory returns false for a name that already exists, so a collision just tries
        // another name.
        if (std::filesystem::create_directory(base / name, error)) {
            std::filesystem::permissions(base / name, std::filesystem::perms::owner_all,
                                         std::filesystem::perm_options::replace, error);
            return base / name;
        }
    }
    // Reached only after 100 names have all failed.
    throw std::runtime_error("no temporary folder could be made in " + base.string());
}

}  // namespace

TempDir::TempDir() : m_path(make_unique_folder()) {}

TempDir::~TempDir() {
    std::error_code ignored;
    // Tests may leave read-only folders behind; make them writable so they can be removed.
    for (auto it = std::filesystem::recursive_directory_iterator(m_path, ignored);
         it != std::filesystem::recursive_directory_iterator(); it.increment(ignored)) {
        // Symlinks are skipped, so no folder outside the tree gets its permissions changed; the
        // error_code overloads keep the destructor from throwing.
        if (it->is_directory(ignored) && !it->is_symlink(ignored))
            std::filesystem::permissions(it->path(), std::filesystem::perms::owner_all,
                                         std::filesystem::perm_options::add, ignored);
    }
    std::filesystem::remove_all(m_path, ignored);
}

ScopedEnv::ScopedEnv(std::string name, std::optional<std::string> value)
    : m_name(std::move(name)), m_old(get_env(m_name)) {
    set_env(m_name, value);
}

ScopedEnv::~ScopedEnv() { set_env(m_name, m_old); }

TempHome::TempHome() {
    const std::map<std::string, std::filesystem::path> variables{
        {"HOME", home()},
        {"XDG_CONFIG_HOME", config_home()},
        {"XDG_DATA_HOME", data_home()},
        {"XDG_CACHE_HOME", home() / ".cache"},
        {"XDG_DATA_DIRS", data_dirs()},
        {"XDG_RUNTIME_DIR", home() / "run"},
    };
    for (const auto& [name, folder] : variables) {
        std::filesystem::create_directories(folder);
        // The old value is saved before it is overwritten.
        m_saved[name] = get_env(name);
        set_env(name, folder.string());
    }
}

TempHome::~TempHome() {
    // m_dir is destroyed after this body, so the variables point back to their old folders before
    // the temporary one is removed.
    for (const auto& [name, value] : m_saved) set_env(name, value);
}

void write_text_file(const std::filesystem::path& path, const std::string& content) {
    std::filesystem::create_directories(path.parent_path());
    // Binary mode writes the text unchanged, without newline translation, and replaces an existing
    // file.
    std::ofstream out(path, std::ios::binary);
    out << content;
}

}  // namespace zoralt::testing
