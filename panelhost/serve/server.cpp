// Boost.Beast over Asio: one I/O thread serves every viewer, so a viewer's
// socket is only ever touched there; the frame loop posts to it.
#include "panelhost/serve/server.h"

// Boost 1.74's Asio uses std::exchange without including <utility> itself.
#include <utility>

#include <boost/asio.hpp>
#include <boost/beast.hpp>
#include <boost/beast/websocket.hpp>
#include <arpa/inet.h>
#include <fcntl.h>
#include <ifaddrs.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <array>
#include <atomic>
#include <cctype>
#include <cstdio>
#include <optional>
#include <deque>
#include <map>
#include <mutex>
#include <random>
#include <thread>

namespace panelhost::serve {

namespace asio = boost::asio;
namespace beast = boost::beast;
namespace http = beast::http;
namespace websocket = beast::websocket;
using tcp = asio::ip::tcp;

namespace {

// Whether `given` is `token` (compared in full, in time that does not
// depend on where it differs).
bool same_token(const std::string& given, const std::string& token) {
    unsigned diff = given.size() == token.size() ? 0u : 1u;
    for (std::size_t i = 0; i < token.size(); ++i)
        diff |= unsigned(char(i < given.size() ? given[i] : 0) ^ token[i]);
    return diff == 0;
}

// The value of `name` in `text`'s `name=value` pairs cut by `sep`, if there.
std::optional<std::string> pair_value(const std::string& text, char sep, const std::string& name) {
    std::size_t at = 0;
    while (at <= text.size()) {
        std::size_t end = text.find(sep, at);
        if (end == std::string::npos)
            end = text.size();
        std::size_t from = at;
        while (from < end && text[from] == ' ')
            ++from;
        if (text.compare(from, name.size() + 1, name + "=") == 0)
            return text.substr(from + name.size() + 1, end - from - name.size() - 1);
        at = end + 1;
    }
    return std::nullopt;
}

// The cookie that carries the token for the page's own files, once the page
// was opened with it: named for the port, as cookies are shared between the
// ports of one machine.
std::string token_cookie(unsigned short port) {
    return "panelhost_token_" + std::to_string(port);
}

std::string lower(std::string s) {
    for (char& c : s)
        c = char(std::tolower(static_cast<unsigned char>(c)));
    return s;
}

bool loopback_address(const asio::ip::address& a) {
    return a.is_loopback() || (a.is_v6() && a.to_v6().is_v4_mapped() &&
                               a.to_v6().to_v4().is_loopback());
}

}  // namespace

bool loopback_address(const std::string& address) {
    beast::error_code ec;
    auto a = asio::ip::make_address(address, ec);
    return !ec && loopback_address(a);
}

namespace {

// An address as a Host header names it: IPv6 in brackets.
std::string host_form(const asio::ip::address& a) {
    return a.is_v6() ? "[" + a.to_string() + "]" : a.to_string();
}

// This machine's interface addresses.
std::vector<asio::ip::address> interface_addresses() {
    std::vector<asio::ip::address> out;
    ifaddrs* list = nullptr;
    if (getifaddrs(&list) != 0)
        return out;
    for (ifaddrs* i = list; i != nullptr; i = i->ifa_next) {
        if (i->ifa_addr == nullptr)
            continue;
        char text[INET6_ADDRSTRLEN] = {};
        if (i->ifa_addr->sa_family == AF_INET)
            inet_ntop(AF_INET, &reinterpret_cast<sockaddr_in*>(i->ifa_addr)->sin_addr, text, sizeof text);
        else if (i->ifa_addr->sa_family == AF_INET6)
            inet_ntop(AF_INET6, &reinterpret_cast<sockaddr_in6*>(i->ifa_addr)->sin6_addr, text, sizeof text);
        else
            continue;
        beast::error_code ec;
        auto a = asio::ip::make_address(text, ec);
        if (!ec && !(a.is_v6() && a.to_v6().is_link_local()))
            out.push_back(a);
    }
    freeifaddrs(list);
    return out;
}

std::string path_of(const std::string& target) {
    return target.substr(0, target.find('?'));
}

}  // namespace

struct Viewer;

struct Server::Impl {
    ServerConfig config;
    ServerHandlers handlers;
    asio::io_context io{1};
    tcp::acceptor acceptor{io};
    std::thread thread;
    std::map<ViewerId, std::shared_ptr<Viewer>> viewers;   // touched on the I/O thread only
    std::atomic<std::size_t> viewer_count{0};
    ViewerId next_id = 1;
    std::vector<std::string> hosts;   // the names a Host header may give, lower case, without the port
    unsigned short port = 0;
    asio::steady_timer accept_pause{io};
    // The one streamed answer (the recording) at a time, on a thread of its own.
    std::atomic<bool> streaming{false};
    std::atomic<int> stream_fd{-1};
    std::thread streamer;

