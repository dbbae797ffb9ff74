/*
 * Converts text between UTF-8 and Windows' UTF-16 wide strings through the support UTF-16
 * routines. It builds paths from sanitized UTF-8 through char8_t, so no code page takes part, and
 * turns Win32 error codes into one-line UTF-8 messages.
 */
#include "platform/windows/win32_text.h"

#include <windows.h>

#include "support/unicode.h"
#include "support/utf16.h"

namespace zoralt {

// This lets from_wide reinterpret the wchar_t data as char16_t without copying.
static_assert(sizeof(wchar_t) == sizeof(char16_t), "Windows' wide characters are UTF-16 code units");

std::wstring to_wide(std::string_view utf8) {
    const std::u16string text = utf8_to_utf16(utf8);
    return {text.begin(), text.end()};
}

std::string from_wide(std::wstring_view wide) {
    return utf16_to_utf8(std::u16string_view(reinterpret_cast<const char16_t*>(wide.data()), wide.size()));
}

std::filesystem::path path_from_utf8(std::string_view utf8) {
    const std::string valid = sanitize_utf8(utf8);
    return std::filesystem::path(std::u8string(valid.begin(), valid.end()));
}

std::string win32_error_text(unsigned long code) {
    wchar_t* buffer = nullptr;
    // With ALLOCATE_BUFFER the system allocates the text and stores its address through the cast
    // pointer; LocalFree below releases it, and a failed call leaves it null.
    const DWORD length =
        FormatMessageW(FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS,
                       nullptr, code, 0, reinterpret_cast<wchar_t*>(&buffer), 0, nullptr);
    std::string text = length > 0 ? from_wide(std::wstring_view(buffer, length)) : std::string();
    LocalFree(buffer);
    // The system's texts end in a line break.
    text = std::string(trim_white_space(text));
    // A code the system has no text for, or whose text is only white space, gets the numbered
    // fallback.
    return text.empty() ? "Windows error " + std::to_string(code) : text;
}

std::string last_win32_error_text() { return win32_error_text(GetLastError()); }

}  // namespace zoralt
