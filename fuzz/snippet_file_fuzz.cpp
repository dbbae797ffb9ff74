// The snippets file on any bytes: the store reads it as its snippets or, when it is missing or
// broken, as the two default snippets, never a crash; the snippets are saved and read back
// without a loss, and a saved file survives the next load and save byte for byte.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "model/package_info.h"
#include "model/record_json.h"
#include "platform/file_system.h"
#include "services/snippet_store.h"
#include "support/files.h"
#include "support/fuzz_home.h"
#include "support/strict_json.h"

namespace zoralt {
namespace {

const std::filesystem::path& snippets_file() {
    static const auto path = [] {
        const auto folder = fuzzing::fuzz_home() / "data";
        std::filesystem::create_directories(folder);
        return folder / kSnippetsFileName;
    }();
    return path;
}

// A fixed clock and counted ids keep every run of an input the same.
SnippetStore open_store() {
    return SnippetStore(
        snippets_file(), [] { return std::int64_t{1700000000000}; },
        [counter = 0]() mutable { return "00000000-0000-4000-8000-" + std::to_string(100000000000 + ++counter); });
}

// An id none of the snippets has: removing it changes nothing but makes the store save.
std::string unused_id(const std::vector<SnippetItem>& items) {
    std::string id = "unused";
    while (std::any_of(items.begin(), items.end(), [&](const SnippetItem& item) { return item.id == id; })) id += '-';
    return id;
}

// Loads the file and saves it again; answers the snippets it loaded and the bytes it saved.
std::pair<std::vector<SnippetItem>, std::string> load_and_save() {
    SnippetStore store = open_store();
    auto items = store.items();
    fuzzing::require(store.remove(unused_id(items)).ok(), "the store could not be saved");
    auto saved = read_file(snippets_file());
    fuzzing::require(saved.has_value(), "the store saved no file");
    return {std::move(items), std::move(*saved)};
}

}  // namespace
}  // namespace zoralt

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    zoralt::snippets_file();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using namespace zoralt;
    using fuzzing::require;
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    require(replace_file(snippets_file(), text).ok(), "cannot write the input file");

    const auto [loaded, saved] = load_and_save();
    std::optional<std::vector<SnippetItem>> expected;
    if (const auto document = parse_strict_json(text)) expected = snippets_from_json(*document);
    if (expected) {
        require(loaded == *expected, "the store read something other than the file's snippets");
    } else {
        require(loaded.size() == 2 && loaded[0].trigger == "!email" && loaded[1].trigger == "!zoom",
                "a broken snippets file did not give the two default snippets");
    }
    require(saved == render_record_file(loaded), "the saved snippets are not their rendering");

    const auto [reloaded, saved_again] = load_and_save();
    require(reloaded == loaded, "the saved snippets read back as others");
    require(saved_again == saved, "a load-save round trip changed the snippets file");
    return 0;
}
