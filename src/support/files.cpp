#include "support/files.h"

#include <algorithm>
#include <fstream>
#include <iomanip>
#include <random>
#include <sstream>

namespace zoralt {
namespace {

// Our own prefix, so that a clean-up never takes another program's temporaries for ours.
constexpr std::string_view kTemporaryPrefix = ".zoralt-";
constexpr std::string_view kTemporarySuffix = ".tmp";

bool is_hex_number(std::string_view text, std::size_t min_size, std::size_t max_size) {
    return text.size() >= min_size && text.size() <= max_size &&
           text.find_first_not_of("0123456789abcdef") == std::string_view::npos;
}

// Whether `name` has the form temporary_path_for() gives: ".zoralt-<file name>.<16 hex>.tmp".
bool is_temporary_name(std::string_view name) {
    if (!name.starts_with(kTemporaryPrefix) || !name.ends_with(kTemporarySuffix)) return false;
    name.remove_prefix(kTemporaryPrefix.size());
    name.remove_suffix(kTemporarySuffix.size());
    const auto dot = name.rfind('.');
    return dot != std::string_view::npos && dot > 0 && is_hex_number(name.substr(dot + 1), 16, 16);
}

// Whether `name` is the temporary that versions before the prefix left for `file`:
// ".<file>.<hex>.tmp", the number without leading zeros.
bool is_older_temporary_name(std::string_view name, std::string_view file) {
    if (!name.starts_with('.') || !name.ends_with(kTemporarySuffix)) return false;
    name.remove_prefix(1);
    name.remove_suffix(kTemporarySuffix.size());
    if (!name.starts_with(file) || name.size() < file.size() + 2 || name[file.size()] != '.') return false;
    return is_hex_number(name.substr(file.size() + 1), 1, 16);
}

}  // namespace

std::optional<std::string> read_file(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    if (!in) return std::nullopt;
    std::ostringstream content;
    content << in.rdbuf();
    if (in.bad()) return std::nullopt;
    return content.str();
}

std::filesystem::path temporary_path_for(const std::filesystem::path& path) {
    static thread_local std::mt19937_64 generator{std::random_device{}()};
    // Built from UTF-8 on every system: a path made from a narrow string is read in the ANSI code
    // page on Windows.
    const std::u8string file_name = path.filename().u8string();
    std::ostringstream number;
    number << std::hex << std::setw(16) << std::setfill('0') << generator();
    std::u8string name(kTemporaryPrefix.begin(), kTemporaryPrefix.end());
    name += file_name;
    name += u8'.';
    for (const char c : number.str()) name += static_cast<char8_t>(c);
    name.append(kTemporarySuffix.begin(), kTemporarySuffix.end());
    return path.parent_path() / name;
}

bool is_leftover_temporary(std::string_view name, std::span<const std::string_view> older_files) {
    return is_temporary_name(name) ||
           std::ranges::any_of(older_files, [&](std::string_view file) { return is_older_temporary_name(name, file); });
}

}  // namespace zoralt
