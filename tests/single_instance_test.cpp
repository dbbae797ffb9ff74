// The single-instance socket: its message format, the hand-over between two starts, stale
// sockets, and commands forwarded by zoralt-call.
#include <glib.h>
#include <gtest/gtest.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <cstring>
#include <future>
#include <random>

#include "hosts/linux/single_instance.h"
#include "support/stale_listener.h"
#include "support/temp_home.h"

namespace zoralt {
namespace {

using testing::StaleListener;
using testing::TempHome;
using Kind = InstanceMessage::Kind;
using State = InstanceParse::State;

// Each frame is parsed from a stream that carries extra bytes after it. The parser must stop at
// the frame's end and report consumed as exactly the frame size. The bodies include NUL and 0xff,
// so framing must not depend on the body's content.
TEST(InstanceMessage, FramesRoundTripAndPartialFramesWait) {
    for (const InstanceMessage& message :
         {InstanceMessage{Kind::SecondStart, "/home/me|/usr/bin/zoralt|--minimized"},
          InstanceMessage{Kind::Command, command_body("get_config", "{}")}, InstanceMessage{Kind::Reply, ""},
          InstanceMessage{Kind::Reply, std::string("1\0\xff\"x\"", 6)}}) {
        const std::string frame = encode_instance_message(message);
        const std::string stream = frame + "trailing bytes of the next frame";
        const auto parsed = parse_instance_message(stream);
        ASSERT_EQ(parsed.state, State::Complete);
        EXPECT_EQ(parsed.message, message);
        EXPECT_EQ(parsed.consumed, frame.size());
        // Every proper prefix, the empty one included, must be Incomplete rather than Invalid, so
        // a reader can wait for more bytes.
        for (std::size_t cut = 0; cut < frame.size(); ++cut)
            EXPECT_EQ(parse_instance_message(std::string_view(frame).substr(0, cut)).state, State::Incomplete)
                << "cut at " << cut;
    }
}

TEST(InstanceMessage, RefusesOversizedEmptyAndUnknownFrames) {
    // According to the comment, the four prefix bytes are read as a big-endian length, here 2^24 +
    // 1.
    const std::string too_big{'\x01', '\x00', '\x00', '\x01'};  // one byte over the 16 MiB limit
    const std::string huge{'\xff', '\xff', '\xff', '\xff'};
    // A length of zero leaves no room for the kind byte.
    const std::string empty{'\x00', '\x00', '\x00', '\x00'};
    // The length promises five bytes but only the kind byte has arrived. An unknown kind makes the
    // frame Invalid at once, instead of Incomplete.
    const std::string unknown_kind{'\x00', '\x00', '\x00', '\x05', 'X'};  // refused before the body arrives
    for (const auto& bytes : {too_big, huge, empty, unknown_kind})
        EXPECT_EQ(parse_instance_message(bytes).state, State::Invalid);
}

TEST(InstanceMessage, GarbageNeverCrashesTheParser) {
    // The fixed seed makes every run see the same bytes, so a failure can be reproduced.
    std::mt19937 random(20261216);
    for (int round = 0; round < 20000; ++round) {
        std::string bytes(random() % 40, '\0');
        for (auto& byte : bytes) byte = static_cast<char>(random());
        // Mostly small lengths, so that complete frames with garbage bodies occur too.
        if (bytes.size() >= 4 && random() % 2) bytes[0] = bytes[1] = bytes[2] = '\0';
        const auto parsed = parse_instance_message(bytes);
        // The body helpers run only on complete frames, just to show that garbage bodies do not
        // crash them; their results are not checked.
        if (parsed.state == State::Complete) {
            EXPECT_LE(parsed.consumed, bytes.size());
            (void)split_command_body(parsed.message.body);
            (void)parse_reply_body(parsed.message.body);
        }
    }
}

TEST(InstanceMessage, BodiesOfCommandsAndReplies) {
    EXPECT_EQ(split_command_body(command_body("search_computer", R"({"query":"a\u0000b"})")),
              std::make_optional(std::pair<std::string, std::string>{"search_computer", R"({"query":"a\u0000b"})"}));
    EXPECT_EQ(split_command_body("no separator"), std::nullopt);
    EXPECT_EQ(parse_reply_body(reply_body({false, "\"Command x not found\""})),
              std::make_optional(Answer{false, "\"Command x not found\""}));
    // A reply body is a flag character followed by JSON. A leading 1 means success, while an empty
    // body or an unknown flag such as 2 is refused.
    EXPECT_EQ(parse_reply_body("1null"), std::make_optional(Answer{true, "null"}));
    EXPECT_EQ(parse_reply_body(""), std::nullopt);
    EXPECT_EQ(parse_reply_body("2null"), std::nullopt);

    const char* argv[] = {"/usr/bin/zoralt", "--autostart"};
    // The working directory and every argv entry are joined with '|'.
    EXPECT_EQ(second_start_text("/home/me", 2, argv), "/home/me|/usr/bin/zoralt|--autostart");
}

// The running launcher's side of an exchange: every request gets one reply frame, and nothing
// that is not a request is answered (a reply answered back would never end).
TEST(InstanceMessage, TheLauncherRepliesToRequestsOnly) {
    const auto frame = [](Kind kind, std::string body) { return encode_instance_message({kind, std::move(body)}); };
    // Wraps an Answer as the full Reply frame that the launcher is expected to send back.
    const auto reply = [&](const Answer& answer) { return std::make_optional(frame(Kind::Reply, reply_body(answer))); };
    std::vector<std::string> handed_over;
    const InstanceHandlers both{
        .second_start = [&](std::string_view text) { handed_over.emplace_back(text); },
        .command =
            [](std::string_view command, std::string_view args) {
                return Answer{true, "[\"" + std::string(command) + "\"," + std::string(args) + "]"};
            }};
    // Empty handlers still answer a second start with success and hand nothing over, but a command
    // gets an error answer.
    const InstanceHandlers none{};
    const struct {
        std::string request;
        const InstanceHandlers& handlers;
        std::optional<std::string> expected;
    } cases[] = {
        {frame(Kind::SecondStart, "/|zoralt"), both, reply({true, "null"})},
        {frame(Kind::SecondStart, "/|zoralt"), none, reply({true, "null"})},
        {frame(Kind::Command, command_body("get_config", "{}")), both, reply({true, R"(["get_config",{}])"})},
        {frame(Kind::Command, "no separator"), both, reply({false, "\"Malformed command request\""})},
        {frame(Kind::Command, command_body("get_config", "{}")), none,
         reply({false, "\"The launcher takes no commands\""})},
        {frame(Kind::Reply, "1null"), both, std::nullopt},
        {frame(Kind::SecondStart, "/|zoralt").substr(0, 6), both, std::nullopt},
        {std::string("\0\0\0\x02Xy", 6), both, std::nullopt},  // an unknown kind
    };
    for (const auto& c : cases) EXPECT_EQ(answer_instance_request(c.request, c.handlers), c.expected) << c.request;
    // Only the second start sent with the non-empty handlers reached the callback.
    EXPECT_EQ(handed_over, std::vector<std::string>{"/|zoralt"});
}

TEST(InstanceMessage, ZoraltCallReadsOnlyAReplyAsTheLaunchersAnswer) {
    // Only a Reply frame with a valid body is read as an answer.
    EXPECT_EQ(answer_of_reply(encode_instance_message({Kind::Reply, reply_body({false, "\"Command x not found\""})})),
              (Answer{false, "\"Command x not found\""}));
    // A second-start frame carrying a valid body, a reply with an unknown flag, and two stray
    // bytes all give kLauncherDidNotAnswer.
    for (const std::string& reply : {encode_instance_message({Kind::SecondStart, "1null"}),
                                     encode_instance_message({Kind::Reply, "2null"}), std::string("\0\0", 2)})
        EXPECT_EQ(answer_of_reply(reply), kLauncherDidNotAnswer);
}

TEST(InstanceSocket, LivesInAPrivateFolderOfTheRuntimeDirectory) {
    TempHome home;
    // TempHome points the runtime directory at home/run for this test.
    EXPECT_EQ(instance_socket_path(), home.home() / "run" / "app.kelvane.zoralt" / "instance.sock");

    SingleInstance first(instance_socket_path(), "");
    ASSERT_EQ(first.outcome(), SingleInstance::Outcome::First) << first.problem();
    struct stat folder {};
    struct stat socket_file {};
    ASSERT_EQ(::stat(instance_socket_path().parent_path().c_str(), &folder), 0);
    ASSERT_EQ(::stat(instance_socket_path().c_str(), &socket_file), 0);
    // The folder is owner-only (0700) and the socket is owner read-write (0600).
    EXPECT_EQ(folder.st_mode & 0777, 0700u);
    EXPECT_EQ(socket_file.st_mode & 0777, 0600u);

    first.close();
    // close removes the socket file, so the next start does not find a stale one.
    EXPECT_FALSE(std::filesystem::exists(instance_socket_path()));

    // Without a runtime folder of this user's own, a folder named for the user under /tmp.
    const auto in_tmp =
        std::filesystem::path("/tmp/app.kelvane.zoralt-" + std::to_string(::geteuid())) / "instance.sock";
    if (::geteuid() == 0) {
        // Only root can give the runtime folder to uid 65534. A runtime folder owned by another
        // user is not used, and the /tmp fallback is taken instead.
        ASSERT_EQ(::chown((home.home() / "run").c_str(), 65534, 65534), 0);
        EXPECT_EQ(instance_socket_path(), in_tmp) << "a runtime folder inherited from another user";
    }
    // Without XDG_RUNTIME_DIR the /tmp fallback is taken for any user.
    testing::ScopedEnv no_runtime("XDG_RUNTIME_DIR", std::nullopt);
    EXPECT_EQ(instance_socket_path(), in_tmp);
}

// Runs the GLib default main context (the launcher's main loop) until `done` is ready.
template <class T>
T serve_until(std::future<T>& done) {
    // Polls instead of blocking. The async side waits for the launcher, which is served only by
    // this thread's main context, so a blocking get would never return. The 1 ms sleep keeps the
    // loop from spinning flat out.
    while (done.wait_for(std::chrono::milliseconds(0)) != std::future_status::ready)
        g_main_context_iteration(nullptr, FALSE), std::this_thread::sleep_for(std::chrono::milliseconds(1));
    return done.get();
}

TEST(InstanceSocket, SecondStartHandsItsArgumentsToTheFirst) {
    TempHome home;
    SingleInstance first(instance_socket_path(), "");
    ASSERT_EQ(first.outcome(), SingleInstance::Outcome::First);
    std::vector<std::string> handed_over;
    // serve hooks the socket into the GLib default main context; requests are handled only while
    // serve_until iterates it.
    first.serve({.second_start = [&](std::string_view text) { handed_over.emplace_back(text); }, .command = {}});

    // The second start runs on its own thread because its constructor waits for the first
    // instance's reply.
    auto second = std::async(std::launch::async, [] {
        return SingleInstance(instance_socket_path(), "/work|/usr/bin/zoralt|--minimized").outcome();
    });
    EXPECT_EQ(serve_until(second), SingleInstance::Outcome::HandedOver);
    EXPECT_EQ(handed_over, std::vector<std::string>{"/work|/usr/bin/zoralt|--minimized"});
}

TEST(InstanceSocket, AStaleSocketIsReplaced) {
    TempHome home;
    const auto path = instance_socket_path();
    std::filesystem::create_directories(path.parent_path());
    // owner_all matches the 0700 folder that SingleInstance creates itself.
    std::filesystem::permissions(path.parent_path(), std::filesystem::perms::owner_all);
    // A socket file nobody listens on, as a crashed launcher leaves it.
    const int fd = ::socket(AF_UNIX, SOCK_STREAM, 0);
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    std::strcpy(address.sun_path, path.c_str());
    ASSERT_EQ(::bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
    ::close(fd);

    SingleInstance start(path, "");
    // The leftover socket must be detected and replaced, giving First instead of a failure.
    EXPECT_EQ(start.outcome(), SingleInstance::Outcome::First) << start.problem();
}

TEST(InstanceSocket, ForwardsCommandsToTheRunningLauncher) {
    TempHome home;
    // With no launcher running, forwarding returns nullopt rather than an error Answer.
    EXPECT_EQ(forward_command_to_launcher("get_app_version", "{}"), std::nullopt) << "no launcher runs";

    SingleInstance launcher(instance_socket_path(), "");
    ASSERT_EQ(launcher.outcome(), SingleInstance::Outcome::First);
    std::vector<std::pair<std::string, std::string>> received;
    launcher.serve({.second_start = {}, .command = [&](std::string_view command, std::string_view args) {
                        received.emplace_back(command, args);
                        return Answer{false, "\"Command " + std::string(command) + " not found\""};
                    }});

    auto answer = std::async(std::launch::async, [] { return forward_command_to_launcher("nope", R"({"a":1})"); });
    // The handler's Answer comes back unchanged, and the command name and arguments reach the
    // handler verbatim.
    EXPECT_EQ(serve_until(answer), std::make_optional(Answer{false, "\"Command nope not found\""}));
    EXPECT_EQ(received, (std::vector<std::pair<std::string, std::string>>{{"nope", R"({"a":1})"}}));
}

TEST(InstanceSocket, APeerThatSendsGarbageIsDroppedAndTheNextOneServed) {
    TempHome home;
    SingleInstance launcher(instance_socket_path(), "");
    int shown = 0;
    launcher.serve({.second_start = [&](std::string_view) { ++shown; }, .command = {}});

    const int fd = ::socket(AF_UNIX, SOCK_STREAM, 0);
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    std::strcpy(address.sun_path, instance_socket_path().c_str());
    ASSERT_EQ(::connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
    // By the big-endian reading above, this prefix declares a length far over the limit, so the
    // frame is Invalid.
    const std::string garbage{'\x7f', '\x00', '\x00', '\x00', 'S'};
    ASSERT_EQ(::send(fd, garbage.data(), garbage.size(), MSG_NOSIGNAL), static_cast<ssize_t>(garbage.size()));
    // A fixed number of non-blocking iterations gives the launcher time to read the frame and drop
    // the connection.
    for (int i = 0; i < 50; ++i) g_main_context_iteration(nullptr, FALSE);
    char byte = 0;
    // recv returning 0 is end of stream: the connection was closed without any reply.
    EXPECT_EQ(::recv(fd, &byte, 1, 0), 0) << "the launcher closes a connection it cannot read";
    ::close(fd);

    auto second = std::async(std::launch::async, [] { return SingleInstance(instance_socket_path(), "x").outcome(); });
    // After dropping the bad peer, the launcher still serves the next connection normally.
    EXPECT_EQ(serve_until(second), SingleInstance::Outcome::HandedOver);
    EXPECT_EQ(shown, 1);
}

// Another user's program is kept out twice: it cannot enter the private folder, and should the
// folder be opened up, the launcher still drops it on its credentials before reading a byte.
TEST(InstanceSocket, AnotherUsersProgramIsRefusedEvenWhenTheFolderIsOpen) {
    if (::geteuid() != 0) GTEST_SKIP() << "needs root to act as a second user";
    TempHome home;
    SingleInstance launcher(instance_socket_path(), "");
    ASSERT_EQ(launcher.outcome(), SingleInstance::Outcome::First);
    int shown = 0;
    int commands = 0;
    launcher.serve({.second_start = [&](std::string_view) { ++shown; },
                    .command =
                        [&](std::string_view, std::string_view) {
                            ++commands;
                            return Answer{true, "null"};
                        }});

    const std::string path = instance_socket_path().string();
    // Both a second start and a command are sent in one write, so either being handled would show
    // up in the counts.
    const std::string frames = encode_instance_message({Kind::SecondStart, "/|zoralt"}) +
                               encode_instance_message({Kind::Command, command_body("toggle_spotlight", "{}")});
    // What a process of user "nobody" sees: 0 connected and dropped unread, 1 kept out by the
    // folder, 2 served, 3 the test itself failed.
    const auto attempt_as_nobody = [&] {
        const pid_t child = ::fork();
        if (child == 0) {
            // setgid comes before setuid, because once the uid is dropped the group can no longer
            // be changed. Exit code 3 marks a test failure, not a result.
            if (::setgid(65534) != 0 || ::setuid(65534) != 0) ::_exit(3);
            const int fd = ::socket(AF_UNIX, SOCK_STREAM, 0);
            sockaddr_un address{};
            address.sun_family = AF_UNIX;
            std::strcpy(address.sun_path, path.c_str());
            // With the app folder at 0700, the folder itself refuses the connection with EACCES.
            if (::connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0)
                ::_exit(errno == EACCES ? 1 : 3);
            (void)::send(fd, frames.data(), frames.size(), MSG_NOSIGNAL);
            char byte = 0;
            ::_exit(::recv(fd, &byte, 1, 0) > 0 ? 2 : 0);
        }
        // waitpid runs on another thread while serve_until drives the main loop, because the
        // child's connection needs the launcher to act.
        auto status = std::async(std::launch::async, [child] {
            int raw = 0;
            ::waitpid(child, &raw, 0);
            return WIFEXITED(raw) ? WEXITSTATUS(raw) : 3;
        });
        return serve_until(status);
    };

    // The temporary home and the runtime folder are passable, so the app's own folder is the bar.
    for (const auto& folder : {home.home(), instance_socket_path().parent_path().parent_path()})
        std::filesystem::permissions(folder, std::filesystem::perms::others_exec, std::filesystem::perm_options::add);
    EXPECT_EQ(attempt_as_nobody(), 1);
    // Opening the folder and the socket to everyone removes the filesystem barrier, so a result of
    // 0 can only come from the launcher's credential check.
    std::filesystem::permissions(instance_socket_path().parent_path(), std::filesystem::perms::all);
    std::filesystem::permissions(instance_socket_path(), std::filesystem::perms::all);
    EXPECT_EQ(attempt_as_nobody(), 0);
    // Extra iterations let any frame that did get read reach the handlers before the counts are
    // checked.
    for (int i = 0; i < 50; ++i) g_main_context_iteration(nullptr, FALSE);
    EXPECT_EQ(shown, 0);
    EXPECT_EQ(commands, 0);
}

// A launcher that has stopped accepting: its backlog is full, so a plain connect would wait for
// it for ever. A second start ends instead of running beside it, and zoralt-call does not run
// its command itself.
TEST(InstanceSocket, ALauncherThatLetsNobodyInIsNeitherWaitedForNorRunBeside) {
    TempHome home;
    const auto path = instance_socket_path();
    // Listens with a backlog of 0 and never accepts connections.
    StaleListener listener(path, 0);
    // With a backlog of 0 one connection fits in the queue; it takes the place.
    const int queued = listener.occupy_a_place();
    ASSERT_GE(queued, 0);
    struct stat before {};
    ASSERT_EQ(::stat(path.c_str(), &before), 0);

    // The second start and the forwarded command run at the same time. Each must give up after its
    // own time limit instead of blocking.
    auto start = std::async(std::launch::async, [&] {
        SingleInstance second(path, "/|zoralt");
        return std::pair{second.outcome(), second.problem()};
    });
    auto call =
        std::async(std::launch::async, [] { return forward_command_to_launcher("clear_clipboard_history", "{}"); });
    const auto [outcome, problem] = start.get();
    EXPECT_EQ(outcome, SingleInstance::Outcome::Failed);
    EXPECT_EQ(problem, "a launcher is already running (" + path.string() + ") but did not answer within 5 s");
    // forward_command_to_launcher returns an error Answer rather than nullopt, because a launcher
    // is known to exist even though it did not reply.
    EXPECT_EQ(call.get(), std::make_optional(Answer{false, "\"The running launcher did not answer\""}));
    struct stat after {};
    ASSERT_EQ(::stat(path.c_str(), &after), 0);
    // An unchanged inode shows the unresponsive socket was not treated as stale and replaced.
    EXPECT_EQ(after.st_ino, before.st_ino) << "the socket of the running launcher was replaced";
    ::close(queued);
}

}  // namespace
}  // namespace zoralt
