// A save dialog that answers from the test's script and records what it was shown.
#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "platform/save_dialog.h"

namespace zoralt {

class FakeSaveDialog : public SaveDialog {
public:
    struct Shown {
        std::vector<SaveFilter> filters;
        std::string default_name;
    };

    std::optional<std::filesystem::path> answer;  // nothing: the user cancels
    std::vector<Shown> shown;

    std::optional<std::filesystem::path> ask_save_path(const std::vector<SaveFilter>& filters,
                                                       const std::string& default_name) override {
        shown.push_back({filters, default_name});
        return answer;
    }
};

}  // namespace zoralt
