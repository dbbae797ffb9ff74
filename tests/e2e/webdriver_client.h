// A minimal WebDriver client for WebKitWebDriver on the loopback interface: enough to open a
// session on the launcher's own page and run script in it.
#pragma once

#include <chrono>
#include <optional>
#include <string>

#include "support/json.h"
#include "support/result.h"

namespace zoralt::testing {

/// One request to 127.0.0.1:`port`; the response body parsed as JSON, or an error text.
Result<Json> webdriver_request(int port, const std::string& method, const std::string& path, const Json& body,
                               std::chrono::milliseconds timeout);

/// A free TCP port on the loopback interface, as the system hands one out.
int free_loopback_port();

class WebDriverSession {
public:
    /// Starts a session that launches `binary` with `args` (WebKitWebDriver must listen on `port`).
    static Result<WebDriverSession> open(int port, const std::string& binary, const Json& args);

    /// Runs `script` (a function body) in the page; answers its return value.
    Result<Json> execute(const std::string& script, const Json& args = Json::array());
    /// Runs `script` whose last argument is the callback that ends it; answers what it was given.
    Result<Json> execute_async(const std::string& script, const Json& args = Json::array());

    void close();

private:
    WebDriverSession(int port, std::string id) : m_port(port), m_id(std::move(id)) {}

    int m_port;
    std::string m_id;
};

}  // namespace zoralt::testing
