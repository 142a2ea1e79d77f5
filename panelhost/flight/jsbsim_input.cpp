#include "panelhost/flight/jsbsim_input.h"

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "panelhost/flight/feed.h"

#ifndef _WIN32
#include <chrono>
#include <thread>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <sys/socket.h>
#include <unistd.h>
#endif

namespace panelhost::flight {

namespace {
const char* const time_question = "get simulation/sim-time-sec";
}

#ifdef _WIN32

int free_tcp_port() { throw FlightError(2, "closing the loop to JSBSim needs the Linux panelhost"); }
JsbsimInput::~JsbsimInput() = default;
void JsbsimInput::connect(int, double) { free_tcp_port(); }
void JsbsimInput::set(const std::string&, double, bool) {}
void JsbsimInput::iterate(long) {}
void JsbsimInput::await_answer(double) {}
double JsbsimInput::flight_time(double) { return 0; }
void JsbsimInput::drain() {}

#else

int free_tcp_port() {
    int s = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t len = sizeof a;
    if (s < 0 || ::bind(s, reinterpret_cast<sockaddr*>(&a), sizeof a) != 0 ||
        ::getsockname(s, reinterpret_cast<sockaddr*>(&a), &len) != 0) {
        if (s >= 0)
            ::close(s);
        throw FlightError(1, std::string("cannot find a free TCP port for JSBSim's input: ") + std::strerror(errno));
    }
    ::close(s);
    return ntohs(a.sin_port);
}

JsbsimInput::~JsbsimInput() {
    if (fd_ >= 0)
        ::close(fd_);
}

void JsbsimInput::connect(int port, double seconds) {
    auto deadline = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
    for (;;) {
        fd_ = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
        sockaddr_in a{};
        a.sin_family = AF_INET;
        a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        a.sin_port = htons(std::uint16_t(port));
        if (fd_ >= 0 && ::connect(fd_, reinterpret_cast<sockaddr*>(&a), sizeof a) == 0)
            return;
        int err = errno;
        if (fd_ >= 0)
            ::close(fd_);
        fd_ = -1;
        if (std::chrono::steady_clock::now() > deadline)
            throw FlightError(1, "JSBSim's input port " + std::to_string(port) +
                                     " does not answer: " + std::strerror(err));
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
}

void JsbsimInput::set(const std::string& property, double value, bool count) {
    char line[256];
    std::snprintf(line, sizeof line, "set %s %.9g", property.c_str(), value);
    send(line, "set successful");
    if (count)
        ++sent_;
}

void JsbsimInput::iterate(long steps) { send("iterate " + std::to_string(steps), "Iterations performed"); }

void JsbsimInput::await_answer(double seconds) {
    send(time_question, "simulation/sim-time-sec =");
    auto deadline = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
    while (!asked_.empty()) {
        if (std::chrono::steady_clock::now() > deadline)
            throw FlightError(1, "JSBSim's input port took no command in " + std::to_string(int(seconds)) + " s");
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
        drain();
    }
}

double JsbsimInput::flight_time(double seconds) {
    answered_time_ = -1;
    await_answer(seconds);
    if (answered_time_ < 0)
        throw FlightError(1, "JSBSim did not say its flight time");
    return answered_time_;
}

void JsbsimInput::send(const std::string& command, const char* answer) {
    drain();
    std::string line = command + "\r\n";
    ssize_t n = ::send(fd_, line.data(), line.size(), MSG_DONTWAIT | MSG_NOSIGNAL);
    if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) {
        log_("JSBSim is not taking commands fast enough; dropped: " + command);
        return;
    }
    if (n < 0)
        throw FlightError(1, std::string("JSBSim closed its input socket (") + std::strerror(errno) +
                                 "); it has stopped");
    asked_.push_back({command, answer});
}

void JsbsimInput::drain() {
    char buf[4096];
    for (;;) {
        int one = 1;
        ::setsockopt(fd_, IPPROTO_TCP, TCP_QUICKACK, &one, sizeof one);
        ssize_t n = ::recv(fd_, buf, sizeof buf, MSG_DONTWAIT);
        if (n == 0)
            throw FlightError(1, "JSBSim closed its input socket; it has stopped");
        if (n < 0)
            return;
        pending_.append(buf, std::size_t(n));
        std::size_t nl;
        while ((nl = pending_.find('\n')) != std::string::npos) {
            std::string answer = pending_.substr(0, nl);
            pending_.erase(0, nl + 1);
            // The prompt precedes each answer on the same line.
            const std::string prompt = "JSBSim> ";
            while (answer.rfind(prompt, 0) == 0)
                answer.erase(0, prompt.size());
            if (answer.empty() || answer.rfind("Connected to", 0) == 0)
                continue;
            Asked asked = asked_.empty() ? Asked{"?", "set successful"} : asked_.front();
            if (!asked_.empty())
                asked_.pop_front();
            if (answer.rfind(asked.answer, 0) != 0) {
                ++refused_;
                log_("JSBSim refused '" + asked.line + "': " + answer);
            } else if (asked.line == time_question) {
                answered_time_ = std::strtod(answer.c_str() + std::strlen(asked.answer), nullptr);
            }
        }
    }
}

#endif

}  // namespace panelhost::flight
