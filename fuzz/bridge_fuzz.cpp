// The command bridge on random requests: a short session of commands, each with a name from the
// table, a shell operation or random bytes, and arguments that are random text or objects of
// the command's own keys with values of the right or a wrong type. Every request must get
// exactly one answer that is well-formed JSON (an error text being a JSON string), and nothing
// may crash, hang or leak.
//
// The backend runs on fakes only: the opener, the process table, the program starter, the trash,
// the save dialog and the clipboard record what they are asked, so no input can open anything,
// end a process, run a power command or touch the real clipboard. Its data folder is inside the
// fuzzing process's private HOME and is emptied before each input, so every input starts alike
// and a crash reproduces from its input alone.
#include <fuzzer/FuzzedDataProvider.h>

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <fstream>
#include <iterator>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "app/backend.h"
#include "commands/command_table.h"
#include "platform/fake/fake_clipboard.h"
#include "platform/fake/make_fake_platform.h"
#include "platform/linux/linux_power_plan.h"
#include "platform/windows/windows_power_plan.h"
#include "support/base64.h"
#include "support/fuzz_home.h"

namespace zoralt {
namespace {

using fuzzing::require;

constexpr int kMaxRequests = 8;

// The folder trees the file search walks; made once, never changed by the bridge.
std::vector<std::filesystem::path> make_search_roots() {
    const auto home = fuzzing::fuzz_home();
    const std::vector<std::filesystem::path> roots{home / "Desktop", home / "Documents"};
    for (const char* file : {"Desktop/report.pdf", "Desktop/notes.txt", "Documents/Projects/report-2024.md",
                             "Documents/Projects/photo.png", "Documents/.hidden/secret.txt", "Documents/a b/c.zip"}) {
        const auto path = home / file;
        std::filesystem::create_directories(path.parent_path());
        std::ofstream(path) << "x";
    }
    return roots;
}

const std::vector<std::filesystem::path>& search_roots() {
    static const auto roots = make_search_roots();
    return roots;
}

const std::filesystem::path& data_folder() {
    static const auto folder = fuzzing::fuzz_home() / "data";
    return folder;
}

std::vector<SearchResult> fake_catalogue() {
    return {{"app-editor", "Text Editor", "/usr/share/applications/editor.desktop", "Application", "", std::nullopt},
            {"app-report", "Report Viewer", "/usr/share/applications/report.desktop", "Application", "", std::nullopt}};
}

// The programs a power plan or a task-kill fallback may name; no input may add another.
const std::set<std::string>& known_programs() {
    static const std::set<std::string> programs{"loginctl", "xdg-screensaver", "systemctl", "rundll32.exe",
                                                "shutdown", "powershell",      "taskkill"};
    return programs;
}

// A 24-bit BMP of the given size, for image arguments that decode.
std::string small_bmp(FuzzedDataProvider& input) {
    const std::uint32_t width = input.ConsumeIntegralInRange<std::uint32_t>(1, 16);
    const std::uint32_t height = input.ConsumeIntegralInRange<std::uint32_t>(1, 16);
    const std::uint32_t row = (width * 3 + 3) / 4 * 4;
    const std::uint32_t pixels = row * height;
    std::string bmp;
    const auto put = [&](std::uint32_t value, int bytes) {
        for (int i = 0; i < bytes; ++i) bmp.push_back(static_cast<char>((value >> (8 * i)) & 0xff));
    };
    bmp += "BM";
    put(54 + pixels, 4), put(0, 4), put(54, 4);
    put(40, 4), put(width, 4), put(height, 4), put(1, 2), put(24, 2), put(0, 4), put(pixels, 4);
    put(2835, 4), put(2835, 4), put(0, 4), put(0, 4);
    for (std::uint32_t i = 0; i < pixels; ++i) bmp.push_back(static_cast<char>(input.ConsumeIntegral<std::uint8_t>()));
    return bmp;
}

class Session {
public:
    explicit Session(FuzzedDataProvider& input) : m_input(input) {
        std::error_code ignored;
        std::filesystem::remove_all(data_folder(), ignored);
        std::filesystem::create_directories(data_folder());

        auto fake = make_fake_platform(data_folder());
        fake.folders->roots = search_roots();
        if (input.ConsumeBool()) fake.shortcut->refuse_with = "the key is taken";
        fake.autostart->answerable = input.ConsumeBool();
        if (input.ConsumeBool()) fake.opener->refuse_with = "no handler";
        fake.platform.catalogue_scan = fake_catalogue;
        fake.processes->processes = {{1, "systemd", 12 << 20, true},
                                     {4242, "editor", 300 << 20, false},
                                     {4243, "Editor.exe", 1ull << 31, false},
                                     {4244, "report \xff viewer", 0, false}};
        // The first snapshot, taken while the backend is made, always succeeds; a later listing may
        // fail, as a table that runs out of memory would.
        auto* table = fake.processes;
        const bool failing_table = input.remaining_bytes() > 0 && input.ConsumeIntegralInRange(0, 15) == 0;
        if (input.ConsumeBool()) fake.programs->refuse_with["loginctl"] = "No such file or directory";
        m_programs = fake.programs;
        fake.platform.system_tools = input.ConsumeBool() ? linux_system_tools() : windows_system_tools();
        static const char* const kSaveNames[] = {"image.png", "image.jpg", "image.webp",
                                                 "image.pdf", "image",     "no/such/folder/image.png"};
        if (input.ConsumeBool()) fake.save_dialog->answer = data_folder() / input.PickValueInArray(kSaveNames);

        m_backend = std::make_unique<Backend>(std::move(fake.platform));
        m_backend->search().wait_for_catalogue();
        table->throw_on_list = failing_table;
        m_backend->events().set_delivery([](std::uint64_t, std::string_view, std::uint64_t, const Json& payload) {
            require(!to_compact_json(payload).empty(), "an event without a payload");
        });

        std::shared_ptr<FakeClipboard> clipboard;
        if (input.ConsumeBool()) {
            clipboard = std::make_shared<FakeClipboard>();
            if (input.ConsumeBool()) clipboard->text = input.ConsumeRandomLengthString(64);
            ClipboardImage image;
            image.width = input.ConsumeIntegralInRange<std::uint32_t>(1, 24);
            image.height = input.ConsumeIntegralInRange<std::uint32_t>(1, 24);
            image.rgba.resize(std::size_t{4} * image.width * image.height);
            for (auto& sample : image.rgba) sample = input.ConsumeIntegral<std::uint8_t>();
            clipboard->images = {std::move(image)};
        }
        m_backend->start_clipboard_service(std::move(clipboard), /*start_monitor=*/false);
    }

