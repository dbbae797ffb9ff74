/*
 * Finds a WebView2 runtime to load: a loader DLL beside the program is taken first, otherwise the
 * registry's per-machine entry, then the per-user one. For each hive, installed_in reads the
 * version and an optional folder value, falls back to the version's folder under that hive's
 * default root, and accepts the entry only if the x64 browser DLL exists there.
 */
#include "hosts/windows/webview2_runtime.h"

#include <windows.h>

#include <array>
#include <optional>

#include "platform/windows/win32_text.h"

namespace zoralt {
namespace {

constexpr const wchar_t* kClientState =
    L"Software\\Microsoft\\EdgeUpdate\\ClientState\\{F3017226-FE2A-4295-8BDF-00C3A9A7E4C5}";

// Reads at most 2048 wide characters including the NUL; a longer, missing or non-string value
// counts as absent.
std::optional<std::wstring> string_value(HKEY hive, const wchar_t* name) {
    std::array<wchar_t, 2048> value{};
    DWORD size = static_cast<DWORD>(value.size() * sizeof(wchar_t));
    // The per-machine install lives in the 32-bit view on 64-bit Windows; per user it is not redirected.
    if (RegGetValueW(hive, kClientState, name, RRF_RT_REG_SZ | RRF_SUBKEY_WOW6432KEY, nullptr, value.data(), &size) !=
        ERROR_SUCCESS) {
        return std::nullopt;
    }
    return std::wstring(value.data());
}

// The folder the installer puts the runtime's versions in when the registry names none: per
// machine under Program Files (x86), per user under LocalAppData.
std::optional<std::filesystem::path> default_root(HKEY hive) {
    std::array<wchar_t, 32768> value{};
    const wchar_t* variable = hive == HKEY_LOCAL_MACHINE ? L"ProgramFiles(x86)" : L"LOCALAPPDATA";
    const DWORD length = GetEnvironmentVariableW(variable, value.data(), static_cast<DWORD>(value.size()));
    // Zero means the variable is unset, and a length at or above the buffer means it did not fit;
    // either yields no root.
    if (length == 0 || length >= value.size()) return std::nullopt;
    return std::filesystem::path(std::wstring(value.data(), length)) / L"Microsoft" / L"EdgeWebView" / L"Application";
}

std::optional<WebView2Runtime> installed_in(HKEY hive) {
    const auto version = string_value(hive, L"pv");
    if (!version || version->empty() || *version == L"0.0.0.0") return std::nullopt;
    std::filesystem::path folder;
    if (const auto named = string_value(hive, L"EBWebView"); named && !named->empty()) {
        folder = *named;
    } else if (const auto root = default_root(hive)) {
        folder = *root / *version;
    } else {
        return std::nullopt;
    }
    const auto library = folder / L"EBWebView" / L"x64" / L"EmbeddedBrowserWebView.dll";
    // Only the x64 DLL is checked; if it is missing, this hive is rejected and the next one is
    // tried.
    if (GetFileAttributesW(library.c_str()) == INVALID_FILE_ATTRIBUTES) return std::nullopt;
    return WebView2Runtime{WebView2Runtime::Kind::installed, library, from_wide(*version)};
}

}  // namespace

Result<WebView2Runtime> find_webview2_runtime(const std::filesystem::path& program_folder) {
    const auto loader = program_folder / L"WebView2Loader.dll";
    if (GetFileAttributesW(loader.c_str()) != INVALID_FILE_ATTRIBUTES) {
        return WebView2Runtime{WebView2Runtime::Kind::loader, loader, {}};
    }
    // Per machine first, so a machine-wide install wins over a per-user one.
    for (HKEY hive : {HKEY_LOCAL_MACHINE, HKEY_CURRENT_USER}) {
        if (auto runtime = installed_in(hive)) return *runtime;
    }
    return fail(kNoWebView2Runtime);
}

}  // namespace zoralt
