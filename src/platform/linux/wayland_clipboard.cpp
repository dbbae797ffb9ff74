#include "platform/linux/wayland_clipboard.h"

#include <fcntl.h>
#include <poll.h>
#include <pthread.h>
#include <signal.h>
#include <unistd.h>

#include <wayland-client.h>

#include <algorithm>
#include <cerrno>
#include <cstring>

#include "ext-data-control-v1-client-protocol.h"
#include "support/unicode.h"
#include "wlr-data-control-unstable-v1-client-protocol.h"

namespace zoralt {

// The two protocols carry the same messages under different names: one implementation speaks
// both, through the interface tables of the one the compositor offers.
struct DataControlProtocol {
    const wl_interface* manager;
    const wl_interface* device;
    const wl_interface* source;
    const wl_interface* offer;
};

namespace {

using Clock = std::chrono::steady_clock;

constexpr DataControlProtocol kExtProtocol{&ext_data_control_manager_v1_interface,
                                           &ext_data_control_device_v1_interface, &ext_data_control_source_v1_interface,
                                           &ext_data_control_offer_v1_interface};
constexpr DataControlProtocol kWlrProtocol{
    &zwlr_data_control_manager_v1_interface, &zwlr_data_control_device_v1_interface,
    &zwlr_data_control_source_v1_interface, &zwlr_data_control_offer_v1_interface};

// The requests we send, by their opcodes in either protocol.
constexpr std::uint32_t kCreateDataSource = EXT_DATA_CONTROL_MANAGER_V1_CREATE_DATA_SOURCE;
constexpr std::uint32_t kGetDataDevice = EXT_DATA_CONTROL_MANAGER_V1_GET_DATA_DEVICE;
constexpr std::uint32_t kManagerDestroy = EXT_DATA_CONTROL_MANAGER_V1_DESTROY;
constexpr std::uint32_t kSetSelection = EXT_DATA_CONTROL_DEVICE_V1_SET_SELECTION;
constexpr std::uint32_t kDeviceDestroy = EXT_DATA_CONTROL_DEVICE_V1_DESTROY;
constexpr std::uint32_t kSourceOffer = EXT_DATA_CONTROL_SOURCE_V1_OFFER;
constexpr std::uint32_t kSourceDestroy = EXT_DATA_CONTROL_SOURCE_V1_DESTROY;
constexpr std::uint32_t kOfferReceive = EXT_DATA_CONTROL_OFFER_V1_RECEIVE;
constexpr std::uint32_t kOfferDestroy = EXT_DATA_CONTROL_OFFER_V1_DESTROY;
static_assert(kCreateDataSource == ZWLR_DATA_CONTROL_MANAGER_V1_CREATE_DATA_SOURCE &&
              kGetDataDevice == ZWLR_DATA_CONTROL_MANAGER_V1_GET_DATA_DEVICE &&
              kManagerDestroy == ZWLR_DATA_CONTROL_MANAGER_V1_DESTROY &&
              kSetSelection == ZWLR_DATA_CONTROL_DEVICE_V1_SET_SELECTION &&
              kDeviceDestroy == ZWLR_DATA_CONTROL_DEVICE_V1_DESTROY &&
              kSourceOffer == ZWLR_DATA_CONTROL_SOURCE_V1_OFFER &&
              kSourceDestroy == ZWLR_DATA_CONTROL_SOURCE_V1_DESTROY &&
              kOfferReceive == ZWLR_DATA_CONTROL_OFFER_V1_RECEIVE &&
              kOfferDestroy == ZWLR_DATA_CONTROL_OFFER_V1_DESTROY);

// Listeners in event order, the same in both protocols; objects are handled as plain proxies.
struct DeviceListener {
    void (*data_offer)(void*, wl_proxy*, wl_proxy*);
    void (*selection)(void*, wl_proxy*, wl_proxy*);
    void (*finished)(void*, wl_proxy*);
    void (*primary_selection)(void*, wl_proxy*, wl_proxy*);
};
struct SourceListener {
    void (*send)(void*, wl_proxy*, const char*, std::int32_t);
    void (*cancelled)(void*, wl_proxy*);
};
struct OfferListener {
    void (*offer)(void*, wl_proxy*, const char*);
};

// A request that creates nothing (or destroys its object), at the object's own version.
template <class... Args>
void request(wl_proxy* proxy, std::uint32_t opcode, Args... args) {
    wl_proxy_marshal_flags(proxy, opcode, nullptr, wl_proxy_get_version(proxy), 0, args...);
}
void destroy(wl_proxy* proxy, std::uint32_t opcode) {
    wl_proxy_marshal_flags(proxy, opcode, nullptr, wl_proxy_get_version(proxy), WL_MARSHAL_FLAG_DESTROY);
}

// The text types we read, most preferred first. text/plain names no charset, but programs put
// UTF-8 there; STRING is Latin-1, as on X11.
constexpr const char* kUtf8Text = "text/plain;charset=utf-8";
constexpr const char* kLatin1Text = "STRING";
constexpr const char* kTextTypes[] = {kUtf8Text, "UTF8_STRING", "text/plain", "TEXT", kLatin1Text};

// What the registry announced while the connection was being set up.
struct Globals {
    std::uint32_t ext_manager = 0;
    std::uint32_t wlr_manager = 0;
    std::uint32_t wlr_version = 0;
    std::uint32_t seat = 0;
};

void on_global(void* data, wl_registry*, std::uint32_t name, const char* interface, std::uint32_t version) {
    auto& globals = *static_cast<Globals*>(data);
    const std::string_view announced = interface;
    if (announced == ext_data_control_manager_v1_interface.name) {
        globals.ext_manager = name;
    } else if (announced == zwlr_data_control_manager_v1_interface.name) {
        globals.wlr_manager = name;
        globals.wlr_version = version;
    } else if (announced == wl_seat_interface.name && globals.seat == 0) {
        globals.seat = name;
    }
}
void on_global_remove(void*, wl_registry*, std::uint32_t) {}
constexpr wl_registry_listener kRegistryListener{on_global, on_global_remove};

bool contains(const std::vector<std::string>& types, std::string_view type) {
    return std::find(types.begin(), types.end(), type) != types.end();
}

}  // namespace

struct WaylandClipboard::Transfer {
    int fd = -1;
    std::shared_ptr<const std::string> data;
    std::size_t offset = 0;
    Clock::time_point last_activity;
};

std::shared_ptr<WaylandClipboard> WaylandClipboard::open(const char* display_name, ClipboardImageDecoder decode_image,
                                                         ClipboardReadPatience patience) {
    wl_display* display = wl_display_connect(display_name);
    if (!display) return nullptr;
    Globals globals;
    wl_registry* registry = wl_display_get_registry(display);
    wl_registry_add_listener(registry, &kRegistryListener, &globals);
    const bool answered = wl_display_roundtrip(display) >= 0;
    if (!answered || (!globals.ext_manager && !globals.wlr_manager) || !globals.seat) {
        wl_registry_destroy(registry);
        wl_display_disconnect(display);
        return nullptr;
    }

    std::shared_ptr<WaylandClipboard> clipboard(new WaylandClipboard());
    clipboard->m_display = display;
    clipboard->m_decode_image = std::move(decode_image);
    clipboard->m_patience = patience;
    clipboard->m_protocol = globals.ext_manager ? &kExtProtocol : &kWlrProtocol;
    const std::uint32_t manager_name = globals.ext_manager ? globals.ext_manager : globals.wlr_manager;
    const std::uint32_t version = globals.ext_manager ? 1 : std::min<std::uint32_t>(globals.wlr_version, 2);
    clipboard->m_manager =
        static_cast<wl_proxy*>(wl_registry_bind(registry, manager_name, clipboard->m_protocol->manager, version));
    clipboard->m_seat = static_cast<wl_proxy*>(wl_registry_bind(registry, globals.seat, &wl_seat_interface, 1));
    // Seats added later are not watched; the registry is not needed after this.
    wl_registry_destroy(registry);

    static constexpr DeviceListener kDeviceListener{on_data_offer, on_selection, on_finished, on_primary_selection};
    clipboard->m_device = wl_proxy_marshal_flags(clipboard->m_manager, kGetDataDevice, clipboard->m_protocol->device,
                                                 version, 0, nullptr, clipboard->m_seat);
    wl_proxy_add_listener(clipboard->m_device,
                          reinterpret_cast<void (**)(void)>(const_cast<DeviceListener*>(&kDeviceListener)),
                          clipboard.get());
    // The device's first selection event tells what the clipboard holds now.
    if (wl_display_roundtrip(display) < 0 || ::pipe2(clipboard->m_wake_pipe, O_CLOEXEC | O_NONBLOCK) != 0)
        return nullptr;
    clipboard->m_thread = std::thread([raw = clipboard.get()] { raw->run(); });
    return clipboard;
}

WaylandClipboard::~WaylandClipboard() {
    if (m_thread.joinable()) {
        {
            std::lock_guard guard(m_lock);
            m_stopping = true;
        }
        wake();
        m_thread.join();
    }
    for (auto& transfer : m_transfers) ::close(transfer->fd);
    for (const auto& [offer, types] : m_new_offers) destroy(offer, kOfferDestroy);
    if (m_offer) destroy(m_offer, kOfferDestroy);
    if (m_source) destroy(m_source, kSourceDestroy);
    if (m_device) destroy(m_device, kDeviceDestroy);
    if (m_manager) destroy(m_manager, kManagerDestroy);
    if (m_seat) wl_proxy_destroy(m_seat);
    if (m_display) {
        wl_display_flush(m_display);
        wl_display_disconnect(m_display);
    }
    for (const int fd : m_wake_pipe)
        if (fd >= 0) ::close(fd);
}

// ---- The compositor's events, on the thread ------------------------------------------------

void WaylandClipboard::on_data_offer(void* self, wl_proxy*, wl_proxy* offer) {
    static constexpr OfferListener kOfferListener{on_offer};
    auto& clipboard = *static_cast<WaylandClipboard*>(self);
    wl_proxy_add_listener(offer, reinterpret_cast<void (**)(void)>(const_cast<OfferListener*>(&kOfferListener)), self);
    std::lock_guard guard(clipboard.m_lock);
    clipboard.m_new_offers[offer];
}

void WaylandClipboard::on_offer(void* self, wl_proxy* offer, const char* mime_type) {
    auto& clipboard = *static_cast<WaylandClipboard*>(self);
    std::lock_guard guard(clipboard.m_lock);
    const auto found = clipboard.m_new_offers.find(offer);
    if (found == clipboard.m_new_offers.end()) return;
    // An absurd list of types costs no more than an ordinary one; the types that decide whether
    // there is a text to take, or a secret, are kept wherever they come in it.
    const std::string_view type = mime_type;
    if (found->second.size() < kMaxUnknownClipboardTypes || type == kPasswordManagerHint ||
        std::find(std::begin(kTextTypes), std::end(kTextTypes), type) != std::end(kTextTypes))
        found->second.emplace_back(type);
}

void WaylandClipboard::on_selection(void* self, wl_proxy*, wl_proxy* offer) {
    auto& clipboard = *static_cast<WaylandClipboard*>(self);
    {
        std::lock_guard guard(clipboard.m_lock);
        if (clipboard.m_offer) destroy(clipboard.m_offer, kOfferDestroy);
        clipboard.m_offer = offer;
        clipboard.m_offer_types.clear();
        if (const auto found = clipboard.m_new_offers.find(offer); found != clipboard.m_new_offers.end()) {
            clipboard.m_offer_types = std::move(found->second);
            clipboard.m_new_offers.erase(found);
        }
        ++clipboard.m_changes;
    }
    clipboard.m_changed.notify_all();
}

// Only the regular clipboard is recorded, as on X11: the primary selection's offers are let go.
void WaylandClipboard::on_primary_selection(void* self, wl_proxy*, wl_proxy* offer) {
    if (!offer) return;
    auto& clipboard = *static_cast<WaylandClipboard*>(self);
    std::lock_guard guard(clipboard.m_lock);
    clipboard.m_new_offers.erase(offer);
    destroy(offer, kOfferDestroy);
}

void WaylandClipboard::on_finished(void* self, wl_proxy*) {
    auto& clipboard = *static_cast<WaylandClipboard*>(self);
    std::lock_guard guard(clipboard.m_lock);
    // The seat is gone: nothing more is announced, and what there was cannot be read any more.
    destroy(clipboard.m_device, kDeviceDestroy);
    clipboard.m_device = nullptr;
    if (clipboard.m_offer) destroy(clipboard.m_offer, kOfferDestroy);
    clipboard.m_offer = nullptr;
    clipboard.m_offer_types.clear();
}

void WaylandClipboard::on_send(void* self, wl_proxy* source, const char* mime_type, std::int32_t fd) {
    auto& clipboard = *static_cast<WaylandClipboard*>(self);
    std::shared_ptr<const std::string> data;
    {
        std::lock_guard guard(clipboard.m_lock);
        if (source == clipboard.m_source && clipboard.m_text) {
            const std::string_view type = mime_type;
            if (type == kLatin1Text)
                data = std::make_shared<const std::string>(utf8_to_latin1(*clipboard.m_text));
            else if (std::find(std::begin(kTextTypes), std::end(kTextTypes), type) != std::end(kTextTypes))
                data = clipboard.m_text;
        }
    }
    // Whatever else we offered is served empty; the reader sees its end at once.
    if (!data) {
        ::close(fd);
        return;
    }
    // A reader that takes its time must not hold the thread: the data goes out as it takes it.
    ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) | O_NONBLOCK);
    auto transfer = std::make_unique<Transfer>();
    transfer->fd = fd;
    transfer->data = std::move(data);
    transfer->last_activity = Clock::now();
    clipboard.m_transfers.push_back(std::move(transfer));
}

