// A Win32 handle that is closed with its scope.
#pragma once

#include <windows.h>

namespace zoralt {

class Win32Handle {
public:
    Win32Handle() = default;
    explicit Win32Handle(HANDLE handle) : m_handle(handle) {}
    Win32Handle(const Win32Handle&) = delete;
    Win32Handle& operator=(const Win32Handle&) = delete;
    ~Win32Handle() { close(); }

    /// Whether it holds a handle: Win32 calls fail with null or with INVALID_HANDLE_VALUE,
    /// depending on the call.
    bool ok() const { return m_handle != nullptr && m_handle != INVALID_HANDLE_VALUE; }
    HANDLE get() const { return m_handle; }
    /// For calls that give a handle through a pointer; the place must be empty.
    HANDLE* out() { return &m_handle; }

    /// Closes the handle held now and holds `handle` instead.
    void reset(HANDLE handle = nullptr) {
        close();
        m_handle = handle;
    }
    /// Closes it; false when the system reported a failure (a write-back failing at the close).
    bool close() {
        const bool closed = !ok() || CloseHandle(m_handle) != 0;
        m_handle = nullptr;
        return closed;
    }

private:
    HANDLE m_handle = nullptr;
};

}  // namespace zoralt
