// A Unix socket a test holds itself at the single-instance path: a running launcher that has
// stopped answering, as a second start or zoralt-call meets it.
#pragma once

#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <cstring>
#include <filesystem>
#include <stdexcept>

namespace zoralt::testing {

class StaleListener {
public:
    /// Listens at `path` (its folder made owner-only) with room for `backlog` waiting connections,
    /// and accepts none until accept_one().
    StaleListener(const std::filesystem::path& path, int backlog) {
        std::filesystem::create_directories(path.parent_path());
        std::filesystem::permissions(path.parent_path(), std::filesystem::perms::owner_all);
        std::strcpy(m_address.sun_path, path.c_str());
        m_fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
        if (m_fd < 0 || ::bind(m_fd, address(), sizeof m_address) != 0 || ::listen(m_fd, backlog) != 0)
            throw std::runtime_error("cannot listen at " + path.string());
    }
    ~StaleListener() { ::close(m_fd); }
    StaleListener(const StaleListener&) = delete;
    StaleListener& operator=(const StaleListener&) = delete;

    /// Takes the next waiting connection; its descriptor, or -1.
    int accept_one() { return ::accept4(m_fd, nullptr, nullptr, SOCK_CLOEXEC); }
    /// Connects to itself and keeps the connection waiting, filling one place of the backlog.
    int occupy_a_place() {
        const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
        return ::connect(fd, address(), sizeof m_address) == 0 ? fd : -1;
    }

private:
    const sockaddr* address() const { return reinterpret_cast<const sockaddr*>(&m_address); }

    sockaddr_un m_address{AF_UNIX, {}};
    int m_fd = -1;
};

}  // namespace zoralt::testing
