// The commands' way into a running JSBSim: its input socket, a TCP port on
// the machine where it takes telnet-style lines ("set PROPERTY VALUE") and
// answers each ("set successful", "Unknown property", ...). Sending never
// waits: a line the socket cannot take at once is dropped and said so; a
// refusal JSBSim answers is reported with the command it refused.
#pragma once

#include <deque>
#include <functional>
#include <string>

namespace panelhost::flight {

// A free TCP port on 127.0.0.1 for JSBSim to listen on.
int free_tcp_port();

class JsbsimInput {
public:
    // Messages (dropped or refused commands) go to `log`.
    explicit JsbsimInput(std::function<void(const std::string&)> log) : log_(std::move(log)) {}
    ~JsbsimInput();
    JsbsimInput(const JsbsimInput&) = delete;
    JsbsimInput& operator=(const JsbsimInput&) = delete;

    // Connects, trying for up to `seconds` while JSBSim opens the port. Throws FlightError.
    void connect(int port, double seconds);
    // Sends "set property value"; `count` false leaves it out of sent() (the
    // radios' readings, sent every frame). Throws FlightError when JSBSim has
    // closed the socket.
    void set(const std::string& property, double value, bool count = true);
    // Has a held JSBSim fly `steps` time steps and hold again ("iterate N").
    void iterate(long steps);
    // Asks JSBSim its time and waits up to `seconds` for the answer: what is
    // sent after it is read in a later frame of JSBSim's. Held JSBSim holds
    // only after its first frame, and a command that frame read ("iterate")
    // would be undone. Throws FlightError.
    void await_answer(double seconds);
    // JSBSim's flight time as it reads this question: waits up to `seconds`
    // for the answer. Throws FlightError.
    double flight_time(double seconds);
    // Reads JSBSim's answers so far, reporting refusals.
    void drain();
    std::size_t sent() const { return sent_; }
    std::size_t refused() const { return refused_; }

private:
    std::function<void(const std::string&)> log_;
    int fd_ = -1;
    std::string pending_;             // answer text not yet a whole line
    struct Asked {
        std::string line;
        const char* answer;   // the answer that means done
    };
    std::deque<Asked> asked_;         // commands waiting for their answer
    double answered_time_ = -1;       // the last answer to a question of its time
    void send(const std::string& line, const char* answer);
    std::size_t sent_ = 0, refused_ = 0;
};

}  // namespace panelhost::flight
