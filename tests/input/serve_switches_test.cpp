// A builder's switch box beside the screens of a running panelhost serve:
// its lines over loopback UDP change the panel, the session's trace shows
// it, and a box gone wild costs the screens no frames.
#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <utility>   // before Boost 1.74's Asio, which uses std::exchange

#include <atomic>
#include <boost/asio.hpp>
#include <boost/beast.hpp>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <gtest/gtest.h>
#include <nlohmann/json.hpp>
#include <regex>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

namespace {

namespace fs = std::filesystem;
namespace asio = boost::asio;
namespace http = boost::beast::http;
using json = nlohmann::json;
using namespace std::chrono_literals;

std::string slurp(const fs::path& p) {
    std::ifstream in(p, std::ios::binary);
    std::ostringstream s;
    s << in.rdbuf();
    return s.str();
}

// Waits up to `within` for `done`; false when it never held.
bool wait_for(const std::function<bool()>& done, std::chrono::seconds within = 20s) {
    auto give_up = std::chrono::steady_clock::now() + within;
    while (!done()) {
        if (std::chrono::steady_clock::now() > give_up)
            return false;
        std::this_thread::sleep_for(20ms);
    }
    return true;
}

// panelhost serve on a free port, taking switch lines on a free UDP port;
// its output in a scratch folder, stopped by its process id.
struct Served {
    fs::path dir;
    pid_t pid = -1;
    std::string http_port, udp_at;

