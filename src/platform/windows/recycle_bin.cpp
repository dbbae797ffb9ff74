#include "platform/windows/recycle_bin.h"

#include <windows.h>
// after windows.h
#include <shellapi.h>

#include <optional>
#include <string>

#include "platform/windows/win32_text.h"

namespace zoralt {

namespace {

// How many items the bins of every drive hold; nothing when the shell cannot say.
std::optional<long long> items_in_bin() {
    SHQUERYRBINFO info{};
    info.cbSize = sizeof(info);
    if (FAILED(SHQueryRecycleBinW(nullptr, &info))) return std::nullopt;
    return info.i64NumItems;
}

}  // namespace

Status RecycleBin::empty() {
    // The shell answers an error for a bin that is already empty: ask first.
    if (items_in_bin() == 0) return ok_status();
    const HRESULT result =
        SHEmptyRecycleBinW(nullptr, nullptr, SHERB_NOCONFIRMATION | SHERB_NOPROGRESSUI | SHERB_NOSOUND);
    const auto left = items_in_bin().value_or(0);
    const std::string stayed =
        std::to_string(left) + (left == 1 ? " item stayed" : " items stayed") + " in the recycle bin";
    if (SUCCEEDED(result)) return left == 0 ? ok_status() : fail(stayed);
    const std::string reason = win32_error_text(static_cast<unsigned long>(result));
    return fail(left > 0 ? stayed + ": " + reason : reason);
}

}  // namespace zoralt