void WaylandClipboard::on_cancelled(void* self, wl_proxy* source) {
    auto& clipboard = *static_cast<WaylandClipboard*>(self);
    std::lock_guard guard(clipboard.m_lock);
    if (source == clipboard.m_source) {
        clipboard.m_source = nullptr;
        clipboard.m_text.reset();
    }
    destroy(source, kSourceDestroy);
}

void WaylandClipboard::run() {
    // A reader that closes its end early must not end the process: its write fails with EPIPE.
    sigset_t pipe_signal;
    sigemptyset(&pipe_signal);
    sigaddset(&pipe_signal, SIGPIPE);
    pthread_sigmask(SIG_BLOCK, &pipe_signal, nullptr);

    const int connection = wl_display_get_fd(m_display);
    for (;;) {
        while (wl_display_prepare_read(m_display) != 0) wl_display_dispatch_pending(m_display);
        // What the callers queued goes out here too, when their own flush found the socket full.
        const bool held_back = wl_display_flush(m_display) < 0 && errno == EAGAIN;
        continue_transfers();
        std::vector<pollfd> fds = {{connection, static_cast<short>(held_back ? POLLIN | POLLOUT : POLLIN), 0},
                                   {m_wake_pipe[0], POLLIN, 0}};
        for (const auto& transfer : m_transfers) fds.push_back({transfer->fd, POLLOUT, 0});
        // While data goes out, a reader that stopped taking it is noticed within a second.
        ::poll(fds.data(), fds.size(), m_transfers.empty() ? -1 : 1000);
        // A compositor that hangs up is heard of here too: the read then fails.
        bool working = true;
        if ((fds[0].revents & (POLLIN | POLLHUP | POLLERR)) != 0)
            working = wl_display_read_events(m_display) >= 0;
        else
            wl_display_cancel_read(m_display);
        if (!working || wl_display_dispatch_pending(m_display) < 0) {
            connection_lost();
            return;
        }
        if ((fds[1].revents & POLLIN) != 0) {
            char drained[64];
            while (::read(m_wake_pipe[0], drained, sizeof drained) > 0) {
            }
            std::lock_guard guard(m_lock);
            if (m_stopping) return;
        }
    }
}

