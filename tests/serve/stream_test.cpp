// The live screens fed by any source: FlightGear's stream shown as it comes
// (a sender that stops freezes nothing, the pictures say since when no data
// came, and the screens go on when it comes again) and Restart from the page
// for a scenario and a recording, refused for what cannot restart.
#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "tests/serve/serve_client.h"

namespace {

using namespace serve_client;
namespace fs = std::filesystem;

// FlightGear's recorded stream, one datagram a line, its flight model not
// yet running for the first few.
std::vector<std::string> recorded_stream() {
    std::ifstream in(fs::path(COCKPIT_SOURCE_DIR) / "tests" / "flight" / "fixtures" / "flightgear.txt");
    std::vector<std::string> out;
    std::string line;
    while (std::getline(in, line))
        if (!line.empty())
            out.push_back(line);
    return out;
}

// FlightGear as the stand-in sends it: datagrams to a port of this machine.
struct Sender {
    int sock = ::socket(AF_INET, SOCK_DGRAM, 0);
    sockaddr_in to{};
    explicit Sender(int port) {
        to.sin_family = AF_INET;
        to.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        to.sin_port = htons(std::uint16_t(port));
    }
    ~Sender() { ::close(sock); }
    void send(const std::string& datagram) {
        std::string line = datagram + "\n";
        ::sendto(sock, line.data(), line.size(), 0, reinterpret_cast<sockaddr*>(&to), sizeof to);
    }
};

// serve with FlightGear's stream on a free UDP port, and the port it said.
struct StreamServer {
    Server server;
    int port = 0;
    StreamServer() : server({"--port", "0", "--gauges", "EADI,EHSI", "--flight", "udp:0"}) {
        std::string said = server.said_before_start("listening for FlightGear on udp 127.0.0.1:");
        auto colon = said.rfind(':');
        if (colon != std::string::npos)
            port = std::atoi(said.c_str() + colon + 1);
    }
};

bool is_picture(const json& m) { return m.contains("picture"); }

// Whether a message says the scenario is `what` ("playing", "done"): a state,
// or the hello of a viewer that came after it changed.
bool scenario_is(const json& m, const char* what) {
    const std::string type = m.value("type", "");
    return (type == "state" && m["scenario"] == what) || (type == "hello" && m["state"]["scenario"] == what);
}

// The flight time a picture shows, or -1 when it shows none yet.
long long flight_ms(const json& picture) {
    const json& t = picture["source"]["flight_ms"];
    return t.is_null() ? -1 : t.get<long long>();
}

TEST(ServeStream, FlightGearsStreamIsShownAsItComesAndASilenceFreezesNothing) {
    StreamServer s;
    ASSERT_FALSE(s.server.url.empty()) << s.server.err;
    ASSERT_GT(s.port, 0) << s.server.err;
    Viewer v(s.server);
    json hello = v.until([](const json& m) { return m.value("type", "") == "hello"; });
    EXPECT_EQ(hello["source"], "stream");
    EXPECT_NE(hello["read_only"].get<std::string>().find("logged, not flown"), std::string::npos);
    EXPECT_EQ(hello["real_clock"], true);

    // Nothing sent yet: the frames run all the same, saying nothing has come.
    json waiting = v.until([](const json& m) { return is_picture(m) && m["frame"] > 3; });
    EXPECT_EQ(flight_ms(waiting), -1);
    EXPECT_EQ(waiting["source"]["stream"]["heard"], false);

    // The stream's first part, FlightGear's start before its model runs among it.
    auto stream = recorded_stream();
    ASSERT_GT(stream.size(), 40u);
    Sender fg(s.port);
    for (std::size_t i = 0; i < 20; ++i)
        fg.send(stream[i]);
    json shown = v.until([](const json& m) { return is_picture(m) && flight_ms(m) > 0; });
    // Then silence, and a malformed datagram in it: the frames go on,
    // holding the newest sample, and each picture says how long it has been quiet.
    fg.send("1.0,garbage");
    const unsigned quiet_from = shown["frame"];
    json quiet = v.until([](const json& m) {
        return is_picture(m) && m["source"]["stream"].value("quiet_ms", 0) >= 1500;
    });
    EXPECT_GT(quiet["frame"].get<unsigned>(), quiet_from + 10) << "the frames stopped with the stream";
    EXPECT_EQ(quiet["source"]["stream"]["malformed"], 1);
    const long long held = flight_ms(quiet);
    EXPECT_GE(held, flight_ms(shown));
    EXPECT_GT(quiet["source"]["stream"]["last_unix_ms"].get<long long>(), 0);

    // The stream comes again: shown on from where it was, and the quiet is over.
    for (std::size_t i = 20; i < 40; ++i)
        fg.send(stream[i]);
    json resumed = v.until([&](const json& m) { return is_picture(m) && flight_ms(m) > held; });
    EXPECT_LT(resumed["source"]["stream"]["quiet_ms"].get<long long>(), 1500);
    // FlightGear started again from its own beginning: the screens never go back.
    const long long before = flight_ms(resumed);
    for (std::size_t i = 0; i < 20; ++i)
        fg.send(stream[i]);
    json again = v.until([&](const json& m) {
        return is_picture(m) && m["source"]["stream"]["datagrams"].get<int>() >= 61;
    });
    EXPECT_GE(flight_ms(again), before);

    EXPECT_EQ(s.server.stop(), 0) << s.server.err;
    EXPECT_NE(s.server.err.find("FlightGear's stream: 61 datagram(s), 1 malformed left out"), std::string::npos)
        << s.server.err;
}

// A viewer's message and the error that answers it.
std::string refusal(Viewer& v, const std::string& message) {
    v.send(message);
    json e = v.until([](const json& m) { return m.value("type", "") == "error"; });
    return e["message"];
}

TEST(ServeStream, WhatAStreamCannotDoIsRefusedNamingWhy) {
    StreamServer s;
    ASSERT_FALSE(s.server.url.empty()) << s.server.err;
    Viewer v(s.server);
    struct Case {
        const char* message;
        const char* says;
    };
    const Case cases[] = {
        {R"({"restart": true, "seq": 1})", "cannot be restarted here: start the flight again in FlightGear"},
        {R"({"pause": true, "seq": 2})", "FlightGear's stream is shown as it comes, on the real clock: it cannot pause"},
        {R"({"advance": 1, "seq": 3})", "it cannot pause"},
        {R"({"speed": 2, "seq": 4})", "its speed is 1"},
        {R"({"fly": {"gear": "toggle"}, "seq": 5})", "no flight to fly"},
    };
    for (const auto& c : cases)
        EXPECT_NE(refusal(v, c.message).find(c.says), std::string::npos) << c.message;
}

TEST(ServeRestart, RefusedWhereThereIsNothingToRestartOrTheMessageIsWrong) {
    Server idle({"--port", "0", "--gauges", "GPWS"});
    ASSERT_FALSE(idle.url.empty()) << idle.err;
    Viewer v(idle);
    json hello = v.until([](const json& m) { return m.value("type", "") == "hello"; });
    EXPECT_NE(hello["cannot_restart"].get<std::string>().find("nothing to restart"), std::string::npos);
    EXPECT_NE(refusal(v, R"({"restart": true})").find("nothing to restart: the panel idles"), std::string::npos);
    EXPECT_NE(refusal(v, R"({"restart": 1})").find("\"restart\" is true"), std::string::npos);
}

// A scenario restarted from the page plays again from its first step, its
// starting values set again; what was done is recorded as a scenario that
// `panelhost run` replays to the same trace, restart and all.
TEST(ServeRestart, AScenarioPlaysAgainFromItsFirstStepAndIsRecordedSo) {
    const auto dir = fs::temp_directory_path() / ("serve-restart-" + std::to_string(getpid()));
    fs::create_directories(dir);
    std::ofstream(dir / "s.json") << R"({"gauges": ["EADI", "GPWS"], "frame_ms": 20, "vars": {"0x49": 400.0},
        "steps": [{"frames": 20}, {"vars": {"0x49": 900.0}}, {"frames": 20}]})";
    Server s({(dir / "s.json").string(), "--port", "0"});
    ASSERT_FALSE(s.url.empty()) << s.err;
    Viewer v(s);
    json hello = v.until([](const json& m) { return m.value("type", "") == "hello"; });
    EXPECT_EQ(hello["cannot_restart"], "");
    if (!scenario_is(hello, "done"))
        v.until([](const json& m) { return scenario_is(m, "done"); });
    v.send(R"({"restart": true, "seq": 7})");
    // Playing again, acknowledged with the first frame of it; the starting
    // value first, then the step's: the scenario from its beginning.
    bool playing = false;
    long long restarted_at = -1;
    std::vector<double> altitude;
    v.until([&](const json& m) {
        playing = playing || scenario_is(m, "playing");
        if (m.value("type", "") == "ack" && m["seq"] == 7)
            restarted_at = m["frame"];
        if (restarted_at >= 0 && is_picture(m) && m["frame"] >= restarted_at && m["vars"].contains("0x49"))
            altitude.push_back(m["vars"]["0x49"].get<double>());
        return playing && restarted_at >= 0 && scenario_is(m, "done");
    });
    ASSERT_FALSE(altitude.empty());
    EXPECT_EQ(altitude.front(), 400.0);
    EXPECT_EQ(altitude.back(), 900.0);
    v.send(R"({"pause": true})");
    v.until([](const json& m) { return m.value("type", "") == "state" && m["paused"] == true; });

    json rec = json::parse(get(s, "/record").body);
    std::ofstream(dir / "session.json") << rec["scenario"].get<std::string>();
    std::ofstream(dir / "session.jsonl") << trace_of(s, rec);
    std::string cmd = std::string(PANELHOST_PATH) + " run " + (dir / "session.json").string() + " --trace " +
                      (dir / "replay.jsonl").string() + " 2>/dev/null";
    ASSERT_EQ(std::system(cmd.c_str()), 0) << rec["scenario"];
    std::ifstream a(dir / "session.jsonl"), b(dir / "replay.jsonl");
    std::stringstream la, lb;
    la << a.rdbuf();
    lb << b.rdbuf();
    EXPECT_EQ(la.str(), lb.str()) << rec["scenario"];
    fs::remove_all(dir);
}

