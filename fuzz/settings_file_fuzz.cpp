// The settings file on any bytes: the settings read it as a valid record or as the defaults,
// never a crash; whatever they read is saved and read back without a loss, and a saved file
// survives the next load and save byte for byte.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "model/app_config.h"
#include "platform/fake/fake_platform.h"
#include "platform/file_system.h"
#include "services/settings.h"
#include "services/shortcut_registrar.h"
#include "support/files.h"
#include "support/fuzz_home.h"

namespace {

struct SettingsOnFakes {
    zoralt::FakeUserFolders folders;
    zoralt::FakeGlobalShortcut shortcut;
    zoralt::FakeAutostart autostart;
    zoralt::ShortcutRegistrar registrar{shortcut};
    zoralt::Settings settings{folders, registrar, autostart};

    SettingsOnFakes() {
        folders.data = zoralt::fuzzing::fuzz_home() / "data";
        std::filesystem::create_directories(*folders.data);
    }
};

SettingsOnFakes& fakes() {
    static SettingsOnFakes instance;
    return instance;
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    fakes();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using namespace zoralt;
    using fuzzing::require;
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    Settings& settings = fakes().settings;
    const auto path = *settings.file_path();

    require(replace_file(path, text).ok(), "cannot write the input file");
    const AppConfig loaded = settings.load();
    const auto parsed = parse_config_file(text);
    require(loaded == parsed.value_or(AppConfig{}), "the settings read something other than the file or the defaults");

    // The record's own rendering must read back as the same record.
    const std::string rendered = render_config_file(loaded);
    require(parse_config_file(rendered) == loaded, "a rendered settings file does not read back");

    // Saving through the settings needs a shortcut the registrar takes; what it writes must then
    // be exactly the rendering, and load and save again without a changed byte.
    if (!settings.update_config(loaded)) return 0;
    const auto saved = read_file(path);
    require(saved && *saved == rendered, "the saved settings file is not the record's rendering");
    require(settings.load() == loaded, "the saved settings read back as another record");
    require(settings.update_config(settings.load()).ok(), "a saved record could not be saved again");
    require(read_file(path) == saved, "a load-save round trip changed the settings file");
    return 0;
}
