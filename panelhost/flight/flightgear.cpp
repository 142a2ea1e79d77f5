#include "panelhost/flight/flightgear.h"

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <sstream>

#include "panelhost/flight/mapping.h"

#ifndef _WIN32
#include <algorithm>
#include <chrono>
#include <deque>

#include <arpa/inet.h>

#include "panelhost/flight/datagrams.h"
#endif

namespace panelhost::flight {

const char* const flightgear_ready_label = "flightgear-fdm-initialized";
const char* const flightgear_altitude_label = "flightgear-altitude-ft";

namespace {

// Below this FlightGear's own altitude means "not placed yet" (it sends -9999).
constexpr double NOT_READY_BELOW_FT = -9000;

}  // namespace

const std::vector<FlightGearChunk>& flightgear_chunks() {
    static const std::vector<FlightGearChunk> list = [] {
        std::vector<FlightGearChunk> l = {{"Time", "/sim/time/elapsed-sec"},
                                          {flightgear_ready_label, "/sim/fdm-initialized"},
                                          {flightgear_altitude_label, "/position/altitude-ft"}};
        // FlightGear's JSBSim keeps its properties under /fdm/jsbsim/.
        for (const auto& p : feed_properties())
            l.push_back({p, "/fdm/jsbsim/" + p});
        return l;
    }();
    return list;
}

std::string flightgear_protocol_xml() {
    std::ostringstream x;
    // An XML comment may not hold two hyphens in a row: the command lines are in docs/flights.md.
    x << "<?xml version=\"1.0\"?>\n"
         "<!-- The KORVANEL cockpit's feed from FlightGear (generic protocol, one line a datagram).\n"
         "     Written by `panelhost flightgear-protocol` from the feed's mapping table\n"
         "     (panelhost/flight/mapping.cpp); a test keeps this file equal to it.\n"
         "     Copy it to FlightGear's Protocol folder (/usr/share/games/flightgear/Protocol/ on Debian);\n"
         "     docs/flights.md, section From FlightGear, has the command lines. -->\n"
         "<PropertyList>\n"
         " <generic>\n"
         "  <output>\n"
         "   <binary_mode>false</binary_mode>\n"
         "   <line_separator>newline</line_separator>\n"
         "   <var_separator>,</var_separator>\n";
    for (const auto& c : flightgear_chunks())
        x << "   <chunk><name>" << c.label << "</name><type>double</type><format>%.6f</format><node>" << c.node
          << "</node></chunk>\n";
    x << "  </output>\n"
         " </generic>\n"
         "</PropertyList>\n";
    return x.str();
}

bool is_udp_flight(const std::string& file) { return file.rfind("udp:", 0) == 0; }

UdpListen parse_udp_flight(const std::string& file) {
    UdpListen u;
    std::string rest = file.substr(4);
    auto colon = rest.rfind(':');
    if (colon != std::string::npos) {
        u.address = rest.substr(0, colon);
        rest = rest.substr(colon + 1);
    }
    char* end = nullptr;
    long port = std::strtol(rest.c_str(), &end, 10);
    if (rest.empty() || *end != '\0' || port < 0 || port > 65535)
        throw FlightError(2, "'" + file + "': expected udp:PORT or udp:ADDRESS:PORT with a port of 1..65535, or 0 for "
                                          "any free one (said at start) "
                                          "(the PORT given to fgfs --generic=socket,out,RATE,HOST,PORT,udp,korvanel)");
#ifndef _WIN32
    in_addr a{};
    if (::inet_pton(AF_INET, u.address.c_str(), &a) != 1)
        throw FlightError(2, "'" + file + "': '" + u.address + "' is not an IPv4 address (e.g. 127.0.0.1 or 0.0.0.0)");
#endif
    u.port = int(port);
    return u;
}

#ifdef _WIN32

std::unique_ptr<SampleSource> listen_flightgear(const FlightGearOptions&) {
    throw FlightError(2, "a FlightGear stream needs the Linux panelhost; replay a recorded flight (.csv) instead");
}

std::unique_ptr<LiveSource> listen_flightgear_live(const FlightGearOptions&) {
    throw FlightError(2, "a FlightGear stream needs the Linux panelhost; replay a recorded flight (.csv) instead");
}

#else

namespace {

class FlightGearSource : public LiveSource {
public:
    FlightGearSource(const FlightGearOptions& o, bool waits) : opt_(o), waits_(waits) {
        where_ = "udp " + o.listen.address + ":" + std::to_string(o.listen.port);
        for (std::size_t i = 1; i < flightgear_chunks().size(); ++i)
            all_labels_.push_back(flightgear_chunks()[i].label);
        if (int e = listener_.open())
            throw FlightError(2, std::string("cannot open a UDP socket: ") + std::strerror(e));
        if (int e = listener_.bind(o.listen.address, o.listen.port))
            throw FlightError(2, "cannot listen on " + where_ + ": " + std::strerror(e) +
                                     (e == EADDRINUSE ? " (another program holds the port; choose another)" : ""));
        port_ = o.listen.port;
        if (o.listen.port == 0) {
            port_ = listener_.port();
            // Any free port: FlightGear (or the sender) must be told which.
            where_ = "udp " + o.listen.address + ":" + std::to_string(listener_.port());
            std::fprintf(stderr, "panelhost %s: listening for FlightGear on %s\n", o.command, where_.c_str());
            std::fflush(stderr);
        }
        listener_.start();
    }

