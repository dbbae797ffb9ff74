// A few long-lived threads that run batches of tasks for one caller at a time or several.
#pragma once

#include <condition_variable>
#include <cstddef>
#include <deque>
#include <functional>
#include <mutex>
#include <thread>
#include <vector>

namespace zoralt {

class WorkerPool {
public:
    /// Starts `thread_count` workers. If the system refuses threads the pool keeps those it got,
    /// possibly none; batches then run (partly) on the caller's thread.
    explicit WorkerPool(std::size_t thread_count);

    /// Stops and joins every worker. No batch may still be running.
    ~WorkerPool();

    WorkerPool(const WorkerPool&) = delete;
    WorkerPool& operator=(const WorkerPool&) = delete;

    /// The number of workers for a job of `task_count` parallel tasks on this machine: one per
    /// hardware thread, at least 2, but no more than there are tasks.
    static std::size_t size_for(std::size_t task_count);

    /// Runs every task, in any order and on any worker, and returns once all have finished.
    /// Several threads may run batches at once. The tasks are borrowed until then. If tasks
    /// throw, the others still run and the first exception is rethrown here.
    void run_all(std::vector<std::function<void()>>& tasks);

    std::size_t thread_count() const { return m_threads.size(); }

private:
    struct Batch;
    struct Job {
        std::function<void()>* task;
        Batch* batch;
    };

    void work();
    void run_job(const Job& job);

    std::mutex m_lock;
    std::condition_variable m_job_ready;
    std::condition_variable m_job_done;
    std::deque<Job> m_jobs;
    bool m_stopping = false;
    std::vector<std::thread> m_threads;
};

}  // namespace zoralt
