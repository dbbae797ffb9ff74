"""A WebDriver session on the launcher's own page (WebKitWebDriver on 127.0.0.1 only).

WebKitWebDriver starts the launcher with --automation: the launcher then lets the driver control
its one web view, shown in its own window, and the scripts below run in the real page.
"""
import http.client
import json
import os
import time


def request(port, method, path, body=None, timeout=60):
    """One WebDriver request; answers the decoded JSON reply."""
    connection = http.client.HTTPConnection("127.0.0.1", port, timeout=timeout)
    payload = None if body is None else json.dumps(body)
    headers = {"Content-Type": "application/json"} if payload is not None else {}
    connection.request(method, path, payload, headers)
    answer = json.loads(connection.getresponse().read() or b"null")
    connection.close()
    return answer


class PageSession:
    def __init__(self, port, launcher, ready_file, script_timeout_s=600):
        self.port = port
        capabilities = {"capabilities": {"alwaysMatch": {
            "webkitgtk:browserOptions": {"binary": launcher, "args": ["--automation"]}}}}
        answer = request(port, "POST", "/session", capabilities, timeout=60)
        session = (answer.get("value") or {}).get("sessionId")
        if not session:
            raise RuntimeError("no WebDriver session: %r" % (answer,))
        self.base = "/session/" + session
        self.script_timeout_s = script_timeout_s
        request(port, "POST", self.base + "/timeouts", {"script": script_timeout_s * 1000})
        deadline = time.monotonic() + 30
        while not self.run("return !!(window.webkit && window.webkit.messageHandlers"
                           " && window.webkit.messageHandlers.zoralt);"):
            if time.monotonic() > deadline:
                self.close()
                raise RuntimeError("the page's bridge never appeared")
            time.sleep(0.1)
        # The launcher writes the ready file once the page has made its own start-up requests.
        while ready_file and not os.path.exists(ready_file):
            if time.monotonic() > deadline:
                self.close()
                raise RuntimeError("the page never became ready")
            time.sleep(0.1)

    def run(self, script, *args, timeout=60):
        """Runs a synchronous script in the page; answers its return value."""
        return request(self.port, "POST", self.base + "/execute/sync", {"script": script, "args": list(args)},
                       timeout=timeout).get("value")

    def run_async(self, script, *args):
        """Runs a script that ends by calling its last argument; answers the value passed."""
        return request(self.port, "POST", self.base + "/execute/async", {"script": script, "args": list(args)},
                       timeout=self.script_timeout_s + 30).get("value")

    def close(self):
        try:
            request(self.port, "DELETE", self.base, timeout=15)
        except OSError:
            pass
