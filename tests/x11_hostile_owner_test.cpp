// Clipboard owners that misbehave, written with Xlib here on connections of their own: whatever
// they answer, the reader must come back within its time limit, must not take in more than its
// size limit, and the next ordinary copy must still be read and recorded.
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

// The reader's limits, as X11Clipboard documents them, and the chunk size of our INCR owners.
constexpr std::size_t kSizeLimit = 64U << 20;
constexpr std::size_t kChunk = 1U << 20;
// The most an owner gets to send: the limit, the chunk that goes over it, and the one that
// chunk's deletion asked for.
constexpr std::size_t kMostDelivered = kSizeLimit + 2 * kChunk;
// The longest one read may take, whatever the owner does: the reader's 5 s and some slack for a
// loaded machine. Reads that only wait for one or two missing answers must be far quicker.
constexpr auto kLongestRead = 6000ms;
constexpr auto kTwoMissedAnswers = 1300ms;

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

std::optional<std::string> endless(std::size_t size) { return std::string(size, 'x'); }

std::optional<std::string> dripping() {
    std::this_thread::sleep_for(100ms);  // well within the reader's wait for one chunk
    return std::string(16, 'x');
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
        m_clipboard = X11Clipboard::open(xvfb().display_name().c_str());
        ASSERT_NE(m_clipboard, nullptr);
    }

    // An owner that has taken CLIPBOARD, as the reader's server connection has seen.
    std::unique_ptr<Owner> own(Behaviour behaviour) {
        const auto before = m_clipboard->change_count().value_or(0);
        auto owner = std::make_unique<Owner>(xvfb().display_name(), std::move(behaviour));
        EXPECT_TRUE(owner->ok());
        const auto deadline = Clock::now() + 5s;
        while (m_clipboard->change_count().value_or(0) == before && Clock::now() < deadline)
            std::this_thread::sleep_for(5ms);
        return owner;
    }

    // After a hostile owner, an ordinary copy must read as usual.
    void expect_ordinary_copy_read(const std::string& after) {
        const auto owner = own(offering_text("ordinary copy"));
        EXPECT_EQ(m_clipboard->read_text(), "ordinary copy") << "after: " << after;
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
        std::optional<std::string> read;
        Clock::duration within;
    };
    const Case cases[] = {
        // A target list that is no list is ignored, as if the owner had none.
        {"TARGETS as bytes where atoms belong",
         targets_then_text([](Owner& o, auto& r) { o.put_text(r, XA_ATOM, "\x01\x02\x03garbage"); }, "plain"), "plain",
         kTwoMissedAnswers},
        {"TARGETS as STRING of format 16",
         targets_then_text([](Owner& o, auto& r) { o.put(r, XA_STRING, 16, "\x01\x00\x02\x00", 2); }, "plain"), "plain",
         kTwoMissedAnswers},
        {"TARGETS listing a million unknown atoms, then text",
         targets_then_text(
             [](Owner& o, auto& r) {
                 auto atoms = unknown_atoms(1'000'000);
                 atoms.push_back(o.atom("UTF8_STRING"));
                 o.put_atoms(r, atoms);
             },
             "plain"),
         "plain", kLongestRead},
        {"TARGETS empty", targets_then_text([](Owner& o, auto& r) { o.put_atoms(r, {}); }, "plain"), std::nullopt,
         kTwoMissedAnswers},
        {"text answered as an image",
         listing({"UTF8_STRING"},
                 [](Owner& o, auto& r) {
                     o.put_text(r, o.atom("image/png"), "\x89PNG\r\n\x1a\n");
                     o.reply(r);
                 }),
         std::nullopt, kTwoMissedAnswers},
        {"text answered in format 32",
         listing({"UTF8_STRING"},
                 [](Owner& o, auto& r) {
                     o.put(r, o.atom("UTF8_STRING"), 32, "abcdefgh", 1);
                     o.reply(r);
                 }),
         std::nullopt, kTwoMissedAnswers},
        {"text answered with a property never set", listing({"UTF8_STRING"}, [](Owner& o, auto& r) { o.reply(r); }),
         std::nullopt, kTwoMissedAnswers},
        {"text answered with a property deleted before the notice",
         listing({"UTF8_STRING"},
                 [](Owner& o, auto& r) {
                     o.put_text(r, o.atom("UTF8_STRING"), "gone");
                     o.remove(r);
                     o.reply(r);
                 }),
         std::nullopt, kTwoMissedAnswers},
        {"notice naming another property",
         listing({"UTF8_STRING"},
                 [](Owner& o, auto& r) {
                     o.put_text(r, o.atom("UTF8_STRING"), "elsewhere");
                     o.reply(r, o.atom("SOME_OTHER_PROPERTY"));
                 }),
         std::nullopt, kTwoMissedAnswers},
        {"notice naming another requestor",
         listing({"UTF8_STRING"},
                 [](Owner& o, auto& r) {
                     o.put_text(r, o.atom("UTF8_STRING"), "for someone else");
                     o.reply(r, std::nullopt, o.root());
                 }),
         std::nullopt, kTwoMissedAnswers},
        {"INCR announcing 4 GiB, then silence",
         listing({"UTF8_STRING"},
                 [](Owner& o, auto& r) { o.start_incr(r, 0xFFFFFFFFUL, [] { return std::optional<std::string>(); }); }),
         std::nullopt, kTwoMissedAnswers},
        {"INCR announcing 1 KiB, then megabyte chunks without end",
         listing({"UTF8_STRING"}, [](Owner& o, auto& r) { o.start_incr(r, 1024, [] { return endless(kChunk); }); }),
         std::nullopt, kLongestRead},
        {"INCR dripping a few bytes every 100 ms without end",
         listing({"UTF8_STRING"}, [](Owner& o, auto& r) { o.start_incr(r, 16, dripping); }), std::nullopt,
         kLongestRead},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        {
            const auto owner = own(c.owner);
            const auto started = Clock::now();
            const auto read = m_clipboard->read_text();
            const auto took = Clock::now() - started;
            EXPECT_EQ(read, c.read);
            const auto took_ms = std::chrono::duration_cast<std::chrono::milliseconds>(took).count();
            std::cout << c.name << ": " << took_ms << " ms\n";
            EXPECT_LT(took, c.within) << took_ms << " ms";
            // The reader stops taking chunks at its size limit, rather than reading on and refusing later.
            EXPECT_LE(owner->delivered(), kMostDelivered);
        }
        expect_ordinary_copy_read(c.name);
    }
}

