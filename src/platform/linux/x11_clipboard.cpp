#include "platform/linux/x11_clipboard.h"

#include <fcntl.h>
#include <poll.h>
#include <unistd.h>

#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/extensions/Xfixes.h>
// Xlib defines Status as a macro for int, which would hide zoralt::Status below.
#undef Status

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstring>

#include "platform/linux/clipboard_transfer.h"
#include "support/unicode.h"

namespace zoralt {
namespace {

using Clock = std::chrono::steady_clock;

// Our answers above this size go through INCR, in chunks of this size.
constexpr std::size_t kIncrChunkBytes = 1U << 20;

// Xlib reports protocol errors through one process-wide handler whose default ends the process.
// A requestor that vanishes while we answer it causes BadWindow on our connections; those errors
// are expected and dropped. Every other display's errors go to the handler that was there before.
std::mutex g_displays_lock;
std::vector<Display*> g_our_displays;
XErrorHandler g_previous_handler = nullptr;

int drop_our_errors(Display* display, XErrorEvent* event) {
    {
        std::lock_guard guard(g_displays_lock);
        if (std::find(g_our_displays.begin(), g_our_displays.end(), display) != g_our_displays.end()) return 0;
    }
    return g_previous_handler ? g_previous_handler(display, event) : 0;
}

void adopt_display(Display* display) {
    static std::once_flag installed;
    std::call_once(installed, [] { g_previous_handler = XSetErrorHandler(drop_our_errors); });
    std::lock_guard guard(g_displays_lock);
    g_our_displays.push_back(display);
}

void release_display(Display* display) {
    std::lock_guard guard(g_displays_lock);
    g_our_displays.erase(std::remove(g_our_displays.begin(), g_our_displays.end(), display), g_our_displays.end());
}

// The most one property write may carry: our chunk size, or less when the server's request limit
// is smaller (its units are 4 bytes; the margin leaves room for the request's header).
std::size_t chunk_bytes(Display* display) {
    const long extended = XExtendedMaxRequestSize(display);
    const long units = extended > 0 ? extended : XMaxRequestSize(display);
    return std::min<std::size_t>(kIncrChunkBytes, static_cast<std::size_t>(units) * 4 - 1024);
}

std::vector<Atom> atoms_of(const std::string& data) {
    std::vector<Atom> atoms(data.size() / sizeof(long));
    for (std::size_t i = 0; i < atoms.size(); ++i) {
        long value = 0;
        std::memcpy(&value, data.data() + i * sizeof(long), sizeof value);
        atoms[i] = static_cast<Atom>(value);
    }
    return atoms;
}

}  // namespace

struct X11Clipboard::Transfer {
    Window requestor = 0;
    Atom property = 0;
    Atom type = 0;
    std::shared_ptr<const std::string> data;
    std::size_t offset = 0;
    Clock::time_point last_activity;
};

std::shared_ptr<X11Clipboard> X11Clipboard::open(const char* display_name, ClipboardImageDecoder decode_image,
                                                 ClipboardReadPatience patience) {
    Display* reader = XOpenDisplay(display_name);
    if (!reader) return nullptr;
    Display* writer = XOpenDisplay(display_name);
    if (!writer) {
        XCloseDisplay(reader);
        return nullptr;
    }
    std::shared_ptr<X11Clipboard> clipboard(new X11Clipboard());
    clipboard->m_patience = patience;
    clipboard->m_decode_image = std::move(decode_image);
    clipboard->m_reader = reader;
    clipboard->m_writer = writer;
    adopt_display(reader);
    adopt_display(writer);

    const char* names[] = {"CLIPBOARD",
                           "TARGETS",
                           "UTF8_STRING",
                           "TEXT",
                           "text/plain;charset=utf-8",
                           "INCR",
                           kPasswordManagerHint,
                           "ZORALT_CLIPBOARD_0",
                           "ZORALT_CLIPBOARD_1",
                           "ZORALT_CLIPBOARD_2",
                           "ZORALT_CLIPBOARD_3"};
    Atom atoms[std::size(names)] = {};
    XInternAtoms(reader, const_cast<char**>(names), static_cast<int>(std::size(names)), False, atoms);
    auto& a = clipboard->m_atoms;
    a.clipboard = atoms[0];
    a.targets = atoms[1];
    a.utf8_string = atoms[2];
    a.text = atoms[3];
    a.text_plain = atoms[4];
    a.incr = atoms[5];
    a.password_hint = atoms[6];
    for (std::size_t i = 0; i < std::size(a.properties); ++i) a.properties[i] = atoms[7 + i];
    Atom image_atoms[std::size(kClipboardImageTypes)] = {};
    XInternAtoms(reader, const_cast<char**>(kClipboardImageTypes), static_cast<int>(std::size(kClipboardImageTypes)),
                 False, image_atoms);
    a.images.assign(std::begin(image_atoms), std::end(image_atoms));

    // Small unmapped windows: the reader's receives converted text, the writer's owns CLIPBOARD.
    clipboard->m_reader_window = XCreateSimpleWindow(reader, DefaultRootWindow(reader), -10, -10, 1, 1, 0, 0, 0);
    XSelectInput(reader, clipboard->m_reader_window, PropertyChangeMask);
    clipboard->m_writer_window = XCreateSimpleWindow(writer, DefaultRootWindow(writer), -10, -10, 1, 1, 0, 0, 0);

    int event_base = 0;
    int error_base = 0;
    int major = 0;
    int minor = 0;
    if (XFixesQueryExtension(reader, &event_base, &error_base) && XFixesQueryVersion(reader, &major, &minor)) {
        clipboard->m_xfixes_event_base = event_base;
        XFixesSelectSelectionInput(reader, clipboard->m_reader_window, a.clipboard,
                                   XFixesSetSelectionOwnerNotifyMask | XFixesSelectionWindowDestroyNotifyMask |
                                       XFixesSelectionClientCloseNotifyMask);
    }
    XSync(reader, False);
    XSync(writer, False);

    if (pipe2(clipboard->m_wake_pipe, O_CLOEXEC) != 0) return nullptr;
    clipboard->m_server = std::thread([raw = clipboard.get()] { raw->serve(); });
    return clipboard;
}

X11Clipboard::~X11Clipboard() {
    m_stopping = true;
    if (m_wake_pipe[1] >= 0) {
        const char byte = 0;
        [[maybe_unused]] const auto written = ::write(m_wake_pipe[1], &byte, 1);
    }
    if (m_server.joinable()) m_server.join();
    for (Display* display : {m_reader, m_writer}) {
        if (!display) continue;
        XCloseDisplay(display);
        release_display(display);
    }
    for (const int fd : m_wake_pipe)
        if (fd >= 0) ::close(fd);
}

// ---- Reading ------------------------------------------------------------------------------

void X11Clipboard::note_reader_event(const XEvent& event) {
    if (m_xfixes_event_base >= 0 && event.type == m_xfixes_event_base + XFixesSelectionNotify) ++m_changes;
}

bool X11Clipboard::wait_for_reader(const std::function<bool(const XEvent&)>& wanted, XEvent& found, int timeout_ms) {
    const auto deadline = Clock::now() + std::chrono::milliseconds(timeout_ms);
    for (;;) {
        while (XPending(m_reader) > 0) {
            XEvent event;
            XNextEvent(m_reader, &event);
            note_reader_event(event);
            if (wanted(event)) {
                found = event;
                return true;
            }
        }
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now()).count();
        if (left <= 0) return false;
        pollfd connection{ConnectionNumber(m_reader), POLLIN, 0};
        ::poll(&connection, 1, static_cast<int>(left));
    }
}

