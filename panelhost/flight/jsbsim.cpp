#include "panelhost/flight/jsbsim.h"

#include <cctype>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <vector>

#include "panelhost/flight/mapping.h"

#ifndef _WIN32
#include <cerrno>
#include <chrono>
#include <cstring>
#include <deque>
#include <thread>

#include "panelhost/flight/datagrams.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>
#endif

namespace panelhost::flight {

namespace fs = std::filesystem;

std::string find_jsbsim(const std::string& given) {
    std::vector<std::string> candidates;
    if (!given.empty())
        candidates.push_back(given);
    else {
        if (const char* env = std::getenv("JSBSIM"); env != nullptr && *env != '\0')
            candidates.push_back(env);
        candidates.push_back("/usr/games/JSBSim");
        candidates.push_back("/usr/local/games/JSBSim");
    }
    std::error_code ec;
    for (const auto& c : candidates)
        if (fs::is_regular_file(c, ec))
            return c;
    throw FlightError(2, "JSBSim not found (looked at " + candidates.front() +
                             (candidates.size() > 1 ? " and " + std::to_string(candidates.size() - 1) + " more" : "") +
                             "); scripts/setup.sh installs it from the Debian package flightgear, or name it with "
                             "--jsbsim PATH");
}

double script_time_step(const std::string& script) {
    std::ifstream in(script);
    std::stringstream text;
    text << in.rdbuf();
    const std::string s = text.str();
    // <run start="0" end="200" dt="0.01"> (not <runscript>)
    auto run = s.find("<run");
    while (run != std::string::npos && run + 4 < s.size() && !std::isspace(static_cast<unsigned char>(s[run + 4])))
        run = s.find("<run", run + 4);
    auto end = run == std::string::npos ? run : s.find('>', run);
    auto dt = run == std::string::npos ? run : s.find("dt=\"", run);
    if (run == std::string::npos || dt == std::string::npos || dt > end)
        throw FlightError(2, "its <run> element gives no dt=\"SECONDS\" (the time step flown in step with the "
                             "frames); add one, e.g. <run start=\"0\" end=\"300\" dt=\"0.01\">");
    char* stop = nullptr;
    double step = std::strtod(s.c_str() + dt + 4, &stop);
    if (stop == s.c_str() + dt + 4 || *stop != '"' || !(step > 0) || step > 1)
        throw FlightError(2, "its <run> element's dt is not a time step of 0..1 s");
    return step;
}

#ifdef _WIN32

std::unique_ptr<SampleSource> start_jsbsim(const JsbsimOptions&) {
    throw FlightError(2, "flying JSBSim live needs the Linux panelhost; replay a recorded flight (.csv) instead");
}

#else

namespace {

// How long JSBSim may stay silent before the feed gives up on it: loading
// the aircraft takes well under a second.
constexpr auto SILENCE_LIMIT = std::chrono::seconds(20);

class JsbsimSource : public SampleSource {
public:
    JsbsimSource() = default;
    // Everything up to the child's start; a failure part-way leaves stop()
    // (run by the destructor) to undo what was done.
    void start(const JsbsimOptions& o) {
        program_ = find_jsbsim(o.program);
        std::error_code ec;
        if (!fs::is_regular_file(o.script, ec))
            throw FlightError(2, o.script + ": no such flight script");
        if (!fs::is_directory(fs::path(o.root) / "aircraft", ec))
            throw FlightError(2, o.root + ": holds no aircraft/ folder; --flight-root names the folder that does");
        script_ = fs::absolute(o.script).string();

        if (int e = listener_.open())
            throw FlightError(1, std::string("cannot open a UDP socket: ") + std::strerror(e));
        int port = -1;
        if (int e = listener_.bind("127.0.0.1", 0); e != 0 || (port = listener_.port()) < 0)
            throw FlightError(1, std::string("cannot listen on a UDP port: ") + std::strerror(e != 0 ? e : errno));

        char dir_template[] = "/tmp/panelhost-flight-XXXXXX";
        if (::mkdtemp(dir_template) == nullptr)
            throw FlightError(1, std::string("cannot make a temporary folder: ") + std::strerror(errno));
        dir_ = dir_template;
        std::string directive = dir_ + "/output.xml";
        {
            std::ofstream d(directive);
            // JSBSim resolves a host name; an address literal fails.
            d << "<?xml version=\"1.0\"?>\n<output name=\"localhost\" type=\"SOCKET\" protocol=\"UDP\" port=\""
              << port << "\" rate=\"" << o.rate_hz << "\">\n";
            for (const auto& p : feed_properties())
                d << "  <property caption=\"" << p << "\">" << p << "</property>\n";
            d << "</output>\n";
            if (!d)
                throw FlightError(1, directive + ": cannot write");
        }
        log_ = dir_ + "/jsbsim.log";
        std::string root = o.root;
        if (o.input_port > 0)
            root = with_input_directive(o.root, o.input_port);

        std::vector<std::string> args = {program_, "--root=" + root, "--script=" + script_,
                                         "--logdirectivefile=" + directive, "--nohighlight"};
        if (o.held)
            args.push_back("--suspend");
        if (o.realtime) {
            args.push_back("--realtime");
            args.push_back("--nice");   // without it JSBSim busy-waits a core between frames
        }
        pid_ = ::fork();
        if (pid_ < 0)
            throw FlightError(1, std::string("cannot start JSBSim: ") + std::strerror(errno));
        if (pid_ == 0) {
            // Should panelhost itself be killed, JSBSim goes with it, killed
            // outright: one running on the real clock was seen to live on
            // after SIGTERM, flying on alone for the rest of its script.
            ::prctl(PR_SET_PDEATHSIG, SIGKILL);
            int fd = ::open(log_.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
            if (fd >= 0) {
                ::dup2(fd, 1);
                ::dup2(fd, 2);
            }
            int devnull = ::open("/dev/null", O_RDONLY);
            if (devnull >= 0)
                ::dup2(devnull, 0);
            std::vector<char*> argv;
            for (auto& s : args)
                argv.push_back(s.data());
            argv.push_back(nullptr);
            ::execv(argv[0], argv.data());
            _exit(127);
        }
        listener_.start();
    }

    ~JsbsimSource() override { stop(); }

    const std::vector<std::string>& labels() const override {
        const_cast<JsbsimSource*>(this)->wait_for_header();
        return labels_;
    }

    bool next(Sample& s) override {
        wait_for_header();
        std::string d;
        if (!take(d))
            return false;
        std::string err = parse_sample_line(d, labels_.size(), s);
        if (!err.empty())
            throw FlightError(1, "JSBSim datagram " + std::to_string(count_) + " is malformed: " + err + ": '" +
                                     d.substr(0, 120) + "'");
        ++count_;
        if (count_ > 1 && s.t - last_t_ > 1.5 * interval_ + 1e-6 && interval_ > 0)
            throw FlightError(1, "datagrams lost between flight time " + std::to_string(last_t_) + " s and " +
                                     std::to_string(s.t) + " s (the system's UDP buffer overflowed)");
        if (count_ == 2)
            interval_ = s.t - last_t_;
        last_t_ = s.t;
        return true;
    }

    // A JSBSim that has ended counts as arrived: next() says how it ended
    // (its script's end, or killed), which a frame not waiting would
    // otherwise never learn.
    bool arrived() override { return header_seen_ && (listener_.waiting() || reap(false)); }

    void stop() override {
        listener_.stop();
        if (pid_ > 0) {
            if (!exited_) {
                ::kill(pid_, SIGTERM);
                for (int i = 0; i < 100 && !reap(false); ++i)
                    std::this_thread::sleep_for(std::chrono::milliseconds(10));
                if (!exited_) {
                    ::kill(pid_, SIGKILL);
                    reap(true);
                }
            }
            pid_ = -1;
        }
        if (!dir_.empty()) {
            std::error_code ec;
            fs::remove_all(dir_, ec);
            dir_.clear();
        }
    }

private:
    // JSBSim reads its input directive only from the aircraft's own file: the
    // aircraft folders are copied beside the output directive and each gets
    // one listening on `port`. Returns the new root.
    std::string with_input_directive(const std::string& root, int port) {
        std::error_code ec;
        fs::copy(fs::path(root) / "aircraft", fs::path(dir_) / "aircraft", fs::copy_options::recursive, ec);
        if (ec)
            throw FlightError(1, root + "/aircraft: cannot copy to " + dir_ + ": " + ec.message());
        for (const auto& entry : fs::directory_iterator(fs::path(dir_) / "aircraft", ec)) {
            fs::path file = entry.path() / (entry.path().filename().string() + ".xml");
            std::ifstream in(file);
            if (!in)
                continue;
            std::stringstream text;
            text << in.rdbuf();
            in.close();
            std::string s = text.str();
            auto end = s.rfind("</fdm_config>");
            if (end == std::string::npos)
                continue;
            s.insert(end, "  <input port=\"" + std::to_string(port) + "\"/>\n");
            std::ofstream out(file, std::ios::trunc);
            out << s;
            if (!out)
                throw FlightError(1, file.string() + ": cannot write");
        }
        return dir_;
    }

    // Reaps the child if it has ended; true when it has.
    bool reap(bool block) {
        if (exited_)
            return true;
        int status = 0;
        pid_t r = ::waitpid(pid_, &status, block ? 0 : WNOHANG);
        if (r == pid_) {
            exited_ = true;
            status_ = status;
        }
        return exited_;
    }

    std::string log_tail() const {
        std::ifstream in(log_);
        std::string line, out;
        std::deque<std::string> last;
        while (std::getline(in, line)) {
            if (line.find_first_not_of(" \t") == std::string::npos)
                continue;
            last.push_back(line);
            if (last.size() > 4)
                last.pop_front();
        }
        for (auto& l : last)
            out += "\n  " + l;
        return out;
    }

    std::string how_it_ended() const {
        if (WIFEXITED(status_))
            return "exited with status " + std::to_string(WEXITSTATUS(status_));
        if (WIFSIGNALED(status_))
            return std::string("was killed by signal ") + std::to_string(WTERMSIG(status_)) + " (" +
                   strsignal(WTERMSIG(status_)) + ")";
        return "ended";
    }

    // The next datagram; false when JSBSim has ended well and sent them all.
    bool take(std::string& d) {
        auto silent_since = std::chrono::steady_clock::now();
        for (;;) {
            if (listener_.next(d, std::chrono::milliseconds(100)))
                return true;
            if (reap(false)) {
                // Whatever it sent before ending is in the queue or the socket.
                std::this_thread::sleep_for(std::chrono::milliseconds(150));
                if (listener_.waiting())
                    continue;
                bool ok = WIFEXITED(status_) && WEXITSTATUS(status_) == 0;
                if (ok && header_seen_)
                    return false;
                if (WIFEXITED(status_) && WEXITSTATUS(status_) == 127)
                    throw FlightError(2, program_ + ": cannot be run");
                throw FlightError(header_seen_ ? 1 : 2,
                                  std::string("JSBSim ") + how_it_ended() +
                                      (header_seen_ ? " in the middle of the flight" : " before sending anything") +
                                      " (" + script_ + "); its last words:" + log_tail());
            }
            if (std::chrono::steady_clock::now() - silent_since > SILENCE_LIMIT)
                throw FlightError(1, "JSBSim has sent nothing for " +
                                         std::to_string(std::chrono::seconds(SILENCE_LIMIT).count()) +
                                         " s; is the script's output blocked?" + log_tail());
        }
    }

    void wait_for_header() {
        if (header_seen_)
            return;
        std::string d;
        if (!take(d))
            throw FlightError(2, "JSBSim ended without sending its header");
        header_seen_ = true;
        // "<LABELS>,Time,PROPERTY,..."
        const std::string tag = "<LABELS>";
        if (d.rfind(tag, 0) != 0)
            throw FlightError(1, "JSBSim's first datagram is not its header of labels: '" + d.substr(0, 80) + "'");
        std::stringstream ss(d.substr(tag.size()));
        std::string item;
        bool first = true;
        while (std::getline(ss, item, ',')) {
            while (!item.empty() && item.front() == ' ')
                item.erase(item.begin());
            if (item.empty())
                continue;
            if (first && item == "Time") {
                first = false;
                continue;
            }
            first = false;
            labels_.push_back(item);
        }
    }

    std::string program_, script_, dir_, log_;
    DatagramListener listener_{true};
    pid_t pid_ = -1;
    bool exited_ = false;
    int status_ = 0;
    bool header_seen_ = false;
    std::vector<std::string> labels_;
    std::size_t count_ = 0;
    double last_t_ = 0, interval_ = 0;
};

}  // namespace

std::unique_ptr<SampleSource> start_jsbsim(const JsbsimOptions& o) {
    auto source = std::make_unique<JsbsimSource>();
    source->start(o);
    return source;
}

#endif

}  // namespace panelhost::flight