    ~FlightGearSource() override { stop(); }

    const std::vector<std::string>& labels() const override { return all_labels_; }

    bool next(Sample& s) override {
        if (!waits_) {
            take_in();
            if (pending_.empty())
                return false;   // only asked for after has_next()
            s = std::move(pending_.front());
            pending_.pop_front();
            return true;
        }
        for (;;) {
            std::string d;
            if (!take(d))
                return false;
            if (sample_of(d, s))
                return true;
        }
    }

    bool has_next() override {
        if (waits_)
            return true;
        take_in();
        return !pending_.empty();
    }

    StreamNews news() override {
        take_in();
        return news_;
    }

    void stop() override { listener_.stop(); }

private:
    // One datagram: false when it is left out (the model not ready yet, or,
    // read as it comes, malformed).
    bool sample_of(const std::string& d, Sample& s) {
        ++count_;
        std::string err = parse_sample_line(d, all_labels_.size(), s);
        if (!err.empty()) {
            std::string what = "FlightGear datagram " + std::to_string(count_) + " on " + where_ +
                               " is malformed: " + err + ": '" + d.substr(0, 120) +
                               "' (is fgfs sending with resources/flightgear/korvanel.xml as it is now?)";
            if (waits_)
                throw FlightError(1, what);
            if (news_.malformed++ == 0)
                std::fprintf(stderr, "panelhost %s: %s; left out (and any others, counted)\n", opt_.command,
                             what.c_str());
            return false;
        }
        if (s.values[0] < 0.5 || s.values[1] < NOT_READY_BELOW_FT) {
            ++not_ready_;
            return false;
        }
        // The flight's time counts from the first sample with the model placed.
        if (!started_) {
            started_ = true;
            origin_ = s.t;
            std::fprintf(stderr, "panelhost %s: FlightGear's stream began on %s (%zu datagrams before it "
                                 "skipped: its flight model was not running yet)\n",
                         opt_.command, where_.c_str(), not_ready_);
        } else if (!waits_ && s.t - origin_ < newest_) {
            // FlightGear started its flight again (its clock went back): the
            // flight goes on from the newest sample, so that it never runs
            // backwards on the screens.
            origin_ = s.t - newest_;
            std::fprintf(stderr, "panelhost %s: FlightGear's clock went back on %s (its flight started again?): "
                                 "shown on from there\n", opt_.command, where_.c_str());
        }
        s.t -= origin_;
        newest_ = std::max(newest_, s.t);
        return true;
    }

    // Read as it comes: every datagram that has arrived, now.
    void take_in() {
        std::string d;
        while (listener_.next(d, std::chrono::milliseconds(0))) {
            news_.heard = true;
            news_.last_at = std::chrono::steady_clock::now();
            news_.last_wall = std::chrono::system_clock::now();
            Sample s;
            if (!sample_of(d, s))
                continue;
            news_.any = true;
            news_.newest_t = s.t;
            pending_.push_back(std::move(s));
        }
        news_.datagrams = count_;
    }

    // The next datagram; false when the stream has gone silent after its samples.
    bool take(std::string& d) {
        auto since = std::chrono::steady_clock::now();
        for (;;) {
            if (listener_.next(d, std::chrono::milliseconds(100)))
                return true;
            auto now = std::chrono::steady_clock::now();
            if (started_) {
                if (now - since >= opt_.end_silence)
                    return false;
                continue;
            }
            auto waited = std::chrono::duration_cast<std::chrono::seconds>(now - listening_since_).count();
            if (now - listening_since_ >= opt_.first_wait)
                throw FlightError(1, "FlightGear sent " +
                                         (count_ == 0 ? std::string("nothing")
                                                      : std::to_string(count_) + " datagrams, all before its flight "
                                                                                 "model was ready,") +
                                         " to " + where_ + " in " + std::to_string(waited) +
                                         " s; is fgfs running with --generic=socket,out,RATE," + opt_.listen.address +
                                         "," + std::to_string(port_) + ",udp,korvanel?");
            if (now - last_note_ >= std::chrono::seconds(10)) {
                last_note_ = now;
                std::fprintf(stderr, "panelhost %s: waiting for FlightGear on %s (%lld s, %zu datagrams so far)\n",
                             opt_.command, where_.c_str(), static_cast<long long>(waited), count_);
            }
        }
    }

    FlightGearOptions opt_;
    bool waits_;
    std::string where_;
    int port_ = 0;   // the port listened on
    std::chrono::steady_clock::time_point listening_since_ = std::chrono::steady_clock::now();
    std::chrono::steady_clock::time_point last_note_ = listening_since_;
    std::vector<std::string> all_labels_;
    DatagramListener listener_{false};
    bool started_ = false;
    double origin_ = 0;
    double newest_ = 0;   // the newest sample's flight time given
    std::size_t count_ = 0, not_ready_ = 0;
    std::deque<Sample> pending_;   // read as it comes: arrived, not yet taken
    StreamNews news_;
};

}  // namespace

std::unique_ptr<SampleSource> listen_flightgear(const FlightGearOptions& o) {
    return std::make_unique<FlightGearSource>(o, true);
}

std::unique_ptr<LiveSource> listen_flightgear_live(const FlightGearOptions& o) {
    return std::make_unique<FlightGearSource>(o, false);
}

#endif

}  // namespace panelhost::flight
