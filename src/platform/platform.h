// The operating system's facilities, as one bundle handed to the backend at start-up.
#pragma once

#include <memory>

#include "platform/autostart.h"
#include "platform/catalogue.h"
#include "platform/global_shortcut.h"
#include "platform/opener.h"
#include "platform/process_table.h"
#include "platform/program_starter.h"
#include "platform/save_dialog.h"
#include "platform/system_tools.h"
#include "platform/trash.h"
#include "platform/user_folders.h"

namespace zoralt {

struct Platform {
    std::unique_ptr<UserFolders> folders;
    std::unique_ptr<GlobalShortcut> shortcut;
    std::unique_ptr<Autostart> autostart;
    std::unique_ptr<Opener> opener;
    /// Gathers the installed applications; runs on the catalogue scan thread. May be empty.
    CatalogueScan catalogue_scan;
    /// Says when the catalogue should be scanned again; null where no event loop runs to watch
    /// with (zoralt-call) or nothing watches.
    std::unique_ptr<CatalogueWatch> catalogue_watch;
    std::unique_ptr<ProcessTable> processes;
    std::unique_ptr<ProgramStarter> programs;
    /// Emptied in-process where the platform's plans say so; may be null elsewhere.
    std::unique_ptr<Trash> trash;
    SystemTools system_tools;
    /// Asks where to save exported images; null where no desktop toolkit runs (zoralt-call).
    std::unique_ptr<SaveDialog> save_dialog;
};

}  // namespace zoralt