TEST_F(HostileOwnerTest, ImageReadsAnswerAnErrorWithinTheLimitWhateverTheOwnerAnswers) {
    struct Case {
        const char* name;
        Behaviour owner;
        const char* error;
        Clock::duration within;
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
        {"garbage bytes as image/png", answering_png(garbage), kClipboardConversionFailed, kTwoMissedAnswers},
        {"a PNG declaring 100000 × 100000", answering_png(oversized), kClipboardConversionFailed, kTwoMissedAnswers},
        {"an image in format 32",
         listing({"image/png"},
                 [](Owner& o, auto& r) {
                     o.put(r, o.atom("image/png"), 32, "\x89PNG\r\n\x1a\n", 1);
                     o.reply(r);
                 }),
         kClipboardEmpty, kTwoMissedAnswers},
        {"TARGETS as bytes, then a PNG property never set",
         [](Owner& o, const XSelectionRequestEvent& r) {
             if (asks_for(o, r, "TARGETS")) o.put_text(r, XA_ATOM, "garbage");
             o.reply(r);
         },
         kClipboardEmpty, kTwoMissedAnswers},
        {"TARGETS listing a million unknown atoms",
         [](Owner& o, const XSelectionRequestEvent& r) {
             if (asks_for(o, r, "TARGETS")) o.put_atoms(r, unknown_atoms(1'000'000));
             o.reply(r, asks_for(o, r, "TARGETS") ? r.property : None);
         },
         kClipboardEmpty, kLongestRead},
        {"INCR announcing 4 GiB, then silence",
         listing({"image/png"},
                 [](Owner& o, auto& r) { o.start_incr(r, 0xFFFFFFFFUL, [] { return std::optional<std::string>(); }); }),
         kClipboardConversionFailed, kTwoMissedAnswers},
        {"a thousand image targets, the first stalling after INCR",
         many_image_targets([](Owner& o, const XSelectionRequestEvent& r) {
             o.start_incr(r, 16, [] { return std::optional<std::string>(); });
         }),
         kClipboardOccupied, kTwoMissedAnswers},
        {"a thousand image targets, each answered with garbage after 50 ms",
         many_image_targets([garbage](Owner& o, const XSelectionRequestEvent& r) {
             std::this_thread::sleep_for(50ms);
             o.put_text(r, r.target, garbage);
             o.reply(r);
         }),
         kClipboardOccupied, kLongestRead},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        {
            const auto owner = own(c.owner);
            const auto started = Clock::now();
            const auto read = m_clipboard->read_image();
            const auto took = Clock::now() - started;
            ASSERT_FALSE(read.ok());
            EXPECT_EQ(read.error(), c.error);
            const auto took_ms = std::chrono::duration_cast<std::chrono::milliseconds>(took).count();
            std::cout << c.name << ": " << took_ms << " ms\n";
            EXPECT_LT(took, c.within) << took_ms << " ms";
            EXPECT_LE(owner->delivered(), kMostDelivered);
        }
        expect_ordinary_copy_read(c.name);
    }
}

// The monitor's loop as ClipboardService::start_monitor runs it, on a thread the test can stop:
// the service's own thread is never joined and would outlive the test's X server.
class MonitorThread {
public:
    explicit MonitorThread(ClipboardMonitorState state) : m_state(std::move(state)) {
        m_thread = std::thread([this] {
            while (!m_stop) {
                const auto started = Clock::now();
                run_monitor_cycle(m_state);
                const auto took = Clock::now() - started;
                if (took > m_longest_cycle.load()) m_longest_cycle = took;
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
    Clock::duration longest_cycle() const { return m_longest_cycle; }

private:
    ClipboardMonitorState m_state;
    std::atomic<std::uint64_t> m_seen{0};
    std::atomic<Clock::duration> m_longest_cycle{Clock::duration::zero()};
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
        ASSERT_TRUE(monitor.wait_for_cycle_at(change, 10s));
        EXPECT_GE(huge->requests(), 1);
        EXPECT_LE(huge->delivered(), kMostDelivered);
        EXPECT_EQ(service.history().newest_content(), std::nullopt);
    }
    const auto ordinary = own(offering_text("the next copy"));
    const auto deadline = Clock::now() + 5s;
    while (service.history().newest_content() != "the next copy" && Clock::now() < deadline)
        std::this_thread::sleep_for(10ms);
    EXPECT_EQ(service.history().newest_content(), "the next copy");
    EXPECT_LT(monitor.longest_cycle(), kLongestRead);
}

}  // namespace
}  // namespace zoralt