void WaylandClipboard::connection_lost() {
    {
        std::lock_guard guard(m_lock);
        m_lost = true;
        m_text.reset();
    }
    m_changed.notify_all();
}

void WaylandClipboard::continue_transfers() {
    const auto now = Clock::now();
    std::erase_if(m_transfers, [&](const std::unique_ptr<Transfer>& transfer) {
        for (;;) {
            const std::string& data = *transfer->data;
            if (transfer->offset == data.size()) break;
            const ssize_t written =
                ::write(transfer->fd, data.data() + transfer->offset, data.size() - transfer->offset);
            if (written > 0) {
                transfer->offset += static_cast<std::size_t>(written);
                transfer->last_activity = now;
                continue;
            }
            if (written < 0 && errno == EINTR) continue;
            if (written < 0 && errno == EAGAIN) {
                if (now - transfer->last_activity <= kClipboardTransferIdleLimit) return false;
            } else if (written < 0 && errno == EPIPE) {
                // The signal this write raised stays pending on the thread unless taken.
                sigset_t pipe_signal;
                sigemptyset(&pipe_signal);
                sigaddset(&pipe_signal, SIGPIPE);
                const timespec none{};
                sigtimedwait(&pipe_signal, nullptr, &none);
            }
            break;
        }
        ::close(transfer->fd);
        return true;
    });
}

