// search_computer on a generated home tree. Set ZORALT_BENCH_TREE to a folder holding Desktop,
// Downloads, Documents, Pictures and Videos (bench/search_vs_fd.sh makes one).
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <string>

#include "platform/fake/fake_platform.h"
#include "services/search_service.h"

namespace zoralt {
namespace {

void search(benchmark::State& state, const char* query) {
    const char* tree = std::getenv("ZORALT_BENCH_TREE");
    if (tree == nullptr || *tree == '\0') {
        state.SkipWithError("ZORALT_BENCH_TREE is not set: point it at a generated home tree");
        return;
    }
    FakeUserFolders folders;
    for (const char* root : {"Desktop", "Downloads", "Documents", "Pictures", "Videos"})
        folders.roots.push_back(std::filesystem::path(tree) / root);
    const SearchService service(folders, nullptr);
    std::size_t results = 0;
    for (auto _ : state) {
        auto found = service.search_computer(query);
        results = found.size();
        benchmark::DoNotOptimize(found);
    }
    state.counters["results"] = static_cast<double>(results);
}

// The everyday query, and a one-letter one that matches most of the tree.
BENCHMARK_CAPTURE(search, report, "report")->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK_CAPTURE(search, one_letter, "e")->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace
}  // namespace zoralt

BENCHMARK_MAIN();