void X11Clipboard::take_reader_events() {
    while (XPending(m_reader) > 0) {
        XEvent event;
        XNextEvent(m_reader, &event);
        note_reader_event(event);
    }
}

// Without XFixes no change is ever seen, so a hung owner is asked again by every image read.
bool X11Clipboard::owner_known_hung() {
    if (m_xfixes_event_base < 0 || !m_hung_at) return false;
    take_reader_events();
    return *m_hung_at == m_changes;
}

std::optional<std::uint64_t> X11Clipboard::change_count() {
    std::lock_guard guard(m_reader_lock);
    if (m_xfixes_event_base < 0) return std::nullopt;
    take_reader_events();
    return m_changes;
}

void X11Clipboard::wait_for_change(std::uint64_t seen, std::chrono::milliseconds limit) {
    if (m_xfixes_event_base < 0) return;
    const auto deadline = Clock::now() + limit;
    for (;;) {
        {
            std::lock_guard guard(m_reader_lock);
            while (XPending(m_reader) > 0) {
                XEvent event;
                XNextEvent(m_reader, &event);
                note_reader_event(event);
            }
            if (m_changes != seen) return;
        }
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now()).count();
        if (left <= 0) return;
        // The lock is not held while sleeping, so an image read on the main thread may take the
        // notification off the connection meanwhile; the slice bounds how long that goes unseen.
        pollfd connection{ConnectionNumber(m_reader), POLLIN, 0};
        ::poll(&connection, 1, static_cast<int>(std::min<long long>(left, 2000)));
    }
}