    void accept();
    bool host_allowed(const std::string& host) const;
    bool token_ok(const std::string& target, const std::string& cookies) const;
};

bool Server::Impl::host_allowed(const std::string& host) const {
    std::string name, rest;
    if (!host.empty() && host[0] == '[') {
        auto close = host.find(']');
        if (close == std::string::npos)
            return false;
        name = host.substr(0, close + 1);
        rest = host.substr(close + 1);
    } else {
        auto colon = host.find(':');
        name = host.substr(0, colon);
        rest = colon == std::string::npos ? "" : host.substr(colon);
    }
    // The port must be this one; browsers leave out only port 80.
    if (rest != ":" + std::to_string(port) && !(rest.empty() && port == 80))
        return false;
    name = lower(name);
    for (const auto& h : hosts)
        if (name == h)
            return true;
    return false;
}

bool Server::Impl::token_ok(const std::string& target, const std::string& cookies) const {
    if (config.token.empty())
        return true;
    auto q = target.find('?');
    if (q != std::string::npos)
        if (auto given = pair_value(target.substr(q + 1), '&', "token"))
            return same_token(*given, config.token);
    if (auto given = pair_value(cookies, ';', token_cookie(port)))
        return same_token(*given, config.token);
    return false;
}

// One viewer's WebSocket: reads its messages, writes what it is sent, one
// write at a time from a queue of shared messages.
struct Viewer : std::enable_shared_from_this<Viewer> {
    Server::Impl& server;
    websocket::stream<beast::tcp_stream> ws;
    ViewerId id;
    beast::flat_buffer in;
    struct Out {
        std::shared_ptr<const std::string> data;
        bool picture;
    };
    std::deque<Out> queue;
    bool writing = false;
    bool behind = false;   // pictures were dropped: it needs the whole picture again
    bool closed = false;
    static constexpr std::size_t MAX_QUEUED = 256;
    // Its messages' token bucket, and how far beyond its rate it has gone
    // (forgiven at the same rate).
    double tokens = 0, beyond = 0;
    bool told = false;   // told that its excess is dropped, since it last kept to its rate
    std::chrono::steady_clock::time_point last = std::chrono::steady_clock::now();

    Viewer(Server::Impl& s, tcp::socket&& socket, ViewerId i)
        : server(s), ws(std::move(socket)), id(i), tokens(s.config.message_burst) {
        // A picture's last segment, an acknowledgement or a state goes at
        // once: left to wait for the browser's acknowledgement of what went
        // before (Nagle's rule against its delayed acknowledgement), a small
        // message can lie in the socket for 40 ms, most of a frame.
        beast::error_code ec;
        beast::get_lowest_layer(ws).socket().set_option(tcp::no_delay(true), ec);
    }

    void start(http::request<http::string_body> req) {
        // Pings every half minute, which browsers answer by themselves: a
        // viewer that answers nothing for a minute has gone.
        websocket::stream_base::timeout t{};
        t.handshake_timeout = std::chrono::seconds(30);
        t.idle_timeout = std::chrono::seconds(60);
        t.keep_alive_pings = true;
        ws.set_option(t);
        ws.read_message_max(server.config.max_body);
        ws.async_accept(req, [self = shared_from_this(), target = std::string(req.target())](beast::error_code ec) {
            if (ec)
                return self->close();
            self->server.viewers[self->id] = self;
            ++self->server.viewer_count;
            if (self->server.handlers.opened)
                self->server.handlers.opened(self->id, target);
            if (self->server.handlers.needs_picture)
                self->server.handlers.needs_picture(self->id);
            self->read();
        });
    }

    void read() {
        ws.async_read(in, [self = shared_from_this()](beast::error_code ec, std::size_t) {
            if (ec)
                return self->close();   // gone, or a message over the limit
            std::string text = beast::buffers_to_string(self->in.data());
            self->in.consume(self->in.size());
            if (!self->take()) {
                if (self->closed)
                    return;
            } else if (!self->ws.got_text()) {
                self->push({std::make_shared<std::string>(
                                R"({"type":"error","message":"messages are JSON text, not binary"})"),
                            false});
            } else if (self->server.handlers.message) {
                self->server.handlers.message(self->id, text);
            }
            self->read();
        });
    }

