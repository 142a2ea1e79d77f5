// panelhost serve as its viewers and its abusers meet it: a real server
// process, spoken to over HTTP and WebSocket.
#include <signal.h>
#include <sys/socket.h>
#include <sys/time.h>
#include <sys/wait.h>
#include <unistd.h>

#include <utility>   // before Boost 1.74's Asio, which uses std::exchange

#include <boost/asio.hpp>
#include <boost/beast.hpp>
#include <boost/beast/websocket.hpp>
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>
#include <nlohmann/json.hpp>
#include <string>
#include <thread>
#include <vector>

#include "tests/serve/serve_client.h"
#include "tests/testbed/png.h"

namespace {

using namespace serve_client;
class Serve : public ::testing::Test {
protected:
    static void SetUpTestSuite() { server = new Server({"--port", "0", "--gauges", "GPWS,EADI,AP2"}); }
    static void TearDownTestSuite() {
        delete server;
        server = nullptr;
    }
    static Server* server;
};
Server* Serve::server = nullptr;

TEST_F(Serve, ListensOnThisMachineOnlyWithoutAToken) {
    ASSERT_FALSE(server->url.empty()) << server->err;
    EXPECT_EQ(server->host, "127.0.0.1");
    EXPECT_TRUE(server->token.empty());
    EXPECT_EQ(get(*server, "/").status, 200);
}

// Every path is looked up; none reaches the file system.
TEST_F(Serve, PathsAreLookedUpNeverOpened) {
    struct Case {
        const char* target;
        int status;
    };
    const Case cases[] = {
        {"/", 200},
        {"/app.js", 200},
        {"/draw.js", 200},
        {"/style.css", 200},
        {"/gauge/EADI", 200},
        {"/gauge/ND", 404},   // not installed in this panel
        {"/screen/overhead", 200},
        {"/screen/../../etc/passwd", 404},
        {"/sound/pullup.wav", 200},
        {"/sound/../../../etc/passwd.wav", 404},
        {"/../../etc/passwd", 404},
        {"/%2e%2e/%2e%2e/etc/passwd", 404},
        {"/gauge/../../etc/passwd", 404},
        {"/record/../CMakeLists.txt", 404},
    };
    for (const auto& c : cases) {
        Reply r = get(*server, c.target);
        EXPECT_EQ(r.status, c.status) << c.target;
        EXPECT_EQ(r.body.find("root:"), std::string::npos) << c.target;
    }
    // A file beside the server, where it was started, is not served either.
    const std::string beside = "serve-beside-" + std::to_string(getpid()) + ".txt";
    std::ofstream(beside) << "root:beside\n";
    Reply r = get(*server, "/" + beside);
    std::filesystem::remove(beside);
    EXPECT_EQ(r.status, 404);
    EXPECT_EQ(r.body.find("root:beside"), std::string::npos);
    EXPECT_NE(get(*server, "/gauge/ND").body.find("GPWS, EADI, AP2"), std::string::npos);
    EXPECT_EQ(get(*server, "/", "", http::verb::post).status, 405);
}

// Pages elsewhere cannot reach the panel: not through a host name pointed at
// this machine, not through a socket opened from their own page.
TEST_F(Serve, OtherSitesCannotOperateThePanel) {
    const std::string port = ":" + server->port;
    struct Case {
        std::string host;
        int status;
    } cases[] = {
        {"localhost" + port, 200},
        {"127.0.0.1" + port, 200},
        // Only this server's own address and port: another loopback
        // address or a name without the port is not what a page of ours asks by.
        {"localhost", 403},
        {"127.1.2.3" + port, 403},
        {"[::1]" + port, 403},
        {"[::1]", 403},
        {"attacker.example" + port, 403},
        {"127.0.0.1.attacker.example" + port, 403},
        {"127.attacker.example" + port, 403},
        {"127.0.0.256" + port, 403},
        {"128.0.0.1" + port, 403},
        {"[::2]" + port, 403},
    };
    for (const auto& c : cases)
        EXPECT_EQ(get(*server, "/record", "", http::verb::get, c.host).status, c.status) << c.host;
    EXPECT_THROW(Viewer(*server, "", "http://attacker.example"), boost::system::system_error);
    Viewer own(*server, "", "http://" + server->host + ":" + server->port);
    EXPECT_GT(own.frame(), 0u);
}

// Host names are taken exactly, never by their start: a name its owner
// points at 127.0.0.1 (DNS rebinding) is refused, and so is a socket or a
// recording asked for by a page that names anything but this server.
TEST_F(Serve, HostAndOriginNameThisServerExactly) {
    const std::string port = server->port;
    const std::string other = port == "1" ? "2" : "1";
    struct Case {
        std::string host, origin;
        int page, record;   // the statuses of the page and of /record, asked with that Origin
        bool socket;        // whether the socket opens
    };
    const std::vector<Case> cases = {
        {"127.0.0.1:" + port, "", 200, 200, true},
        {"localhost:" + port, "", 200, 200, true},
        {"LocalHost:" + port, "", 200, 200, true},
        {"127.0.0.1:" + port, "http://127.0.0.1:" + port, 200, 200, true},
        {"localhost:" + port, "http://localhost:" + port, 200, 200, true},
        {"127.evil.example:" + port, "", 403, 403, false},
        {"127.evil.example:" + port, "http://127.evil.example:" + port, 403, 403, false},
        {"127.0.0.1.evil.example:" + port, "", 403, 403, false},
        {"localhost.evil.example:" + port, "", 403, 403, false},
        {"127.0.0.2:" + port, "", 403, 403, false},
        {"[::1]:" + port, "", 403, 403, false},
        {"127.0.0.1", "", 403, 403, false},
        {"127.0.0.1:" + other + port, "", 403, 403, false},
        {"127.0.0.1:" + port + "0", "", 403, 403, false},
        {"", "", 403, 403, false},
        {"127.0.0.1:" + port, "http://127.evil.example:" + port, 200, 403, false},
        {"127.0.0.1:" + port, "http://localhost:" + port, 200, 403, false},
        {"127.0.0.1:" + port, "null", 200, 403, false},
        {"127.0.0.1:" + port, "https://127.0.0.1:" + port, 200, 403, false},
    };
    for (const auto& c : cases) {
        auto ask = [&](const std::string& target) {
            asio::io_context io;
            beast::tcp_stream stream(io);
            stream.expires_after(10s);
            stream.connect(tcp::resolver(io).resolve(server->host, server->port));
            http::request<http::string_body> req{http::verb::get, target, 11};
            req.set(http::field::host, c.host);
            if (!c.origin.empty())
                req.set(http::field::origin, c.origin);
            http::write(stream, req);
            beast::flat_buffer buf;
            http::response<http::string_body> res;
            http::read(stream, buf, res);
            return int(res.result_int());
        };
        EXPECT_EQ(ask("/"), c.page) << c.host << " " << c.origin;
        EXPECT_EQ(ask("/record"), c.record) << c.host << " " << c.origin;
        bool opened = true;
        try {
            asio::io_context io;
            websocket::stream<beast::tcp_stream> ws{io};
            beast::get_lowest_layer(ws).expires_after(10s);
            beast::get_lowest_layer(ws).connect(tcp::resolver(io).resolve(server->host, server->port));
            if (!c.origin.empty())
                ws.set_option(websocket::stream_base::decorator(
                    [o = c.origin](websocket::request_type& r) { r.set(http::field::origin, o); }));
            ws.handshake(c.host, "/ws");
        } catch (const boost::system::system_error&) {
            opened = false;
        }
        EXPECT_EQ(opened, c.socket) << c.host << " " << c.origin;
    }
}

TEST_F(Serve, OversizedRequestsAreRefused) {
    EXPECT_EQ(get(*server, "/", std::string(200 * 1024, 'x'), http::verb::post).status, 413);
    // Headers past their limit too: a query or a header line tens of kilobytes long.
    EXPECT_EQ(get(*server, "/?" + std::string(40 * 1024, 'q')).status, 413);
    // A socket message over the limit closes that socket only.
    Viewer big(*server), other(*server);
    big.frame();
    // The server may close the socket before the whole message is written:
    // the write then fails (broken pipe) and the reads below tell the rest.
    beast::error_code ignored;
    big.ws.write(asio::buffer(std::string(100 * 1024, ' ')), ignored);
    EXPECT_THROW(
        for (;;) big.next(), boost::system::system_error);
    unsigned f = other.frame();
    EXPECT_GT(other.until([&](const json& m) { return m.contains("picture") && m["frame"] > f + 5; })["frame"], f + 5);
}

// Bytes that are not an HTTP request, or a request that breaks off with its
// connection, are never taken for a request: the connection is closed with
// nothing answered, and the server goes on answering the others.
TEST_F(Serve, GarbledRequestsAreClosedUnanswered) {
    const char* cases[] = {
        "\x01\x02\x03 / HTTP/1.1\r\nHost: 127.0.0.1\r\n\r\n",                  // no method
        "GET / HTTP/7.5x\r\nHost: 127.0.0.1\r\n\r\n",                              // no version
        "GET / HTTP/1.1\r\nHost: 127.0.0.1\r\nContent-Length: twelve\r\n\r\n",   // a length not a number
        "POST / HTTP/1.1\r\nHost: 127.0.0.1\r\nContent-Length: 50\r\n\r\nhalf",  // its body cut off
    };
    for (const char* request : cases) {
        SCOPED_TRACE(request);
        asio::io_context io;
        tcp::socket s(io);
        s.connect(*tcp::resolver(io).resolve(server->host, server->port).begin());
        asio::write(s, asio::buffer(std::string(request)));
        if (std::strncmp(request, "POST", 4) == 0)
            s.shutdown(tcp::socket::shutdown_send);   // the viewer has gone before the rest came
        // The answer, if any, until the server closes (within 20 s: a hung
        // connection fails here rather than hanging the test).
        timeval limit{20, 0};
        ::setsockopt(s.native_handle(), SOL_SOCKET, SO_RCVTIMEO, &limit, sizeof limit);
        std::string answer;
        char chunk[4096];
        beast::error_code ec;
        for (;;) {
            std::size_t n = s.read_some(asio::buffer(chunk), ec);
            answer.append(chunk, n);
            if (ec)
                break;
        }
        EXPECT_EQ(ec, asio::error::eof) << ec.message();
        EXPECT_EQ(answer, "");
    }
    EXPECT_EQ(get(*server, "/").status, 200);
}

// Each bad message gets an error naming what is wrong; the frames go on.
TEST_F(Serve, BadMessagesGetAClearError) {
    struct Case {
        std::string message;
        std::string says;
    };
    const Case cases[] = {
        {"not json", "JSON object"},
        {"[1, 2]", "JSON object"},
        {R"({"jump": true})", "unknown message"},
        // No flight behind this panel: nothing for the flying controls to move.
        {R"({"fly": {"pitch": 0.5}})", "no flight to fly: the controls fly the flight of 'panelhost serve --flight"},
        {R"({"fly": true})", "no flight to fly"},
        {R"({"step": {"click": {"gauge": "ND", "area": 0}}})", "ND"},
        {R"({"step": {"click": {"gauge": "NOPE", "area": 0}}})", "NOPE"},
        {R"({"step": {"click": {"gauge": "GPWS", "area": 9}}})", "no area 9"},
        {R"({"step": {"click": {"gauge": "GPWS", "area": 0, "x": 5000, "y": 0}}})", "outside"},
        {R"({"press": {"gauge": "GPWS", "area": 0, "x": -1, "y": 0}})", "outside"},
        {R"({"step": {"vars": {"0xZZ": 1}}})", "0xZZ"},
        {R"({"step": {"vars": {"0x41": {"bits": -4}}}})", "bits"},
        {R"({"step": {"frames": 100000}})", "live step"},
        {R"({"step": {"wait_ms": 5}})", "live step"},
        {R"({"speed": 1000})", "0.1 to 10"},
        {R"({"pause": "yes"})", "true or false"},
        {R"({"seq": "one", "pause": true})", "whole number"},
    };
    Viewer v(*server), bystander(*server);
    unsigned first = bystander.frame();
    for (const auto& c : cases) {
        v.send(c.message);
        json e = v.until([](const json& m) { return m.value("type", "") == "error"; });
        EXPECT_NE(e["message"].get<std::string>().find(c.says), std::string::npos)
            << c.message << " -> " << e["message"];
    }
    // A binary message is not a request.
    v.ws.binary(true);
    v.ws.write(asio::buffer(std::string("\x01\x02", 2)));
    EXPECT_NE(v.until([](const json& m) { return m.value("type", "") == "error"; })["message"].get<std::string>().find(
                  "JSON text"),
              std::string::npos);
    // The bystander still gets new frames.
    EXPECT_GT(bystander.until([&](const json& m) { return m.contains("picture") && m["frame"] > first + 5; })["frame"],
              first + 5);
}

// Frames a viewer is sent a second over `span`, reading and answering them as the page does.
double frames_per_second(Viewer& v, std::chrono::seconds span = 3s) {
    unsigned f0 = v.frame();
    auto t0 = std::chrono::steady_clock::now();
    unsigned f1 = f0;
    while (std::chrono::steady_clock::now() - t0 < span)
        f1 = v.frame();
    return (f1 - f0) / std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
}

// The panel's 55 ms frames run about 18 a second; a loop or a viewer held
// up would see a few or none.
constexpr double RUNNING = 9.0;

// A viewer that never reads, one that vanishes, connections that send half
// a request and stop, and a viewer that sends without reading the answers
// hold up neither the frames nor the other viewers.
TEST_F(Serve, SlowAndVanishedViewersStallNothing) {
    Viewer watcher(*server);
    std::vector<std::unique_ptr<Viewer>> stuck;
    for (int i = 0; i < 3; ++i)
        stuck.push_back(std::make_unique<Viewer>(*server));   // connected, never read
    {
        Viewer gone(*server);
        gone.frame();
        beast::get_lowest_layer(gone.ws).socket().close();   // no close handshake
    }
    asio::io_context io;
    std::vector<std::unique_ptr<tcp::socket>> halves;
    for (int i = 0; i < 20; ++i) {
        auto h = std::make_unique<tcp::socket>(io);
        h->connect(*tcp::resolver(io).resolve(server->host, server->port).begin());
        asio::write(*h, asio::buffer(std::string("GET / HTTP/1.1\r\nHost: 127.0.0.1\r\nX-Slow: ")));
        halves.push_back(std::move(h));
    }
    double rate = frames_per_second(watcher);
    EXPECT_GT(rate, RUNNING) << "with viewers that do not read and requests half sent";
    EXPECT_EQ(get(*server, "/").status, 200) << "a whole request beside the half ones";

    // Thousands of requests, none of the answers read: the answers wait for
    // it alone, and it is let go when too many wait.
    Viewer flood(*server);
    beast::error_code ec;
    for (int i = 0; i < 20000 && !ec; ++i)
        flood.ws.write(asio::buffer(std::string(R"({"seq": 1, "pause": "no"})")), ec);
    rate = frames_per_second(watcher);
    EXPECT_GT(rate, RUNNING) << "beside a viewer that sends without reading";
    Viewer fresh(*server);
    EXPECT_GT(fresh.frame(), 0u);
}

// A viewer sending faster than its rate is told once and keeps watching;
// only one sending far beyond it is let go, told why as it is closed.
TEST_F(Serve, AViewerBeyondItsRateIsToldOnceAndOnlyAFloodIsLetGo) {
    const std::string refused = R"({"seq": 1, "pause": "no"})";
    Viewer eager(*server);
    for (int i = 0; i < 200; ++i)   // its burst of 120, and 80 more
        eager.send(refused);
    json told = eager.until(
        [](const json& m) { return m.value("message", "").find("too many messages") != std::string::npos; }, 2000);
    EXPECT_EQ(told["message"], "too many messages: at most 60 a second (a burst of 120); the excess is dropped");
    EXPECT_GT(eager.frame(), 0u) << "still watching";

    Viewer flood(*server);
    beast::error_code ec;
    for (int i = 0; i < 3000 && !ec; ++i)
        flood.ws.write(asio::buffer(refused), ec);
    std::string closed;
    for (int i = 0; i < 20000 && closed.empty(); ++i) {
        try {
            flood.next();
        } catch (const std::exception&) {
            closed = std::string(flood.ws.reason().reason.c_str());
        }
    }
    EXPECT_EQ(closed, "too many messages: far more than 60 a second");
}

// What serve says at its end about the pictures it sent: bytes and CPU time a
// frame, figures a builder sizes a machine by. The frames' CPU time cannot
// add up to more than the run lasted, nor the bytes to less than the viewer
// was sent.
TEST(ServeFigures, TheLastLineSaysWhatAFrameCost) {
    const auto started = std::chrono::steady_clock::now();
    Server server({"--port", "0", "--gauges", "GPWS,EADI,AP2"});
    ASSERT_FALSE(server.url.empty()) << server.err;
    std::size_t received = 0;
    {
        Viewer v(server);
        for (int pictures = 0; pictures < 10;) {
            json m = v.next();
            if (m.contains("picture")) {
                ++pictures;
                received += v.last_picture.size();
            }
        }
    }
    EXPECT_EQ(server.stop(), 0) << server.err;
    const double lasted_ms = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - started).count();
    auto at = server.err.find("frame(s), ");
    ASSERT_NE(at, std::string::npos) << server.err;
    unsigned frames = 0;
    double bytes = 0, draw_ms = -1, encode_ms = -1;
    const char* line = server.err.c_str() + server.err.rfind('\n', at) + 1;
    ASSERT_EQ(std::sscanf(line, "panelhost serve: %u frame(s), %*u click(s), clock %*u to %*u ms; %lf bytes a frame sent; "
                                "CPU a frame: %lf ms drawing, %lf ms",
                          &frames, &bytes, &draw_ms, &encode_ms),
              4)
        << line;
    ASSERT_GE(frames, 10u);
    EXPECT_GT(draw_ms, 0) << line;
    EXPECT_GT(encode_ms, 0) << line;
    EXPECT_LE((draw_ms + encode_ms) * frames, lasted_ms) << line;
    EXPECT_GE((bytes + 0.5) * frames, double(received)) << line;
}

