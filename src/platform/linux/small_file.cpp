#include "platform/linux/small_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace zoralt {

std::optional<std::string> read_small_regular_file(const std::filesystem::path& path, std::size_t max_size) {
    struct stat status {};
    const auto fits = [&] { return S_ISREG(status.st_mode) && static_cast<std::size_t>(status.st_size) <= max_size; };
    if (::stat(path.c_str(), &status) != 0 || !fits()) return std::nullopt;
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOCTTY | O_NONBLOCK);
    if (fd < 0) return std::nullopt;
    std::optional<std::string> text;
    // Checked again on what was opened: the name may have been given to another file meanwhile.
    if (::fstat(fd, &status) == 0 && fits()) {
        text.emplace(static_cast<std::size_t>(status.st_size), '\0');
        std::size_t got = 0;
        while (got < text->size()) {
            const ssize_t n = ::read(fd, text->data() + got, text->size() - got);
            if (n <= 0) break;
            got += static_cast<std::size_t>(n);
        }
        text->resize(got);
    }
    ::close(fd);
    return text;
}

}  // namespace zoralt
