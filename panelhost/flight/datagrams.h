// A UDP socket drained by a thread of its own into a queue, so that a flight
// model sending flat out never finds the system's buffer full while a frame
// runs: JSBSim's output and FlightGear's generic protocol both arrive so.
#pragma once
#ifndef _WIN32
#include <chrono>
#include <condition_variable>
#include <deque>
#include <mutex>
#include <string>
#include <thread>

namespace panelhost::flight {

class DatagramListener {
public:
    // `drop_empty`: a datagram of no bytes at all is passed over rather than
    // handed on as an empty text.
    explicit DatagramListener(bool drop_empty) : drop_empty_(drop_empty) {}
    ~DatagramListener() { stop(); }
    DatagramListener(const DatagramListener&) = delete;
    DatagramListener& operator=(const DatagramListener&) = delete;

    // Opens the socket, asking for room for a long burst; 0, or the errno of
    // the failure.
    int open();
    // Binds it to `address` (IPv4, dotted) and `port` (0: any free one); 0,
    // or the errno of the failure.
    int bind(const std::string& address, int port);
    // The port bound to.
    int port() const;
    // Starts draining the socket.
    void start();
    // The next datagram, its trailing line ends and NULs cut; false when
    // none came within `wait`.
    bool next(std::string& d, std::chrono::milliseconds wait);
    // Whether a datagram is waiting.
    bool waiting();
    // Stops the thread and closes the socket (again is harmless).
    void stop();

private:
    void read_loop();

    bool drop_empty_;
    int sock_ = -1;
    std::thread reader_;
    std::mutex m_;
    std::condition_variable cv_;
    std::deque<std::string> queue_;
    bool quit_ = false;
};

}  // namespace panelhost::flight
#endif
