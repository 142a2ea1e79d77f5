// A builder's switches and encoders beside the screens: an outside program
// (a switch or encoder interface, a script) sends plain lines over UDP, each
// a scenario's step written as words ("set 0x3d 250", "click AP1 3") or a
// button held and let go ("press AP1 3", "release"). Every line is checked
// exactly as the same step in a scenario file is, its error answered to the
// sender; the lines are taken by the session before each frame, like any
// other input.
//
// A thread of its own drains the socket, so that the frames never wait for
// the network: it refuses senders not named, keeps each sender to its rate,
// reads and checks the lines and queues them; the frame thread only takes
// the queue. A flood costs the reader thread, never a frame.
#pragma once

#include <atomic>
#include <chrono>
#include <cstddef>
#include <cstdint>
#include <map>
#include <mutex>
#include <optional>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "panelhost/core/host.h"
#include "panelhost/core/scenario.h"
#include "panelhost/core/session.h"

namespace panelhost {

// One line of a switch interface, read and checked.
struct SwitchLine {
    enum Kind { Step, Press, Release } kind = Step;
    panelhost::Step step;   // Step: vars, click, hold or key; Press: the click held
};

// The words a line begins with, and the form each takes: the scenario's
// step names, "set" as builders write a setting, and the live page's press
// and release.
struct LineWord {
    const char* word;
    const char* form;   // as --help and the errors write it
};
const std::vector<LineWord>& line_words();

// Reads line `number` (1-based, of its datagram) against the installed
// gauges, exactly as the same step in a scenario file is checked. Throws
// ScenarioError naming the line and the fix; adds the warnings a scenario
// would give. A blank line or a comment ("# ...") is not a line: nullopt.
std::optional<SwitchLine> parse_switch_line(const std::string& line, std::size_t number, const Host& host,
                                            std::vector<std::string>& warnings);

// Where the lines are taken: "udp:PORT" (on 127.0.0.1) or "udp:ADDRESS:PORT"
// (IPv4; port 0: any free one).
struct UdpPlace {
    std::string address = "127.0.0.1";
    int port = 0;
};
// Reads --input and the --input-from senders; an error text naming the fix,
// or empty. Listening beyond this machine needs the senders named.
std::string read_udp_input(const std::string& given, const std::vector<std::string>& from, UdpPlace& place);

// How much one sender may send: far more than hands on switches and a spun
// encoder make (an encoder's detents come at a few dozen a second), so that
// only a runaway program meets it.
constexpr double LINES_A_SECOND = 200;
constexpr double LINES_AT_ONCE = 400;            // a burst: every switch's state said at once
constexpr std::size_t MOST_LINES_WAITING = 1000; // all senders together, for the next frame
constexpr std::size_t MOST_SENDERS = 64;         // addresses taken at once; others are refused

class UdpInput : public Input {
public:
    // `command` names the messages ("panelhost serve: ...").
    UdpInput(Host& host, std::string command);
    ~UdpInput() override;
    UdpInput(const UdpInput&) = delete;
    UdpInput& operator=(const UdpInput&) = delete;

    // Binds the socket and starts taking lines, from `from` only when it is
    // not empty. An error text naming the fix, or empty.
    std::string open(const UdpPlace& place, const std::vector<std::string>& from);
    // The address and port bound to, "127.0.0.1:5600".
    std::string where() const;
    // Stops the reader thread and closes the socket (again is harmless).
    void close();

    // Frame thread: applies the lines queued since the last frame, and the
    // held buttons' repeats.
    bool before_frame(Session& s) override;

    struct Counts {
        std::uint64_t lines = 0;      // taken and applied
        std::uint64_t refused = 0;    // datagrams from senders not named (or beyond MOST_SENDERS)
        std::uint64_t over_rate = 0;  // lines dropped, their sender over its rate or too many waiting
        std::uint64_t faulty = 0;     // lines answered with an error
    };
    Counts counts() const;
    // One line saying what was taken and refused, for the end of the session.
    std::string report() const;

private:
    struct Sender {
        double tokens = LINES_AT_ONCE;
        std::chrono::steady_clock::time_point filled{};
        bool told_over = false;   // the one error said while over the rate
    };
    struct Queued {
        std::uint32_t from_ip = 0;
        std::uint16_t from_port = 0;
        SwitchLine line;
        std::string text;   // for an error found when it runs
    };
    struct Held {
        Click click;
        bool repeats = false;
    };

    void read_loop();
    void take(const std::string& datagram, std::uint32_t ip, std::uint16_t port);
    void answer(std::uint32_t ip, std::uint16_t port, const std::string& text);
    void say(const std::string& text);

    Host& host_;
    std::string command_;
    int sock_ = -1;
    std::string where_;   // as bound, for the report after closing
    std::set<std::uint32_t> from_;   // empty: any sender that can reach the socket
#ifndef _WIN32
    std::thread reader_;
#endif
    std::atomic<bool> quit_{false};

    // Reader thread only.
    std::map<std::uint32_t, Sender> senders_;
    std::set<std::uint32_t> refused_said_;   // each refused address logged once

#ifndef _WIN32
    mutable std::mutex m_;   // the queue and the counts
#else
    // The Windows host refuses --input: no reader runs beside its frames
    // (and its compiler's thread library has no std::mutex).
    struct NoReader {
        void lock() {}
        void unlock() {}
    };
    mutable NoReader m_;
#endif
    std::vector<Queued> queue_;
    Counts counts_;

    // Frame thread only: each sender's held button.
    std::map<std::uint32_t, Held> held_;
};

}  // namespace panelhost