    explicit Served(std::vector<std::string> args) {
        dir = fs::temp_directory_path() / ("panelhost-switches-" + std::to_string(::getpid()) + "-" +
                                           ::testing::UnitTest::GetInstance()->current_test_info()->name());
        fs::remove_all(dir);
        fs::create_directories(dir);
        pid = ::fork();
        if (pid == 0) {
            int out = ::open((dir / "out.txt").c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
            int err = ::open((dir / "err.txt").c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
            ::dup2(out, 1);
            ::dup2(err, 2);
            std::vector<char*> argv{const_cast<char*>(PANELHOST_PATH), const_cast<char*>("serve")};
            for (auto& a : args)
                argv.push_back(a.data());
            argv.push_back(nullptr);
            ::execv(PANELHOST_PATH, argv.data());
            ::_exit(127);
        }
        const std::regex cockpit(R"(http://127\.0\.0\.1:(\d+)/)"), switches(R"(switch lines are taken on udp (\S+))");
        bool up = wait_for([&] {
            std::string out = slurp(dir / "out.txt");
            std::smatch a, b;
            if (std::regex_search(out, a, cockpit) && std::regex_search(out, b, switches)) {
                http_port = a[1];
                udp_at = b[1];
                return true;
            }
            return !running();
        });
        EXPECT_TRUE(up && running()) << "serve did not come up:\n" << slurp(dir / "err.txt");
    }
    bool running() {
        int status = 0;
        return pid > 0 && ::waitpid(pid, &status, WNOHANG) == 0;
    }
    // Stops it; its standard error.
    std::string stop() {
        if (pid > 0) {
            ::kill(pid, SIGTERM);
            int status = 0;
            ::waitpid(pid, &status, 0);
            pid = -1;
        }
        return slurp(dir / "err.txt");
    }
    ~Served() {
        stop();
        std::error_code ec;
        fs::remove_all(dir, ec);
    }

    std::string get(const std::string& target) {
        asio::io_context io;
        boost::beast::tcp_stream stream(io);
        stream.expires_after(20s);
        stream.connect(asio::ip::tcp::resolver(io).resolve("127.0.0.1", http_port));
        http::request<http::string_body> req{http::verb::get, target, 11};
        req.set(http::field::host, "127.0.0.1:" + http_port);
        http::write(stream, req);
        boost::beast::flat_buffer buf;
        http::response_parser<http::string_body> parser;
        parser.body_limit(256 * 1024 * 1024);
        http::read(stream, buf, parser);
        return parser.get().body();
    }
    // The session's trace so far, as the Record button saves it.
    std::string trace() {
        json rec = json::parse(get("/record"));
        return get("/record/trace?bytes=" + std::to_string(rec["trace_bytes"].get<std::uint64_t>()));
    }
    unsigned frames() {
        std::string t = trace();
        auto at = t.rfind("{\"frame\":");
        return at == std::string::npos ? 0 : unsigned(std::stoul(t.substr(at + 9)));
    }
};

// A switch box on loopback, sending to `to` ("127.0.0.1:PORT").
struct SwitchBox {
    int sock = ::socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0);
    sockaddr_in to{};
    explicit SwitchBox(const std::string& at) {
        auto colon = at.rfind(':');
        to.sin_family = AF_INET;
        ::inet_pton(AF_INET, at.substr(0, colon).c_str(), &to.sin_addr);
        to.sin_port = htons(std::uint16_t(std::stoi(at.substr(colon + 1))));
    }
    ~SwitchBox() { ::close(sock); }
    void send(const std::string& lines) {
        ::sendto(sock, lines.data(), lines.size(), 0, reinterpret_cast<sockaddr*>(&to), sizeof to);
    }
};

TEST(ServeSwitches, TheBoxsLinesShowInTheSessionsTrace) {
    Served serve({"--port", "0", "--gauges", "EADI,GPWS,AP1", "--input", "udp:0"});
    ASSERT_FALSE(serve.udp_at.empty());
    SwitchBox box(serve.udp_at);
    // 500 ft above the ground, gear down, descending at 2,000 ft/min: the
    // GPWS calls SINK RATE. Then GS TEST is pressed on the GPWS panel.
    box.send("set 0x49 152.4 0x14d 16383\nset 0x41 -2600\nclick GPWS 0");
    EXPECT_TRUE(wait_for([&] {
        std::string t = serve.trace();
        return t.find("\"sound\":\"sink_rate\"") != std::string::npos &&
               t.find("{\"click\":{\"gauge\":\"GPWS\",\"area\":0}") != std::string::npos;
    })) << serve.trace().substr(0, 2000);
    std::string said = serve.stop();
    EXPECT_NE(said.find("switch lines on udp " + serve.udp_at + ": 3 taken, 0 answered with an error"),
              std::string::npos)
        << said;
}

TEST(ServeSwitches, AFloodCostsTheScreensNoFrames) {
    Served serve({"--port", "0", "--gauges", "EADI,GPWS", "--input", "udp:0"});
    ASSERT_FALSE(serve.udp_at.empty());
    std::atomic<bool> flooding{true};
    std::thread flood([&] {
        SwitchBox box(serve.udp_at);
        std::string lines;
        for (int i = 0; i < 100; ++i)
            lines += "click GPWS 1\n";
        while (flooding)
            box.send(lines);
    });
    // While the box floods, the frames go on at their pace: 40 of 55 ms
    // are two seconds and a bit; a stalled frame thread would run none.
    unsigned from = serve.frames();
    bool went_on = wait_for([&] { return serve.frames() >= from + 40; });
    flooding = false;
    flood.join();
    EXPECT_TRUE(went_on) << "frames stopped under the flood: " << serve.frames() << " from " << from;
    std::string said = serve.stop();
    std::smatch m;
    ASSERT_TRUE(std::regex_search(said, m, std::regex(R"((\d+) taken, 0 answered with an error, (\d+) dropped)")))
        << said;
    EXPECT_GT(std::stoull(m[2]), std::stoull(m[1])) << "the flood was not held to its rate: " << said;
}

}  // namespace

namespace {

// scripts/examples/switches.py, the box a builder starts from, drives a
// running panel through its whole demo without one line refused.
TEST(ServeSwitches, TheExampleBoxRunsItsDemo) {
    Served serve({"--port", "0", "--input", "udp:0"});
    ASSERT_FALSE(serve.udp_at.empty());
    std::string cmd = "python3 " COCKPIT_SOURCE_DIR "/scripts/examples/switches.py --to " + serve.udp_at +
                      " --wait 0.05 demo --pause 0 > " + (serve.dir / "box.txt").string() + " 2>&1";
    EXPECT_EQ(std::system(cmd.c_str()), 0) << slurp(serve.dir / "box.txt");
    // The encoder's eight detents up, three down, then the knob held.
    EXPECT_TRUE(wait_for([&] {
        std::string t = serve.trace();
        std::size_t up = 0;
        for (auto at = t.find("{\"click\":{\"gauge\":\"EADI\",\"area\":1}"); at != std::string::npos;
             at = t.find("{\"click\":{\"gauge\":\"EADI\",\"area\":1}", at + 1))
            ++up;
        return up >= 9;
    }));
    std::string said = serve.stop();
    EXPECT_NE(said.find(" taken, 0 answered with an error, 0 dropped over the rate"), std::string::npos) << said;
}

}  // namespace