    // Whether a message just read is within its rate; the first beyond it is
    // answered once, and one far beyond is let go.
    bool take() {
        const auto& c = server.config;
        auto now = std::chrono::steady_clock::now();
        double s = std::chrono::duration<double>(now - last).count();
        last = now;
        tokens = std::min(c.message_burst, tokens + s * c.messages_per_s);
        beyond = std::max(0.0, beyond - s * c.messages_per_s);
        if (tokens >= 1) {
            tokens -= 1;
            told = false;
            return true;
        }
        beyond += 1;
        if (beyond > c.let_go_after) {
            let_go("too many messages: far more than " + std::to_string(int(c.messages_per_s)) + " a second");
            return false;
        }
        if (!told) {
            told = true;
            push({std::make_shared<std::string>(
                      R"({"type":"error","message":"too many messages: at most )" +
                      std::to_string(int(c.messages_per_s)) + R"( a second (a burst of )" +
                      std::to_string(int(c.message_burst)) + R"(); the excess is dropped"})"),
                  false});
        }
        return false;
    }

    // Lets it go, saying why in the closing frame.
    void let_go(const std::string& why) {
        if (closed)
            return;
        closed = true;
        reason = websocket::close_reason(websocket::close_code::policy_error, why.substr(0, 120));
        if (server.viewers.erase(id) > 0) {
            --server.viewer_count;
            if (server.handlers.left)
                server.handlers.left(id);
        }
        if (!writing)
            say_goodbye();
    }
    // The closing frame goes after the message being written, if any.
    void say_goodbye() {
        queue.clear();
        ws.async_close(reason, [self = shared_from_this()](beast::error_code) {
            beast::error_code ec;
            beast::get_lowest_layer(self->ws).socket().close(ec);
        });
    }
    websocket::close_reason reason;

    void push(Out o) {
        if (closed)
            return;
        if (o.picture) {
            std::size_t pictures = 0;
            for (const auto& q : queue)
                pictures += q.picture ? 1 : 0;
            if (behind || pictures >= server.config.max_pictures_queued) {
                // Too far behind: this and the queued pictures no longer
                // matter; the whole picture follows once it has caught up.
                // (The message being written stays until written.)
                std::deque<Out> kept;
                for (std::size_t i = 0; i < queue.size(); ++i)
                    if (!queue[i].picture || (i == 0 && writing))
                        kept.push_back(std::move(queue[i]));
                queue = std::move(kept);
                behind = true;
                return;
            }
        } else if (queue.size() >= MAX_QUEUED) {
            // Not reading what it is sent at all: let it go.
            return close();
        }
        queue.push_back(std::move(o));
        write();
    }

    void write() {
        if (writing || queue.empty() || closed)
            return;
        writing = true;
        ws.binary(queue.front().picture);
        ws.async_write(asio::buffer(*queue.front().data), [self = shared_from_this()](beast::error_code ec, std::size_t) {
            self->writing = false;
            if (!ec && self->closed && !self->reason.reason.empty())
                return self->say_goodbye();
            if (ec)
                return self->close();
            // A picture calls for its "shown": that answer is the server's
            // own pacing, not the viewer's doing, so each picture leaves room
            // for it. (Counted as the viewer's, a page drawing more than the
            // rate's pictures a second, at ten times the real clock, had its
            // answers dropped and waited for its next picture for ever.)
            if (self->queue.front().picture)
                self->tokens = std::min(self->server.config.message_burst, self->tokens + 1);
            self->queue.pop_front();
            if (self->queue.empty() && self->behind) {
                self->behind = false;
                if (self->server.handlers.needs_picture)
                    self->server.handlers.needs_picture(self->id);
            }
            self->write();
        });
    }

    void close() {
        if (closed)
            return;
        closed = true;
        // A message being written stays alive until its write ends.
        if (writing)
            queue.resize(1);
        else
            queue.clear();
        if (server.viewers.erase(id) > 0) {
            --server.viewer_count;
            if (server.handlers.left)
                server.handlers.left(id);
        }
        beast::error_code ec;
        beast::get_lowest_layer(ws).socket().shutdown(tcp::socket::shutdown_both, ec);
        beast::get_lowest_layer(ws).socket().close(ec);
    }
};