// A viewer is sent its next picture only once it has drawn the last one, and
// that picture holds every frame run since: none is lost, none waits stale.
TEST_F(Serve, ASlowViewerSkipsPicturesAndMissesNoFrame) {
    Viewer v(*server);
    v.answer = false;
    json first = v.until([](const json& m) { return m.contains("picture"); });
    std::this_thread::sleep_for(400ms);   // drawing slowly: about seven frames run meanwhile
    v.shown(first);
    json next = v.until([](const json& m) { return m.contains("picture"); });
    EXPECT_EQ(next["from"], first["frame"].get<unsigned>() + 1);
    EXPECT_GE(next["frame"], first["frame"].get<unsigned>() + 5) << "a stale picture was queued";
    // A late or repeated answer does not let a second picture out.
    v.shown(first);
    std::this_thread::sleep_for(200ms);
    v.shown(next);
    json after = v.until([](const json& m) { return m.contains("picture"); });
    EXPECT_EQ(after["from"], next["frame"].get<unsigned>() + 1);
    // Answered at once, the pictures follow one another, no frame left out.
    v.answer = true;
    v.shown(after);
    unsigned was = v.frame();
    for (int i = 0; i < 10; ++i) {
        json p = v.until([](const json& m) { return m.contains("picture"); });
        EXPECT_EQ(p["from"], was + 1);
        was = p["frame"];
    }
}

