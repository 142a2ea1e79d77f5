#include "panelhost/flight/datagrams.h"

#ifndef _WIN32
#include <cerrno>
#include <vector>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

namespace panelhost::flight {

int DatagramListener::open() {
    sock_ = ::socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0);
    if (sock_ < 0)
        return errno;
    // A burst of datagrams waits here while the reader thread is not
    // running: ask for 8 MB past the system's cap where allowed (as root),
    // else as much as the cap allows. A datagram lost all the same is
    // noticed by its gap in time and stops the run.
    int big = 8 << 20;
    if (::setsockopt(sock_, SOL_SOCKET, SO_RCVBUFFORCE, &big, sizeof big) != 0)
        ::setsockopt(sock_, SOL_SOCKET, SO_RCVBUF, &big, sizeof big);
    return 0;
}

int DatagramListener::bind(const std::string& address, int port) {
    sockaddr_in a{};
    a.sin_family = AF_INET;
    ::inet_pton(AF_INET, address.c_str(), &a.sin_addr);
    a.sin_port = htons(std::uint16_t(port));
    if (::bind(sock_, reinterpret_cast<sockaddr*>(&a), sizeof a) != 0)
        return errno;
    return 0;
}

int DatagramListener::port() const {
    sockaddr_in a{};
    socklen_t len = sizeof a;
    if (::getsockname(sock_, reinterpret_cast<sockaddr*>(&a), &len) != 0)
        return -1;
    return ntohs(a.sin_port);
}

void DatagramListener::start() {
    reader_ = std::thread([this] { read_loop(); });
}

void DatagramListener::read_loop() {
    std::vector<char> buf(65536);
    for (;;) {
        {
            std::lock_guard<std::mutex> l(m_);
            if (quit_)
                return;
        }
        pollfd p{sock_, POLLIN, 0};
        if (::poll(&p, 1, 50) <= 0)
            continue;
        ssize_t n = ::recv(sock_, buf.data(), buf.size(), 0);
        if (n < 0 || (n == 0 && drop_empty_))
            continue;
        std::string d(buf.data(), std::size_t(n));
        while (!d.empty() && (d.back() == '\n' || d.back() == '\r' || d.back() == '\0'))
            d.pop_back();
        std::lock_guard<std::mutex> l(m_);
        queue_.push_back(std::move(d));
        cv_.notify_one();
    }
}

bool DatagramListener::next(std::string& d, std::chrono::milliseconds wait) {
    std::unique_lock<std::mutex> l(m_);
    if (!cv_.wait_for(l, wait, [this] { return !queue_.empty(); }))
        return false;
    d = std::move(queue_.front());
    queue_.pop_front();
    return true;
}

bool DatagramListener::waiting() {
    std::lock_guard<std::mutex> l(m_);
    return !queue_.empty();
}

void DatagramListener::stop() {
    {
        std::lock_guard<std::mutex> l(m_);
        quit_ = true;
    }
    if (reader_.joinable())
        reader_.join();
    if (sock_ >= 0) {
        ::close(sock_);
        sock_ = -1;
    }
}

}  // namespace panelhost::flight
#endif
