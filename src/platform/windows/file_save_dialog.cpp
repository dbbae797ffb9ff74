/*
 * Shows the Windows save dialog through COM. The filters become wide name and pattern texts,
 * handed over with the first one selected, and the default name is set. Once Show returns, the
 * chosen shell item is read back as a file-system path. Any failing COM call answers nothing, and
 * each interface is released by ComPointer when its scope ends.
 */
#include "platform/windows/file_save_dialog.h"

#include <windows.h>
// after windows.h
#include <shobjidl.h>

#include "platform/windows/win32_text.h"

namespace zoralt {

namespace {

// A COM interface pointer released with its scope.
template <class Interface>
class ComPointer {
public:
    // Copying is deleted so that two owners never release the same interface.
    ComPointer() = default;
    ComPointer(const ComPointer&) = delete;
    ComPointer& operator=(const ComPointer&) = delete;
    ~ComPointer() {
        if (m_pointer != nullptr) m_pointer->Release();
    }
    Interface* operator->() const { return m_pointer; }
    // Gives COM the slot to fill. It should be empty, since a pointer already there would be
    // overwritten without a release.
    Interface** out() { return &m_pointer; }
    explicit operator bool() const { return m_pointer != nullptr; }

private:
    Interface* m_pointer = nullptr;
};

}  // namespace

std::optional<std::filesystem::path> FileSaveDialog::ask_save_path(const std::vector<SaveFilter>& filters,
                                                                   const std::string& default_name) {
    ComPointer<IFileSaveDialog> dialog;
    // In-process creation needs COM initialised on this thread. A failure answers nothing rather
    // than an error.
    if (FAILED(CoCreateInstance(CLSID_FileSaveDialog, nullptr, CLSCTX_INPROC_SERVER, IID_IFileSaveDialog,
                                reinterpret_cast<void**>(dialog.out())))) {
        return std::nullopt;
    }
    // The texts must outlive the calls that take pointers to them.
    std::vector<std::wstring> names;
    std::vector<std::wstring> patterns;
    for (const auto& filter : filters) {
        names.push_back(to_wide(filter.name));
        std::wstring pattern;
        for (const auto& extension : filter.extensions) {
            // Example: extensions {"jpg", "jpeg"} give the pattern *.jpg;*.jpeg.
            if (!pattern.empty()) pattern += L';';
            pattern += L"*." + to_wide(extension);
        }
        patterns.push_back(std::move(pattern));
    }
    std::vector<COMDLG_FILTERSPEC> file_types;
    // Built only once both vectors are complete, since growing them could move the strings whose
    // pointers are taken here.
    for (size_t i = 0; i < filters.size(); ++i) file_types.push_back({names[i].c_str(), patterns[i].c_str()});
    if (!file_types.empty()) {
        dialog->SetFileTypes(static_cast<UINT>(file_types.size()), file_types.data());
        // The index counts from 1, so 1 selects the first filter.
        dialog->SetFileTypeIndex(1);
    }
    // The temporary wide text lives until the end of this statement, which covers the call.
    dialog->SetFileName(to_wide(default_name).c_str());
    if (FAILED(dialog->Show(m_owner))) return std::nullopt;  // cancelled, or no dialog here

    ComPointer<IShellItem> item;
    if (FAILED(dialog->GetResult(item.out()))) return std::nullopt;
    PWSTR chosen = nullptr;
    // An item with no file-system path fails here and answers nothing.
    if (FAILED(item->GetDisplayName(SIGDN_FILESYSPATH, &chosen))) return std::nullopt;
    std::filesystem::path path(std::wstring{chosen});
    // The shell allocated the name with the COM task allocator. It is freed after the path has
    // copied it.
    CoTaskMemFree(chosen);
    return path;
}

}  // namespace zoralt
