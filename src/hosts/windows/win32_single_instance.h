// One launcher per user session on Windows: a named mutex tells a later start that the launcher
// runs, and a hidden window of the running launcher receives the later start's folder and
// arguments (WM_COPYDATA).
#pragma once

#include <functional>
#include <string>
#include <string_view>

struct HWND__;
struct HINSTANCE__;

namespace zoralt {

class Win32SingleInstance {
public:
    enum class Outcome {
        First,       // this process holds the mutex: the launcher
        HandedOver,  // another launcher runs and has been given `second_start_text`: end with 0
        Unreached,   // another launcher holds the mutex but has no window to hand over to: go on
                     // as a launcher, without a window of our own for later starts
        Unanswered,  // the other launcher's window did not take the text (hung): end with an error
    };

    /// Takes the mutex "app.kelvane.zoralt-sim", or hands `second_start_text` ("{cwd}|{args}")
    /// to the window of the launcher that holds it. Main thread, before any window of ours.
    explicit Win32SingleInstance(std::string_view second_start_text);
    ~Win32SingleInstance();
    Win32SingleInstance(const Win32SingleInstance&) = delete;
    Win32SingleInstance& operator=(const Win32SingleInstance&) = delete;

    Outcome outcome() const { return m_outcome; }

    /// Makes the hidden window that later starts find (class "app.kelvane.zoralt-sic", title
    /// "app.kelvane.zoralt-siw"); it calls `second_start` with their text, on this thread, from
    /// its message loop. Only for the First outcome; Main thread.
    void serve(std::function<void(std::string_view text)> second_start);

    /// Destroys the window and releases the mutex.
    void close();

private:
    friend struct InstanceWindow;
    Outcome m_outcome = Outcome::First;
    void* m_mutex = nullptr;
    HWND__* m_window = nullptr;
    std::function<void(std::string_view)> m_second_start;
};

}  // namespace zoralt
