#include "commands/request_queue.h"

#include <utility>

namespace zoralt {

std::uint64_t RequestQueue::Replies::add(Reply reply) {
    slots.push_back(Slot{std::nullopt, std::move(reply)});
    return first + slots.size() - 1;
}

void RequestQueue::Replies::fill(std::uint64_t sequence, Answer answer) {
    slots[sequence - first].answer = std::move(answer);
    deliver_ready();
}

void RequestQueue::Replies::deliver_ready() {
    // A reply may run a nested main loop that completes further requests; the outer call
    // delivers those, so the order holds.
    if (delivering) return;
    delivering = true;
    while (!slots.empty() && slots.front().answer) {
        Slot slot = std::move(slots.front());
        slots.pop_front();
        ++first;
        slot.reply(*slot.answer);
    }
    delivering = false;
}

RequestQueue::RequestQueue(Dispatcher& dispatcher, Post post_to_main)
    : m_dispatcher(dispatcher), m_post(std::move(post_to_main)) {}

RequestQueue::~RequestQueue() {
    {
        std::lock_guard lock(m_lock);
        m_stopping = true;
    }
    m_job_ready.notify_all();
    if (m_worker.joinable()) m_worker.join();
}

void RequestQueue::run(std::string command, std::string args_text, Reply reply) {
    const std::uint64_t sequence = m_replies->add(std::move(reply));
    if (m_dispatcher.runs_on_any_thread(command)) {
        {
            std::lock_guard lock(m_lock);
            m_jobs.push_back(Job{sequence, std::move(command), std::move(args_text)});
            if (!m_worker.joinable()) m_worker = std::thread([this] { work(); });
        }
        m_job_ready.notify_one();
        return;
    }
    // The slot is taken before the command runs: should it open a dialog with its own main loop,
    // requests arriving meanwhile queue behind it.
    Answer result = m_dispatcher.handle(command, std::string_view(args_text));
    m_replies->fill(sequence, std::move(result));
}

void RequestQueue::answer(Answer answer, Reply reply) {
    const std::uint64_t sequence = m_replies->add(std::move(reply));
    m_replies->fill(sequence, std::move(answer));
}

void RequestQueue::work() {
    const std::weak_ptr<Replies> replies = m_replies;
    for (;;) {
        Job job;
        {
            std::unique_lock lock(m_lock);
            m_job_ready.wait(lock, [this] { return m_stopping || !m_jobs.empty(); });
            if (m_stopping) return;
            job = std::move(m_jobs.front());
            m_jobs.pop_front();
        }
        Answer result = m_dispatcher.handle(job.command, std::string_view(job.args_text));
        m_post([replies, sequence = job.sequence, result = std::move(result)]() mutable {
            // Nothing to answer once the queue is gone.
            if (const auto alive = replies.lock()) alive->fill(sequence, std::move(result));
        });
    }
}

}  // namespace zoralt
