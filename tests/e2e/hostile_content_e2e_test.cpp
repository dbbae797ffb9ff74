// Hostile content in the real program: markup in file names and snippets stays text, script links
// never leave the page, only web links reach the browser, other pages cannot load into it, and a
// file named like an option opens as a file.
#include <set>
#include <sstream>

#include "e2e/page_fixture.h"
#include "support/test_paths.h"

namespace zoralt::testing {
namespace {

namespace fs = std::filesystem;

// Sets window.__zoraltHostile if it ever runs.
const std::string kImage = "<img src=x onerror=\"window.__zoraltHostile=1\">";
const std::string kScript = "<script>window.__zoraltHostile=2<\\script>";

class HostileContentTest : public PageTest {
protected:
    void SetUp() override {
        // The browser, and whatever would take script links, write down what they were given.
        const auto recorder = m_home.home() / "bin" / "record-links";
        write_text_file(recorder, "#!/bin/sh\nprintf '%s\\n' \"$@\" >> '" + links_record().string() + "'\n");
        fs::permissions(recorder, fs::perms::owner_all);
        write_text_file(
            m_home.data_home() / "applications" / "zoralt-test-browser.desktop",
            "[Desktop Entry]\nType=Application\nName=Browser\nExec=" + recorder.string() +
                " %u\nMimeType=x-scheme-handler/http;x-scheme-handler/https;x-scheme-handler/javascript;\n");
        // The fixture writes the user's own list; the defaults beside the applications come after it.
        std::string defaults = "[Default Applications]\n";
        for (const char* scheme : {"http", "https", "javascript"})
            defaults += std::string("x-scheme-handler/") + scheme + "=zoralt-test-browser.desktop\n";
        write_text_file(m_home.data_home() / "applications" / "mimeapps.list", defaults);
        PageTest::SetUp();
    }

    fs::path links_record() const { return m_home.home() / "links.txt"; }
    Json hostile_mark() { return run("return window.__zoraltHostile ?? null;"); }
    /// Elements the page did not make itself: a row's own icon is the one image it shows.
    Json markup_elements() {
        return run(R"(
            const ours = (e) => e.matches('.item-icon > img') && e.getAttribute('src').startsWith('zoralt://icon/');
            return Array.from(document.querySelectorAll('#app img, #app script, #app iframe'))
              .filter((e) => !ours(e)).length;)");
    }