    void run() {
        for (int request = 0; request < kMaxRequests && m_input.remaining_bytes() > 0; ++request) one_request();
        for (const auto& call : m_programs->attempts)
            require(known_programs().contains(call.program), "a request chose a program to start");
    }

private:
    void one_request() {
        const auto& table = command_table();
        static const std::string_view kShellOperations[] = {kListenOperation, kUnlistenOperation, kOpenUrlOperation,
                                                            "plugin:window|close"};
        const auto choice = m_input.ConsumeIntegralInRange<std::size_t>(0, table.size() + std::size(kShellOperations));
        std::string name;
        const CommandEntry* entry = nullptr;
        if (choice < table.size()) {
            entry = &table[choice];
            name = entry->name;
        } else if (choice < table.size() + std::size(kShellOperations)) {
            name = kShellOperations[choice - table.size()];
        } else {
            name = m_input.ConsumeRandomLengthString(40);
        }

        Answer answer;
        if (rarely(8)) {
            answer = m_backend->dispatcher().handle(name, std::string_view(m_input.ConsumeRandomLengthString(256)));
        } else {
            answer = m_backend->dispatcher().handle(name, arguments(name, entry));
        }
        check(answer);
    }

    // Exactly one answer: compact JSON that reads back as itself, an error being a non-empty string.
    void check(const Answer& answer) {
        Json value;
        try {
            value = Json::parse(answer.json);
        } catch (const std::exception&) {
            require(false, "an answer that is not JSON");
        }
        require(to_compact_json(value) == answer.json, "an answer that is not compact JSON");
        if (!answer.ok) {
            require(value.is_string() && !value.get<std::string>().empty(), "an error answer that is not a text");
            return;
        }
        harvest_ids(value);
    }

