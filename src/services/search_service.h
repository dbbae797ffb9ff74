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

    /// Starts `scan` on a catalogue thread of its own and returns at once. The thread is never
    /// joined: it publishes each list it scans in one step, under the catalogue lock, then waits
    /// for rescan_catalogue() and ends once this service is gone. A first scan that throws leaves
    /// the catalogue unusable (searches then skip applications); a later one that throws keeps
    /// the list published before.
    SearchService(const UserFolders& folders, CatalogueScan scan);
    ~SearchService();

    SearchService(const SearchService&) = delete;
    SearchService& operator=(const SearchService&) = delete;

    /// At most 15 records, best first: applications from the catalogue, then files and folders
    /// found by walking the search roots in parallel; applications found only by a keyword come
    /// after every name that matches. Empty for a blank query.
    std::vector<SearchResult> search_computer(std::string_view query) const;

    /// Asks the catalogue thread to scan again, for applications installed or removed since.
    /// Returns at once. Calls made before the thread starts its next scan share that one scan, so
    /// a burst of changes costs one scan after the running one. Any thread.
    void rescan_catalogue();

    /// Blocks until every scan asked for so far has finished (published or failed).
    void wait_for_catalogue() const;

private:
    struct Catalogue {
        std::mutex lock;
        std::condition_variable finished_signal;  // a scan has ended
        std::condition_variable request_signal;   // a rescan is wanted, or the service is gone
        std::vector<SearchResult> records;
        bool scanner = false;  // a catalogue thread runs
        bool scanning = true;  // the first scan starts with the service
        bool rescan_wanted = false;
        bool published = false;
        bool usable = true;
        bool closed = false;
    };

    const UserFolders& m_folders;
    std::shared_ptr<Catalogue> m_catalogue;  // shared with the scan thread, which may outlive us
    std::unique_ptr<WorkerPool> m_pool;
};

}  // namespace zoralt