std::optional<X11Clipboard::Property> X11Clipboard::take_property(unsigned long property, bool delete_it,
                                                                  std::size_t limit, Refusal& why) {
    Atom type = 0;
    int format = 0;
    unsigned long items = 0;
    unsigned long bytes_after = 0;
    unsigned char* data = nullptr;
    // The first look asks for nothing: it tells the size, so an oversized value is never fetched.
    if (XGetWindowProperty(m_reader, m_reader_window, property, 0, 0, False, AnyPropertyType, &type, &format, &items,
                           &bytes_after, &data) != Success)
        return std::nullopt;
    if (data) XFree(data);
    if (type == None) return std::nullopt;
    if (bytes_after > limit) {
        XDeleteProperty(m_reader, m_reader_window, property);
        why = Refusal::too_large;
        return std::nullopt;
    }
    data = nullptr;
    if (XGetWindowProperty(m_reader, m_reader_window, property, 0, static_cast<long>((bytes_after + 3) / 4),
                           delete_it ? True : False, AnyPropertyType, &type, &format, &items, &bytes_after,
                           &data) != Success)
        return std::nullopt;
    Property value{type, format, {}};
    const std::size_t item_size = format == 32 ? sizeof(long) : format == 16 ? sizeof(short) : 1;
    if (data) {
        value.data.assign(reinterpret_cast<const char*>(data), items * item_size);
        XFree(data);
    }
    return value;
}

std::optional<X11Clipboard::Property> X11Clipboard::read_incr(unsigned long property, const Property& announcement,
                                                              Deadline deadline, std::size_t limit, Refusal& why) {
    // The announced size is a lower bound of the whole: above the limit, no chunk is asked for.
    // The announcement stays, so the owner is not prompted to send anything.
    Property whole;
    if (announcement.format == 32 && announcement.data.size() >= sizeof(long)) {
        long announced = 0;
        std::memcpy(&announced, announcement.data.data(), sizeof announced);
        const unsigned long size = static_cast<unsigned long>(announced) & 0xFFFFFFFFUL;
        if (size > limit) {
            why = Refusal::too_large;
            return std::nullopt;
        }
        // Room for the whole at once, rather than a copy of all so far each time it outgrows.
        whole.data.reserve(size);
    }
    // Deleting the announcement asks the owner for the first chunk; each chunk we delete asks for
    // the next, and an empty chunk ends the transfer.
    XDeleteProperty(m_reader, m_reader_window, property);
    const auto chunk_written = [&](const XEvent& e) {
        return e.type == PropertyNotify && e.xproperty.window == m_reader_window && e.xproperty.atom == property &&
               e.xproperty.state == PropertyNewValue;
    };
    for (;;) {
        XEvent event;
        const bool arrived = Clock::now() < deadline &&
                             wait_for_reader(chunk_written, event, answer_wait_ms(deadline, m_patience.answer));
        // An owner that stalls is as good as hung: it is asked nothing more in this read.
        if (!arrived) {
            why = Refusal::timed_out;
            m_hung_at = m_changes;
            return std::nullopt;
        }
        auto chunk = take_property(property, true, limit, why);
        if (!chunk) return std::nullopt;
        if (chunk->data.empty()) return whole;
        if (whole.data.size() + chunk->data.size() > limit) {
            why = Refusal::too_large;
            return std::nullopt;
        }
        whole.type = chunk->type;
        whole.format = chunk->format;
        whole.data += chunk->data;
    }
}

