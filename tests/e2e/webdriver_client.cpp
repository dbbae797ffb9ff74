#include "e2e/webdriver_client.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>

namespace zoralt::testing {
namespace {

// Port 0 asks the system to choose a port at bind time; htons and htonl put the port and the
// address in network byte order.
sockaddr_in loopback(int port) {
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_port = htons(static_cast<std::uint16_t>(port));
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    return address;
}

}  // namespace

// Binding to port 0 and reading the address back with getsockname gives the port the kernel
// assigned. The socket is closed before returning, so the port is free at that moment but not
// reserved. Answers -1 when bind or getsockname fails.
int free_loopback_port() {
    const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in address = loopback(0);
    socklen_t length = sizeof address;
    int port = -1;
    if (::bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0 &&
        ::getsockname(fd, reinterpret_cast<sockaddr*>(&address), &length) == 0)
        port = ntohs(address.sin_port);
    ::close(fd);
    return port;
}

Result<Json> webdriver_request(int port, const std::string& method, const std::string& path, const Json& body,
                               std::chrono::milliseconds timeout) {
    // One deadline covers connect, send and every read, so the timeout limits the whole exchange,
    // not each step.
    const auto deadline = std::chrono::steady_clock::now() + timeout;
    const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    const sockaddr_in address = loopback(port);
    if (::connect(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address) != 0) {
        ::close(fd);
        return fail("cannot connect to the WebDriver on port " + std::to_string(port));
    }
    // A null body sends no body and no Content-Type or Content-Length headers, as close's DELETE
    // does.
    const std::string content = body.is_null() ? "" : to_compact_json(body);
    // Connection: close makes the server end the connection after its answer, which is how the
    // read loop below knows the response is complete.
    std::string request = method + " " + path + " HTTP/1.1\r\nHost: 127.0.0.1\r\nConnection: close\r\n";
    if (!content.empty())
        request += "Content-Type: application/json\r\nContent-Length: " + std::to_string(content.size()) + "\r\n";
    request += "\r\n" + content;
    if (::send(fd, request.data(), request.size(), MSG_NOSIGNAL) != static_cast<ssize_t>(request.size())) {
        ::close(fd);
        return fail("cannot send to the WebDriver");
    }
    std::string response;
    // Reads until recv reports end of stream (0) or an error. Each wait on poll gets only the time
    // left, and a poll that times out or fails loops back to the deadline check.
    for (;;) {
        const auto left =
            std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
        if (left.count() <= 0) {
            ::close(fd);
            return fail(method + " " + path + ": no answer in time");
        }
        pollfd entry{fd, POLLIN, 0};
        if (::poll(&entry, 1, static_cast<int>(left.count())) <= 0) continue;
        char buffer[16384];
        const ssize_t count = ::recv(fd, buffer, sizeof buffer, 0);
        // A read interrupted by a signal is retried instead of ending the response.
        if (count < 0 && errno == EINTR) continue;
        if (count <= 0) break;
        response.append(buffer, static_cast<std::size_t>(count));
    }
    ::close(fd);
    // The body starts after the first blank line: for a status line, headers, a blank line and
    // then {"value":...}, the text from the opening brace on is parsed.
    const auto body_start = response.find("\r\n\r\n");
    if (body_start == std::string::npos) return fail("malformed WebDriver response: " + response);
    try {
        return Json::parse(response.substr(body_start + 4));
    } catch (const std::exception& error) {
        return fail(std::string("unreadable WebDriver response: ") + error.what());
    }
}

// The program to launch and its arguments go under the webkitgtk:browserOptions capability. A
// reply whose value lacks sessionId counts as a failure, with the whole reply as the text.
Result<WebDriverSession> WebDriverSession::open(int port, const std::string& binary, const Json& args) {
    Json capabilities = {
        {"capabilities", {{"alwaysMatch", {{"webkitgtk:browserOptions", {{"binary", binary}, {"args", args}}}}}}}};
    // Session creation can hang; the client's own timeout ends the wait.
    auto response = webdriver_request(port, "POST", "/session", capabilities, std::chrono::seconds(60));
    if (!response) return fail(response.error());
    const auto& value = response.value()["value"];
    if (!value.is_object() || !value.contains("sessionId"))
        return fail("no session: " + to_compact_json(response.value()));
    return WebDriverSession(port, value["sessionId"].get<std::string>());
}

// WebDriver reports script errors as a value object with an error member. That object, in compact
// form, becomes the failure text; otherwise the script's value is returned.
Result<Json> WebDriverSession::execute(const std::string& script, const Json& args) {
    auto response = webdriver_request(m_port, "POST", "/session/" + m_id + "/execute/sync",
                                      {{"script", script}, {"args", args}}, std::chrono::seconds(30));
    if (!response) return response;
    if (response.value()["value"].is_object() && response.value()["value"].contains("error"))
        return fail(to_compact_json(response.value()["value"]));
    return response.value()["value"];
}

// Same request and error handling as execute, sent to the async endpoint.
Result<Json> WebDriverSession::execute_async(const std::string& script, const Json& args) {
    auto response = webdriver_request(m_port, "POST", "/session/" + m_id + "/execute/async",
                                      {{"script", script}, {"args", args}}, std::chrono::seconds(30));
    if (!response) return response;
    if (response.value()["value"].is_object() && response.value()["value"].contains("error"))
        return fail(to_compact_json(response.value()["value"]));
    return response.value()["value"];
}

// The result is discarded, so closing never reports a failure.
void WebDriverSession::close() {
    (void)webdriver_request(m_port, "DELETE", "/session/" + m_id, nullptr, std::chrono::seconds(10));
}

}  // namespace zoralt::testing