// A recording replayed restarts from its first sample: the flight time the
// pictures show starts again from 0.
TEST(ServeRestart, ARecordingStartsAgainFromItsFirstSample) {
    const std::string rec = COCKPIT_SOURCE_DIR "/scenarios/flights/30-cruise-turns.csv";
    Server s({"--port", "0", "--gauges", "EADI", "--flight", rec});
    ASSERT_FALSE(s.url.empty()) << s.err;
    Viewer v(s);
    json hello = v.until([](const json& m) { return m.value("type", "") == "hello"; });
    EXPECT_EQ(hello["source"], "replayed");
    EXPECT_EQ(hello["cannot_restart"], "");
    v.send(R"({"speed": 4})");
    json late = v.until([](const json& m) { return is_picture(m) && flight_ms(m) >= 3000; });
    v.send(R"({"restart": true, "seq": 1})");
    json ack = v.until([](const json& m) { return m.value("type", "") == "ack"; });
    json first = v.until([&](const json& m) { return is_picture(m) && m["frame"] >= ack["frame"]; });
    EXPECT_LT(flight_ms(first), 1000) << "after " << flight_ms(late) << " ms flown";
    json on = v.until([&](const json& m) { return is_picture(m) && m["frame"] > first["frame"].get<unsigned>() + 5; });
    EXPECT_GT(flight_ms(on), flight_ms(first));
    EXPECT_EQ(s.stop(), 0) << s.err;
}

}  // namespace