bool WaylandClipboard::flush() {
    if (wl_display_flush(m_display) >= 0) return true;
    // What a full socket held back goes out from the thread once the compositor takes it.
    if (errno != EAGAIN) return false;
    wake();
    return true;
}

void WaylandClipboard::wake() {
    const char byte = 1;
    (void)!::write(m_wake_pipe[1], &byte, 1);
}

// ---- Reading -------------------------------------------------------------------------------

std::optional<std::uint64_t> WaylandClipboard::change_count() {
    std::lock_guard guard(m_lock);
    return m_changes;
}

void WaylandClipboard::wait_for_change(std::uint64_t seen, std::chrono::milliseconds limit) {
    std::unique_lock guard(m_lock);
    m_changed.wait_for(guard, limit, [&] { return m_changes != seen || m_lost; });
}

std::optional<std::string> WaylandClipboard::receive(const std::string& mime_type, std::uint64_t change,
                                                     Deadline deadline, std::size_t limit, Refusal& why) {
    int fds[2];
    if (::pipe2(fds, O_CLOEXEC) != 0) return std::nullopt;
    {
        std::lock_guard guard(m_lock);
        if (!m_offer || m_changes != change || m_lost) {
            ::close(fds[0]);
            ::close(fds[1]);
            return std::nullopt;
        }
        // The offer is destroyed only under this lock, by the thread, when the clipboard changes.
        request(m_offer, kOfferReceive, mime_type.c_str(), fds[1]);
    }
    ::close(fds[1]);
    flush();

    std::string data;
    bool answered = false;
    for (;;) {
        pollfd readable{fds[0], POLLIN, 0};
        const int ready =
            Clock::now() < deadline ? ::poll(&readable, 1, answer_wait_ms(deadline, m_patience.answer)) : 0;
        if (ready < 0 && errno == EINTR) continue;
        if (ready <= 0) {
            why = Refusal::timed_out;
            break;
        }
        char chunk[65536];
        const ssize_t count = ::read(fds[0], chunk, sizeof chunk);
        if (count < 0 && errno == EINTR) continue;
        answered = true;
        if (count <= 0) break;
        if (data.size() + static_cast<std::size_t>(count) > limit) {
            why = Refusal::too_large;
            break;
        }
        data.append(chunk, static_cast<std::size_t>(count));
    }
    ::close(fds[0]);
    std::lock_guard guard(m_lock);
    // An owner that stalls is as good as hung, until it answers again or the clipboard changes.
    if (why == Refusal::timed_out)
        m_hung_at = change;
    else if (answered)
        m_hung_at.reset();
    if (why != Refusal::none) return std::nullopt;
    return data;
}

