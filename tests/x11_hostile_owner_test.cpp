// Clipboard owners that misbehave, written with Xlib here on connections of their own: whatever
// they answer, the reader must stop asking once they time out, must not take in more than its
// size limit, and the next ordinary copy must still be read and recorded. Time limits show up
// as the number of requests an owner receives: it receives them after its own pauses, so a
// reader that waits longer than it should asks more, however loaded the machine.
#include <poll.h>
#include <sys/resource.h>

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstdint>
#include <functional>
#include <iostream>
#include <memory>
#include <mutex>
#include <optional>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include "platform/linux/x11_clipboard.h"
#include "services/clipboard_service.h"
#include "services/image_codecs.h"
#include "services/image_service.h"
#include "support/clipboard_text_printer.h"
#include "support/temp_home.h"
#include "support/test_images.h"
#include "support/xvfb.h"

// Last: Xlib's macros (None, Bool, Status) break the headers above.
#include <X11/Xatom.h>
#include <X11/Xlib.h>
#undef Status

namespace zoralt {
namespace {

using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;

// The reader's limits, as X11Clipboard documents them: the size the monitor asks for texts, 64 MiB
// for images, and 5 s for a whole read. And the chunk size of our INCR owners.
constexpr std::size_t kTextLimit = ClipboardHistory::kMaxTextBytes;
constexpr std::size_t kImageLimit = 64U << 20;
constexpr auto kReadTimeLimit = 5000ms;
constexpr std::size_t kChunk = 1U << 20;
// The most an owner gets to send: the limit, the chunk that goes over it, and the one that
// chunk's deletion asked for.
constexpr std::size_t kMostDelivered = kTextLimit + 2 * kChunk;
constexpr std::size_t kMostImageDelivered = kImageLimit + 2 * kChunk;
// How long an owner of ours may take to come to the clipboard, or to hear it was replaced. Only
// a reader or a server that has stopped working takes this long.
constexpr auto kSettleLimit = 60s;

class Owner;
// What the owner does with one request. Runs on the owner's thread.
using Behaviour = std::function<void(Owner&, const XSelectionRequestEvent&)>;

// A CLIPBOARD owner with a connection and a thread of its own, doing what its behaviour says,
// including INCR transfers paced by the requestor's deletions as ICCCM describes them.
class Owner {
public:
    Owner(const std::string& display_name, Behaviour behaviour) : m_behaviour(std::move(behaviour)) {
        m_display = XOpenDisplay(display_name.c_str());
        if (!m_display) return;
        m_window = XCreateSimpleWindow(m_display, DefaultRootWindow(m_display), 0, 0, 1, 1, 0, 0, 0);
        XSetSelectionOwner(m_display, atom("CLIPBOARD"), m_window, CurrentTime);
        XSync(m_display, False);
        m_thread = std::thread([this] { serve(); });
    }
    ~Owner() {
        m_stop = true;
        if (m_thread.joinable()) m_thread.join();
        if (m_display) XCloseDisplay(m_display);
    }
    Owner(const Owner&) = delete;
    Owner& operator=(const Owner&) = delete;

    bool ok() const { return m_display != nullptr; }
    /// The bytes of INCR chunks written so far.
    std::size_t delivered() const { return m_delivered; }
    /// How many requests the owner has received.
    int requests() const { return m_requests; }

    /// How many requests the owner had received when another took the clipboard over. The server
    /// delivers the news after every request it passed on before: a barrier for counting them.
    /// -1 when no other owner came.
    int requests_until_replaced() const {
        const auto deadline = Clock::now() + kSettleLimit;
        while (!m_replaced && Clock::now() < deadline) std::this_thread::sleep_for(5ms);
        return m_replaced ? m_requests_when_replaced.load() : -1;
    }

    // ---- For behaviours, on the owner's thread ----

    Atom atom(const char* name) { return XInternAtom(m_display, name, False); }
    std::vector<Atom> atoms(const std::vector<std::string>& names) {
        std::vector<char*> pointers;
        for (const auto& name : names) pointers.push_back(const_cast<char*>(name.c_str()));
        std::vector<Atom> found(names.size());
        XInternAtoms(m_display, pointers.data(), static_cast<int>(pointers.size()), False, found.data());
        return found;
    }
    Window root() const { return DefaultRootWindow(m_display); }