    /// Sends one request over the page's bridge, as any script in the page could.
    Json request(const std::string& command, const Json& args) {
        auto reply = m_session->execute_async(R"(
            const done = arguments[arguments.length - 1];
            window.webkit.messageHandlers.zoralt
              .postMessage({ id: 1, cmd: arguments[0], args: JSON.stringify(arguments[1]) })
              .then(done, (error) => done(String(error)));)",
                                              Json::array({command, args}));
        return reply.ok() ? reply.value() : Json("error: " + reply.error());
    }
};

TEST_F(HostileContentTest, MarkupInFileNamesAndSnippetsIsShownAsText) {
    const std::string file_name = kImage + " & \"quoted\" 'single' " + kScript + ".txt";
    write_text_file(m_home.home() / "Documents" / file_name, "x");
    type("onerror");
    ASSERT_TRUE(eventually([&] { return has_row(file_name); })) << ::testing::PrintToString(titles());
    EXPECT_EQ(markup_elements(), 0);

    // A snippet whose every text is markup, saved the way a script would save it.
    Json snippet = {{"id", ""},
                    {"trigger", "!hostile"},
                    {"title", kImage + " & \"title\""},
                    {"content", kScript + " & 'content'"},
                    {"created_at", 0}};
    const auto saved = run_program({ZORALT_CALL_PATH, "save_snippet", Json{{"snippet", snippet}}.dump()});
    ASSERT_EQ(saved.code, 0) << saved.out;
    press("ctrl+a");
    press("BackSpace");
    press("Tab");
    press("Tab");
    ASSERT_TRUE(eventually([&] {
        const auto cards = texts_of(".card-list");
        return cards.size() == 1 && cards.front().find(kScript + " & 'content'") != std::string::npos;
    })) << ::testing::PrintToString(texts_of(".card-list"));
    EXPECT_EQ(markup_elements(), 0);
    press("Tab");
    type("!hostile");
    const std::string title = kImage + " & \"title\" (!hostile)";
    ASSERT_TRUE(eventually([&] { return has_row(title); })) << ::testing::PrintToString(titles());
    EXPECT_EQ(markup_elements(), 0);
    EXPECT_EQ(hostile_mark(), nullptr);
}

TEST_F(HostileContentTest, MarkupInAClipboardImagesTextChunksIsNeverShown) {
    // A small PNG whose comment and title chunks hold markup, as any program may write them.
    const auto image = m_home.home() / "hostile.png";
    ASSERT_EQ(run_program({"convert", "-size", "40x30", "gradient:red-blue", "-set", "comment", kImage, "-set", "Title",
                           kScript, image.string()})
                  .code,
              0);
    ASSERT_NE(read_text(image).find("onerror"), std::string::npos) << "the chunks were not written";
    m_copiers.push_back(std::make_unique<ChildProcess>(
        std::vector<std::string>{"/usr/bin/env", "DISPLAY=" + xvfb().display_name(), "xclip", "-quiet", "-selection",
                                 "clipboard", "-t", "image/png", "-i", image.string()}));
    // The image is read each time the window is shown.
    press("alt+space");
    ASSERT_TRUE(eventually([&] { return !m_x->is_viewable(m_window); }));
    press("alt+space");
    ASSERT_TRUE(eventually([&] { return has_row("Save Clipboard Image As..."); }))
        << ::testing::PrintToString(titles());
    for (const auto& row : rows()) {
        EXPECT_EQ(row.title.find("onerror"), std::string::npos) << row.title;
        EXPECT_EQ(row.title.find("script"), std::string::npos) << row.title;
    }
    const Json subtitles =
        run("return Array.from(document.querySelectorAll('.search-item-row'), (r) => r.textContent);");
    EXPECT_EQ(subtitles.dump().find("onerror"), std::string::npos) << subtitles.dump();
    EXPECT_EQ(run("return document.querySelectorAll('#app script, #app iframe').length;"), 0);
    EXPECT_EQ(hostile_mark(), nullptr);
}

TEST_F(HostileContentTest, OnlyWebLinksReachTheBrowserAndNoOtherPageLoads) {
    // Script links: typed into the search, asked of the opener, opened as a new window.
    type("javascript:window.__zoraltHostile=3");
    ASSERT_TRUE(eventually([&] { return !rows().empty(); }));
    for (const auto& row : rows()) EXPECT_EQ(row.title.find("Open"), std::string::npos) << row.title;
    for (const char* command : {"plugin:opener|open_url", "open_external_url"}) {
        const Json reply = request(command, {{"url", "javascript:window.__zoraltHostile=4"}});
        EXPECT_EQ(reply["ok"], false) << command << reply.dump();
    }
    run("window.open('javascript:window.__zoraltHostile=5', '_blank');");

    // Links meant for a new window go to the browser: opened by script, and followed from an
    // anchor with a target.
    run("window.open('https://example.org/new-window?a=1&b=2', '_blank');");
    run("const a = document.createElement('a'); a.href = 'https://example.org/anchor'; a.target = '_blank';"
        "document.body.appendChild(a); a.click(); a.remove();");
    // Each goes through a program of its own, so they may be written down in either order.
    const auto links = [&] {
        std::istringstream lines(read_text(links_record()));
        std::set<std::string> found;
        for (std::string line; std::getline(lines, line);) found.insert(line);
        return found;
    };
    const std::set<std::string> expected = {"https://example.org/new-window?a=1&b=2", "https://example.org/anchor"};
    ASSERT_TRUE(eventually([&] { return links() == expected; })) << read_text(links_record());

    // Another page is never loaded, neither in a frame nor in place of the launcher's own.
    // Each attempt ends in a refusal the test can wait for: the view's own (noted in the trace
    // file) or the page's content policy (an event in the page).
    LoopbackPage elsewhere;
    run("window.__zoraltBlocked = 0;"
        "document.addEventListener('securitypolicyviolation', () => window.__zoraltBlocked++);");
    run_with(
        "const frame = document.createElement('iframe'); frame.src = arguments[0];"
        "document.body.appendChild(frame);",
        elsewhere.url());
    run_with("location.href = arguments[0];", elsewhere.url());
    const auto refusals = [&] {
        const std::string trace = read_text(trace_file());
        const std::string line = "navigation-refused " + elsewhere.url() + "\n";
        int count = 0;
        for (auto at = trace.find(line); at != std::string::npos; at = trace.find(line, at + 1)) ++count;
        const Json blocked = run("return window.__zoraltBlocked;");
        return count + (blocked.is_number() ? blocked.get<int>() : 0);
    };
    ASSERT_TRUE(eventually([&] { return refusals() == 2; })) << refusals() << "\n" << read_text(trace_file());
    EXPECT_EQ(elsewhere.connections(), 0);
    EXPECT_EQ(run("return location.href;"), "zoralt://app/index.html");
    EXPECT_EQ(links(), expected);
    EXPECT_EQ(hostile_mark(), nullptr);
}

TEST_F(HostileContentTest, AFileNamedLikeAnOptionOpensAsThatFile) {
    const auto file = m_home.home() / "Documents" / "--zoraltversion.txt";
    write_text_file(file, "x");
    type("zoraltversion");
    std::optional<Row> selected;
    ASSERT_TRUE(eventually([&] { return (selected = selected_row()) && selected->title == "--zoraltversion.txt"; }));
    press("Return");
    EXPECT_TRUE(eventually([&] { return read_text(opened_record()) == file.string() + "\n"; }))
        << read_text(opened_record());
}

// The page may load only its own files, and images from data: addresses (the clipboard preview).
// What a script injected into it asks of another origin is refused before any connection is
// made: each attempt is followed to its end (its error event or its rejected promise) before the
// server's count is read. Injected inline script and eval do not run.
TEST_F(HostileContentTest, InjectedScriptCanReachNoOtherOriginAndRunNoScriptOfItsOwn) {
    LoopbackPage elsewhere;
    auto outcome = m_session->execute_async(R"(
        const done = arguments[arguments.length - 1];
        const url = arguments[0];
        const settled = (element) => new Promise((resolve) => {
          element.onload = () => resolve('loaded');
          element.onerror = () => resolve('failed');
        });
        const image = document.createElement('img');
        image.src = url + 'image.png';
        const sheet = document.createElement('link');
        sheet.rel = 'stylesheet';
        sheet.href = url + 'style.css';
        const script = document.createElement('script');
        script.src = url + 'script.js';
        const preview = document.createElement('img');
        preview.src = 'data:image/png;base64,iVBORw0KGgoAAAANSUhEUgAAAAEAAAABCAYAAAAfFcSJAAAADUlEQVR4nGP4z8DwHwAFAAH/iZk9HQAAAABJRU5ErkJggg==';
        const attempts = [settled(image), settled(sheet), settled(script), settled(preview),
                          fetch(url + 'data').then(() => 'loaded', () => 'failed')];
        document.head.append(sheet, script);
        document.body.append(image, preview);
        // An inline script runs as it is inserted, if it may run at all.
        const inline = document.createElement('script');
        inline.textContent = 'window.__zoraltHostile = 6';
        document.body.append(inline);
        let evaluated;
        try { evaluated = eval('7'); } catch (error) { evaluated = error.name; }
        Promise.all(attempts).then((results) => done({ results, evaluated }));)",
                                            Json::array({elsewhere.url()}));
    ASSERT_TRUE(outcome.ok()) << outcome.error();
    EXPECT_EQ(outcome.value()["results"], Json::array({"failed", "failed", "failed", "loaded", "failed"}))
        << outcome.value().dump();
    EXPECT_EQ(outcome.value()["evaluated"], "EvalError");
    EXPECT_EQ(elsewhere.connections(), 0);
    EXPECT_EQ(hostile_mark(), nullptr);
}

}  // namespace
}  // namespace zoralt::testing