// The cockpit a viewer puts together from its pictures: each patch's PNG
// drawn where the header says, on a clear page for a full picture.
struct Cockpit {
    int w = 0, h = 0;
    std::vector<std::uint8_t> rgb;
    void draw(const json& header, const std::string& pngs) {
        if (header["full"].get<bool>())
            rgb.assign(std::size_t(w) * h * 3, 0);
        std::size_t at = 0;
        for (const auto& p : header["patches"]) {
            int x = p[0], y = p[1], pw = p[2], ph = p[3];
            std::size_t bytes = p[4];
            ASSERT_LE(at + bytes, pngs.size()) << "a patch runs past the picture";
            const testpng::Picture patch = testpng::read_memory(pngs.data() + at, bytes);
            ASSERT_EQ(patch.error, "");
            ASSERT_EQ(patch.w, pw);
            ASSERT_EQ(patch.h, ph);
            const std::vector<std::uint8_t>& px = patch.rgb;
            ASSERT_TRUE(x >= 0 && y >= 0 && x + pw <= w && y + ph <= h) << "a patch off the cockpit: " << p.dump();
            for (int row = 0; row < ph; ++row)
                std::memcpy(&rgb[(std::size_t(y + row) * w + x) * 3], &px[std::size_t(row) * pw * 3], std::size_t(pw) * 3);
            at += bytes;
        }
        EXPECT_EQ(at, pngs.size()) << "bytes after the last patch";
    }
};