    void put(const XSelectionRequestEvent& request, Atom type, int format, const void* data, int items) {
        XChangeProperty(m_display, request.requestor, request.property, type, format, PropModeReplace,
                        static_cast<const unsigned char*>(data), items);
    }
    void put_text(const XSelectionRequestEvent& request, Atom type, const std::string& bytes) {
        put(request, type, 8, bytes.data(), static_cast<int>(bytes.size()));
    }
    // Format-32 items are C longs on the client side, whatever their width on the wire.
    void put_atoms(const XSelectionRequestEvent& request, const std::vector<Atom>& atoms) {
        const std::vector<long> items(atoms.begin(), atoms.end());
        put(request, XA_ATOM, 32, items.data(), static_cast<int>(items.size()));
    }

    void remove(const XSelectionRequestEvent& request) {
        XDeleteProperty(m_display, request.requestor, request.property);
    }

    /// Sends the SelectionNotify, by default the one ICCCM asks for.
    void reply(const XSelectionRequestEvent& request, std::optional<Atom> property = std::nullopt,
               std::optional<Window> requestor = std::nullopt) {
        XEvent event{};
        event.xselection.type = SelectionNotify;
        event.xselection.requestor = requestor.value_or(request.requestor);
        event.xselection.selection = request.selection;
        event.xselection.target = request.target;
        event.xselection.time = request.time;
        event.xselection.property = property.value_or(request.property);
        XSendEvent(m_display, request.requestor, False, NoEventMask, &event);
        XFlush(m_display);
    }

    /// Announces INCR with `declared` bytes and answers; then, each time the requestor deletes
    /// the property, writes the chunk `next` gives (an empty one ends the transfer, nothing
    /// writes nothing: the owner stalls).
    void start_incr(const XSelectionRequestEvent& request, unsigned long declared,
                    std::function<std::optional<std::string>()> next) {
        XSelectInput(m_display, request.requestor, PropertyChangeMask);
        const long announced = static_cast<long>(declared);
        put(request, atom("INCR"), 32, &announced, 1);
        m_transfers.push_back({request.requestor, request.property, std::move(next)});
        reply(request);
    }

private:
    struct Transfer {
        Window requestor;
        Atom property;
        std::function<std::optional<std::string>()> next;
    };

    void serve() {
        while (!m_stop) {
            while (XPending(m_display) > 0) {
                XEvent event;
                XNextEvent(m_display, &event);
                if (event.type == SelectionRequest) {
                    ++m_requests;
                    m_behaviour(*this, event.xselectionrequest);
                } else if (event.type == SelectionClear) {
                    m_requests_when_replaced = m_requests.load();
                    m_replaced = true;
                } else if (event.type == PropertyNotify && event.xproperty.state == PropertyDelete) {
                    continue_transfer(event.xproperty.window, event.xproperty.atom);
                }
            }
            pollfd connection{ConnectionNumber(m_display), POLLIN, 0};
            ::poll(&connection, 1, 20);
        }
    }

    void continue_transfer(Window window, Atom property) {
        for (auto it = m_transfers.begin(); it != m_transfers.end(); ++it) {
            if (it->requestor != window || it->property != property) continue;
            const auto chunk = it->next();
            if (!chunk) return;
            XChangeProperty(m_display, window, property, atom("UTF8_STRING"), 8, PropModeReplace,
                            reinterpret_cast<const unsigned char*>(chunk->data()), static_cast<int>(chunk->size()));
            XFlush(m_display);
            m_delivered += chunk->size();
            if (chunk->empty()) m_transfers.erase(it);
            return;
        }
    }

