#include "services/search_service.h"

#include <algorithm>
#include <cstdint>
#include <system_error>
#include <thread>
#include <unordered_set>

#include "services/file_kinds.h"
#include "services/file_walk.h"
#include "services/worker_pool.h"
#include "support/unicode.h"

namespace zoralt {
namespace {

constexpr std::size_t kSearchRootCount = 5;  // Desktop, Downloads, Documents, Pictures, Videos
constexpr std::size_t kResultLimit = 15;

// One application or file that matched, pointing into the lists it came from.
struct Candidate {
    std::int32_t score;
    std::size_t order;  // position after duplicates are dropped: equal scores keep it
    const SearchResult* application;
    const FoundEntry* file;

    std::string_view path() const {
        return application != nullptr ? std::string_view(application->path) : std::string_view(file->path);
    }
};

struct ScoredApplication {
    SearchResult record;
    std::int32_t score;
};

}  // namespace

SearchService::SearchService(const UserFolders& folders, CatalogueScan scan)
    : m_folders(folders),
      m_catalogue(std::make_shared<Catalogue>()),
      m_pool(std::make_unique<WorkerPool>(WorkerPool::size_for(kSearchRootCount))) {
    if (!scan) {
        m_catalogue->scanning = false;  // nothing to scan with: the catalogue stays empty
        m_catalogue->published = true;
        return;
    }
    try {
        m_catalogue->scanner = true;
        std::thread([catalogue = m_catalogue, scan = std::move(scan)] {
            std::unique_lock guard(catalogue->lock);
            while (!catalogue->closed) {
                guard.unlock();
                std::vector<SearchResult> records;
                bool scanned = true;
                try {
                    records = scan();
                } catch (...) {
                    scanned = false;  // nobody to tell: searches go on with what they had
                }
                guard.lock();
                // The whole list is replaced in one critical section, so a search sees the old
                // list or the new one, never a part.
                if (scanned) {
                    catalogue->records = std::move(records);
                    catalogue->usable = true;
                } else if (!catalogue->published) {
                    catalogue->usable = false;
                }
                catalogue->published = catalogue->published || scanned;
                catalogue->scanning = false;
                catalogue->finished_signal.notify_all();
                catalogue->request_signal.wait(guard, [&] { return catalogue->rescan_wanted || catalogue->closed; });
                catalogue->rescan_wanted = false;
                catalogue->scanning = !catalogue->closed;
            }
            // Waiters are woken once more: nothing will scan for them now.
            catalogue->finished_signal.notify_all();
        }).detach();
    } catch (const std::system_error&) {
        m_catalogue->scanner = false;
        m_catalogue->scanning = false;  // no thread to scan with: the catalogue stays empty
    }
}

SearchService::~SearchService() {
    {
        std::lock_guard guard(m_catalogue->lock);
        m_catalogue->closed = true;
    }
    m_catalogue->request_signal.notify_all();
}

std::vector<SearchResult> SearchService::search_computer(std::string_view query) const {
    const std::string_view trimmed = trim_white_space(query);
    if (trimmed.empty()) return {};
    const std::string lower_query = to_lower(trimmed);

    std::vector<ScoredApplication> applications;
    {
        std::lock_guard guard(m_catalogue->lock);
        if (m_catalogue->usable) {
            for (const auto& record : m_catalogue->records) {
                auto score = match_score(ResultSource::application, to_lower(record.name), lower_query);
                // Keywords only count for an application whose name does not match.
                if (score == 0) {
                    for (const auto& keyword : record.keywords) {
                        score = std::max(
                            score, match_score(ResultSource::application_keyword, to_lower(keyword), lower_query));
                    }
                }
                if (score > 0) applications.push_back(ScoredApplication{record, score});
            }
        }
    }

    const auto roots = m_folders.search_roots();
    std::vector<std::vector<FoundEntry>> found(roots.size());
    std::vector<std::function<void()>> walks;
    walks.reserve(roots.size());
    for (std::size_t i = 0; i < roots.size(); ++i) {
        walks.emplace_back([&, i] { walk_root(roots[i], lower_query, found[i]); });
    }
    m_pool->run_all(walks);

    // Applications first, then each root's finds in root order, whichever walk ended first.
    std::size_t total = applications.size();
    for (const auto& list : found) total += list.size();
    std::vector<Candidate> candidates;
    candidates.reserve(total);
    std::unordered_set<std::string_view> seen_paths;
    seen_paths.reserve(total);
    const auto add = [&](Candidate candidate) {
        if (!seen_paths.insert(candidate.path()).second) return;  // the first with a path wins
        candidate.order = candidates.size();
        candidates.push_back(candidate);
    };
    for (const auto& application : applications) add(Candidate{application.score, 0, &application.record, nullptr});
    for (const auto& list : found) {
        for (const auto& entry : list) add(Candidate{entry.score, 0, nullptr, &entry});
    }

    // A stable sort by score, cut to the limit: ties are broken by the order above.
    const auto kept = std::min(candidates.size(), kResultLimit);
    std::partial_sort(candidates.begin(), candidates.begin() + static_cast<std::ptrdiff_t>(kept), candidates.end(),
                      [](const Candidate& a, const Candidate& b) {
                          return a.score != b.score ? a.score > b.score : a.order < b.order;
                      });

    // Metadata only for what is returned: neither rank nor duplicates depend on it.
    std::vector<SearchResult> results;
    results.reserve(kept);
    for (std::size_t i = 0; i < kept; ++i) {
        const auto& candidate = candidates[i];
        results.push_back(candidate.application != nullptr ? *candidate.application
                                                           : describe_found_entry(*candidate.file));
    }
    return results;
}

void SearchService::rescan_catalogue() {
    {
        std::lock_guard guard(m_catalogue->lock);
        if (!m_catalogue->scanner || m_catalogue->closed) return;
        m_catalogue->rescan_wanted = true;
    }
    m_catalogue->request_signal.notify_all();
}

void SearchService::wait_for_catalogue() const {
    std::unique_lock guard(m_catalogue->lock);
    m_catalogue->finished_signal.wait(
        guard, [this] { return m_catalogue->closed || (!m_catalogue->scanning && !m_catalogue->rescan_wanted); });
}

}  // namespace zoralt