// A viewer that has watched the cockpit change sees, from its pictures of
// the changes alone, exactly the cockpit that the session's recording,
// replayed by `panelhost run --frames --panel`, draws for the same frame: no
// changed pixel is left out of a picture, no row left stale.
TEST(ServePictures, TheChangesSentAddUpToTheCockpitTheRecordingDraws) {
    const auto dir = std::filesystem::temp_directory_path() / ("serve-pictures-" + std::to_string(getpid()));
    std::filesystem::remove_all(dir);
    std::filesystem::create_directories(dir / "frames");
    Server s({"--port", "0", "--gauges", "EADI,GPWS,AP2"});
    ASSERT_FALSE(s.url.empty()) << s.err;
    Viewer a(s);
    json hello = a.until([](const json& m) { return m.value("type", "") == "hello"; });
    Cockpit seen{hello["width"], hello["height"]};
    json first = a.until([](const json& m) { return m.contains("picture"); });
    ASSERT_TRUE(first["full"].get<bool>());
    seen.draw(first, a.last_picture);
    a.send(R"({"pause": true})");
    // The frames run on until the pause takes hold, and their pictures come
    // before the state that says so: the viewer draws each of them, as the
    // page does. (The radio-altitude readout appears at the second frame; a
    // viewer that let that picture go by keeps the bottom rows of its box
    // stale, as nothing changes there again.)
    json paused = a.until([&](const json& m) {
        if (m.contains("picture"))
            seen.draw(m, a.last_picture);
        return m.value("type", "") == "state" && m["paused"] == true;
    });
    // Pitch, bank, airspeed and a sink towards the ground, a frame at a time.
    const char* changes[] = {
        R"({"step": {"vars": {"0x4e": 7.5, "0x4f": 20, "0x50": 20, "0x3d": 180}}})",
        R"({"step": {"vars": {"0x4e": -3, "0x4f": 340, "0x50": -20, "0x3d": 140, "0x49": 300, "0x41": -4000}}})",
        R"({"step": {"vars": {"0x4e": 2, "0x4f": 5, "0x50": 5, "0x3d": 120, "0x49": 200, "0x41": 0}}})",
    };
    unsigned frame = paused["frame"];
    for (const char* change : changes) {
        a.send(change);
        a.send(R"({"advance": 1})");
        ++frame;
        for (;;) {
            json m = a.until([](const json& m) { return m.contains("picture"); });
            seen.draw(m, a.last_picture);
            if (m["frame"] >= frame)
                break;
        }
    }
    json rec = json::parse(get(s, "/record").body);
    std::ofstream(dir / "session.json") << rec["scenario"].get<std::string>();
    std::string command = std::string(PANELHOST_PATH) + " run '" + (dir / "session.json").string() +
                          "' --trace /dev/null --panel --frames '" + (dir / "frames").string() + "' 2>&1";
    ASSERT_EQ(std::system(command.c_str()), 0) << command;
    char name[32];
    std::snprintf(name, sizeof name, "panel-%06u.png", frame);
    const testpng::Picture frame_png = testpng::read_file((dir / "frames" / name).string());
    ASSERT_EQ(frame_png.error, "");
    ASSERT_EQ(frame_png.w, seen.w);
    ASSERT_EQ(frame_png.h, seen.h);
    const std::vector<std::uint8_t>& drawn = frame_png.rgb;
    std::size_t differ = 0, first_at = 0;
    for (std::size_t i = 0; i < seen.rgb.size(); i += 3)
        if (std::memcmp(&seen.rgb[i], &drawn[i], 3) != 0 && differ++ == 0)
            first_at = i / 3;
    EXPECT_EQ(differ, 0u) << "pixels stale in the viewer, the first at " << first_at % seen.w << ", "
                          << first_at / seen.w;
    std::filesystem::remove_all(dir);
}

