// A panelhost serve process, as its viewers meet it: started on a free port
// and stopped by its process id, spoken to over HTTP and its WebSocket. For
// the tests of this folder that talk to a real server.
#pragma once

#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <utility>   // before Boost 1.74's Asio, which uses std::exchange

#include <boost/asio.hpp>
#include <boost/beast.hpp>
#include <boost/beast/websocket.hpp>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <gtest/gtest.h>
#include <nlohmann/json.hpp>
#include <stdexcept>
#include <string>
#include <vector>

namespace serve_client {

namespace asio = boost::asio;
namespace beast = boost::beast;
namespace http = beast::http;
namespace websocket = beast::websocket;
using tcp = asio::ip::tcp;
using json = nlohmann::json;
using namespace std::chrono_literals;

// A panelhost serve process on a free port, stopped by its process id.
struct Server {
    pid_t pid = -1;
    std::string url, host, port, token, err;
    int exit_code = -1;

    explicit Server(std::vector<std::string> args) {
        int out[2], errp[2];
        if (pipe(out) != 0 || pipe(errp) != 0)
            throw std::runtime_error("pipe");
        pid = fork();
        if (pid == 0) {
            dup2(out[1], 1);
            dup2(errp[1], 2);
            close(out[0]);
            close(errp[0]);
            std::vector<char*> argv{const_cast<char*>(PANELHOST_PATH), const_cast<char*>("serve")};
            for (auto& a : args)
                argv.push_back(a.data());
            argv.push_back(nullptr);
            execv(PANELHOST_PATH, argv.data());
            _exit(127);
        }
        close(out[1]);
        close(errp[1]);
        FILE* o = fdopen(out[0], "r");
        char line[1024];
        if (std::fgets(line, sizeof line, o) != nullptr) {
            std::string l = line;
            auto at = l.find("http://");
            if (at != std::string::npos) {
                url = l.substr(at, l.find_first_of(" \n", at) - at);
                std::string rest = url.substr(7);
                host = rest.substr(0, rest.find(':'));
                port = rest.substr(rest.find(':') + 1, rest.find('/') - rest.find(':') - 1);
                auto t = url.find("token=");
                if (t != std::string::npos)
                    token = url.substr(t + 6);
            }
        }
        std::fclose(o);
        if (url.empty()) {
            // It ended: read why.
            FILE* e = fdopen(errp[0], "r");
            while (std::fgets(line, sizeof line, e) != nullptr)
                err += line;
            std::fclose(e);
            int status = 0;
            waitpid(pid, &status, 0);
            exit_code = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
            pid = -1;
        } else {
            err_fd = errp[0];
        }
    }
    ~Server() { stop(); }
    int stop() {
        if (pid > 0) {
            kill(pid, SIGTERM);
            int status = 0;
            waitpid(pid, &status, 0);
            exit_code = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
            pid = -1;
            FILE* e = err_said != nullptr ? err_said : fdopen(err_fd, "r");
            char line[1024];
            while (e && std::fgets(line, sizeof line, e) != nullptr)
                err += line;
            if (e)
                std::fclose(e);
            err_said = nullptr;
        }
        return exit_code;
    }
    std::string q() const { return token.empty() ? "" : "?token=" + token; }
    // The first line it said on its standard error that holds `text`, said
    // before its address was (the lines before it are kept in `err`).
    std::string said_before_start(const std::string& text) {
        if (err_said == nullptr)
            err_said = fdopen(err_fd, "r");
        char line[1024];
        while (std::fgets(line, sizeof line, err_said) != nullptr) {
            err += line;
            if (std::strstr(line, text.c_str()) != nullptr)
                return line;
        }
        return "";
    }
    FILE* err_said = nullptr;
    int err_fd = -1;
};

struct Reply {
    int status = 0;
    std::string body;
};

inline Reply get(const Server& s, const std::string& target, const std::string& body = "",
          http::verb verb = http::verb::get, const std::string& host = "") {
    asio::io_context io;
    beast::tcp_stream stream(io);
    stream.expires_after(10s);
    stream.connect(tcp::resolver(io).resolve(s.host, s.port));
    http::request<http::string_body> req{verb, target, 11};
    req.set(http::field::host, host.empty() ? s.host + ":" + s.port : host);
    req.body() = body;
    req.prepare_payload();
    // The server may answer (a body too large) before the whole request is
    // written, and stop reading: the answer is read all the same.
    beast::error_code ignored;
    http::write(stream, req, ignored);
    beast::flat_buffer buf;
    http::response_parser<http::string_body> parser;
    parser.body_limit(64 * 1024 * 1024);
    http::read(stream, buf, parser);
    return {int(parser.get().result_int()), parser.get().body()};
}

// The trace /record names: its first "trace_bytes", streamed.
inline std::string trace_of(const Server& s, const json& rec) {
    std::string q = s.token.empty() ? "" : "&token=" + s.token;
    Reply r = get(s, "/record/trace?bytes=" + std::to_string(rec["trace_bytes"].get<std::uint64_t>()) + q);
    EXPECT_EQ(r.status, 200) << r.body;
    EXPECT_EQ(r.body.size(), rec["trace_bytes"].get<std::uint64_t>());
    return r.body;
}

// A viewer on the WebSocket.
struct Viewer {
    asio::io_context io;
    websocket::stream<beast::tcp_stream> ws{io};
    explicit Viewer(const Server& s, const std::string& query = "", const std::string& origin = "") {
        beast::get_lowest_layer(ws).expires_after(10s);
        beast::get_lowest_layer(ws).connect(tcp::resolver(io).resolve(s.host, s.port));
        if (!origin.empty())
            ws.set_option(websocket::stream_base::decorator(
                [origin](websocket::request_type& r) { r.set(http::field::origin, origin); }));
        ws.handshake(s.host + ":" + s.port, "/ws" + (query.empty() ? s.q() : query));
        beast::get_lowest_layer(ws).expires_never();
    }
    void send(const std::string& text) { ws.write(asio::buffer(text)); }
    void shown(const json& picture) { send(json{{"shown", picture["frame"]}}.dump()); }
    // The next message: text as JSON, or a picture's header (with "picture": true).
    // A picture is answered as drawn, as the page does, unless `answer` is off.
    bool answer = true;
    std::string last_picture;   // the PNG patches of the last picture read, one after another
    json next(std::chrono::seconds within = 10s) {
        beast::get_lowest_layer(ws).expires_after(within);
        beast::flat_buffer b;
        ws.read(b);
        std::string m = beast::buffers_to_string(b.data());
        if (ws.got_text())
            return json::parse(m);
        uint32_t n = uint8_t(m[0]) | uint8_t(m[1]) << 8 | uint8_t(m[2]) << 16 | uint32_t(uint8_t(m[3])) << 24;
        json h = json::parse(m.substr(4, n));
        h["picture"] = true;
        last_picture = m.substr(4 + n);
        if (answer)
            shown(h);
        return h;
    }
    // Reads until `pred` holds for a message; returns it.
    template <class Pred>
    json until(Pred pred, int most = 400) {
        for (int i = 0; i < most; ++i) {
            json m = next();
            if (pred(m))
                return m;
        }
        throw std::runtime_error("the awaited message never came");
    }
    unsigned frame() {
        return until([](const json& m) { return m.contains("picture"); })["frame"].get<unsigned>();
    }
};

}  // namespace serve_client