    // Ids the backend answered (snippets, history entries, event subscriptions) are what later
    // requests of a real page would name; offering them reaches the delete and unlisten paths.
    void harvest_ids(const Json& value) {
        if (value.is_number_unsigned()) m_numbers.push_back(value.get<std::uint64_t>());
        if (!value.is_array()) return;
        for (const auto& element : value) {
            if (!element.is_object()) continue;
            if (const auto id = element.find("id"); id != element.end() && id->is_string())
                m_ids.push_back(id->get<std::string>());
            if (const auto pid = element.find("pid"); pid != element.end() && pid->is_number_unsigned())
                m_numbers.push_back(pid->get<std::uint64_t>());
        }
        if (m_ids.size() > 64) m_ids.erase(m_ids.begin(), m_ids.end() - 64);
        if (m_numbers.size() > 64) m_numbers.erase(m_numbers.begin(), m_numbers.end() - 64);
    }

    // One chance in `n`, and never once the input is used up: the provider then answers zeros,
    // which must not keep a loop going.
    bool rarely(int n) { return m_input.remaining_bytes() > 0 && m_input.ConsumeIntegralInRange(0, n - 1) == 0; }

    Json arguments(std::string_view name, const CommandEntry* entry) {
        Json args = Json::object();
        if (entry) {
            for (const auto& arg : entry->args) {
                if (rarely(16)) continue;  // a missing key
                args[std::string(arg.key)] = value_of(arg.type, arg.key);
            }
        } else if (name == kListenOperation) {
            args["event"] = event_name();
            if (m_input.ConsumeBool()) args["target"] = m_input.ConsumeBool() ? Json{{"kind", "Any"}} : random_json(1);
            args["handler"] = number();
        } else if (name == kUnlistenOperation) {
            args["event"] = event_name();
            args["eventId"] = number();
        } else if (name == kOpenUrlOperation) {
            args["url"] = text();
            if (rarely(4)) args["with"] = random_json(0);
        }
        // Keys nobody asked for, and now and then an argument that is not an object at all.
        while (rarely(8)) args[m_input.ConsumeRandomLengthString(12)] = random_json(2);
        if (rarely(32)) return random_json(2);
        return args;
    }

    Json value_of(ArgType type, std::string_view key) {
        if (rarely(10)) return random_json(2);  // a wrong type, most likely
        switch (type) {
            case ArgType::Text: return key == "id" ? known_id() : text();
            case ArgType::OptionalText:
                if (key == "base64Data") return image_data();
                return m_input.ConsumeBool() ? Json(nullptr) : Json(text());
            case ArgType::ProcessId: return number();
            case ArgType::AppConfig: return app_config();
            case ArgType::Snippet: return snippet();
        }
        return nullptr;
    }

    Json app_config() {
        static const char* const kShortcuts[] = {"Alt+Space", "Ctrl+Shift+K", "super + f13",    "Alt+",
                                                 "+",         "Alt+Space+K",  "CmdOrCtrl+Num0", "Shift"};
        Json config = Json::object();
        config["shortcut"] = m_input.ConsumeBool() ? Json(m_input.PickValueInArray(kShortcuts)) : Json(text());
        config["hide_on_blur"] = m_input.ConsumeBool();
        config["theme"] = m_input.ConsumeBool() ? "dark" : text();
        config["autostart"] = m_input.ConsumeBool();
        mutate_record(config);
        return config;
    }

