// The live page's web server: HTTP for the page, its sounds and the session's
// recordings; a WebSocket per viewer for the pictures and what viewers do.
//
// It runs on a thread of its own, apart from the frame loop: the frame loop
// hands it messages and never waits for a viewer. A viewer that does not keep
// up has its pictures dropped (not queued without end) and is sent the whole
// cockpit again once it has caught up; a viewer that goes away is forgotten.
// Every request path is looked up in tables; none reaches the file system.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace panelhost::serve {

using ViewerId = std::uint64_t;

// A message for one viewer. Many viewers are handed the same `data` (the
// frame's changes, encoded once): each holds it, none copies it.
struct Delivery {
    ViewerId viewer = 0;
    std::shared_ptr<const std::string> data;
    bool picture = false;   // may be dropped for a viewer that is behind
};

struct Response {
    int status = 200;
    std::string type = "text/plain; charset=utf-8";
    std::string body;
    bool cache = false;   // may be kept by the browser (page assets)
    bool immutable = false;   // named by its content's hash: kept for good
    // Instead of `body`: the body written by this, off the server's thread,
    // in pieces to `write` (false: the viewer has gone, stop). At most one
    // such answer streams at a time; another is answered 429 meanwhile.
    std::function<void(const std::function<bool(const char*, std::size_t)>& write)> stream;
    std::uint64_t stream_bytes = 0;   // the streamed body's length
};

struct ServerConfig {
    std::string address = "127.0.0.1";
    unsigned short port = 8080;   // 0: any free port
    std::string token;            // when set, every request and socket must carry ?token= (or its cookie)
    // Besides this server's own address and localhost: the names a request's
    // Host may give (--host-name), when listening beyond this machine.
    std::vector<std::string> host_names;
    std::size_t max_body = 64 * 1024;      // largest request or viewer message, bytes
    std::size_t max_pictures_queued = 4;   // frame messages waiting for one viewer before it is dropped to a resync
    unsigned request_timeout_s = 15;       // a request must arrive whole within this
    std::size_t max_header = 16 * 1024;    // largest request header, bytes
    // A viewer's messages: taken at `messages_per_s`, `message_burst` at
    // once; the excess is dropped with one error. One that sends
    // `let_go_after` messages beyond its rate (forgiven at the same rate) is
    // let go, told why.
    double messages_per_s = 60;
    double message_burst = 120;
    double let_go_after = 600;
};

struct ServerHandlers {
    // A GET request for `path` (without the query): the response, status 404
    // when nothing is there. Called on the server's thread.
    std::function<Response(const std::string& path)> get;
    // A viewer's text message. Called on the server's thread; may reply with send().
    std::function<void(ViewerId, const std::string& text)> message;
    // A viewer's socket opened, at `target` (the path and its query), just
    // before its first needs_picture.
    std::function<void(ViewerId, const std::string& target)> opened;
    // A viewer that needs the whole picture: it has just joined or fell behind.
    std::function<void(ViewerId)> needs_picture;
    // A viewer that closed its socket or was let go.
    std::function<void(ViewerId)> left;
};

class Server {
public:
    Server(const ServerConfig& config, ServerHandlers handlers);   // binds; throws std::runtime_error
    ~Server();
    Server(const Server&) = delete;
    Server& operator=(const Server&) = delete;

    unsigned short port() const;
    // The addresses other machines reach this server at: the listen address,
    // or with 0.0.0.0 (::) each interface's address that is not loopback.
    std::vector<std::string> addresses() const;
    // Whether a request's Host header names this server (exactly: a name, a
    // port). Any thread.
    bool host_allowed(const std::string& host) const;
    // Serves on a thread of its own until stop().
    void start();
    void stop();

    // Thread-safe; never waits for a viewer. A `picture` message (binary) may
    // be dropped for a viewer that is behind; other messages are not.
    void broadcast(std::shared_ptr<const std::string> data, bool picture);
    void send(ViewerId viewer, std::shared_ptr<const std::string> data, bool picture);
    // A frame's messages for all its viewers, in one hand-over to the
    // server's thread: what each is sent in the order given.
    void send(std::vector<Delivery> batch);
    std::size_t viewers() const;

    struct Impl;

private:
    std::unique_ptr<Impl> impl_;
};

// A token for --listen: 128 random bits in hexadecimal.
std::string random_token();

// Whether `address`, as --listen gives it, is this machine's own (127.x,
// ::1, or a loopback IPv4 address mapped into IPv6): the same test the
// server makes of the address it listens on. Text that is no address is not.
bool loopback_address(const std::string& address);

}  // namespace panelhost::serve
