// FlightGear's stream, as a user feeds it: the protocol file FlightGear sends
// with is the feed's mapping; a recorded stream (tests/flight/fixtures/
// flightgear.txt, one datagram a line as FlightGear wrote them) sent over
// UDP to `panelhost run --flight udp:PORT` drives the cockpit, the samples
// before FlightGear's model was placed left out; a bad stream or address
// stops the run with the documented message and status and no output.
#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <cmath>
#include <cstdio>
#include <fstream>
#include <sstream>
#include <thread>

#include "panelhost/core/catalogue.h"
#include "panelhost/flight/feed.h"
#include "panelhost/flight/flightgear.h"
#include "tests/e2e/e2e_util.h"

namespace {

using e2e::Scratch;
namespace fs = std::filesystem;
namespace fl = panelhost::flight;

const fs::path fixture = fs::path(COCKPIT_SOURCE_DIR) / "tests" / "flight" / "fixtures" / "flightgear.txt";

std::vector<std::string> lines_of(const std::string& text) {
    std::vector<std::string> out;
    std::istringstream in(text);
    std::string line;
    while (std::getline(in, line))
        if (!line.empty())
            out.push_back(line);
    return out;
}

sockaddr_in loopback(int port) {
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    a.sin_port = htons(std::uint16_t(port));
    return a;
}

// A UDP port of 127.0.0.1 nobody holds now.
int free_port() {
    int s = ::socket(AF_INET, SOCK_DGRAM, 0);
    sockaddr_in a = loopback(0);
    socklen_t len = sizeof a;
    ::bind(s, reinterpret_cast<sockaddr*>(&a), sizeof a);
    ::getsockname(s, reinterpret_cast<sockaddr*>(&a), &len);
    ::close(s);
    return ntohs(a.sin_port);
}

// Whether a UDP socket is bound to `port` on this machine, read from the
// kernel's table rather than by binding the port to see: a probe that holds
// the port for a moment can take it from under panelhost, whose own bind then
// fails (on a loaded machine, where the probe can be stopped while it holds
// it, that happened).
bool port_held(int port) {
    std::ifstream table("/proc/net/udp");
    char want[8];
    std::snprintf(want, sizeof want, ":%04X", unsigned(port));
    std::string line;
    std::getline(table, line);   // the column names
    while (std::getline(table, line)) {
        std::istringstream fields(line);
        std::string slot, local;
        if (fields >> slot >> local && local.size() > 5 && local.compare(local.size() - 5, 5, want) == 0)
            return true;
    }
    return false;
}

// Sends the datagrams to `port` as FlightGear would, once panelhost listens there.
std::thread send_when_listening(int port, std::vector<std::string> datagrams) {
    return std::thread([port, datagrams = std::move(datagrams)] {
        // On a loaded machine (a sanitizer build, every core busy) panelhost
        // can take many seconds to load the module and bind: datagrams sent
        // before it listens are lost, and the run would wait for a stream
        // that never comes. Two minutes is far more than any start takes.
        auto limit = std::chrono::steady_clock::now() + std::chrono::minutes(2);
        while (!port_held(port) && std::chrono::steady_clock::now() < limit)
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        int s = ::socket(AF_INET, SOCK_DGRAM, 0);
        sockaddr_in a = loopback(port);
        for (const auto& d : datagrams) {
            std::string line = d + "\n";
            ::sendto(s, line.data(), line.size(), 0, reinterpret_cast<sockaddr*>(&a), sizeof a);
            std::this_thread::sleep_for(std::chrono::microseconds(300));
        }
        ::close(s);
    });
}

// FlightGear's flight model runs and has placed the aircraft.
bool ready(const fl::Sample& s) { return s.values[0] > 0.5 && s.values[1] > -9000; }

// The index of the first sample FlightGear sent with its model ready.
std::size_t first_ready(const std::vector<std::string>& datagrams) {
    for (std::size_t i = 0; i < datagrams.size(); ++i) {
        fl::Sample s;
        if (fl::parse_sample_line(datagrams[i], fl::flightgear_chunks().size() - 1, s).empty() && ready(s))
            return i;
    }
    return datagrams.size();
}

e2e::Result run_with_stream(const Scratch& scratch, int frames, const std::vector<std::string>& datagrams,
                            const std::vector<std::string>& more_args = {}) {
    e2e::write_file(scratch / "s.json", R"({"gauges": ["EADI", "EHSI"], "clock_ms": 1000, "frame_ms": 55,
        "steps": [{"frames": )" + std::to_string(frames) + "}]}");
    int port = free_port();
    std::vector<std::string> args = {"run", (scratch / "s.json").string(), "--flight", "udp:" + std::to_string(port),
                                     "--trace", (scratch / "t.jsonl").string()};
    args.insert(args.end(), more_args.begin(), more_args.end());
    std::thread sender = send_when_listening(port, datagrams);
    auto r = e2e::panelhost(args, scratch);
    sender.join();
    return r;
}

TEST(FlightGear, TheProtocolFileIsTheFeedsMapping) {
    EXPECT_EQ(e2e::slurp(fs::path(COCKPIT_SOURCE_DIR) / "resources" / "flightgear" / "korvanel.xml"),
              fl::flightgear_protocol_xml())
        << "the mapping changed: panelhost flightgear-protocol > resources/flightgear/korvanel.xml";
}

