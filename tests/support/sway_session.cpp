/*
 * Starts a private headless sway for one test and gives its clients the environment sway itself
 * gives them. start() fills a temporary folder with the runtime folder, the config, a copy of the
 * keyboard program and its request FIFO. The config's last `exec` line runs a script that starts
 * the held keyboard and, once it is ready, writes sway's client environment to session-env.
 * start() polls for that file and keeps its sockets as m_client_env, which client_env(), swaymsg()
 * and SessionEnvironment read afterwards. press() talks to the keyboard through the FIFO "keys"
 * and its answer file "keys-done".
 */
#include "support/sway_session.h"

#include <sys/stat.h>
#include <unistd.h>

#include <fstream>
#include <sstream>
#include <thread>

#include "support/test_paths.h"
#include "support/unprivileged.h"
#include "support/xvfb.h"

namespace zoralt::testing {
namespace {

// The whole file as bytes; a file that cannot be opened gives an empty string, which press()
// relies on before the first answer exists.
std::string read_file(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

// The lines NAME=VALUE of an `env` listing, for the names asked.
std::map<std::string, std::string> pick_variables(const std::string& listing,
                                                  std::initializer_list<const char*> names) {
    std::map<std::string, std::string> found;
    std::istringstream lines(listing);
    for (std::string line; std::getline(lines, line);) {
        const auto equals = line.find('=');
        if (equals == std::string::npos) continue;
        // The prefix before the first '=' must equal the whole name, so
        // "WAYLAND_DISPLAY=wayland-1" matches only WAYLAND_DISPLAY and not DISPLAY. A value that
        // holds '=' is kept whole, and lines without '=' are skipped.
        for (const char* name : names)
            if (line.compare(0, equals, name) == 0) found[name] = line.substr(equals + 1);
    }
    return found;
}

}  // namespace

bool SwaySession::installed() { return program_installed("sway"); }

std::vector<std::string> SwaySession::as_session_user(std::vector<std::string> command) {
    // Only root is wrapped; an ordinary user's command comes back unchanged.
    if (::geteuid() != 0) return command;
    const auto nobody = std::to_string(ActAsNobody::kNobody);
    // For example {"sway", "-c", cfg} becomes {"setpriv", "--reuid=65534", "--regid=65534",
    // "--clear-groups", "sway", "-c", cfg}.
    command.insert(command.begin(), {"setpriv", "--reuid=" + nobody, "--regid=" + nobody, "--clear-groups"});
    return command;
}

Result<std::unique_ptr<SwaySession>> SwaySession::start(Options options) {
    if (!installed()) return fail("sway is not installed (Debian package sway)");
    // The constructor is private, so std::make_unique cannot reach it.
    std::unique_ptr<SwaySession> session(new SwaySession());
    const auto& folder = session->m_dir.path();
    const auto runtime = folder / "run";
    const auto config = folder / "config";
    const auto announced = folder / "session-env";
    std::filesystem::create_directory(runtime);

    // Run as root, sway is run as nobody, which must own its folders; the runtime folder is its
    // alone, as the Wayland library insists.
    const bool as_nobody = ::geteuid() == 0;
    if (as_nobody) {
        const uid_t nobody = ActAsNobody::kNobody;
        if (::chown(folder.c_str(), nobody, nobody) != 0 || ::chown(runtime.c_str(), nobody, nobody) != 0)
            return fail("the session folder could not be given to nobody");
    }
    // Mode 0700 on both folders, applied after the chown, so the owner keeps full access.
    std::filesystem::permissions(folder, std::filesystem::perms::owner_all, std::filesystem::perm_options::replace);
    std::filesystem::permissions(runtime, std::filesystem::perms::owner_all, std::filesystem::perm_options::replace);

    // `exec` lines run once the compositor is up, with the environment its clients get: the
    // listing appears, whole, only when everything a client needs is there. XWayland, run as
    // nobody too, admits only its own user until told to admit us (which also starts it). The
    // seat gets a keyboard that stays, as a desktop has one: without it, each keyboard of the
    // tests' that goes away would take the keyboard focus from every window.
    const std::string listing = announced.string();
    const auto keyboard = folder / "wayland-keys";
    std::filesystem::copy_file(ZORALT_WAYLAND_KEYS_PATH, keyboard);
    const auto requests = folder / "keys";
    // The keyboard runs as sway's user and opens this FIFO, so under root it must belong to nobody
    // as well.
    if (::mkfifo(requests.c_str(), 0600) != 0 ||
        (as_nobody && ::chown(requests.c_str(), ActAsNobody::kNobody, ActAsNobody::kNobody) != 0))
        return fail("the keyboard's request pipe could not be made");
    const auto announce = folder / "announce";
    // The env listing goes to a .part file first and is then renamed, so start() never reads it
    // half written. `cat` keeps the pipe's reading end open until the keyboard ends. If xhost
    // fails, the script exits before the listing is written, and start() times out with the log.
    write_text_file(
        announce, std::string(as_nobody && options.xwayland ? "xhost +si:localuser:root >/dev/null || exit 1\n" : "") +
                      "'" + keyboard.string() + "' --hold '" + requests.string() + "' '" +
                      (folder / "keys-done").string() + "' | { read -r ready && env > '" + listing + ".part' && mv '" +
                      listing + ".part' '" + listing + "'; cat >/dev/null; }\n");
    // The newline after extra_config keeps a config that has no trailing newline from merging with
    // the `exec` line, which comes last.
    write_text_file(config, std::string(options.xwayland ? "xwayland enable\n" : "xwayland disable\n") +
                                "output HEADLESS-1 resolution 1280x800\n" + options.extra_config + "\nexec sh " +
                                announce.string() + "\n");

    const auto command = as_session_user({"sway", "-c", config.string()});
    // Blank display variables keep any display that this process has from reaching sway or the
    // programs it execs.
    const std::map<std::string, std::string> env = {
        {"HOME", folder.string()},
        {"XDG_RUNTIME_DIR", runtime.string()},
        {"XDG_CONFIG_HOME", (folder / ".config").string()},
        {"XDG_CACHE_HOME", (folder / ".cache").string()},
        {"WLR_BACKENDS", "headless"},
        {"WLR_LIBINPUT_NO_DEVICES", "1"},
        {"WLR_RENDERER", "pixman"},
        {"WAYLAND_DISPLAY", ""},
        {"DISPLAY", ""},
    };
    // As a whole tree: XWayland and the config's programs go with it.
    session->m_sway = std::make_unique<ChildProcess>(
        command, ChildProcess::Options{.env = env, .stderr_file = folder / "sway.log", .whole_tree = true});

    // Polls every 20 ms until the listing appears, sway exits, or options.timeout has passed.
    const auto deadline = std::chrono::steady_clock::now() + options.timeout;
    while (!std::filesystem::exists(announced)) {
        // Checked before the deadline, so a sway that crashes is reported at once, with its log.
        if (session->m_sway->exited()) return fail("sway ended at start; its log:\n" + session->log());
        if (std::chrono::steady_clock::now() >= deadline)
            return fail("sway was not up in time; its log:\n" + session->log());
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    auto variables = pick_variables(read_file(announced), {"WAYLAND_DISPLAY", "SWAYSOCK", "DISPLAY"});
    // DISPLAY may be missing when XWayland is disabled; the two sockets are required.
    if (!variables.contains("WAYLAND_DISPLAY") || !variables.contains("SWAYSOCK"))
        return fail("sway's clients are not told its sockets; its log:\n" + session->log());
    // The runtime folder is set from start's own path, whatever the listing says.
    variables["XDG_RUNTIME_DIR"] = runtime.string();
    // try_emplace keeps an announced DISPLAY; otherwise the empty string keeps x_display()'s at()
    // from throwing.
    variables.try_emplace("DISPLAY", "");
    session->m_client_env = std::move(variables);
    return session;
}

// Members are destroyed in reverse order: m_sway (the whole process tree) goes first, then m_dir
// removes the folder.
SwaySession::~SwaySession() = default;

// Counts the answers, sends one request line and waits, polling every 2 ms for up to 10 s, for one
// more answer. With 2 answers before, the new one is answers().at(2).
Status SwaySession::press(const std::string& combinations) const {
    const auto done = m_dir.path() / "keys-done";
    // The keyboard answers each request with a line of its own.
    const auto answers = [&done] {
        std::vector<std::string> lines;
        std::istringstream text(read_file(done));
        for (std::string line; std::getline(text, line);) lines.push_back(line);
        return lines;
    };
    const std::size_t before = answers().size();
    {
        // The keyboard holds the FIFO open for reading, so this open finds a reader; the scope
        // closes the writer after the flush.
        std::ofstream requests(m_dir.path() / "keys");
        requests << combinations << '\n';
        if (!requests.flush()) return fail("the seat's keyboard takes no requests");
    }
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    for (auto lines = answers(); lines.size() <= before; lines = answers()) {
        if (std::chrono::steady_clock::now() >= deadline)
            return fail("the seat's keyboard did not press " + combinations);
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    const std::string answer = answers().at(before);
    // The keyboard writes "pressed LINE" or "unknown key in LINE"; any line but the first kind
    // becomes the failure message.
    return answer.starts_with("pressed ") ? ok_status() : fail(answer);
}

std::optional<std::string> SwaySession::swaymsg(const std::vector<std::string>& arguments) const {
    // SWAYSOCK is always present, because start() fails without it.
    std::vector<std::string> command = {"swaymsg", "-s", m_client_env.at("SWAYSOCK")};
    command.insert(command.end(), arguments.begin(), arguments.end());
    auto run = run_program(command, m_client_env);
    if (run.code != 0) return std::nullopt;
    return std::move(run.out);
}

std::string SwaySession::log() const { return read_file(m_dir.path() / "sway.log"); }

SessionEnvironment::SessionEnvironment(const SwaySession& session) {
    for (const auto& [name, value] : session.client_env())
        m_variables.push_back(std::make_unique<ScopedEnv>(name, value.empty() ? std::nullopt : std::optional(value)));
}

void SwaySessionTest::SetUp() {
    if (!SwaySession::installed()) {
        if (x11_required())
            FAIL() << "sway is not installed, but ZORALT_REQUIRE_X11=1 requires the desktop tests to run "
                      "(scripts/setup.sh --test installs it)";
        GTEST_SKIP() << "sway is not installed (Debian package sway): Wayland test skipped";
    }
    auto started = SwaySession::start(session_options());
    // On failure, ASSERT_TRUE returns from SetUp, so m_sway stays empty and the test does not run.
    ASSERT_TRUE(started.ok()) << started.error();
    m_sway = std::move(started).value();
}

}  // namespace zoralt::testing
