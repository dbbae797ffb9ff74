// The rules of the process list: records and their memory texts, the filter, the order, the
// name rule of "kill by name".
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/process_table.h"
#include "platform/program_starter.h"
#include "support/json.h"

namespace zoralt {

/// One running process as the page receives it.
struct ProcessInfo {
    std::uint32_t pid = 0;
    std::string name;        // valid UTF-8
    double memory_mb = 0.0;  // bytes / 1,048,576, unrounded
    std::string memory_str;

    friend bool operator==(const ProcessInfo&, const ProcessInfo&) = default;
};

Json to_json(const ProcessInfo& process);

/// "0.5 MB", "1024.0 MB", "1.00 GB": one decimal in MB below 1024 MB, else two decimals in GB.
/// The decimals are the correctly rounded value of the double, ties to even.
std::string memory_string(double memory_mb);

/// The record of a snapshot entry; a name that is not UTF-8 gets U+FFFD for its bad bytes.
ProcessInfo process_info(const ProcessEntry& entry);

/// Processes the list never shows: those without a name and the system's own entries.
bool is_hidden_process(const ProcessEntry& entry);

/// At most 20 records, most memory first (equal amounts keep the snapshot's order), of the
/// entries that are not hidden and, given a query that is not blank, whose lower-cased name
/// contains the query trimmed and lower-cased.
std::vector<ProcessInfo> select_processes(const std::vector<ProcessEntry>& snapshot,
                                          const std::optional<std::string>& query);

/// The name that "kill by name" compares: trimmed and lower-cased.
std::string process_name_key(std::string_view name);

/// Whether a process whose lower-cased name is `lower_name` is one "kill by name" with the key
/// `key` ends: the names are equal, or equal once every ".exe" is removed from both. So
/// "chrome" and "chrome.exe" reach the same processes.
bool names_same_process(std::string_view lower_name, std::string_view key);

}  // namespace zoralt
