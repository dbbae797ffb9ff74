/*
 * Writes, removes and reads the current user's login start entry for the launcher under
 * HKEY_CURRENT_USER. The Run key holds the command line under the product's name, and the start-up
 * approval key holds a binary value under the same name. Key is a scoped handle: each method opens
 * what it needs, and the handle closes when the method returns. Reading the approval value takes
 * two queries: one for its size, then one for its bytes.
 */
#include "platform/windows/registry_autostart.h"

#include <windows.h>

#include <utility>
#include <vector>

#include "model/package_info.h"
#include "platform/windows/autostart_values.h"
#include "platform/windows/win32_text.h"

namespace zoralt {

namespace {

// An open registry key, closed with its scope.
class Key {
public:
    // RegOpenKeyExW writes through &m_key, and its result becomes m_error. m_key is declared
    // first, so it is already null before the call runs.
    Key(std::string_view path, REGSAM access)
        : m_error(RegOpenKeyExW(HKEY_CURRENT_USER, to_wide(path).c_str(), 0, access, &m_key)) {
        // A failed open may leave m_key holding something. Resetting it keeps the bool test and
        // the destructor from treating it as an open key.
        if (m_error != ERROR_SUCCESS) m_key = nullptr;
    }
    Key(const Key&) = delete;
    Key& operator=(const Key&) = delete;
    ~Key() {
        if (m_key != nullptr) RegCloseKey(m_key);
    }
    explicit operator bool() const { return m_key != nullptr; }
    HKEY get() const { return m_key; }
    /// Why the key could not be opened.
    std::string error() const { return win32_error_text(static_cast<unsigned long>(m_error)); }

private:
    HKEY m_key = nullptr;
    LSTATUS m_error;
};

const std::wstring& value_name() {
    // Converted once, on the first call. The static's initialisation is thread-safe.
    static const std::wstring name = to_wide(kPackage.product_name);
    return name;
}

// Maps a registry result to success, or to a failure holding the system's text for that code.
Status status_of(LSTATUS code) { return code == ERROR_SUCCESS ? ok_status() : fail(win32_error_text(code)); }

}  // namespace

RegistryAutostart::RegistryAutostart(std::filesystem::path executable) : m_executable(std::move(executable)) {}

Status RegistryAutostart::enable() {
    Key run(kRunKey, KEY_SET_VALUE);
    if (!run) return fail(run.error());
    const std::wstring command = to_wide(autostart_command_line(from_wide(m_executable.native())));
    // The size is in bytes and includes the terminating NUL that REG_SZ expects. For example, 10
    // characters take 11 wide units, which is 22 bytes.
    const auto size = static_cast<DWORD>((command.size() + 1) * sizeof(wchar_t));
    if (auto written = status_of(RegSetValueExW(run.get(), value_name().c_str(), 0, REG_SZ,
                                                reinterpret_cast<const BYTE*>(command.c_str()), size));
        !written) {
        return written;
    }
    Key approved(kStartupApprovedKey, KEY_SET_VALUE);
    // The Run value is already written. A missing or unopenable approval key is not a failure.
    if (!approved) return ok_status();
    const auto value = startup_approved_allowed();
    return status_of(RegSetValueExW(approved.get(), value_name().c_str(), 0, REG_BINARY,
                                    reinterpret_cast<const BYTE*>(value.data()), static_cast<DWORD>(value.size())));
}

Status RegistryAutostart::disable() {
    Key run(kRunKey, KEY_SET_VALUE);
    if (!run) return fail(run.error());
    return status_of(RegDeleteValueW(run.get(), value_name().c_str()));
}

std::optional<bool> RegistryAutostart::is_enabled() const {
    Key run(kRunKey, KEY_QUERY_VALUE);
    if (!run) return std::nullopt;
    // Null buffers ask only whether the value exists. Its type and data are not read.
    if (RegQueryValueExW(run.get(), value_name().c_str(), nullptr, nullptr, nullptr, nullptr) != ERROR_SUCCESS) {
        return false;
    }
    Key approved(kStartupApprovedKey, KEY_QUERY_VALUE);
    if (!approved) return true;
    // A null data pointer with &size asks only for the value's byte count. Any failure reading
    // approval still counts as enabled.
    DWORD size = 0;
    if (RegQueryValueExW(approved.get(), value_name().c_str(), nullptr, nullptr, nullptr, &size) != ERROR_SUCCESS) {
        return true;
    }
    std::vector<std::byte> value(size);
    if (RegQueryValueExW(approved.get(), value_name().c_str(), nullptr, nullptr, reinterpret_cast<BYTE*>(value.data()),
                         &size) != ERROR_SUCCESS) {
        return true;
    }
    // The second query may report fewer bytes than the first. Trimming the buffer keeps only what
    // was written.
    value.resize(size);
    return startup_approved_allows(value);
}

}  // namespace zoralt
