// The launcher's start-up, from process start to the running event loop, and its end.
#pragma once

namespace zoralt {

/// Runs the desktop launcher; answers the process's exit code. A second start hands over to the
/// running instance and answers 0. Does not return once the window has been closed: the process
/// ends there without joining its background threads.
int run_launcher(int argc, char** argv);

}  // namespace zoralt
