// Acting for a while as an ordinary user, so that a test run as root meets the refusals that root
// never does (a folder it may not write, a process it may not signal).
#pragma once

#include <unistd.h>

namespace zoralt::testing {

/// While it lives, this whole process acts as the user "nobody", when it runs as root: its real
/// and effective ids change and the saved ones stay root's, which is what brings them back. An
/// ordinary user stays who they are (and is refused the same things anyway).
class ActAsNobody {
public:
    static constexpr uid_t kNobody = 65534;

    ActAsNobody() : m_switched(::geteuid() == 0) {
        if (!m_switched) return;
        if (::setresgid(kNobody, kNobody, 0) != 0) {
            m_switched = false;
        } else if (::setresuid(kNobody, kNobody, 0) != 0) {
            m_switched = false;
            (void)::setresgid(0, 0, 0);
        }
    }
    ~ActAsNobody() {
        if (!m_switched) return;
        // The saved id lets the user back to root; the group follows once root again.
        if (::setresuid(0, 0, 0) != 0 || ::setresgid(0, 0, 0) != 0) ::_exit(3);
    }
    ActAsNobody(const ActAsNobody&) = delete;
    ActAsNobody& operator=(const ActAsNobody&) = delete;

    /// Whether the process runs as nobody now (false for an ordinary user, or if switching failed).
    bool switched() const { return m_switched; }

private:
    bool m_switched;
};

}  // namespace zoralt::testing