// The page places and arms each installed gauge's areas from the hello: the
// same boxes, repeat flags and key events that the module's own tables give
// (`panelhost gauges --json`), so a click lands where the simulator takes it.
TEST_F(Serve, TheHelloGivesEachAreaAsTheModuleTablesIt) {
    std::string listing;
    {
        FILE* p = popen((std::string(PANELHOST_PATH) + " gauges --json").c_str(), "r");
        ASSERT_NE(p, nullptr);
        char buf[65536];
        for (std::size_t n; (n = std::fread(buf, 1, sizeof buf, p)) > 0;)
            listing.append(buf, n);
        ASSERT_EQ(pclose(p), 0);
    }
    const json module = json::parse(listing);
    Viewer v(*server);
    json hello = v.until([](const json& m) { return m.value("type", "") == "hello"; });
    std::vector<std::string> names;
    for (const auto& g : hello["gauges"]) {
        names.push_back(g["name"]);
        const json* tabled = nullptr;
        for (const auto& m : module["gauges"])
            if (m["name"] == g["name"])
                tabled = &m;
        ASSERT_NE(tabled, nullptr) << g["name"];
        EXPECT_EQ(g["w"], (*tabled)["root_size"][0]) << g["name"];
        EXPECT_EQ(g["h"], (*tabled)["root_size"][1]) << g["name"];
        const json& want = (*tabled)["mouse_areas"];
        ASSERT_EQ(g["areas"].size(), want.size()) << g["name"];
        for (std::size_t i = 0; i < want.size(); ++i) {
            const json& a = g["areas"][i];
            const json& t = want[i];
            SCOPED_TRACE(g["name"].get<std::string>() + " area " + std::to_string(i));
            EXPECT_EQ(a["index"], t["index"]);
            EXPECT_EQ((json{a["x"], a["y"], a["w"], a["h"]}), t["box"]);
            EXPECT_EQ(a["repeat"].get<bool>(), (t["flags"].get<std::uint32_t>() & 0x00200000u) != 0);
            EXPECT_EQ(a["key_event"], t.value("key_event", ""));
        }
    }
    std::sort(names.begin(), names.end());
    EXPECT_EQ(names, (std::vector<std::string>{"AP2", "EADI", "GPWS"})) << "each installed gauge once";
}

