// Process table, program starter and trash that record what they are asked instead of touching
// the system. For tests, and for running the backend where no real system is wanted.
#pragma once

#include <algorithm>
#include <cstdint>
#include <functional>
#include <map>
#include <set>
#include <stdexcept>
#include <string>
#include <vector>

#include "platform/process_table.h"
#include "platform/program_starter.h"
#include "platform/trash.h"

namespace zoralt {

class FakeProcessTable : public ProcessTable {
public:
    std::vector<ProcessEntry> processes;               // what the next listing answers; a killed one drops out
    std::vector<std::uint32_t> killed;                 // every kill, in order, listed or not
    std::map<std::uint32_t, std::string> refuse_with;  // pid -> the system's reason it cannot be killed
    std::set<std::uint32_t> ending;                    // listed, but gone by the time the kill arrives
    int listings = 0;
    bool throw_on_list = false;  // the next listing fails, like a table that runs out of memory

    std::vector<ProcessEntry> list_processes() override {
        ++listings;
        if (throw_on_list) throw std::runtime_error("the process table failed");
        return processes;
    }
    Result<KillOutcome> kill(std::uint32_t pid) override {
        killed.push_back(pid);
        if (const auto refused = refuse_with.find(pid); refused != refuse_with.end()) return fail(refused->second);
        std::erase_if(processes, [pid](const ProcessEntry& entry) { return entry.pid == pid; });
        return ending.erase(pid) != 0 ? KillOutcome::already_gone : KillOutcome::signalled;
    }
};

class FakeProgramStarter : public ProgramStarter {
public:
    std::vector<ProgramCall> started;                // programs started without waiting, in order
    std::vector<ProgramCall> ran;                    // programs run to their end, in order
    std::vector<ProgramCall> attempts;               // every call, started, run or neither
    std::map<std::string, std::string> refuse_with;  // program -> the system's error text
    /// What a program that runs reports; unset, every one exits with 0 and prints nothing.
    std::function<Result<ProgramOutcome>(const ProgramCall&)> outcome;

    Status start(const ProgramCall& call) override {
        attempts.push_back(call);
        if (const auto refused = refuse_with.find(call.program); refused != refuse_with.end())
            return fail(refused->second);
        started.push_back(call);
        return ok_status();
    }
    Result<ProgramOutcome> run(const ProgramCall& call, std::chrono::milliseconds) override {
        attempts.push_back(call);
        if (const auto refused = refuse_with.find(call.program); refused != refuse_with.end())
            return fail(refused->second);
        ran.push_back(call);
        return outcome ? outcome(call) : ProgramOutcome{};
    }
};

class FakeTrash : public Trash {
public:
    int emptied = 0;

    Status empty() override {
        ++emptied;
        return ok_status();
    }
};

}  // namespace zoralt
