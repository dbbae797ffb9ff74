// The installed applications, as the platform finds them, and word of when they change.
#pragma once

#include <functional>
#include <vector>

#include "model/search_result.h"

namespace zoralt {

/// Gathers the application catalogue once. Runs on the search service's catalogue thread, once at
/// start and again after each change, so it must not read anything that the starting thread may
/// change: the folders come from the environment before it is made. (GIO's entry reader still
/// reads PATH and the language variables there; once threads run, the launcher only unsets
/// variables, which frees nothing a reader holds.) May throw: the catalogue then keeps what it
/// had (nothing, the first time: searches skip applications).
using CatalogueScan = std::function<std::vector<SearchResult>()>;

/// Tells the catalogue's keeper that applications were installed, removed or changed.
class CatalogueWatch {
public:
    virtual ~CatalogueWatch() = default;

    /// Starts watching; `changed` is called, on the thread that called start() and while that
    /// thread runs the platform's event loop, after each change (several changes may come as one
    /// call). Called once. Nothing is called once the watch is destroyed.
    virtual void start(std::function<void()> changed) = 0;
};

}  // namespace zoralt