// A click is traced as a scenario's click, and the recording holds it.
TEST_F(Serve, ClicksAreTracedAndRecorded) {
    Viewer v(*server);
    v.frame();
    v.send(R"({"seq": 7, "step": {"click": {"gauge": "GPWS", "area": 0, "x": 2, "y": 3}}})");
    json ack = v.until([](const json& m) { return m.value("type", "") == "ack"; });
    EXPECT_EQ(ack["seq"], 7);
    json shown = v.until([&](const json& m) { return m.contains("picture") && m["frame"] >= ack["frame"]; });
    EXPECT_FALSE(shown["full"].get<bool>());
    json rec = json::parse(get(*server, "/record").body);
    std::string trace = trace_of(*server, rec);
    EXPECT_NE(trace.find(R"({"click":{"gauge":"GPWS","area":0,"x":2,"y":3},)"), std::string::npos);
    json scenario = json::parse(rec["scenario"].get<std::string>());
    bool found = false;
    for (const auto& step : scenario["steps"])
        found = found || step == json{{"click", {{"gauge", "GPWS"}, {"area", 0}, {"x", 2}, {"y", 3}}}};
    EXPECT_TRUE(found) << scenario.dump();
}

// A scenario played live, with live clicks and edits between its steps, is
// recorded as a scenario that `panelhost run` replays to the recorded trace.
TEST(ServeRecord, PlayedLiveReplaysToTheSameTrace) {
    const auto dir = std::filesystem::temp_directory_path() / ("serve-record-" + std::to_string(getpid()));
    std::filesystem::create_directories(dir);
    {
        std::ofstream(dir / "live.json") << R"({
          "gauges": ["EADI", "GPWS", "AP1", "AP2"], "clock_ms": 4294966000, "frame_ms": 20, "host_window": "none",
          "vars": {"0x49": 400.0, "0x2": 0, "0x3d": 180, "0x2e": {"bits": 128}, "0x2f": {"text": "IKLO"}},
          "steps": [{"frames": 3}, {"vars": {"0x41": "NaN", "0x4a": "-Infinity"}},
                    {"click": {"gauge": "EADI", "area": 1, "x": 1, "y": 2}},
                    {"hold": {"gauge": "EADI", "area": 1, "repeats": 4}}, {"wait_ms": 500}, {"frames": 40}]})";
    }
    Server s({(dir / "live.json").string(), "--port", "0"});
    ASSERT_FALSE(s.url.empty()) << s.err;
    Viewer v(s);
    v.send(R"({"speed": 4})");
    v.send(R"({"step": {"click": {"gauge": "AP2", "area": 3}}})");   // the HDG knob: the simulator answers
    v.send(R"({"step": {"vars": {"0x2f": {"text": "ABC"}, "0x18": {"bits": "0x1090"}}}})");
    v.until([](const json& m) { return m.value("type", "") == "state" && m["scenario"] == "done"; });
    v.send(R"({"press": {"gauge": "AP2", "area": 2}})");
    unsigned f = v.frame();
    v.until([&](const json& m) { return m.contains("picture") && m["frame"] > f + 3; });
    v.send(R"({"release": true})");
    v.send(R"({"pause": true})");
    v.until([](const json& m) { return m.value("type", "") == "state" && m["paused"] == true; });
    json rec = json::parse(get(s, "/record").body);
    std::ofstream(dir / "session.json") << rec["scenario"].get<std::string>();
    std::ofstream(dir / "session.jsonl") << trace_of(s, rec);
    std::string cmd = std::string(PANELHOST_PATH) + " run " + (dir / "session.json").string() + " --trace " +
                      (dir / "replay.jsonl").string() + " 2>/dev/null";
    ASSERT_EQ(std::system(cmd.c_str()), 0) << rec["scenario"];
    std::ifstream a(dir / "session.jsonl"), b(dir / "replay.jsonl");
    std::string la, lb;
    int n = 0;
    bool answered = false;
    while (std::getline(a, la)) {
        ASSERT_TRUE(std::getline(b, lb)) << "the replay ends at line " << n;
        ASSERT_EQ(la, lb) << "line " << n;
        answered = answered || la.find(R"("id":"0x101fa")") != std::string::npos;
        ++n;
    }
    EXPECT_FALSE(std::getline(b, lb)) << "the replay runs on past line " << n;
    EXPECT_GT(n, 45);
    EXPECT_TRUE(answered);
    std::filesystem::remove_all(dir);
}

