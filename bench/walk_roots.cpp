// The search's walk alone: walks each root given for the query, one after the other, and prints
// how many entries matched. bench/windows_walk.sh runs it on Linux and, built for Windows, under
// Wine, on the same tree.
// usage: walk_roots QUERY [ROOT...]   (no root: only the program's start, as a yardstick)
#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "services/file_walk.h"

#ifdef _WIN32
#include "platform/windows/win32_text.h"
#endif

namespace {

int walk(const std::string& query, const std::vector<std::filesystem::path>& roots) {
    std::vector<zoralt::FoundEntry> found;
    for (const auto& root : roots) zoralt::walk_root(root, query, found);
    std::printf("%zu\n", found.size());
    return 0;
}

}  // namespace

#ifdef _WIN32
int wmain(int argc, wchar_t** argv) {
    if (argc < 2) return 2;
    std::vector<std::filesystem::path> roots(argv + 2, argv + argc);
    return walk(zoralt::from_wide(argv[1]), roots);
}
#else
int main(int argc, char** argv) {
    if (argc < 2) return 2;
    std::vector<std::filesystem::path> roots(argv + 2, argv + argc);
    return walk(argv[1], roots);
}
#endif