ClipboardText WaylandClipboard::read_text(std::size_t max_bytes) {
    std::vector<std::string> offered;
    std::uint64_t change = 0;
    {
        std::lock_guard guard(m_lock);
        if (!m_offer) return ClipboardText::nothing();
        offered = m_offer_types;
        change = m_changes;
    }
    // Password managers mark a secret by offering their hint type, whatever its value says.
    if (contains(offered, kPasswordManagerHint)) return ClipboardText::nothing();
    const auto type = std::find_if(std::begin(kTextTypes), std::end(kTextTypes),
                                   [&](const char* text_type) { return contains(offered, text_type); });
    if (type == std::end(kTextTypes)) return ClipboardText::nothing();

    Refusal why = Refusal::none;
    auto text = receive(*type, change, Clock::now() + m_patience.read, max_bytes, why);
    if (why == Refusal::too_large) return ClipboardText::nothing();
    // A timeout, or a clipboard that changed meanwhile: the next read asks again.
    if (!text) return ClipboardText::failure();
    std::string cut = cut_at_nul(std::move(*text));
    return ClipboardText::of(*type == std::string_view(kLatin1Text) ? latin1_to_utf8(cut) : sanitize_utf8(cut));
}

Result<ClipboardImage> WaylandClipboard::read_image() {
    std::vector<std::string> offered;
    std::uint64_t change = 0;
    {
        std::lock_guard guard(m_lock);
        if (!m_offer) return fail(kClipboardEmpty);
        // Image reads happen on the main thread, up to four in a row: an owner that let the last
        // read time out would hold the window up for each.
        if (m_hung_at == m_changes) return fail(kClipboardOccupied);
        offered = m_offer_types;
        change = m_changes;
    }
    std::vector<std::string> candidates;
    for (const char* known : kClipboardImageTypes)
        if (contains(offered, known)) candidates.emplace_back(known);
    // Then whatever else the owner calls an image, in its own order; the data's signature decides.
    for (std::size_t i = 0; i < offered.size() && i < kMaxUnknownClipboardTypes; ++i)
        if (offered[i].starts_with("image/") && !contains(candidates, offered[i])) candidates.push_back(offered[i]);

    const Deadline deadline = Clock::now() + m_patience.read;
    bool undecodable = false;
    for (const auto& type : candidates) {
        Refusal why = Refusal::none;
        const auto data = receive(type, change, deadline, kMaxClipboardDataBytes, why);
        // A hung owner is asked nothing more in this read.
        if (why == Refusal::timed_out) return fail(kClipboardOccupied);
        // An image above the size limit is there, but cannot be taken.
        if (why == Refusal::too_large) undecodable = true;
        if (!data || data->empty()) continue;
        auto image = m_decode_image ? m_decode_image(*data) : Result<ClipboardImage>(fail(kClipboardConversionFailed));
        if (!image) {
            undecodable = true;
            continue;
        }
        return std::move(image).value();
    }
    return fail(undecodable ? kClipboardConversionFailed : kClipboardEmpty);
}