// The trace's length now, as /record gives it.
std::uint64_t trace_bytes(const Server& s) {
    return json::parse(get(s, "/record").body)["trace_bytes"].get<std::uint64_t>();
}

// The most a socket may hold unsent on this machine (the kernel's largest
// send buffer), for a reader that reads nothing to hold a stream at.
std::uint64_t most_unsent() {
    std::ifstream f("/proc/sys/net/ipv4/tcp_wmem");
    std::uint64_t least = 0, start = 0, most = 0;
    f >> least >> start >> most;
    return most > 0 ? most : 4u << 20;
}

// One trace streams at a time. A reader that takes the answer's first bytes
// and then nothing more holds the stream; meanwhile another request is
// answered 429 with why, and the viewers' frames go on. Once that reader
// has gone, the trace is sent again.
TEST(ServeRecord, ASecondTraceWhileOneStreamsIsAnswered429) {
    Server s({"--port", "0"});   // every gauge: a long trace line each frame
    ASSERT_FALSE(s.url.empty()) << s.err;
    Viewer v(s);
    v.send(R"({"speed": 10})");
    // More than the server's socket and the reader's together hold.
    const std::uint64_t held = most_unsent() + (2u << 20);
    auto limit = std::chrono::steady_clock::now() + 150s;
    while (trace_bytes(s) < held) {
        ASSERT_LT(std::chrono::steady_clock::now(), limit) << "the trace did not reach " << held << " bytes";
        // At ten times the real clock the viewer draws far more than 60
        // pictures a second: its answers to them must never count as a flood
        // (one dropped, and it would wait for its next picture for ever).
        for (int i = 0; i < 10; ++i) {
            json m = v.until([](const json& m) { return m.contains("picture") || m.value("type", "") == "error"; });
            ASSERT_FALSE(m.contains("message")) << m["message"];
        }
    }

    asio::io_context io;
    tcp::socket slow(io);
    slow.open(tcp::v4());
    slow.set_option(asio::socket_base::receive_buffer_size(4096));   // before connecting: a small window
    slow.connect(*tcp::resolver(io).resolve(s.host, s.port).begin());
    asio::write(slow, asio::buffer("GET /record/trace HTTP/1.1\r\nHost: " + s.host + ":" + s.port + "\r\n\r\n"));
    std::string start(12, '\0');
    asio::read(slow, asio::buffer(start));   // the stream has begun; nothing more is read
    EXPECT_EQ(start, "HTTP/1.1 200");

    Reply second = get(s, "/record/trace?bytes=100");
    EXPECT_EQ(second.status, 429);
    EXPECT_EQ(second.body, "a recording is already being sent; try again once it has arrived\n");
    unsigned f = v.frame();
    EXPECT_GT(v.until([&](const json& m) { return m.contains("picture") && m["frame"] > f + 10; })["frame"], f + 10)
        << "the frames stopped while the trace streams";

    slow.close();   // the reader goes: the stream ends at its next write
    for (limit = std::chrono::steady_clock::now() + 60s;; ) {
        Reply again = get(s, "/record/trace?bytes=100");
        if (again.status == 200) {
            EXPECT_EQ(again.body.size(), 100u);
            break;
        }
        ASSERT_EQ(again.status, 429) << again.body;
        ASSERT_LT(std::chrono::steady_clock::now(), limit) << "the stream to a reader that has gone never ended";
        v.frame();
    }
}