    Behaviour m_behaviour;
    Display* m_display = nullptr;
    Window m_window = 0;
    std::vector<Transfer> m_transfers;
    std::atomic<std::size_t> m_delivered{0};
    std::atomic<int> m_requests{0};
    std::atomic<int> m_requests_when_replaced{0};
    std::atomic<bool> m_replaced{false};
    std::atomic<bool> m_stop{false};
    std::thread m_thread;
};

bool asks_for(Owner& owner, const XSelectionRequestEvent& request, const char* target) {
    return request.target == owner.atom(target);
}

// An ordinary owner of a short text.
Behaviour offering_text(std::string text) {
    return [text](Owner& o, const XSelectionRequestEvent& r) {
        if (asks_for(o, r, "TARGETS")) {
            o.put_atoms(r, {o.atom("TARGETS"), o.atom("UTF8_STRING")});
        } else if (asks_for(o, r, "UTF8_STRING")) {
            o.put_text(r, o.atom("UTF8_STRING"), text);
        } else {
            return o.reply(r, None);
        }
        o.reply(r);
    };
}

// Lists `targets` honestly, then answers every other request as `answer` says.
Behaviour listing(std::vector<const char*> targets, Behaviour answer) {
    return [targets, answer](Owner& o, const XSelectionRequestEvent& r) {
        if (!asks_for(o, r, "TARGETS")) return answer(o, r);
        std::vector<Atom> atoms{o.atom("TARGETS")};
        for (const char* target : targets) atoms.push_back(o.atom(target));
        o.put_atoms(r, atoms);
        o.reply(r);
    };
}

// Answers TARGETS as `targets` says and the text targets with `text`.
Behaviour targets_then_text(std::function<void(Owner&, const XSelectionRequestEvent&)> targets, std::string text) {
    return [targets, text](Owner& o, const XSelectionRequestEvent& r) {
        if (asks_for(o, r, "TARGETS")) {
            targets(o, r);
        } else if (asks_for(o, r, "UTF8_STRING")) {
            o.put_text(r, o.atom("UTF8_STRING"), text);
        } else {
            return o.reply(r, None);
        }
        o.reply(r);
    };
}

// Atoms the server never made: a hostile list need not name real ones.
std::vector<Atom> unknown_atoms(std::size_t count) {
    std::vector<Atom> atoms(count);
    for (std::size_t i = 0; i < count; ++i) atoms[i] = 0x1000000 + i;
    return atoms;
}

// Answers the first request for `target` as `first` says, and every other one as `usual` does.
Behaviour first_time(const char* target, Behaviour first, Behaviour usual) {
    return [=, done = std::make_shared<bool>(false)](Owner& o, const XSelectionRequestEvent& r) {
        if (*done || !asks_for(o, r, target)) return usual(o, r);
        *done = true;
        first(o, r);
    };
}

// Takes the request and never answers it.
void hang(Owner&, const XSelectionRequestEvent&) {}

std::optional<std::string> endless(std::size_t size) { return std::string(size, 'x'); }

// Well within the reader's wait for one chunk; so in one read's time limit, at most this many.
constexpr auto kDripPause = 100ms;
constexpr std::size_t kDripBytes = 16;
constexpr std::size_t kMostDrips = kReadTimeLimit / kDripPause + 1;
std::optional<std::string> dripping() {
    std::this_thread::sleep_for(kDripPause);
    return std::string(kDripBytes, 'x');
}

std::uint32_t crc32_of(std::string_view bytes) {
    std::uint32_t crc = 0xFFFFFFFF;
    for (const unsigned char byte : bytes) {
        crc ^= byte;
        for (int bit = 0; bit < 8; ++bit) crc = (crc >> 1) ^ (0xEDB88320 & (0U - (crc & 1)));
    }
    return ~crc;
}

// A real, tiny PNG of 16-bit RGBA whose header then declares another size, checksum corrected.
std::string png_declaring(std::uint32_t width, std::uint32_t height) {
    Image image{2, 2, 4, 16, std::vector<std::uint8_t>(2 * 2 * 8, 0x55)};
    std::string png = encode_png(image).value();
    const auto put_u32 = [&](std::size_t at, std::uint32_t value) {
        for (int i = 0; i < 4; ++i) png[at + i] = static_cast<char>(value >> (24 - 8 * i));
    };
    put_u32(16, width);
    put_u32(20, height);
    put_u32(29, crc32_of(std::string_view(png).substr(12, 17)));
    return png;
}

// A real JPEG of 8 × 8 pixels whose frame header then declares another size.
std::string jpeg_declaring(std::uint16_t width, std::uint16_t height) {
    std::string jpeg = encode_jpeg(testing::gradient_image(8, 8)).value();
    const auto frame = jpeg.find("\xFF\xC0");
    jpeg[frame + 5] = static_cast<char>(height >> 8), jpeg[frame + 6] = static_cast<char>(height);
    jpeg[frame + 7] = static_cast<char>(width >> 8), jpeg[frame + 8] = static_cast<char>(width);
    return jpeg;
}

std::string noise(std::size_t size) {
    std::mt19937 random(11);
    std::string bytes(size, '\0');
    for (auto& byte : bytes) byte = static_cast<char>(random());
    return bytes;
}

long peak_rss_kib() {
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return usage.ru_maxrss;
}

class HostileOwnerTest : public testing::XvfbTest {
protected:
    void SetUp() override {
        XvfbTest::SetUp();
        if (IsSkipped() || HasFatalFailure()) return;
        m_clipboard = X11Clipboard::open(xvfb().display_name().c_str(), decode_clipboard_image);
        ASSERT_NE(m_clipboard, nullptr);
    }