// ---- Serving -------------------------------------------------------------------------------

Status WaylandClipboard::write_text(const std::string& text) { return write_text_offering(text, {}); }

Status WaylandClipboard::write_text_offering(const std::string& text, std::span<const std::string> extra_types) {
    static constexpr SourceListener kSourceListener{on_send, on_cancelled};
    {
        std::lock_guard guard(m_lock);
        if (m_lost || !m_device) return fail(kClipboardOccupied);
        wl_proxy* source = wl_proxy_marshal_flags(m_manager, kCreateDataSource, m_protocol->source,
                                                  wl_proxy_get_version(m_manager), 0, nullptr);
        wl_proxy_add_listener(source, reinterpret_cast<void (**)(void)>(const_cast<SourceListener*>(&kSourceListener)),
                              this);
        for (const char* type : kTextTypes) request(source, kSourceOffer, type);
        for (const auto& type : extra_types) request(source, kSourceOffer, type.c_str());
        request(m_device, kSetSelection, source);
        // The compositor takes the new source before it would ask the old one for anything.
        if (m_source) destroy(m_source, kSourceDestroy);
        m_source = source;
        m_text = std::make_shared<const std::string>(text);
    }
    if (!flush()) return fail(kClipboardOccupied);
    return ok_status();
}

}  // namespace zoralt