// Another address than this machine's needs the token on every request and socket.
TEST(ServeListen, OtherAddressesNeedTheToken) {
    Server s({"--port", "0", "--listen", "0.0.0.0", "--gauges", "GPWS"});
    ASSERT_FALSE(s.url.empty()) << s.err;
    ASSERT_EQ(s.token.size(), 32u);
    s.host = "127.0.0.1";
    EXPECT_EQ(get(s, "/").status, 403);
    EXPECT_EQ(get(s, "/?token=" + std::string(32, '0')).status, 403);
    EXPECT_EQ(get(s, "/?token=" + s.token.substr(0, 31)).status, 403);
    EXPECT_EQ(get(s, "/?token=" + std::string(1, s.token[0] == '0' ? '1' : '0') + s.token.substr(1)).status, 403)
        << "a token wrong in its first character only";
    EXPECT_EQ(get(s, "/app.js?token=" + s.token).status, 200);
    EXPECT_EQ(get(s, "/record").status, 403);
    EXPECT_THROW(Viewer(s, "?token=nope"), boost::system::system_error);
    Viewer ok(s);
    EXPECT_GT(ok.frame(), 0u);
    s.stop();
    EXPECT_NE(s.err.find("warning: listening on 0.0.0.0"), std::string::npos) << s.err;
}

TEST(ServeCommandLine, APortInUseIsNamed) {
    Server first({"--port", "0", "--gauges", "GPWS"});
    ASSERT_FALSE(first.url.empty()) << first.err;
    Server second({"--port", first.port, "--gauges", "GPWS"});
    EXPECT_EQ(second.exit_code, 2);
    EXPECT_NE(second.err.find("cannot listen on 127.0.0.1 port " + first.port), std::string::npos) << second.err;
    EXPECT_NE(second.err.find("choose another with --port"), std::string::npos) << second.err;
}

TEST(ServeCommandLine, BadArgumentsExitTwoWithTheReason) {
    struct Case {
        std::vector<std::string> args;
        std::string says;
    };
    const Case cases[] = {
        {{"--port", "70000"}, "--port takes a port number"},
        {{"--port", "-1"}, "--port takes a port number"},
        {{"--listen", "not-an-address"}, "not an IP address"},
        {{"--gauges", "EADI,NOPE"}, "NOPE"},
        {{"--gauges", "EADI,,GPWS"}, "separated by commas"},
        {{"--bogus"}, "unknown option '--bogus'"},
        {{"/no/such/scenario.json"}, "/no/such/scenario.json"},
    };
    for (const auto& c : cases) {
        Server s(c.args);
        EXPECT_EQ(s.exit_code, 2) << c.args[0];
        EXPECT_NE(s.err.find(c.says), std::string::npos) << c.args[0] << ": " << s.err;
    }
}

}  // namespace