    // An owner that has taken CLIPBOARD, as the reader's server connection has seen.
    std::unique_ptr<Owner> own(Behaviour behaviour) {
        const auto before = m_clipboard->change_count().value_or(0);
        auto owner = std::make_unique<Owner>(xvfb().display_name(), std::move(behaviour));
        EXPECT_TRUE(owner->ok());
        const auto deadline = Clock::now() + kSettleLimit;
        while (m_clipboard->change_count().value_or(0) == before && Clock::now() < deadline)
            std::this_thread::sleep_for(5ms);
        return owner;
    }

    // After a hostile owner, an ordinary copy must read as usual.
    void expect_ordinary_copy_read(const std::string& after) {
        const auto owner = own(offering_text("ordinary copy"));
        EXPECT_EQ(m_clipboard->read_text(kTextLimit), ClipboardText::of("ordinary copy")) << "after: " << after;
    }

    // Reads give the owner ten times the launcher's patience: for answers that are large enough
    // to take longer than the launcher's limit on a loaded machine, where the test is about the
    // answer's size and not its time.
    void be_patient() {
        m_clipboard = X11Clipboard::open(xvfb().display_name().c_str(), decode_clipboard_image,
                                         {.answer = 5000ms, .read = 50000ms});
        ASSERT_NE(m_clipboard, nullptr);
    }

