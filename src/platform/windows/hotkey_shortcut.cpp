#include "platform/windows/hotkey_shortcut.h"

#include <windows.h>

#include <string>

#include "platform/windows/win32_text.h"

namespace zoralt {

Status HotKeyShortcut::register_shortcut(const Shortcut& shortcut) {
    const auto virtual_key = windows_virtual_key(shortcut.key);
    if (!virtual_key)
        return fail("Unable to register hotkey: Unknown VKCode for " + std::string(key_name(shortcut.key)));
    UINT modifiers = MOD_NOREPEAT;
    if (shortcut.modifiers & kModAlt) modifiers |= MOD_ALT;
    if (shortcut.modifiers & kModControl) modifiers |= MOD_CONTROL;
    if (shortcut.modifiers & kModShift) modifiers |= MOD_SHIFT;
    if (shortcut.modifiers & kModSuper) modifiers |= MOD_WIN;
    // Hot key ids of an application lie in 0x0000-0xBFFF.
    const int id = static_cast<int>(shortcut_id(shortcut) % 0xC000);
    if (!RegisterHotKey(m_window, id, modifiers, *virtual_key)) {
        const DWORD error = GetLastError();
        if (error == ERROR_HOTKEY_ALREADY_REGISTERED)
            return fail("HotKey already registered: " + describe_shortcut(shortcut));
        return fail(win32_error_text(error));
    }
    m_registered.push_back(id);
    return ok_status();
}

void HotKeyShortcut::unregister_all() {
    for (const int id : m_registered) UnregisterHotKey(m_window, id);
    m_registered.clear();
}

}  // namespace zoralt
