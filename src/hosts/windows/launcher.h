// The launcher's start-up on Windows, from process start to the running message loop, and its
// end. The page that fills the window is handed in: the web view in zoralt.exe, a plain window in
// the tests of everything around it.
#pragma once

#include <functional>
#include <memory>

#include "support/result.h"

struct HWND__;

namespace zoralt {

class Backend;

/// What fills the launcher's window.
class WindowsPage {
public:
    virtual ~WindowsPage() = default;
    /// The window's client area changed to `width` × `height` pixels. Main thread.
    virtual void resize(int width, int height) = 0;
    /// The window took the keyboard: the page is to have it. Main thread.
    virtual void focus() = 0;
};

/// Starts the page in `window` (the launcher's, hidden), answering its commands through
/// `backend`. The error text ends the program with "Failed to setup app: " + it. Main thread.
using PageStarter = std::function<Result<std::unique_ptr<WindowsPage>>(HWND__* window, Backend& backend)>;

/// Runs the launcher; answers the process's exit code. A second start hands over to the running
/// launcher and answers 0. Does not return once the window has been closed: the process ends
/// there without joining its background threads.
int run_windows_launcher(int argc, wchar_t** argv, const PageStarter& start_page);

}  // namespace zoralt