    std::shared_ptr<X11Clipboard> m_clipboard;
};

// First in the file: the peak resident size it compares is the process's, and only grows (so a
// row that fails may hide a later one's fault, never the other way round).
TEST_F(HostileOwnerTest, ImageDeclaringTheLargestAcceptedSizeIsRefusedWithoutTakingThatMemory) {
    struct Case {
        const char* target;
        std::string bytes;  // a few dozen or hundred bytes
    };
    const Case cases[] = {
        {"image/png", png_declaring(8192, 8192)},    // 16-bit RGBA: 512 MiB once decoded
        {"image/jpeg", jpeg_declaring(8192, 8192)},  // RGB: 192 MiB
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.target);
        const auto owner = own(listing({c.target}, [&c](Owner& o, auto& r) {
            o.put_text(r, o.atom(c.target), c.bytes);
            o.reply(r);
        }));
        const long before = peak_rss_kib();
        const auto read = m_clipboard->read_image();
        const long grown_mib = (peak_rss_kib() - before) / 1024;
        ASSERT_FALSE(read.ok()) << "read as an image of " << read->width << " × " << read->height;
        EXPECT_EQ(read.error(), kClipboardConversionFailed);
        EXPECT_LT(grown_mib, 64) << "the peak resident size grew by " << grown_mib << " MiB for a " << c.bytes.size()
                                 << "-byte file";
    }
}

TEST_F(HostileOwnerTest, TextReadsStayBoundedWhateverTheOwnerAnswers) {
    struct Case {
        const char* name;
        Behaviour owner;
        ClipboardText read;
        int requests;  // TARGETS, then UTF8_STRING, then STRING when that was refused
        std::size_t most_delivered = kMostDelivered;
    };
    const auto failed = ClipboardText::failure();
    const auto nothing = ClipboardText::nothing();
    const Case cases[] = {
        // A target list that is no list could be hiding a password manager's mark.
        {"TARGETS as bytes where atoms belong",
         targets_then_text([](Owner& o, auto& r) { o.put_text(r, XA_ATOM, "\x01\x02\x03garbage"); }, "plain"), nothing,
         1},
        {"TARGETS as STRING of format 16",
         targets_then_text([](Owner& o, auto& r) { o.put(r, XA_STRING, 16, "\x01\x00\x02\x00", 2); }, "plain"), nothing,
         1},
        {"TARGETS empty", targets_then_text([](Owner& o, auto& r) { o.put_atoms(r, {}); }, "plain"), nothing, 1},
        {"text answered as an image",
         listing({"UTF8_STRING"},
                 [](Owner& o, auto& r) {
                     o.put_text(r, o.atom("image/png"), "\x89PNG\r\n\x1a\n");
                     o.reply(r);
                 }),
         failed, 2},
        {"text answered in format 32",
         listing({"UTF8_STRING"},
                 [](Owner& o, auto& r) {
                     o.put(r, o.atom("UTF8_STRING"), 32, "abcdefgh", 1);
                     o.reply(r);
                 }),
         failed, 2},
        {"text answered with a property never set", listing({"UTF8_STRING"}, [](Owner& o, auto& r) { o.reply(r); }),
         failed, 3},
        {"text answered with a property deleted before the notice",
         listing({"UTF8_STRING"},
                 [](Owner& o, auto& r) {
                     o.put_text(r, o.atom("UTF8_STRING"), "gone");
                     o.remove(r);
                     o.reply(r);
                 }),
         failed, 3},
        // These two never send the notice the reader waits for: it times out and asks no more.
        {"notice naming another property",
         listing({"UTF8_STRING"},
                 [](Owner& o, auto& r) {
                     o.put_text(r, o.atom("UTF8_STRING"), "elsewhere");
                     o.reply(r, o.atom("SOME_OTHER_PROPERTY"));
                 }),
         failed, 2},
        {"notice naming another requestor",
         listing({"UTF8_STRING"},
                 [](Owner& o, auto& r) {
                     o.put_text(r, o.atom("UTF8_STRING"), "for someone else");
                     o.reply(r, std::nullopt, o.root());
                 }),
         failed, 2},
        {"INCR announcing 4 GiB, then silence",
         listing({"UTF8_STRING"},
                 [](Owner& o, auto& r) { o.start_incr(r, 0xFFFFFFFFUL, [] { return std::optional<std::string>(); }); }),
         nothing, 2},
        {"INCR announcing 1 KiB, then megabyte chunks without end",
         listing({"UTF8_STRING"}, [](Owner& o, auto& r) { o.start_incr(r, 1024, [] { return endless(kChunk); }); }),
         nothing, 2},
        {"INCR dripping a few bytes every 100 ms without end",
         listing({"UTF8_STRING"}, [](Owner& o, auto& r) { o.start_incr(r, 16, dripping); }), failed, 2,
         kMostDrips * kDripBytes},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        std::unique_ptr<Owner> owner = own(c.owner);
        EXPECT_EQ(m_clipboard->read_text(kTextLimit), c.read);
        // The reader stops taking chunks at its size and time limits, rather than reading on and
        // refusing later.
        EXPECT_LE(owner->delivered(), c.most_delivered);
        expect_ordinary_copy_read(c.name);
        EXPECT_EQ(owner->requests_until_replaced(), c.requests);
    }
}

// A list of targets of a million atoms costs no more than an ordinary one: the reader looks only
// so many unknown names up, and finds the text among them.
TEST_F(HostileOwnerTest, AListOfAMillionTargetsIsReadLikeAShortOne) {
    be_patient();
    {
        const auto owner = own(targets_then_text(
            [](Owner& o, auto& r) {
                auto atoms = unknown_atoms(1'000'000);
                atoms.push_back(o.atom("UTF8_STRING"));
                o.put_atoms(r, atoms);
            },
            "plain"));
        EXPECT_EQ(m_clipboard->read_text(kTextLimit), ClipboardText::of("plain"));
        expect_ordinary_copy_read("a million targets, then text");
        EXPECT_EQ(owner->requests_until_replaced(), 2);
    }
    {
        const auto owner = own([](Owner& o, const XSelectionRequestEvent& r) {
            if (asks_for(o, r, "TARGETS")) o.put_atoms(r, unknown_atoms(1'000'000));
            o.reply(r, asks_for(o, r, "TARGETS") ? r.property : None);
        });
        const auto read = m_clipboard->read_image();
        ASSERT_FALSE(read.ok());
        EXPECT_EQ(read.error(), kClipboardEmpty);
        expect_ordinary_copy_read("a million targets, no image");
        EXPECT_EQ(owner->requests_until_replaced(), 1);
    }
}

TEST_F(HostileOwnerTest, TextMarkedSecretOrWithoutAReadableTargetListIsNotRead) {
    const auto hint = [](Behaviour answer) {
        return listing({"UTF8_STRING", "x-kde-passwordManagerHint"}, [answer](Owner& o, auto& r) {
            if (!asks_for(o, r, "UTF8_STRING")) return answer(o, r);
            o.put_text(r, o.atom("UTF8_STRING"), "hunter2");
            o.reply(r);
        });
    };
    const auto hint_saying = [&](std::string value) {
        return hint([value](Owner& o, auto& r) {
            o.put_text(r, o.atom("UTF8_STRING"), value);
            o.reply(r);
        });
    };
    struct Case {
        const char* name;
        Behaviour owner;
        ClipboardText read;
        int requests;
    };
    const Case cases[] = {
        // The hint is not even asked for: its value, or an owner that hangs on it, changes nothing.
        {"hint saying secret", hint_saying("secret"), ClipboardText::nothing(), 1},
        {"hint saying public", hint_saying("public"), ClipboardText::nothing(), 1},
        {"hint refused", hint([](Owner& o, auto& r) { o.reply(r, None); }), ClipboardText::nothing(), 1},
        {"hint never answered", hint(hang), ClipboardText::nothing(), 1},
        {"TARGETS refused",
         [](Owner& o, const XSelectionRequestEvent& r) {
             if (asks_for(o, r, "UTF8_STRING")) o.put_text(r, o.atom("UTF8_STRING"), "hunter2");
             o.reply(r, asks_for(o, r, "UTF8_STRING") ? r.property : None);
         },
         ClipboardText::nothing(), 1},
        {"TARGETS with a property never set", targets_then_text([](Owner&, auto&) {}, "hunter2"),
         ClipboardText::nothing(), 1},
        {"no hint", offering_text("hunter2"), ClipboardText::of("hunter2"), 2},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        std::unique_ptr<Owner> owner = own(c.owner);
        EXPECT_EQ(m_clipboard->read_text(kTextLimit), c.read);
        expect_ordinary_copy_read(c.name);
        EXPECT_EQ(owner->requests_until_replaced(), c.requests);
    }
}

TEST_F(HostileOwnerTest, ACopyWhoseOwnerFailsItsFirstReadIsRecordedAtALaterCycle) {
    const auto usual = offering_text("copied at last");
    struct Case {
        const char* name;
        Behaviour owner;
    };
    const Case cases[] = {
        {"never answers its first TARGETS", first_time("TARGETS", hang, usual)},
        // Three times the reader's 500 ms, so that a reader held up on a busy machine has still given
        // up by the time the answer comes.
        {"answers its first TARGETS long after the reader gave up", first_time(
                                                                        "TARGETS",
                                                                        [usual](Owner& o, auto& r) {
                                                                            std::this_thread::sleep_for(1500ms);
                                                                            usual(o, r);
                                                                        },
                                                                        usual)},
        {"never answers its first request for the text", first_time("UTF8_STRING", hang, usual)},
        {"refuses the text once", first_time(
                                      "UTF8_STRING", [](Owner& o, auto& r) { o.reply(r, None); }, usual)},
        {"stalls its first INCR transfer",
         first_time(
             "UTF8_STRING", [](Owner& o, auto& r) { o.start_incr(r, 64, [] { return std::optional<std::string>(); }); },
             usual)},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        testing::TempDir dir;
        ClipboardService service(dir.path() / "data", m_clipboard);
        auto state = service.monitor_state();
        const auto owner = own(c.owner);
        int recorded_at = 0;
        for (int cycle = 1; cycle <= kClipboardReadAttempts && !recorded_at; ++cycle)
            if (run_monitor_cycle(state)) recorded_at = cycle;
        EXPECT_GE(recorded_at, 2) << "the first read cannot have worked";
        EXPECT_EQ(service.history().newest_content(), "copied at last");
        // Having answered, it is asked for an image too, rather than taken for hung.
        EXPECT_EQ(m_clipboard->read_image().error(), kClipboardEmpty);
    }
}

TEST_F(HostileOwnerTest, AnOwnerThatNeverAnswersIsAskedABoundedNumberOfTimesPerCopy) {
    testing::TempDir dir;
    ClipboardService service(dir.path() / "data", m_clipboard);
    auto state = service.monitor_state();
    const auto hung = own(hang);
    for (int cycle = 0; cycle < 3 * kClipboardReadAttempts; ++cycle) EXPECT_FALSE(run_monitor_cycle(state));
    // The image service's reads, on the main thread, do not wait on it at all.
    EXPECT_EQ(m_clipboard->read_image().error(), kClipboardOccupied);

    // The next copy is the barrier: the hung owner hears of it after every request sent to it.
    // The abandoned requests leave nothing behind that spoils its read.
    const auto next = own(offering_text("the next copy"));
    EXPECT_EQ(hung->requests_until_replaced(), kClipboardReadAttempts);
    EXPECT_TRUE(run_monitor_cycle(state));
    EXPECT_EQ(service.history().newest_content(), "the next copy");
}

TEST_F(HostileOwnerTest, ImageReadsAnswerAnErrorAndStopAskingWhateverTheOwnerAnswers) {
    struct Case {
        const char* name;
        Behaviour owner;
        const char* error;
        int most_requests;  // TARGETS, then the image targets in turn
    };
    const std::string garbage = noise(4096);
    const std::string oversized = png_declaring(100000, 100000);
    const auto answering_png = [](std::string bytes) {
        return listing({"image/png"}, [bytes](Owner& o, auto& r) {
            o.put_text(r, o.atom("image/png"), bytes);
            o.reply(r);
        });
    };
    // Many image targets of names we do not know, each answered as `answer` says.
    // An owner that takes this long over each answer gets at most this many asked in one read.
    static constexpr auto kSlowAnswer = 50ms;
    constexpr int kMostSlowAnswers = static_cast<int>(kReadTimeLimit / kSlowAnswer) + 2;
    const auto many_image_targets = [](Behaviour answer) {
        return [answer, names = std::make_shared<std::vector<Atom>>()](Owner& o, const XSelectionRequestEvent& r) {
            if (!asks_for(o, r, "TARGETS")) return answer(o, r);
            if (names->empty()) {
                std::vector<std::string> texts;
                for (int i = 0; i < 1000; ++i) texts.push_back("image/x-hostile-" + std::to_string(i));
                *names = o.atoms(texts);
            }
            o.put_atoms(r, *names);
            o.reply(r);
        };
    };
    const Case cases[] = {
        {"garbage bytes as image/png", answering_png(garbage), kClipboardConversionFailed, 2},
        {"a PNG declaring 100000 × 100000", answering_png(oversized), kClipboardConversionFailed, 2},
        {"an image in format 32",
         listing({"image/png"},
                 [](Owner& o, auto& r) {
                     o.put(r, o.atom("image/png"), 32, "\x89PNG\r\n\x1a\n", 1);
                     o.reply(r);
                 }),
         kClipboardEmpty, 2},
        {"TARGETS as bytes, then a PNG property never set",
         [](Owner& o, const XSelectionRequestEvent& r) {
             if (asks_for(o, r, "TARGETS")) o.put_text(r, XA_ATOM, "garbage");
             o.reply(r);
         },
         kClipboardEmpty, 2},
        {"INCR announcing 4 GiB, then silence",
         listing({"image/png"},
                 [](Owner& o, auto& r) { o.start_incr(r, 0xFFFFFFFFUL, [] { return std::optional<std::string>(); }); }),
         kClipboardConversionFailed, 2},
        {"a thousand image targets, the first stalling after INCR",
         many_image_targets([](Owner& o, const XSelectionRequestEvent& r) {
             o.start_incr(r, 16, [] { return std::optional<std::string>(); });
         }),
         kClipboardOccupied, 2},
        {"a thousand image targets, each answered with garbage after 50 ms",
         many_image_targets([garbage](Owner& o, const XSelectionRequestEvent& r) {
             std::this_thread::sleep_for(kSlowAnswer);
             o.put_text(r, r.target, garbage);
             o.reply(r);
         }),
         kClipboardOccupied, kMostSlowAnswers},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        std::unique_ptr<Owner> owner = own(c.owner);
        const auto read = m_clipboard->read_image();
        ASSERT_FALSE(read.ok());
        EXPECT_EQ(read.error(), c.error);
        EXPECT_LE(owner->delivered(), kMostImageDelivered);
        expect_ordinary_copy_read(c.name);
        EXPECT_LE(owner->requests_until_replaced(), c.most_requests);
    }
}

// The monitor's loop as ClipboardService::start_monitor runs it, on a thread the test can stop:
// the service's own thread is never joined and would outlive the test's X server.
class MonitorThread {
public:
    explicit MonitorThread(ClipboardMonitorState state) : m_state(std::move(state)) {
        m_thread = std::thread([this] {
            while (!m_stop) {
                run_monitor_cycle(m_state);
                m_seen = m_state.last_change_count.value_or(0);
                if (m_state.last_change_count) m_state.clipboard->wait_for_change(*m_state.last_change_count, 100ms);
            }
        });
    }
    ~MonitorThread() {
        m_stop = true;
        m_thread.join();
    }