std::optional<X11Clipboard::Property> X11Clipboard::convert(unsigned long target, Deadline deadline, std::size_t limit,
                                                            Refusal& why) {
    if (Clock::now() >= deadline) {
        why = Refusal::timed_out;
        m_hung_at = m_changes;
        return std::nullopt;
    }
    // Rotating the property keeps a late answer to an earlier, abandoned request from being
    // taken for the answer to this one.
    const Atom property = m_atoms.properties[m_next_property++ % std::size(m_atoms.properties)];
    XDeleteProperty(m_reader, m_reader_window, property);
    XConvertSelection(m_reader, m_atoms.clipboard, target, property, m_reader_window, CurrentTime);
    XEvent event;
    const bool answered = wait_for_reader(
        [&](const XEvent& e) {
            return e.type == SelectionNotify && e.xselection.requestor == m_reader_window &&
                   e.xselection.selection == m_atoms.clipboard && e.xselection.target == target &&
                   (e.xselection.property == property || e.xselection.property == None);
        },
        event, answer_wait_ms(deadline, m_patience.answer));
    if (!answered) {
        why = Refusal::timed_out;
        m_hung_at = m_changes;
        return std::nullopt;
    }
    // An owner that answers is no longer taken for hung, whatever it answers.
    m_hung_at.reset();
    if (event.xselection.property == None) return std::nullopt;
    auto value = take_property(property, false, limit, why);
    if (value && value->type == m_atoms.incr) return read_incr(property, *value, deadline, limit, why);
    XDeleteProperty(m_reader, m_reader_window, property);
    return value;
}

ClipboardText X11Clipboard::read_text(std::size_t max_bytes) {
    std::lock_guard guard(m_reader_lock);
    if (XGetSelectionOwner(m_reader, m_atoms.clipboard) == None) return ClipboardText::nothing();

    // An owner that was hung at the last read is asked again: it may only have been slow, and the
    // monitor bounds how often it asks. Within this read, a hung owner is asked nothing more.
    const Deadline deadline = Clock::now() + m_patience.read;
    Refusal why = Refusal::none;
    const auto targets = convert(m_atoms.targets, deadline, kMaxClipboardDataBytes, why);
    if (why == Refusal::timed_out) return ClipboardText::failure();
    // Password managers mark a secret by offering their hint target, whatever its value says;
    // an owner whose list cannot be read might be marking one, so its text is not taken either.
    if (!targets || targets->format != 32) return ClipboardText::nothing();
    const auto offered = atoms_of(targets->data);
    if (std::find(offered.begin(), offered.end(), m_atoms.password_hint) != offered.end())
        return ClipboardText::nothing();
    const auto is_text = [&](unsigned long atom) {
        return atom == m_atoms.utf8_string || atom == XA_STRING || atom == m_atoms.text || atom == m_atoms.text_plain;
    };
    // An owner that lists no text holds none, whatever it would answer if asked: some send their
    // one kind of data (an image) for any target.
    if (std::none_of(offered.begin(), offered.end(), is_text)) return ClipboardText::nothing();

    why = Refusal::none;
    auto text = convert(m_atoms.utf8_string, deadline, max_bytes, why);
    bool latin1 = false;
    // Only a refusal is worth asking again: a text too large in one form is as large in the other.
    if (!text && why == Refusal::none) {
        text = convert(XA_STRING, deadline, max_bytes, why);
        latin1 = true;
    }
    if (why == Refusal::too_large) return ClipboardText::nothing();
    // The answer's own type must be text as well, or image bytes would be recorded as a text.
    // Anything else from an owner that listed text is a failed read, worth another try later.
    if (!text || text->format != 8 || !is_text(text->type)) return ClipboardText::failure();
    const std::string cut = cut_at_nul(std::move(text->data));
    return ClipboardText::of(latin1 ? latin1_to_utf8(cut) : sanitize_utf8(cut));
}

