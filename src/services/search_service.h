// Finding applications and the user's files by name.
#pragma once

#include <condition_variable>
#include <functional>
#include <memory>
#include <mutex>
#include <string_view>
#include <vector>

#include "model/search_result.h"
#include "platform/catalogue.h"
#include "platform/user_folders.h"

namespace zoralt {

class WorkerPool;

class SearchService {
public:
    using CatalogueScan = zoralt::CatalogueScan;

    /// Starts `scan` on a thread of its own and returns at once. The thread is never joined: it
    /// publishes the catalogue once, under the catalogue lock, and ends. A scan that throws
    /// publishes nothing and leaves the catalogue unusable (searches then skip applications).
    SearchService(const UserFolders& folders, CatalogueScan scan);
    ~SearchService();

    SearchService(const SearchService&) = delete;
    SearchService& operator=(const SearchService&) = delete;

    /// At most 15 records, best first: applications from the catalogue, then files and folders
    /// found by walking the search roots in parallel. Empty for a blank query.
    std::vector<SearchResult> search_computer(std::string_view query) const;

    /// Blocks until the catalogue scan has finished (published or failed).
    void wait_for_catalogue() const;

private:
    struct Catalogue {
        std::mutex lock;
        std::condition_variable finished_signal;
        std::vector<SearchResult> records;
        bool finished = false;
        bool usable = true;
    };

    const UserFolders& m_folders;
    std::shared_ptr<Catalogue> m_catalogue;  // shared with the scan thread, which may outlive us
    std::unique_ptr<WorkerPool> m_pool;
};

}  // namespace zoralt