    /// Waits until a cycle has looked at the clipboard as it is at `change_count` or later.
    bool wait_for_cycle_at(std::uint64_t change_count, Clock::duration limit) const {
        const auto deadline = Clock::now() + limit;
        while (m_seen < change_count && Clock::now() < deadline) std::this_thread::sleep_for(10ms);
        return m_seen >= change_count;
    }

private:
    ClipboardMonitorState m_state;
    std::atomic<std::uint64_t> m_seen{0};
    std::atomic<bool> m_stop{false};
    std::thread m_thread;
};

TEST_F(HostileOwnerTest, MonitorPassesOverAHundredMegabyteTextAndRecordsTheNextCopy) {
    testing::TempDir dir;
    ClipboardService service(dir.path() / "data", m_clipboard);
    MonitorThread monitor(service.monitor_state());

    // An honest owner of 100 MB, sent through INCR in megabyte chunks as long as they are taken.
    constexpr std::size_t kTotal = 100'000'000;
    {
        const auto huge = own(listing({"UTF8_STRING"}, [](Owner& o, auto& r) {
            auto sent = std::make_shared<std::size_t>(0);
            o.start_incr(r, kTotal, [sent] {
                const std::size_t size = std::min(kChunk, kTotal - *sent);
                *sent += size;
                return std::optional<std::string>(std::string(size, 'h'));
            });
        }));
        const auto change = m_clipboard->change_count().value_or(0);
        ASSERT_TRUE(monitor.wait_for_cycle_at(change, kSettleLimit));
        EXPECT_GE(huge->requests(), 1);
        EXPECT_LE(huge->delivered(), kMostDelivered);
        EXPECT_EQ(service.history().newest_content(), std::nullopt);
    }
    const auto ordinary = own(offering_text("the next copy"));
    const auto deadline = Clock::now() + kSettleLimit;
    while (service.history().newest_content() != "the next copy" && Clock::now() < deadline)
        std::this_thread::sleep_for(10ms);
    EXPECT_EQ(service.history().newest_content(), "the next copy");
}

}  // namespace
}  // namespace zoralt