    Json snippet() {
        Json record = Json::object();
        record["id"] = m_input.ConsumeBool() ? Json("") : Json(known_id());
        record["trigger"] = text();
        record["title"] = text();
        record["content"] = text();
        record["created_at"] = m_input.ConsumeBool() ? Json(0) : Json(m_input.ConsumeIntegral<std::int64_t>());
        mutate_record(record);
        return record;
    }

    // Drops a field or gives it a random value, now and then.
    void mutate_record(Json& record) {
        while (rarely(6)) {
            const auto index = m_input.ConsumeIntegralInRange<std::size_t>(0, record.size() - 1);
            // Object iterators only step; they take no offsets.
            const std::string key = std::next(record.begin(), static_cast<std::ptrdiff_t>(index)).key();
            if (m_input.ConsumeBool())
                record.erase(key);
            else
                record[key] = random_json(1);
            if (record.empty()) return;
        }
    }

    Json image_data() {
        switch (m_input.ConsumeIntegralInRange(0, 4)) {
            case 0: return nullptr;
            case 1: return "data:image/bmp;base64," + encode_base64(small_bmp(m_input));
            case 2: return encode_base64(small_bmp(m_input));
            case 3: return encode_base64(m_input.ConsumeRandomLengthString(256));
            default: return text();
        }
    }

    std::string text() {
        static const char* const kTexts[] = {"report",       "  ",         "",
                                             "editor",       "Editor.EXE", "systemd",
                                             "kill",         "#ff0000",    "https://example.com/?q=a",
                                             "/tmp/a b.txt", "\xff\xfe",   "\xe2\x80\xa8"};
        if (m_input.ConsumeBool()) return m_input.PickValueInArray(kTexts);
        return m_input.ConsumeRandomLengthString(64);
    }

    std::string known_id() {
        if (!m_ids.empty() && m_input.ConsumeBool())
            return m_ids[m_input.ConsumeIntegralInRange<std::size_t>(0, m_ids.size() - 1)];
        return text();
    }

    Json number() {
        switch (m_input.ConsumeIntegralInRange(0, 3)) {
            case 0:
                if (!m_numbers.empty())
                    return m_numbers[m_input.ConsumeIntegralInRange<std::size_t>(0, m_numbers.size() - 1)];
                [[fallthrough]];
            case 1: return m_input.PickValueInArray({1u, 4242u, 4243u, 4244u, 0u});
            case 2: return m_input.ConsumeIntegral<std::int64_t>();
            default: return m_input.ConsumeIntegral<std::uint64_t>();
        }
    }

    std::string event_name() {
        if (m_input.ConsumeBool()) return std::string(kSpotlightOpenedEvent);
        return m_input.ConsumeRandomLengthString(24);
    }

    Json random_json(int depth) {
        switch (m_input.ConsumeIntegralInRange(0, depth > 0 ? 8 : 6)) {
            case 0: return nullptr;
            case 1: return m_input.ConsumeBool();
            case 2: return m_input.ConsumeIntegral<std::int64_t>();
            case 3: return m_input.ConsumeIntegral<std::uint64_t>();
            case 4: return m_input.ConsumeFloatingPoint<double>();
            case 5:
            case 6: return m_input.ConsumeRandomLengthString(32);
            case 7: {
                Json array = Json::array();
                while (m_input.ConsumeIntegralInRange(0, 3) != 0 && array.size() < 8)
                    array.push_back(random_json(depth - 1));
                return array;
            }
            default: {
                Json object = Json::object();
                while (m_input.ConsumeIntegralInRange(0, 3) != 0 && object.size() < 8)
                    object[m_input.ConsumeRandomLengthString(12)] = random_json(depth - 1);
                return object;
            }
        }
    }

    FuzzedDataProvider& m_input;
    FakeProgramStarter* m_programs = nullptr;
    std::unique_ptr<Backend> m_backend;
    std::vector<std::string> m_ids;
    std::vector<std::uint64_t> m_numbers;
};

}  // namespace
}  // namespace zoralt

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    zoralt::fuzzing::fuzz_home();
    zoralt::search_roots();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    FuzzedDataProvider input(data, size);
    zoralt::Session session(input);
    session.run();
    return 0;
}
