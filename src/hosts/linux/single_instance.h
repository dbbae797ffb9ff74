// One launcher per user on a Linux desktop: the instance messages (app/instance_message.h) over
// the instance socket (platform/linux/instance_socket.h). The launcher holds a SingleInstance;
// zoralt-call forwards its command through it.
#pragma once

#include <filesystem>
#include <optional>
#include <string_view>

#include "app/instance_message.h"
#include "platform/linux/instance_socket.h"

namespace zoralt {

/// The framing of app's instance messages, for the socket.
InstanceFraming instance_framing();

class SingleInstance {
public:
    using Handlers = InstanceHandlers;
    using Outcome = InstanceSocket::Outcome;

    /// Hands `handover` (second_start_text()) to a running instance, or listens itself; see
    /// InstanceSocket for the outcomes and the folder's rules.
    SingleInstance(std::filesystem::path socket_path, std::string_view handover);

    Outcome outcome() const { return m_socket.outcome(); }
    const std::string& problem() const { return m_socket.problem(); }

    /// Starts serving later starts and commands from the GLib default main context; the handlers
    /// run on the main thread. Only for the First outcome.
    void serve(Handlers handlers);

    /// Stops serving and removes the socket file; also done by the destructor.
    void close() { m_socket.close(); }

private:
    InstanceSocket m_socket;
};

/// Hands one command to a running launcher of this user and waits for its answer. Nothing when
/// no launcher listens (the caller may then run it itself). A launcher that is there but does not
/// let us in within 5 s, or breaks the exchange once it has the command, is answered with an error
/// text: the command never runs twice, nor beside a live launcher.
std::optional<Answer> forward_command_to_launcher(std::string_view command, std::string_view args_text);

}  // namespace zoralt