std::vector<unsigned long> X11Clipboard::image_targets(const std::optional<Property>& targets) {
    // An owner that does not list its targets is asked for PNG alone.
    if (!targets || targets->format != 32) return {m_atoms.images.front()};
    const auto offered = atoms_of(targets->data);
    std::vector<unsigned long> wanted;
    for (const auto image : m_atoms.images)
        if (std::find(offered.begin(), offered.end(), image) != offered.end()) wanted.push_back(image);
    // Then whatever else the owner calls an image, in its own order; the data's signature decides.
    std::vector<Atom> others;
    for (const auto atom : offered) {
        if (others.size() == kMaxUnknownClipboardTypes) break;
        if (atom != None && std::find(m_atoms.images.begin(), m_atoms.images.end(), atom) == m_atoms.images.end())
            others.push_back(atom);
    }
    if (others.empty()) return wanted;
    std::vector<char*> names(others.size(), nullptr);
    if (XGetAtomNames(m_reader, others.data(), static_cast<int>(others.size()), names.data())) {
        for (std::size_t i = 0; i < others.size(); ++i)
            if (std::string_view(names[i]).starts_with("image/")) wanted.push_back(others[i]);
    }
    for (char* name : names)
        if (name) XFree(name);
    return wanted;
}

Result<ClipboardImage> X11Clipboard::read_image() {
    const Deadline deadline = Clock::now() + m_patience.read;
    std::vector<unsigned long> candidates;
    {
        std::lock_guard guard(m_reader_lock);
        if (XGetSelectionOwner(m_reader, m_atoms.clipboard) == None) return fail(kClipboardEmpty);
        // Image reads happen on the main thread, up to four in a row: an owner that let the last
        // read time out would hold the window up for each. Text reads still ask it, and the
        // first answer it gives clears the mark.
        if (owner_known_hung()) return fail(kClipboardOccupied);
        Refusal why = Refusal::none;
        const auto targets = convert(m_atoms.targets, deadline, kMaxClipboardDataBytes, why);
        if (why == Refusal::timed_out) return fail(kClipboardOccupied);
        candidates = image_targets(targets);
    }
    bool undecodable = false;
    for (const auto target : candidates) {
        std::optional<Property> value;
        Refusal why = Refusal::none;
        {
            std::lock_guard guard(m_reader_lock);
            value = convert(target, deadline, kMaxClipboardDataBytes, why);
        }
        // A hung owner is asked nothing more in this read.
        if (why == Refusal::timed_out) return fail(kClipboardOccupied);
        // An image above the size limit is there, but cannot be taken.
        if (why == Refusal::too_large) undecodable = true;
        if (!value || value->format != 8 || value->data.empty()) continue;
        auto image =
            m_decode_image ? m_decode_image(value->data) : Result<ClipboardImage>(fail(kClipboardConversionFailed));
        if (!image) {
            undecodable = true;
            continue;
        }
        return std::move(image).value();
    }
    return fail(undecodable ? kClipboardConversionFailed : kClipboardEmpty);
}

// ---- Serving ------------------------------------------------------------------------------

Status X11Clipboard::write_text(const std::string& text) {
    std::lock_guard guard(m_writer_lock);
    m_text = std::make_shared<const std::string>(text);
    XSetSelectionOwner(m_writer, m_atoms.clipboard, m_writer_window, CurrentTime);
    const bool taken = XGetSelectionOwner(m_writer, m_atoms.clipboard) == m_writer_window;
    // The round trip may have queued requests; the server thread only wakes for new ones.
    drain_writer();
    if (!taken) {
        m_text.reset();
        return fail(kClipboardOccupied);
    }
    return ok_status();
}

void X11Clipboard::serve() {
    for (;;) {
        bool transferring = false;
        {
            std::lock_guard guard(m_writer_lock);
            drain_writer();
            drop_stale_transfers();
            transferring = !m_transfers.empty();
        }
        pollfd fds[2] = {{ConnectionNumber(m_writer), POLLIN, 0}, {m_wake_pipe[0], POLLIN, 0}};
        ::poll(fds, 2, transferring ? 1000 : -1);
        if (m_stopping) return;
    }
}

void X11Clipboard::drain_writer() {
    while (XPending(m_writer) > 0) {
        XEvent event;
        XNextEvent(m_writer, &event);
        handle_writer_event(event);
    }
}

void X11Clipboard::handle_writer_event(XEvent& event) {
    switch (event.type) {
        case SelectionRequest: answer_request(event); break;
        case SelectionClear:
            // A clear may be handled only after write_text has taken the clipboard back; the
            // current owner decides whether we still serve.
            if (event.xselectionclear.window == m_writer_window &&
                event.xselectionclear.selection == m_atoms.clipboard &&
                XGetSelectionOwner(m_writer, m_atoms.clipboard) != m_writer_window)
                m_text.reset();
            break;
        case PropertyNotify:
            if (event.xproperty.state == PropertyDelete)
                continue_transfer(event.xproperty.window, event.xproperty.atom);
            break;
        default: break;
    }
}

