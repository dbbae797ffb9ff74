// A whole platform of fakes, with a handle on each, for tests and the fuzzer: the backend takes
// the bundle, the test keeps the handles to script and inspect the fakes.
#pragma once

#include <filesystem>
#include <memory>
#include <utility>

#include "platform/fake/fake_platform.h"
#include "platform/fake/fake_save_dialog.h"
#include "platform/fake/fake_system.h"
#include "platform/linux/linux_power_plan.h"
#include "platform/platform.h"

namespace zoralt {

struct FakePlatform {
    Platform platform;  // handed to the backend; the pointers below stay valid as long as it lives
    FakeUserFolders* folders = nullptr;
    FakeGlobalShortcut* shortcut = nullptr;
    FakeAutostart* autostart = nullptr;
    FakeOpener* opener = nullptr;
    FakeProcessTable* processes = nullptr;
    FakeProgramStarter* programs = nullptr;
    FakeTrash* trash = nullptr;
    FakeSaveDialog* save_dialog = nullptr;
};

/// Fakes for every facility, the data folder at `data_folder`, no search roots, no catalogue,
/// and the Linux power plans (run by the fake program starter).
inline FakePlatform make_fake_platform(const std::filesystem::path& data_folder) {
    FakePlatform fake;
    const auto keep = [](auto facility, auto*& handle) {
        handle = facility.get();
        return facility;
    };
    auto folders = std::make_unique<FakeUserFolders>();
    folders->data = data_folder;
    fake.platform.folders = keep(std::move(folders), fake.folders);
    fake.platform.shortcut = keep(std::make_unique<FakeGlobalShortcut>(), fake.shortcut);
    fake.platform.autostart = keep(std::make_unique<FakeAutostart>(), fake.autostart);
    fake.platform.opener = keep(std::make_unique<FakeOpener>(), fake.opener);
    fake.platform.processes = keep(std::make_unique<FakeProcessTable>(), fake.processes);
    fake.platform.programs = keep(std::make_unique<FakeProgramStarter>(), fake.programs);
    fake.platform.trash = keep(std::make_unique<FakeTrash>(), fake.trash);
    fake.platform.save_dialog = keep(std::make_unique<FakeSaveDialog>(), fake.save_dialog);
    fake.platform.system_tools = linux_system_tools();
    return fake;
}

}  // namespace zoralt