// One HTTP connection: requests answered in turn until it closes or turns
// into a WebSocket.
struct HttpConnection : std::enable_shared_from_this<HttpConnection> {
    Server::Impl& server;
    beast::tcp_stream stream;
    beast::flat_buffer buffer;
    std::unique_ptr<http::request_parser<http::string_body>> parser;
    http::response<http::string_body> res;

    HttpConnection(Server::Impl& s, tcp::socket&& socket) : server(s), stream(std::move(socket)) {}

    void read() {
        parser = std::make_unique<http::request_parser<http::string_body>>();
        parser->body_limit(server.config.max_body);
        parser->header_limit(std::uint32_t(server.config.max_header));
        stream.expires_after(std::chrono::seconds(server.config.request_timeout_s));
        http::async_read(stream, buffer, *parser, [self = shared_from_this()](beast::error_code ec, std::size_t) {
            const auto& c = self->server.config;
            if (ec == http::error::body_limit)
                return self->reply(413, "request too large: a body may be at most " + std::to_string(c.max_body) +
                                            " bytes\n", false);
            if (ec == http::error::header_limit)
                return self->reply(413, "request too large: its headers may be at most " +
                                            std::to_string(c.max_header) + " bytes\n", false);
            if (ec == http::error::end_of_stream || ec)
                return self->shut();
            self->handle();
        });
    }

    void reply(int status, const std::string& text, bool keep_alive) {
        Response r;
        r.status = status;
        r.body = text;
        send(std::move(r), keep_alive, 11);
    }

    void send(Response r, bool keep_alive, unsigned version, bool head = false) {
        res = {};
        res.version(version);
        res.result(http::status(r.status));
        res.set(http::field::server, "panelhost");
        res.set(http::field::content_type, r.type);
        res.set(http::field::cache_control,
                r.immutable ? "max-age=31536000, immutable" : r.cache ? "max-age=60" : "no-store");
        res.set("X-Content-Type-Options", "nosniff");
        // The page is framed by nobody else, and runs only its own scripts
        // and its own socket.
        res.set("X-Frame-Options", "SAMEORIGIN");
        res.set("Content-Security-Policy", content_policy());
        res.set("Referrer-Policy", "no-referrer");
        if (!cookie.empty())
            res.set(http::field::set_cookie, cookie);
        res.keep_alive(keep_alive);
        res.body() = std::move(r.body);
        res.prepare_payload();
        if (head)
            res.body().clear();   // the length stays that of the body a GET answers
        stream.expires_after(std::chrono::seconds(60));
        http::async_write(stream, res, [self = shared_from_this()](beast::error_code ec, std::size_t) {
            if (ec || !self->res.keep_alive())
                return self->shut();
            self->read();
        });
    }

    // WebAssembly: the page's own renderer (/web/...) compiles in the page.
    std::string content_policy() const {
        return "default-src 'self'; script-src 'self' 'wasm-unsafe-eval'; style-src 'self'; img-src 'self' data: blob:; "
               "media-src 'self' blob:; worker-src 'self'; connect-src 'self' ws://" + host +
               "; frame-ancestors 'self'; base-uri 'none'; form-action 'none'";
    }
    std::string host, cookie;

    void handle() {
        auto req = parser->release();
        std::string target(req.target());
        host = std::string(req[http::field::host]);
        cookie.clear();
        // Only names of this server: a web page elsewhere could otherwise
        // reach the panel through a name its owner points at this machine
        // (DNS rebinding).
        if (!server.host_allowed(host))
            return reply(403, "this panelhost answers to its own address: open the address it printed when it "
                              "started" + std::string(server.config.token.empty() ? "" : " (or a --host-name given)") +
                              ", not '" + host.substr(0, 200) + "'\n",
                         false);
        if (!server.token_ok(target, std::string(req[http::field::cookie])))
            return reply(403, "this panelhost needs its token: open the address it printed when it started\n",
                         false);
        // The page's own files then carry the token in a cookie for this
        // page only.
        if (!server.config.token.empty() && target.find("token=") != std::string::npos)
            cookie = token_cookie(server.port) + "=" + server.config.token + "; Path=/; HttpOnly; SameSite=Strict";
        std::string path = path_of(target);
        // Browsers let any page send requests and open sockets anywhere; they
        // say which page asked. Only the panel's own page may operate it or
        // read its recording.
        auto origin = req.find(http::field::origin);
        bool foreign = origin != req.end() && std::string(origin->value()) != "http://" + host;
        if (websocket::is_upgrade(req)) {
            if (foreign)
                return reply(403, "the panel's socket is for its own page\n", false);
            if (path != "/ws")
                return reply(404, "the WebSocket is at /ws\n", false);
            stream.expires_never();
            auto v = std::make_shared<Viewer>(server, stream.release_socket(), server.next_id++);
            v->start(std::move(req));
            return;
        }
        if (req.method() != http::verb::get && req.method() != http::verb::head)
            return reply(405, "only GET is served\n", req.keep_alive());
        if (foreign && path.rfind("/record", 0) == 0)
            return reply(403, "the recording is for the panel's own page\n", false);
        bool head = req.method() == http::verb::head;
        Response r;
        if (server.handlers.get)
            r = server.handlers.get(target);
        else
            r.status = 404;
        if (r.status == 404 && r.body.empty())
            r.body = "nothing at " + path + "\n";
        if (r.stream)
            return stream_out(std::move(r), head);
        send(std::move(r), req.keep_alive(), req.version(), head);
    }

