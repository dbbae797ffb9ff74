/*
 * A fixed set of threads takes jobs from one shared queue guarded by m_lock. run_all queues one
 * Job per task, each pointing at the task and at a Batch on the caller's stack, then sleeps on
 * m_job_done until that batch's count reaches zero. run_job runs each task outside the lock and
 * counts it done under the lock. The destructor sets m_stopping, and workers finish the queue
 * before they return.
 */
#include "services/worker_pool.h"

#include <algorithm>
#include <exception>
#include <system_error>

namespace zoralt {

// Guarded by m_lock: how many tasks of the batch have not finished yet, and the first exception
// one of them threw.
struct WorkerPool::Batch {
    std::size_t remaining = 0;
    std::exception_ptr error;
};

WorkerPool::WorkerPool(std::size_t thread_count) {
    m_threads.reserve(thread_count);
    for (std::size_t i = 0; i < thread_count; ++i) {
        try {
            m_threads.emplace_back([this] { work(); });
        } catch (const std::system_error&) {
            // std::thread throws std::system_error when no thread can be started.
            break;  // out of threads: run with what we have
        }
    }
}

WorkerPool::~WorkerPool() {
    {
        std::lock_guard guard(m_lock);
        m_stopping = true;
    }
    m_job_ready.notify_all();
    for (auto& thread : m_threads) thread.join();
}

std::size_t WorkerPool::size_for(std::size_t task_count) {
    // hardware_concurrency may answer 0, which the floor of 2 covers; 8 hardware threads and 3
    // tasks give 3, and no tasks give 1.
    const std::size_t hardware = std::thread::hardware_concurrency();
    return std::min(std::max<std::size_t>(hardware, 2), std::max<std::size_t>(task_count, 1));
}

void WorkerPool::run_all(std::vector<std::function<void()>>& tasks) {
    if (tasks.empty()) return;
    Batch batch;
    batch.remaining = tasks.size();
    {
        std::lock_guard guard(m_lock);
        for (auto& task : tasks) m_jobs.push_back(Job{&task, &batch});
    }
    m_job_ready.notify_all();

    std::unique_lock guard(m_lock);
    if (m_threads.empty()) {
        // No workers: drain our own jobs here rather than wait forever.
        while (batch.remaining > 0) {
            const auto mine =
                std::find_if(m_jobs.begin(), m_jobs.end(), [&](const Job& job) { return job.batch == &batch; });
            if (mine == m_jobs.end()) break;
            const Job job = *mine;
            m_jobs.erase(mine);
            // run_job takes m_lock itself, so it must be released here.
            guard.unlock();
            run_job(job);
            guard.lock();
        }
    }
    m_job_done.wait(guard, [&] { return batch.remaining == 0; });
    if (batch.error) std::rethrow_exception(batch.error);
}

void WorkerPool::work() {
    std::unique_lock guard(m_lock);
    while (true) {
        m_job_ready.wait(guard, [this] { return m_stopping || !m_jobs.empty(); });
        if (m_jobs.empty()) return;  // stopping, and nothing left to do
        const Job job = m_jobs.front();
        m_jobs.pop_front();
        guard.unlock();
        run_job(job);
        guard.lock();
    }
}

void WorkerPool::run_job(const Job& job) {
    std::exception_ptr error;
    try {
        (*job.task)();
    } catch (...) {
        error = std::current_exception();
    }
    bool batch_finished = false;
    {
        std::lock_guard guard(m_lock);
        if (error && !job.batch->error) job.batch->error = error;
        batch_finished = --job.batch->remaining == 0;
    }
    // notify_all: callers of different batches share the condition variable.
    if (batch_finished) m_job_done.notify_all();
}

}  // namespace zoralt
