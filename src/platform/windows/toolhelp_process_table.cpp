/*
 * Lists running processes from a Toolhelp snapshot, giving each one's working set read through its
 * own limited handle. It also ends a process by id. Before and after TerminateProcess, the process
 * is checked for having already exited, so such a process is reported as gone rather than as a
 * failure.
 */
#include "platform/windows/toolhelp_process_table.h"

#include <windows.h>
// after windows.h
#include <psapi.h>
#include <tlhelp32.h>

#include "platform/windows/win32_handle.h"
#include "platform/windows/win32_text.h"

namespace zoralt {

namespace {

// Returns 0 when the process cannot be opened with limited rights or its counters cannot be read.
std::uint64_t working_set(DWORD pid) {
    Win32Handle process(OpenProcess(PROCESS_QUERY_LIMITED_INFORMATION, FALSE, pid));
    if (!process.ok()) return 0;
    PROCESS_MEMORY_COUNTERS counters{};
    counters.cb = sizeof(counters);
    if (!GetProcessMemoryInfo(process.get(), &counters, sizeof(counters))) return 0;
    return counters.WorkingSetSize;
}

}  // namespace

std::vector<ProcessEntry> ToolhelpProcessTable::list_processes() {
    std::vector<ProcessEntry> entries;
    Win32Handle snapshot(CreateToolhelp32Snapshot(TH32CS_SNAPPROCESS, 0));
    if (!snapshot.ok()) return entries;
    PROCESSENTRY32W entry{};
    entry.dwSize = sizeof(entry);
    // Process32FirstW fills the first entry, and each Process32NextW overwrites the same structure
    // until it returns FALSE.
    for (BOOL more = Process32FirstW(snapshot.get(), &entry); more; more = Process32NextW(snapshot.get(), &entry)) {
        entries.push_back(ProcessEntry{
            .pid = entry.th32ProcessID,
            .name = from_wide(entry.szExeFile),
            .memory_bytes = working_set(entry.th32ProcessID),
            .system = entry.th32ProcessID == 0 || entry.th32ProcessID == 4,
        });
    }
    return entries;
}

Result<KillOutcome> ToolhelpProcessTable::kill(std::uint32_t pid) {
    // SYNCHRONIZE is required for the zero-timeout waits below, which test whether the process has
    // ended.
    Win32Handle process(OpenProcess(PROCESS_TERMINATE | SYNCHRONIZE, FALSE, pid));
    if (!process.ok()) {
        const DWORD error = GetLastError();
        // OpenProcess gives ERROR_INVALID_PARAMETER when the id names no process.
        if (error == ERROR_INVALID_PARAMETER) return KillOutcome::already_gone;
        return fail(win32_error_text(error));
    }
    // A process that has ended but is still held open by someone keeps its id.
    if (WaitForSingleObject(process.get(), 0) == WAIT_OBJECT_0) return KillOutcome::already_gone;
    if (!TerminateProcess(process.get(), 1)) {
        const DWORD error = GetLastError();
        // The process may have exited between the first check and TerminateProcess. In that case
        // it is gone, not a failure.
        if (WaitForSingleObject(process.get(), 0) == WAIT_OBJECT_0) return KillOutcome::already_gone;
        return fail(win32_error_text(error));
    }
    // TerminateProcess starts the ending and returns, so the process may not have ended yet.
    return KillOutcome::signalled;
}

}  // namespace zoralt
