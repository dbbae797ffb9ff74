// Starting Zoralt at login on Windows: the user's Run value and its start-up manager approval.
#pragma once

#include <filesystem>
#include <optional>

#include "platform/autostart.h"

namespace zoralt {

/// The values of autostart_values.h under HKEY_CURRENT_USER, named after the product. Main thread.
class RegistryAutostart : public Autostart {
public:
    /// `executable`: the launcher's full path, written into the Run value.
    explicit RegistryAutostart(std::filesystem::path executable);

    /// Sets the Run value (failure: the system's text); then the approval value as allowed, where
    /// its key can be opened (a failed write there is the failure; a key that cannot be opened is
    /// skipped).
    Status enable() override;

    /// Deletes the Run value; the approval value stays. An absent value is the system's failure.
    Status disable() override;

    /// Nothing when the Run key cannot be read; false without a Run value; otherwise whether the
    /// approval value, if there is one, allows the entry.
    std::optional<bool> is_enabled() const override;

private:
    std::filesystem::path m_executable;
};

}  // namespace zoralt
