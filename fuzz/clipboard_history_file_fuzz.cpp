// The clipboard-history file on any bytes: the history reads it as its entries or as an empty
// history, never a crash; the entries are saved and read back without a loss, and a saved file
// survives the next load and save byte for byte.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "model/package_info.h"
#include "model/record_json.h"
#include "platform/file_system.h"
#include "services/clipboard_history.h"
#include "support/files.h"
#include "support/fuzz_home.h"
#include "support/strict_json.h"

namespace zoralt {
namespace {

const std::filesystem::path& history_file() {
    static const auto path = [] {
        const auto folder = fuzzing::fuzz_home() / "data";
        std::filesystem::create_directories(folder);
        return folder / kClipboardFileName;
    }();
    return path;
}

// An id none of the entries has: removing it changes nothing but makes the history save.
std::string unused_id(const std::vector<ClipboardItem>& items) {
    std::string id = "unused";
    while (std::any_of(items.begin(), items.end(), [&](const ClipboardItem& item) { return item.id == id; })) id += '-';
    return id;
}

// Loads the file and saves it again; answers the entries it loaded and the bytes it saved.
std::pair<std::vector<ClipboardItem>, std::string> load_and_save() {
    ClipboardHistory history(history_file());
    auto items = history.items();
    fuzzing::require(history.remove(unused_id(items)).ok(), "the history could not be saved");
    auto saved = read_file(history_file());
    fuzzing::require(saved.has_value(), "the history saved no file");
    return {std::move(items), std::move(*saved)};
}

}  // namespace
}  // namespace zoralt

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    zoralt::history_file();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using namespace zoralt;
    using fuzzing::require;
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    require(replace_file(history_file(), text).ok(), "cannot write the input file");

    const auto [loaded, saved] = load_and_save();
    std::vector<ClipboardItem> expected;
    if (const auto document = parse_strict_json(text))
        if (auto items = clipboard_items_from_json(*document)) expected = std::move(*items);
    require(loaded == expected, "the history read something other than the file's entries or nothing");
    require(saved == render_record_file(loaded), "the saved history is not the entries' rendering");

    const auto [reloaded, saved_again] = load_and_save();
    require(reloaded == loaded, "the saved history reads back as other entries");
    require(saved_again == saved, "a load-save round trip changed the history file");
    return 0;
}