TEST(FlightGear, ARecordedStreamDrivesTheCockpitOverUdp) {
    auto datagrams = lines_of(e2e::slurp(fixture));
    ASSERT_GT(datagrams.size(), 20u);
    // FlightGear may also send its model running with the aircraft not yet
    // placed, altitude -9999 ft: left out as well.
    std::size_t at = first_ready(datagrams);
    ASSERT_LT(at, datagrams.size());
    auto cols = datagrams[at];
    auto second = cols.find(',', cols.find(',') + 1);
    datagrams.insert(datagrams.begin() + long(at),
                     cols.substr(0, second) + ",-9999.000000" + cols.substr(cols.find(',', second + 1)));
    const std::size_t columns = fl::flightgear_chunks().size() - 1;
    std::size_t not_ready = 0;
    fl::Sample first, last;
    for (const auto& d : datagrams) {
        fl::Sample s;
        ASSERT_EQ(fl::parse_sample_line(d, columns, s), "") << d;
        if (!ready(s))
            ++not_ready;
        else if (first.values.empty())
            first = s;
        last = s;
    }
    ASSERT_GT(not_ready, 0u) << "the recording should hold FlightGear's start, its model not yet placed";
    double span = last.t - first.t;
    int frames = int(span * 1000 / 55) - 2;

    Scratch scratch;
    auto r = run_with_stream(scratch, frames, datagrams, {"--record-flight", (scratch / "f.csv").string()});
    ASSERT_EQ(r.code, 0) << r.err;
    EXPECT_NE(r.err.find("(" + std::to_string(not_ready) + " datagrams before it skipped"), std::string::npos)
        << r.err;
    EXPECT_EQ(e2e::json_lines(e2e::slurp(scratch / "t.jsonl")).size(), std::size_t(frames));

    // What panelhost received is the stream from the first placed sample, on
    // the flight's own clock from 0: replayed, it gives the same variables as
    // FlightGear's first sample.
    fl::Feed got(fl::open_csv((scratch / "f.csv").string()));
    std::vector<panelhost::VarSetting> at0;
    got.values_at(0, at0);
    std::vector<std::string> first_only = {"Time"};
    for (std::size_t i = 1; i < fl::flightgear_chunks().size(); ++i)
        first_only[0] += "," + fl::flightgear_chunks()[i].label;
    std::string line = datagrams[first_ready(datagrams)];
    first_only.push_back("0" + line.substr(line.find(',')));
    e2e::write_file(scratch / "first.csv", first_only[0] + "\n" + first_only[1] + "\n");
    fl::Feed want(fl::open_csv((scratch / "first.csv").string()));
    std::vector<panelhost::VarSetting> expected;
    want.values_at(0, expected);
    ASSERT_EQ(at0.size(), expected.size());
    for (std::size_t i = 0; i < at0.size(); ++i) {
        EXPECT_NEAR(at0[i].number, expected[i].number, 1e-6 * (1 + std::fabs(expected[i].number)))
            << panelhost::var_id_string(at0[i].id);
        EXPECT_EQ(at0[i].text, expected[i].text);
    }
    // and it ran to the stream's last sample (five a second recorded).
    got.values_at(1e9, at0);
    EXPECT_NEAR(got.last_sample_time(), span, 0.25);
}

TEST(FlightGear, ABadStreamStopsTheRunCleanly) {
    auto datagrams = lines_of(e2e::slurp(fixture));
    std::size_t ready = first_ready(datagrams);
    ASSERT_LT(ready + 2, datagrams.size());
    auto good = [&](std::size_t n) { return std::vector<std::string>(datagrams.begin(), datagrams.begin() + long(n)); };
    std::string sample = datagrams[ready + 1];
    struct Case {
        const char* name;
        std::string bad;
        const char* message;
    } cases[] = {
        {"malformed", sample.substr(0, sample.rfind(',')) + ",x1", "is malformed: value"},
        {"truncated", sample.substr(0, sample.size() / 2), "is malformed: expected"},
        {"time going back", "-5" + sample.substr(sample.find(',')), "the flight's time went back"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Scratch scratch;
        auto stream = good(ready + 1);
        stream.push_back(c.bad);
        auto r = run_with_stream(scratch, 400, stream, {"--record-flight", (scratch / "f.csv").string()});
        EXPECT_EQ(r.code, 1) << r.err;
        EXPECT_NE(r.err.find(c.message), std::string::npos) << r.err;
        EXPECT_FALSE(fs::exists(scratch / "t.jsonl"));
        EXPECT_FALSE(fs::exists(scratch / "f.csv"));
        for (const auto& f : fs::directory_iterator(scratch.dir))
            EXPECT_EQ(f.path().string().find(".partial"), std::string::npos) << f.path();
    }
}

TEST(FlightGear, RefusesAnAddressItCannotListenOn) {
    Scratch scratch;
    e2e::write_file(scratch / "s.json", R"({"steps": [{"frames": 1}]})");
    int held = ::socket(AF_INET, SOCK_DGRAM, 0);
    sockaddr_in a = loopback(0);
    socklen_t len = sizeof a;
    ASSERT_EQ(::bind(held, reinterpret_cast<sockaddr*>(&a), sizeof a), 0);
    ::getsockname(held, reinterpret_cast<sockaddr*>(&a), &len);
    struct Case {
        std::string flight;
        const char* message;
    } cases[] = {
        {"udp:", "expected udp:PORT or udp:ADDRESS:PORT"},
        {"udp:70000", "with a port of 1..65535"},
        {"udp:55x", "expected udp:PORT"},
        {"udp:localhost:5510", "'localhost' is not an IPv4 address"},
        {"udp:" + std::to_string(ntohs(a.sin_port)), "Address already in use (another program holds the port"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.flight);
        auto r = e2e::panelhost({"run", (scratch / "s.json").string(), "--flight", c.flight, "--trace",
                                 (scratch / "t.jsonl").string()},
                                scratch);
        EXPECT_EQ(r.code, 2) << r.err;
        EXPECT_NE(r.err.find(c.message), std::string::npos) << r.err;
        EXPECT_FALSE(fs::exists(scratch / "t.jsonl"));
    }
    ::close(held);
}

}  // namespace