    // A streamed answer: written on a thread of its own from a copy of the
    // socket (blocking, each write limited in time), so that neither the
    // frames nor the other viewers wait for it. The connection closes after.
    void stream_out(Response r, bool head) {
        if (server.streaming.exchange(true))
            return reply(429, "a recording is already being sent; try again once it has arrived\n", false);
        if (server.streamer.joinable())
            server.streamer.join();   // the last one, done
        std::string h = "HTTP/1.1 " + std::to_string(r.status) + " OK\r\nServer: panelhost\r\nContent-Type: " + r.type +
                        "\r\nContent-Length: " + std::to_string(r.stream_bytes) +
                        "\r\nCache-Control: no-store\r\nX-Content-Type-Options: nosniff\r\nX-Frame-Options: "
                        "SAMEORIGIN\r\nContent-Security-Policy: " + content_policy() +
                        "\r\nConnection: close\r\n\r\n";
        int fd = ::dup(stream.socket().native_handle());
        beast::error_code ec;
        stream.socket().close(ec);
        if (fd < 0) {
            server.streaming = false;
            return;
        }
        ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) & ~O_NONBLOCK);
        timeval limit{30, 0};   // a reader that takes nothing for this long has gone
        ::setsockopt(fd, SOL_SOCKET, SO_SNDTIMEO, &limit, sizeof limit);
        server.stream_fd = fd;
        Server::Impl* impl = &server;
        server.streamer = std::thread([impl, fd, h = std::move(h), r = std::move(r), head] {
            auto write = [fd](const char* data, std::size_t n) {
                while (n > 0) {
                    ssize_t w = ::send(fd, data, n, MSG_NOSIGNAL);
                    if (w <= 0)
                        return false;
                    data += w;
                    n -= std::size_t(w);
                }
                return true;
            };
            if (write(h.data(), h.size()) && !head)
                r.stream(write);
            ::shutdown(fd, SHUT_WR);
            impl->stream_fd = -1;
            ::close(fd);
            impl->streaming = false;
        });
    }

    // Closes after the reply has gone: the sending side first, then what the
    // client still sends (the rest of a refused body) is read and thrown
    // away for a moment. Closing with unread data would reset the
    // connection, and a reset can overtake the reply, so that the client
    // never reads why it was refused.
    void shut() {
        beast::error_code ec;
        stream.socket().shutdown(tcp::socket::shutdown_send, ec);
        stream.expires_after(std::chrono::seconds(2));
        drain();
    }

    void drain() {
        stream.async_read_some(asio::buffer(scratch), [self = shared_from_this()](beast::error_code ec, std::size_t n) {
            self->drained += n;
            if (ec || self->drained > 4 * self->server.config.max_body)
                return self->stream.close();
            self->drain();
        });
    }
    std::array<char, 4096> scratch;
    std::size_t drained = 0;
};

void Server::Impl::accept() {
    acceptor.async_accept([this](beast::error_code ec, tcp::socket socket) {
        if (!acceptor.is_open())
            return;
        if (!ec)
            std::make_shared<HttpConnection>(*this, std::move(socket))->read();
        if (ec == asio::error::no_descriptors || ec.value() == ENFILE || ec == asio::error::no_buffer_space ||
            ec == asio::error::no_memory) {
            // Out of file handles: the waiting connection stays queued and
            // accepting it again at once would spin. Try again shortly, once
            // others have closed; the frames go on meanwhile.
            accept_pause.expires_after(std::chrono::milliseconds(100));
            accept_pause.async_wait([this](beast::error_code e) {
                if (!e)
                    accept();
            });
            return;
        }
        accept();
    });
}

