/*
 * Turns process-table entries into the records the page receives, and holds the name rule that
 * "kill by name" applies. select_processes drops hidden entries, keeps those whose lower-cased
 * name contains the filter, orders by memory and cuts to the limit before building any memory
 * text, so at most twenty strings are formatted. process_name_key and names_same_process both work
 * on trimmed, lower-cased text, and the ".exe" stripping is case-sensitive.
 */
#include "services/process_rules.h"

#include <algorithm>
#include <array>

#include "support/number_text.h"
#include "support/unicode.h"

namespace zoralt {
namespace {

constexpr std::size_t kProcessLimit = 20;
constexpr double kBytesPerMb = 1024.0 * 1024.0;
constexpr std::string_view kExe = ".exe";

// Removes every ".exe", not only a trailing one: "a.exe.exe" becomes "a" and "chrome.exe" becomes
// "chrome".
std::string without_exe(std::string_view text) {
    std::string out;
    out.reserve(text.size());
    for (std::size_t i = 0; i < text.size();) {
        if (text.substr(i).starts_with(kExe)) {
            i += kExe.size();
        } else {
            out.push_back(text[i++]);
        }
    }
    return out;
}

}  // namespace

Json to_json(const ProcessInfo& process) {
    Json json = Json::object();
    json["pid"] = process.pid;
    json["name"] = process.name;
    json["memory_mb"] = process.memory_mb;
    json["memory_str"] = process.memory_str;
    return json;
}

std::string memory_string(double memory_mb) {
    // The threshold is tested before rounding, so 1023.96 MB gives "1024.0 MB" while 1536 MB gives
    // "1.50 GB".
    if (memory_mb >= 1024.0) return format_fixed(memory_mb / 1024.0, 2, " GB");
    return format_fixed(memory_mb, 1, " MB");
}

ProcessInfo process_info(const ProcessEntry& entry) {
    ProcessInfo info;
    info.pid = entry.pid;
    info.name = sanitize_utf8(entry.name);
    // 524288 bytes gives 0.5, shown as "0.5 MB".
    info.memory_mb = static_cast<double>(entry.memory_bytes) / kBytesPerMb;
    info.memory_str = memory_string(info.memory_mb);
    return info;
}

bool is_hidden_process(const ProcessEntry& entry) { return entry.name.empty() || entry.system; }

std::vector<ProcessInfo> select_processes(const std::vector<ProcessEntry>& snapshot,
                                          const std::optional<std::string>& query) {
    // A missing, empty or all-white-space query leaves the filter empty, which keeps every shown
    // entry.
    const std::string filter = query ? to_lower(trim_white_space(*query)) : std::string();
    std::vector<ProcessInfo> records;
    for (const auto& entry : snapshot) {
        if (is_hidden_process(entry)) continue;
        std::string name = sanitize_utf8(entry.name);
        if (!filter.empty() && to_lower(name).find(filter) == std::string::npos) continue;
        records.push_back(
            ProcessInfo{entry.pid, std::move(name), static_cast<double>(entry.memory_bytes) / kBytesPerMb, {}});
    }
    // Stable, so entries with equal memory keep their snapshot order.
    std::stable_sort(records.begin(), records.end(),
                     [](const ProcessInfo& a, const ProcessInfo& b) { return a.memory_mb > b.memory_mb; });
    if (records.size() > kProcessLimit) records.resize(kProcessLimit);
    // Only the records that are sent get their text.
    for (auto& record : records) record.memory_str = memory_string(record.memory_mb);
    return records;
}

std::string process_name_key(std::string_view name) { return to_lower(trim_white_space(name)); }

bool names_same_process(std::string_view lower_name, std::string_view key) {
    // The first comparison is a quick path; otherwise "chrome" and "chrome.exe" both reduce to
    // "chrome".
    return lower_name == key || without_exe(lower_name) == without_exe(key);
}

}  // namespace zoralt
