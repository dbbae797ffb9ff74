// The installed applications, as the platform finds them.
#pragma once

#include <functional>
#include <vector>

#include "model/search_result.h"

namespace zoralt {

/// Gathers the application catalogue once. Runs on the search service's scan thread, so it must
/// not read anything that the starting thread may change (the environment is read before it is
/// made). May throw: the catalogue is then unusable and searches skip applications.
using CatalogueScan = std::function<std::vector<SearchResult>()>;

}  // namespace zoralt