void X11Clipboard::answer_request(XEvent& event) {
    const XSelectionRequestEvent& request = event.xselectionrequest;
    XEvent reply{};
    reply.xselection.type = SelectionNotify;
    reply.xselection.display = m_writer;
    reply.xselection.requestor = request.requestor;
    reply.xselection.selection = request.selection;
    reply.xselection.target = request.target;
    reply.xselection.time = request.time;
    reply.xselection.property = None;
    // Clients from before ICCCM 2 name no property and expect the target's name to be used.
    const Atom property = request.property == None ? request.target : request.property;
    const Atom target = request.target;
    const bool ours = request.selection == m_atoms.clipboard && request.owner == m_writer_window && m_text;

    if (ours && target == m_atoms.targets) {
        const Atom offered[] = {m_atoms.targets, m_atoms.utf8_string, m_atoms.text_plain, m_atoms.text, XA_STRING};
        XChangeProperty(m_writer, request.requestor, property, XA_ATOM, 32, PropModeReplace,
                        reinterpret_cast<const unsigned char*>(offered), static_cast<int>(std::size(offered)));
        reply.xselection.property = property;
    } else if (ours && (target == m_atoms.utf8_string || target == m_atoms.text_plain || target == m_atoms.text ||
                        target == XA_STRING)) {
        const bool latin1 = target == XA_STRING;
        auto data = latin1 ? std::make_shared<const std::string>(utf8_to_latin1(*m_text)) : m_text;
        const Atom type = latin1 ? XA_STRING : target == m_atoms.text_plain ? m_atoms.text_plain : m_atoms.utf8_string;
        if (data->size() <= chunk_bytes(m_writer)) {
            XChangeProperty(m_writer, request.requestor, property, type, 8, PropModeReplace,
                            reinterpret_cast<const unsigned char*>(data->data()), static_cast<int>(data->size()));
        } else {
            // The requestor's deletions of the property pace the chunks; we hear of them on its window.
            XSelectInput(m_writer, request.requestor, PropertyChangeMask);
            const long announced = static_cast<long>(data->size());
            XChangeProperty(m_writer, request.requestor, property, m_atoms.incr, 32, PropModeReplace,
                            reinterpret_cast<const unsigned char*>(&announced), 1);
            auto transfer = std::make_unique<Transfer>();
            transfer->requestor = request.requestor;
            transfer->property = property;
            transfer->type = type;
            transfer->data = std::move(data);
            transfer->last_activity = Clock::now();
            m_transfers.push_back(std::move(transfer));
        }
        reply.xselection.property = property;
    }
    XSendEvent(m_writer, request.requestor, False, NoEventMask, &reply);
    XFlush(m_writer);
}

void X11Clipboard::continue_transfer(unsigned long window, unsigned long property) {
    const auto found = std::find_if(m_transfers.begin(), m_transfers.end(), [&](const auto& transfer) {
        return transfer->requestor == window && transfer->property == property;
    });
    if (found == m_transfers.end()) return;
    Transfer& transfer = **found;
    const std::size_t length = std::min(chunk_bytes(m_writer), transfer.data->size() - transfer.offset);
    XChangeProperty(m_writer, window, property, transfer.type, 8, PropModeReplace,
                    reinterpret_cast<const unsigned char*>(transfer.data->data() + transfer.offset),
                    static_cast<int>(length));
    transfer.offset += length;
    transfer.last_activity = Clock::now();
    if (length == 0) {
        // The empty chunk just written ends the transfer.
        m_transfers.erase(found);
        const bool still_used = std::any_of(m_transfers.begin(), m_transfers.end(),
                                            [&](const auto& other) { return other->requestor == window; });
        if (!still_used) XSelectInput(m_writer, window, NoEventMask);
    }
    XFlush(m_writer);
}

void X11Clipboard::drop_stale_transfers() {
    const auto now = Clock::now();
    std::erase_if(m_transfers,
                  [&](const auto& transfer) { return now - transfer->last_activity > kClipboardTransferIdleLimit; });
}

}  // namespace zoralt
