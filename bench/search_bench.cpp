// search_computer on a generated home tree. Set ZORALT_BENCH_TREE to a folder holding Desktop,
// Downloads, Documents, Pictures and Videos (bench/search_vs_fd.sh makes one).
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <string>

#include "services/search_service.h"

namespace zoralt {
namespace {

class BenchTreeFolders : public UserFolders {
public:
    explicit BenchTreeFolders(std::filesystem::path tree) : m_tree(std::move(tree)) {}

    std::optional<std::filesystem::path> data_folder() const override { return std::nullopt; }

    std::vector<std::filesystem::path> search_roots() const override {
        return {m_tree / "Desktop", m_tree / "Downloads", m_tree / "Documents", m_tree / "Pictures", m_tree / "Videos"};
    }

private:
    std::filesystem::path m_tree;
};

void search(benchmark::State& state, const char* query) {
    const char* tree = std::getenv("ZORALT_BENCH_TREE");
    if (tree == nullptr || *tree == '\0') {
        state.SkipWithError("ZORALT_BENCH_TREE is not set: point it at a generated home tree");
        return;
    }
    const BenchTreeFolders folders(tree);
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
