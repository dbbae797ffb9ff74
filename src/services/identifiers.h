// Fresh identifiers for history entries and snippets.
#pragma once

#include <string>

namespace zoralt {

/// A fresh version 4 UUID from the system's cryptographic random source. Any thread.
std::string new_uuid_v4();

}  // namespace zoralt
