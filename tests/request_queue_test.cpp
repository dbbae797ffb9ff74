// Answers in arrival order while slow commands run on the worker thread.
#include <gtest/gtest.h>

#include <atomic>
#include <condition_variable>
#include <future>
#include <mutex>
#include <string>
#include <vector>

#include "commands/request_queue.h"
#include "platform/fake/fake_platform.h"

namespace zoralt {
namespace {

// The main loop of these tests: functions posted from the worker wait here until run.
class MainLoop {
public:
    void post(std::function<void()> work) {
        std::lock_guard lock(m_lock);
        m_posted.push_back(std::move(work));
        m_changed.notify_all();
    }

    // Runs posted functions until `done` holds.
    void run_until(const std::function<bool()>& done) {
        while (!done()) {
            std::function<void()> work;
            {
                std::unique_lock lock(m_lock);
                ASSERT_TRUE(m_changed.wait_for(lock, std::chrono::seconds(10), [this] { return !m_posted.empty(); }))
                    << "nothing was posted back";
                work = std::move(m_posted.front());
                m_posted.pop_front();
            }
            work();
        }
    }

private:
    std::mutex m_lock;
    std::condition_variable m_changed;
    std::deque<std::function<void()>> m_posted;
};

struct Fixture : ::testing::Test {
    EventHub events;
    FakeOpener opener;
    Dispatcher dispatcher{events, opener};
    MainLoop loop;
    std::promise<void> release_search;
    std::shared_future<void> search_released = release_search.get_future().share();
    std::atomic<int> searches_started{0};
    std::thread::id main_thread = std::this_thread::get_id();
    std::vector<std::string> answers;  // in the order they were delivered

    Fixture() {
        // A slow command allowed on any thread, and a quick one that belongs to the main thread.
        dispatcher.add(
            "search_computer",
            [this](const CommandArgs& args) -> Result<Json> {
                EXPECT_NE(std::this_thread::get_id(), main_thread);
                ++searches_started;
                search_released.wait();
                return Json(args.text("query"));
            },
            Dispatcher::Thread::Any);
        dispatcher.add("get_app_version", [this](const CommandArgs&) -> Result<Json> {
            EXPECT_EQ(std::this_thread::get_id(), main_thread);
            return Json("version");
        });
    }

    RequestQueue::Reply record() {
        return [this](const Answer& answer) {
            EXPECT_EQ(std::this_thread::get_id(), main_thread);
            answers.push_back(answer.json);
        };
    }
};

TEST_F(Fixture, QuickCommandsRunAtOnceButAnswerAfterAnEarlierSlowOne) {
    RequestQueue queue(dispatcher, [this](std::function<void()> work) { loop.post(std::move(work)); });
    queue.run("search_computer", R"({"query":"report"})", record());
    queue.run("get_app_version", "{}", record());
    queue.answer(Answer{false, R"("refused")"}, record());
    // The quick command has run on this thread, the main thread is free, but nothing is
    // answered before the search.
    EXPECT_TRUE(answers.empty());
    release_search.set_value();
    loop.run_until([&] { return answers.size() == 3; });
    EXPECT_EQ(answers, (std::vector<std::string>{R"("report")", R"("version")", R"("refused")"}));
}

TEST_F(Fixture, ManyRequestsAreEachAnsweredOnceInOrder) {
    release_search.set_value();
    RequestQueue queue(dispatcher, [this](std::function<void()> work) { loop.post(std::move(work)); });
    std::vector<std::string> expected;
    for (int i = 0; i < 2000; ++i) {
        if (i % 3 == 0) {
            queue.run("search_computer", R"({"query":"q)" + std::to_string(i) + R"("})", record());
            expected.push_back(R"("q)" + std::to_string(i) + R"(")");
        } else if (i % 3 == 1) {
            queue.run("get_app_version", "{}", record());
            expected.push_back(R"("version")");
        } else {
            // Errors of slow commands keep their place too.
            queue.run("search_computer", "{}", record());
            expected.push_back(
                R"("invalid args `query` for command `search_computer`: command search_computer missing required key query")");
        }
    }
    loop.run_until([&] { return answers.size() == expected.size(); });
    EXPECT_EQ(answers, expected);
}

TEST_F(Fixture, AQueueDestroyedWhileASearchRunsAnswersNothingMore) {
    std::thread releaser;
    {
        RequestQueue queue(dispatcher, [this](std::function<void()> work) { loop.post(std::move(work)); });
        queue.run("search_computer", R"({"query":"late"})", record());
        while (searches_started == 0) std::this_thread::yield();
        releaser = std::thread([this] {
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
            release_search.set_value();
        });
    }  // waits for the running search
    releaser.join();
    // The posted answer outlived its queue; running it must deliver nothing and touch nothing freed.
    std::atomic<bool> ran{false};
    loop.post([&] { ran = true; });
    loop.run_until([&] { return ran.load(); });
    EXPECT_TRUE(answers.empty());
}

}  // namespace
}  // namespace zoralt
