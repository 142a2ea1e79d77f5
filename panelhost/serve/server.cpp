// Boost.Beast over Asio: one I/O thread serves every viewer, so a viewer's
// socket is only ever touched there; the frame loop posts to it.
#include "panelhost/serve/server.h"

// Boost 1.74's Asio uses std::exchange without including <utility> itself.
#include <utility>

#include <boost/asio.hpp>
#include <boost/beast.hpp>
#include <boost/beast/websocket.hpp>
#include <algorithm>
#include <array>
#include <cstdio>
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

// Whether `target`'s query carries token=`token` (compared in full, in time
// that does not depend on where it differs).
bool token_ok(const std::string& target, const std::string& token) {
    if (token.empty())
        return true;
    auto q = target.find('?');
    if (q == std::string::npos)
        return false;
    std::string query = target.substr(q + 1);
    std::size_t at = 0;
    while (at <= query.size()) {
        std::size_t end = query.find('&', at);
        if (end == std::string::npos)
            end = query.size();
        std::string pair = query.substr(at, end - at);
        if (pair.rfind("token=", 0) == 0) {
            std::string given = pair.substr(6);
            unsigned diff = given.size() == token.size() ? 0u : 1u;
            for (std::size_t i = 0; i < token.size(); ++i)
                diff |= unsigned(char(i < given.size() ? given[i] : 0) ^ token[i]);
            return diff == 0;
        }
        at = end + 1;
    }
    return false;
}

// Whether a request bound for this machine only names it: a web page the
// user visits elsewhere could otherwise reach the panel through a name that
// its owner points at 127.0.0.1 (DNS rebinding).
bool local_host_name(const std::string& host) {
    std::string name = host;
    if (!name.empty() && name[0] == '[')
        name = name.substr(0, name.find(']') + 1);
    else
        name = name.substr(0, name.find(':'));
    if (name == "localhost" || name == "[::1]")
        return true;
    // 127.x.y.z written as an address: four numbers of 0 to 255. A name that
    // only starts like one (127.0.0.1.example.com) is anybody's.
    int parts = 0;
    for (std::size_t at = 0; at <= name.size(); ++parts) {
        std::size_t dot = std::min(name.find('.', at), name.size());
        std::string part = name.substr(at, dot - at);
        if (part.empty() || part.size() > 3 || part.find_first_not_of("0123456789") != std::string::npos ||
            std::stoi(part) > 255 || (parts == 0 && part != "127"))
            return false;
        at = dot + 1;
    }
    return parts == 4;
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

    void accept();
};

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

    Viewer(Server::Impl& s, tcp::socket&& socket, ViewerId i) : server(s), ws(std::move(socket)), id(i) {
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
        ws.async_accept(req, [self = shared_from_this()](beast::error_code ec) {
            if (ec)
                return self->close();
            self->server.viewers[self->id] = self;
            ++self->server.viewer_count;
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
            if (!self->ws.got_text()) {
                self->push({std::make_shared<std::string>(
                                R"({"type":"error","message":"messages are JSON text, not binary"})"),
                            false});
            } else if (self->server.handlers.message) {
                self->server.handlers.message(self->id, text);
            }
            self->read();
        });
    }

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
            if (ec)
                return self->close();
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
        parser->header_limit(16 * 1024);
        stream.expires_after(std::chrono::seconds(server.config.request_timeout_s));
        http::async_read(stream, buffer, *parser, [self = shared_from_this()](beast::error_code ec, std::size_t) {
            if (ec == http::error::body_limit || ec == http::error::header_limit)
                return self->reply(413, "request too large: at most " + std::to_string(self->server.config.max_body) +
                                            " bytes\n", false);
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

    void send(Response r, bool keep_alive, unsigned version) {
        res = {};
        res.version(version);
        res.result(http::status(r.status));
        res.set(http::field::server, "panelhost");
        res.set(http::field::content_type, r.type);
        res.set(http::field::cache_control, r.cache ? "max-age=60" : "no-store");
        res.set("X-Content-Type-Options", "nosniff");
        res.keep_alive(keep_alive);
        res.body() = std::move(r.body);
        res.prepare_payload();
        stream.expires_after(std::chrono::seconds(60));
        http::async_write(stream, res, [self = shared_from_this()](beast::error_code ec, std::size_t) {
            if (ec || !self->res.keep_alive())
                return self->shut();
            self->read();
        });
    }

    void handle() {
        auto req = parser->release();
        std::string target(req.target());
        if (!token_ok(target, server.config.token))
            return reply(403, "this panelhost needs its token: open the address it printed when it started\n",
                         false);
        std::string host(req[http::field::host]);
        if (server.config.token.empty() && !local_host_name(host))
            return reply(403, "this panelhost serves this machine only: open it as 127.0.0.1 or localhost\n",
                         false);
        std::string path = path_of(target);
        if (websocket::is_upgrade(req)) {
            // Browsers let any page open a WebSocket anywhere; they say
            // which page asked. Only the panel's own page may operate it.
            auto origin = req.find(http::field::origin);
            if (origin != req.end() && std::string(origin->value()) != "http://" + host)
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
        Response r;
        if (server.handlers.get)
            r = server.handlers.get(path);
        else
            r.status = 404;
        if (r.status == 404 && r.body.empty())
            r.body = "nothing at " + path + "\n";
        send(std::move(r), req.keep_alive(), req.version());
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
}

void Server::broadcast(std::shared_ptr<const std::string> data, bool picture) {
    asio::post(impl_->io, [this, data = std::move(data), picture] {
        auto viewers = impl_->viewers;
        for (auto& [id, v] : viewers)
            v->push({data, picture});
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