Server::Server(const ServerConfig& config, ServerHandlers handlers) : impl_(std::make_unique<Impl>()) {
    impl_->config = config;
    impl_->handlers = std::move(handlers);
    beast::error_code ec;
    auto address = asio::ip::make_address(config.address, ec);
    if (ec)
        throw std::runtime_error("'" + config.address + "' is not an IP address (for instance 127.0.0.1 or 0.0.0.0)");
    tcp::endpoint ep(address, config.port);
    impl_->acceptor.open(ep.protocol(), ec);
    if (!ec)
        impl_->acceptor.set_option(asio::socket_base::reuse_address(true), ec);
    if (!ec)
        impl_->acceptor.bind(ep, ec);
    if (!ec)
        impl_->acceptor.listen(asio::socket_base::max_listen_connections, ec);
    if (ec)
        throw std::runtime_error("cannot listen on " + config.address + " port " + std::to_string(config.port) + ": " +
                                 ec.message() + "; choose another with --port");
    impl_->port = impl_->acceptor.local_endpoint().port();
    // The names a request may give: this server's address and localhost;
    // listening everywhere, each of this machine's addresses; and the names
    // the user gave.
    auto& hosts = impl_->hosts;
    hosts.push_back("localhost");
    if (address.is_unspecified()) {
        for (const auto& a : interface_addresses())
            if (address.is_v6() || a.is_v4())
                hosts.push_back(host_form(a));
    } else {
        hosts.push_back(host_form(address));
    }
    if (!loopback_address(address))
        for (const auto& n : config.host_names)
            hosts.push_back(lower(n));
}

std::vector<std::string> Server::addresses() const {
    std::vector<std::string> out;
    beast::error_code ec;
    auto address = asio::ip::make_address(impl_->config.address, ec);
    if (ec || !address.is_unspecified())
        return {impl_->config.address};
    for (const auto& a : interface_addresses())
        if (!loopback_address(a) && (address.is_v6() || a.is_v4()))
            out.push_back(host_form(a));
    if (out.empty())
        out.push_back("127.0.0.1");
    return out;
}

bool Server::host_allowed(const std::string& host) const {
    return impl_->host_allowed(host);
}

Server::~Server() {
    stop();
}

unsigned short Server::port() const {
    return impl_->acceptor.local_endpoint().port();
}

void Server::start() {
    impl_->accept();
    impl_->thread = std::thread([this] { impl_->io.run(); });
}

void Server::stop() {
    if (!impl_->thread.joinable())
        return;
    asio::post(impl_->io, [this] {
        beast::error_code ec;
        impl_->acceptor.close(ec);
        auto viewers = impl_->viewers;
        for (auto& [id, v] : viewers)
            v->close();
        impl_->io.stop();
    });
    impl_->thread.join();
    // A recording still streaming stops at its next write.
    if (int fd = impl_->stream_fd; fd >= 0)
        ::shutdown(fd, SHUT_RDWR);
    if (impl_->streamer.joinable())
        impl_->streamer.join();
}

void Server::broadcast(std::shared_ptr<const std::string> data, bool picture) {
    asio::post(impl_->io, [this, data = std::move(data), picture] {
        // push() may let a viewer go, which takes it out of the map.
        auto viewers = impl_->viewers;
        for (auto& [id, v] : viewers)
            v->push({data, picture});
    });
}

void Server::send(std::vector<Delivery> batch) {
    if (batch.empty())
        return;
    asio::post(impl_->io, [this, batch = std::move(batch)]() mutable {
        for (auto& d : batch) {
            auto it = impl_->viewers.find(d.viewer);
            if (it == impl_->viewers.end())
                continue;   // gone since the frame was encoded
            // Held while pushed: a viewer let go leaves the map at once.
            std::shared_ptr<Viewer> v = it->second;
            v->push({std::move(d.data), d.picture});
        }
    });
}

void Server::send(ViewerId viewer, std::shared_ptr<const std::string> data, bool picture) {
    asio::post(impl_->io, [this, viewer, data = std::move(data), picture] {
        auto it = impl_->viewers.find(viewer);
        if (it != impl_->viewers.end())
            it->second->push({data, picture});
    });
}

std::size_t Server::viewers() const {
    return impl_->viewer_count;
}

std::string random_token() {
    std::random_device rd;
    std::string t;
    char hex[9];
    for (int i = 0; i < 4; ++i) {
        std::snprintf(hex, sizeof hex, "%08x", unsigned(rd()));
        t += hex;
    }
    return t;
}

}  // namespace panelhost::serve
