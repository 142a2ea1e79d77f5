// A builder's switch interface: each line it sends is the scenario step it
// names, checked as a scenario file's step is; a bad line is answered with
// its number and the fix; senders not named are refused without a word; a
// runaway sender is held to its rate while the frames go on.
#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <functional>
#include <gtest/gtest.h>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "panelhost/core/catalogue.h"
#include "panelhost/core/session.h"
#include "panelhost/core/udp_input.h"
#include "tests/testbed/testbed.h"

using namespace panelhost;
using json = nlohmann::json;
using namespace std::chrono_literals;

namespace {

// The gauges a builder's glareshield box works: the autopilot panel, the
// GPWS's buttons, the EADI's decision-height knob.
const std::vector<std::string> GLARESHIELD = {"AP1", "GPWS", "EADI"};

// Returns the first difference found as a short text, or an empty string when the two steps agree.
// The text is shown in the test's failure, so it names a part of the step instead of only saying
// no.
std::string what_differs(const Step& a, const Step& b) {
    if (a.kind != b.kind)
        return std::string("kind ") + step_kind_name(a.kind) + " vs " + step_kind_name(b.kind);
    // Must come before the loop, which indexes b.vars with positions taken from a.vars.
    if (a.vars.size() != b.vars.size())
        return "number of settings";
    for (std::size_t i = 0; i < a.vars.size(); ++i) {
        const VarSetting &x = a.vars[i], &y = b.vars[i];
        // NaN compares unequal to itself, so a plain == would report the row that sets 0x49 to NaN
        // as a difference. x.number != x.number holds only for NaN; both sides being NaN counts as
        // the same, while -Infinity already equals itself.
        bool same_number = x.number == y.number || (x.number != x.number && y.number != y.number);
        if (x.id != y.id || x.carry != y.carry || !same_number || x.bits != y.bits || x.text != y.text)
            return "setting " + std::to_string(i);
    }
    // Click and key are compared whatever the kind, so a settings line that also left something in
    // its click would be caught. Coordinates count even when neither side has a point.
    const Click &c = a.click, &d = b.click;
    if (c.hold != d.hold || c.gauge != d.gauge || c.area != d.area || c.repeats != d.repeats ||
        c.has_point != d.has_point || c.x != d.x || c.y != d.y)
        return "click";
    if (a.key.id != b.key.id || a.key.value != b.key.value)
        return "key";
    return "";
}

// Parses each row twice, once as a switch line and once as a scenario file's step, and asks that
// both give the same Step. A new word of the line language belongs in this table together with its
// JSON twin.
TEST(SwitchLines, EachLineIsTheScenarioStepItNames) {
    testbed::TestBed bed(GLARESHIELD);
    struct Row {
        const char* line;
        // Kept apart from the step: "press" carries an ordinary click as its step, and only this
        // kind tells it from "click".
        SwitchLine::Kind kind;
        const char* step;   // the same step as a scenario file writes it
    };
    // The odd rows hold the syntax rules: vars means the same as set, a tab in front and a
    // carriage return at the end are ignored, and a quoted text may hold spaces and backslash
    // escapes. The NAV row reads, once C++ has unescaped it, set 0x2f "IK \"LO\\" and gives the
    // text IK "LO\.
    const Row rows[] = {
        {"set 0x3d 250", SwitchLine::Step, R"({"vars": {"0x3d": 250}})"},
        {"vars 0x49 152.4 0x41 -2600", SwitchLine::Step, R"({"vars": {"0x49": 152.4, "0x41": -2600}})"},
        {"set 0x49 NaN 0x41 -Infinity", SwitchLine::Step, R"({"vars": {"0x49": "NaN", "0x41": "-Infinity"}})"},
        {"set 0x2e 0x80", SwitchLine::Step, R"({"vars": {"0x2e": {"bits": "0x80"}}})"},
        {"set 0x2f \"IK \\\"LO\\\\\"", SwitchLine::Step, R"({"vars": {"0x2f": {"text": "IK \"LO\\"}}})"},
        {"click GPWS 0", SwitchLine::Step, R"({"click": {"gauge": "GPWS", "area": 0}})"},
        {"click GPWS 1 10 3", SwitchLine::Step, R"({"click": {"gauge": "GPWS", "area": 1, "x": 10, "y": 3}})"},
        {"hold EADI 1 5", SwitchLine::Step, R"({"hold": {"gauge": "EADI", "area": 1, "repeats": 5}})"},
        {"\tpress  AP1 3\r", SwitchLine::Press, R"({"click": {"gauge": "AP1", "area": 3}})"},
        {"key 0x7f000001 -3000", SwitchLine::Step, R"({"key": {"id": "0x7f000001", "value": -3000}})"},
    };
    for (const Row& r : rows) {
        // Two lists, so that the line's warnings can be counted against the file's.
        std::vector<std::string> warnings, file_warnings;
        auto line = parse_switch_line(r.line, 1, bed.host(), warnings);
        // Stops the test here, since the next checks dereference the optional.
        ASSERT_TRUE(line.has_value()) << r.line;
        EXPECT_EQ(line->kind, r.kind) << r.line;
        Step file = parse_step(json::parse(r.step), "scenario", bed.host(), file_warnings);
        EXPECT_EQ(what_differs(line->step, file), "") << r.line;
        // Only the number of warnings is compared: a line's warning starts with its line number
        // and the quoted line, which a file's step has no reason to carry.
        EXPECT_EQ(warnings.size(), file_warnings.size()) << r.line;
    }
    std::vector<std::string> warnings;
    // Has no scenario step to be compared with, so it stands outside the table and only its kind
    // is checked.
    auto release = parse_switch_line("release", 1, bed.host(), warnings);
    ASSERT_TRUE(release.has_value());
    EXPECT_EQ(release->kind, SwitchLine::Release);
    // Blank lines and comments, indented or not, give an empty optional and no exception; a caller
    // must tell that apart from a step.
    for (const char* nothing : {"", "   ", "# the gear lever's box", "  # indented"})
        EXPECT_FALSE(parse_switch_line(nothing, 1, bed.host(), warnings).has_value()) << nothing;
}

TEST(SwitchLines, ABadLineIsNamedWithItsFix) {
    testbed::TestBed bed(GLARESHIELD);
    struct Row {
        const char* line;
        // Fragments and not whole messages, so wording around them may change; each one listed
        // must appear.
        std::vector<std::string> message;   // parts the error must hold
    };
    // Several rows sit just past a limit: 21 repeats where a live hold allows 20, area 9 where
    // GPWS has 0 to 1. The pair 0x3d and 0x3D shows that ids are matched by number, not by
    // spelling.
    const Row rows[] = {
        {"flaps 10", {"line 3 \"flaps 10\": unknown word 'flaps'", "set, vars, click, hold, press, release, key"}},
        {"frames 10", {"frames and waits follow the clock"}},
        {"set 0x3d", {"expected set ID VALUE [ID VALUE ...]"}},
        {"click GPWS", {"expected click GAUGE AREA [X Y]"}},
        {"click GPWS 1 10", {"expected click GAUGE AREA [X Y]"}},
        {"hold EADI 1", {"expected hold GAUGE AREA REPEATS [X Y]"}},
        {"release now", {"expected release"}},
        {"set 0x3d high", {"'high' is not a value", "0x80 for a bit set", "\"TEXT\" for a text"}},
        {"set 0x3d 1e400", {"'1e400' is beyond what an f64 holds; write Infinity"}},
        {"set 3d 250", {"'3d' is not a variable id", "0x49"}},
        {"set 0x0 1", {"0x0 is not a variable"}},
        {"set 0x3d 1 0x3D 2", {"0x3D is given twice in one line"}},
        {"set 0x2f 5", {"0x2f (NAV station identifier) is a text"}},
        {"set 0x2f \"IKLO", {"a text that begins with \" ends with \""}},
        {"click EADJ 0", {"unknown gauge 'EADJ'", "EADI"}},
        {"click EHSI 0", {"gauge 'EHSI' is not installed"}},
        {"press GPWS 9", {"line 3 \"press GPWS 9\": gauge GPWS has 2 mouse area(s), 0 to 1; there is no area 9"}},
        {"click GPWS 0 99 1", {"point 99, 1 lies outside area 0 of GPWS"}},
        {"click GPWS first", {"area: expected an area index"}},
        {"hold EADI 1 21", {"a live hold repeats at most 20 times", "press and then release"}},
        {"key 0x7f000001 5000000000", {"key event's value", "4294967295"}},
    };
    for (const Row& r : rows) {
        std::vector<std::string> warnings;
        // Reaching ADD_FAILURE means that nothing was thrown. An exception of another type is not
        // caught here and fails the test through the framework.
        try {
            parse_switch_line(r.line, 3, bed.host(), warnings);
            ADD_FAILURE() << "'" << r.line << "' was taken";
        } catch (const ScenarioError& e) {
            std::string m = e.what();
            // rfind with position 0 can match only at the start, so this asks that the message
            // begins with the line's number.
            EXPECT_EQ(m.rfind("line 3 \"", 0), 0u) << m;
            EXPECT_EQ(m.find("steps[0]"), std::string::npos) << "a line is not a file's step: " << m;
            for (const auto& part : r.message)
                EXPECT_NE(m.find(part), std::string::npos) << "'" << r.line << "': " << m << "\n  lacks: " << part;
        }
    }
}

TEST(SwitchLines, WhatLooksLikeAMistakeIsTakenWithAWarning) {
    testbed::TestBed bed(GLARESHIELD);
    std::vector<std::string> warnings;
    ASSERT_TRUE(parse_switch_line("set 0x999 1", 2, bed.host(), warnings).has_value());
    ASSERT_EQ(warnings.size(), 1u);
    EXPECT_EQ(warnings[0], "line 2 \"set 0x999 1\": 0x999 is not a variable the module reads; it is set anyway");
}

// An id the module does not read is warned of wherever it falls: between two
// of the module's variables or past the last; one it reads
// is taken without a word.
TEST(SwitchLines, AnIdOutsideTheModulesVariablesIsWarnedOfWherever) {
    testbed::TestBed bed(GLARESHIELD);
    const auto all = catalogue();
    ASSERT_GE(all.size(), 2u);
    // Zero stands for "no gap found yet" and cannot be a real result: an id more than one above
    // its predecessor is at least 2, so the id below it is at least 1.
    u32 between = 0;
    // Takes the first gap and the id just under its upper end; neighbours 5 and 9 would give 8.
    // This relies on the catalogue being in ascending order, as does using back() for the highest
    // id.
    for (std::size_t i = 1; i < all.size() && between == 0; ++i)
        if (all[i].id > all[i - 1].id + 1)
            between = all[i].id - 1;
    ASSERT_NE(between, 0u) << "the ids have a gap";
    struct Case {
        u32 id;
        bool read;   // by the module: no warning
    } cases[] = {
        {between, false},
        {all.back().id + 1, false},
        {all.front().id, true},
        {all[all.size() / 2].id, true},
    };
    for (const Case& c : cases) {
        const std::string line = "set " + var_id_string(c.id) + " 1";
        SCOPED_TRACE(line);
        // A number given to a text variable is an error, not a warning, so such an id would fail
        // the test for the wrong reason. The null check comes first because the ids outside the
        // catalogue have no entry.
        if (find_var(c.id) != nullptr && find_var(c.id)->carry == Carry::Text)
            continue;   // a text is set otherwise
        std::vector<std::string> warnings;
        ASSERT_TRUE(parse_switch_line(line, 2, bed.host(), warnings).has_value());
        if (c.read) {
            EXPECT_EQ(warnings.size(), 0u);
        } else {
            // An assertion that stops the test, because the next check reads warnings[0].
            ASSERT_EQ(warnings.size(), 1u);
            EXPECT_NE(warnings[0].find(var_id_string(c.id) + " is not a variable the module reads"), std::string::npos)
                << warnings[0];
        }
    }
}

TEST(SwitchLines, WhereTheyAreTakenIsCheckedBeforeAnythingRuns) {
    struct Row {
        std::string given;   // what --input was given
        std::vector<std::string> from;
        std::string error;   // a part of it; empty: taken
    };
    // Loopback addresses need no named sender, other addresses do, and a sender must be given as a
    // numeric IPv4 address. 65536 is one past the highest port number.
    const Row rows[] = {
        {"udp:5600", {}, ""},
        {"udp:0", {}, ""},
        {"udp:127.0.0.1:5600", {}, ""},
        {"udp:0.0.0.0:5600", {"192.168.1.20"}, ""},
        {"udp:0.0.0.0:5600", {}, "listens beyond this machine: name the switch interface's address with --input-from"},
        {"udp:192.168.1.5:5600", {}, "--input-from ADDR"},
        {"udp:5600", {"switchbox.local"}, "--input-from takes a sender's IPv4 address"},
        {"tcp:5600", {}, "--input takes udp:PORT"},
        {"udp:65536", {}, "--input takes udp:PORT"},
        {"udp:", {}, "--input takes udp:PORT"},
        {"udp:localhost:5600", {}, "'localhost' is not an IPv4 address"},
    };
    for (const Row& r : rows) {
        UdpPlace place;
        // The error comes back as the return value, empty when the place is accepted; the place
        // that was filled in is not examined here.
        std::string error = read_udp_input(r.given, r.from, place);
        if (r.error.empty())
            EXPECT_EQ(error, "") << r.given;
        else
            EXPECT_NE(error.find(r.error), std::string::npos) << r.given << ": " << error;
    }
}

// A switch interface: a UDP socket on a loopback address of its own.
struct SwitchBox {
    int sock = -1;
    explicit SwitchBox(const char* address = "127.0.0.1") {
        sock = ::socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0);
        // The port stays zero, so bind picks a free one and several boxes can live side by side,
        // each with its own address for answers.
        sockaddr_in a{};
        a.sin_family = AF_INET;
        ::inet_pton(AF_INET, address, &a.sin_addr);
        // An expectation that goes on after failure, since the fatal kind returns from the
        // function and cannot be used in a constructor.
        EXPECT_EQ(::bind(sock, reinterpret_cast<sockaddr*>(&a), sizeof a), 0) << address;
    }
    ~SwitchBox() { ::close(sock); }
    void send(const std::string& to, const std::string& lines) {
        auto colon = to.rfind(':');
        sockaddr_in a{};
        a.sin_family = AF_INET;
        ::inet_pton(AF_INET, to.substr(0, colon).c_str(), &a.sin_addr);
        a.sin_port = htons(std::uint16_t(std::stoi(to.substr(colon + 1))));
        // On failure this leaves only send(), not the test that called it; the test then goes on
        // and fails at a later check.
        ASSERT_EQ(::sendto(sock, lines.data(), lines.size(), 0, reinterpret_cast<sockaddr*>(&a), sizeof a),
                  ssize_t(lines.size()));
    }
    // The next answer, waiting up to `within`; empty when none came.
    std::string answer(std::chrono::milliseconds within = 10s) {
        // A timeout and a poll error both end as an empty answer, so a caller cannot tell them
        // apart.
        pollfd p{sock, POLLIN, 0};
        if (::poll(&p, 1, int(within.count())) <= 0)
            return "";
        char buf[4096];
        // One call takes one datagram, so each answer is read separately; anything beyond the
        // buffer's 4096 bytes would be cut off.
        ssize_t n = ::recv(sock, buf, sizeof buf, 0);
        return n > 0 ? std::string(buf, std::size_t(n)) : "";
    }
    // Looks without waiting, and consumes the answer it finds.
    bool answered_already() { return !answer(0ms).empty(); }
};

// The glareshield's panel on a session, taking a switch box's lines.
struct Glareshield {
    // Declared first because session and input are both built from its host; members are destroyed
    // in reverse, so the host also goes last.
    testbed::TestBed bed{GLARESHIELD};
    Session session{bed.host(), 1000, 55};
    UdpInput input{bed.host(), "test"};
    explicit Glareshield(std::vector<std::string> from = {}) {
        UdpPlace place;   // 127.0.0.1, any free port
        // Opened in the constructor so that at() names the real port from the start; tests send to
        // it before any frame has run.
        EXPECT_EQ(input.open(place, from), "");
        session.add_input(&input);
    }
    std::string at() const { return input.where(); }
    // Frames run until `done` holds, for at most ten seconds of real time.
    bool frames_until(const std::function<bool()>& done) {
        auto give_up = std::chrono::steady_clock::now() + 10s;
        while (!done()) {
            if (std::chrono::steady_clock::now() > give_up)
                return false;
            // Input goes before the frame, so lines that have arrived take effect in that same
            // frame. The condition is tested ahead of both: if it already holds, no frame runs.
            input.before_frame(session);
            session.frame();
        }
        return true;
    }
};

// Records clicks in the order the session reports them, ignoring their result, so tests can count
// repeats and look at the first one.
struct Clicks : Output {
    std::vector<Click> seen;
    void click(const Click& c, const ClickResult&, const std::string&) override { seen.push_back(c); }
};

TEST(SwitchInput, TheBoxSetsAndClicksAtTheNextFrameAndHearsOnlyItsErrors) {
    Glareshield panel;
    Clicks clicks;
    panel.session.add_output(&clicks);
    SwitchBox box;
    // 500 ft above the ground, descending at 2,000 ft/min, gear down; then GS TEST.
    box.send(panel.at(), "set 0x49 152.4 0x41 -2600 0x14d 16383\nclick GPWS 0\nclick GPWS 7\n");
    // No frame has run yet: a faulty line is answered on arrival, while the good lines wait for a
    // frame.
    EXPECT_NE(box.answer().find("error: line 3 \"click GPWS 7\": gauge GPWS has 2 mouse area(s)"), std::string::npos);
    ASSERT_TRUE(panel.frames_until([&] { return !clicks.seen.empty(); }));
    // The set line stood before the click in the datagram, so once the click is seen the variable
    // must already hold its value.
    EXPECT_EQ(panel.bed.host().vars().value(0x41), -2600);
    EXPECT_EQ(clicks.seen[0].gauge, "GPWS");
    EXPECT_EQ(clicks.seen[0].area, 0u);
    // The one error was consumed above, so anything still waiting would be an answer to a line
    // that was taken.
    EXPECT_FALSE(box.answered_already()) << "the lines taken were answered";
    EXPECT_EQ(panel.input.counts().lines, 2u);
    EXPECT_EQ(panel.input.counts().faulty, 1u);
}

TEST(SwitchInput, AHeldButtonRepeatsEveryFrameUntilReleased) {
    Glareshield panel;
    Clicks clicks;
    panel.session.add_output(&clicks);
    SwitchBox box;
    // The EADI's decision-height knob repeats while held.
    box.send(panel.at(), "press EADI 1");
    // A single press line was sent, so five clicks can only come from repeating.
    ASSERT_TRUE(panel.frames_until([&] { return clicks.seen.size() >= 5; }));
    box.send(panel.at(), "release");
    // The press and the release make two lines; the count of clicks is taken only after both are
    // in.
    ASSERT_TRUE(panel.frames_until([&] { return panel.input.counts().lines == 2; }));
    std::size_t held = clicks.seen.size();
    // One whole frame and one more round of input after the release must add no click.
    panel.input.before_frame(panel.session);
    panel.session.frame();
    panel.input.before_frame(panel.session);
    EXPECT_EQ(clicks.seen.size(), held) << "the button repeated after it was let go";
}

TEST(SwitchInput, SendersNotNamedAreRefusedAndNotAnswered) {
    Glareshield panel({"127.0.0.2"});
    SwitchBox stranger("127.0.0.1"), named("127.0.0.2");
    // One good line and one bad: the first would show in the variable if it were let through, the
    // second would draw an error if the sender were answered.
    stranger.send(panel.at(), "set 0x3d 999\nclick GPWS 9");
    named.send(panel.at(), "set 0x3d 250\nclick GPWS 9");
    // The named box's error comes after the stranger's datagram was read:
    // had the stranger been answered, its answer would be waiting by now.
    EXPECT_NE(named.answer().find("line 2 \"click GPWS 9\""), std::string::npos);
    EXPECT_FALSE(stranger.answered_already());
    ASSERT_TRUE(panel.frames_until([&] { return panel.input.counts().lines == 1; }));
    EXPECT_EQ(panel.bed.host().vars().value(0x3d), 250);
    // Refusals count datagrams, not lines: the stranger sent two lines in one datagram.
    EXPECT_EQ(panel.input.counts().refused, 1u);
}

TEST(SwitchInput, ARunawaySenderIsHeldToItsRateAndOthersGoOn) {
    Glareshield panel;
    // Different loopback addresses, so that the input sees two senders and can hold each to its
    // own rate.
    SwitchBox runaway("127.0.0.1"), other("127.0.0.3");
    const int DATAGRAMS = 10, LINES = 200;
    std::string lines;
    for (int i = 0; i < LINES; ++i)
        lines += "set 0x3d " + std::to_string(i) + "\n";
    // Taken before the first send, so the measured time covers the whole period in which the
    // runaway's allowance could refill.
    auto start = std::chrono::steady_clock::now();
    for (int d = 0; d < DATAGRAMS; ++d)
        runaway.send(panel.at(), lines);
    // The other sender's answer comes once the runaway's datagrams are read.
    other.send(panel.at(), "set 0x49 100\nclick GPWS 9");
    ASSERT_NE(other.answer().find("line 2"), std::string::npos);
    double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    auto c = panel.input.counts();
    // The most the runaway may get through: the burst allowed at once plus the refill over the
    // measured time. The cast drops the fraction, and the 1 makes up for it.
    std::uint64_t queued = std::uint64_t(LINES_AT_ONCE + LINES_A_SECOND * seconds) + 1;
    ASSERT_TRUE(panel.frames_until([&] { return panel.input.counts().lines >= 1; }));
    c = panel.input.counts();
    // Each set line is either taken or counted as over the rate: 10 times 200 from the runaway and
    // one from the other box, 2001 in all. The faulty click belongs to neither count.
    EXPECT_EQ(c.lines + c.over_rate, std::uint64_t(DATAGRAMS * LINES + 1));
    EXPECT_GE(c.lines, std::uint64_t(LINES_AT_ONCE) + 1) << "a burst of switch states was cut short";
    // The extra one is the other sender's line, which the runaway's limit does not include.
    EXPECT_LE(c.lines, queued + 1);
    EXPECT_EQ(panel.bed.host().vars().value(0x49), 100) << "the other sender lost its line to the runaway";
    // The runaway hears of its rate, not once a line.
    int told = 0;
    while (!runaway.answer(0ms).empty())
        ++told;
    EXPECT_GE(told, 1);
    // One notice, plus at most one for each line taken beyond the burst. If only the burst and the
    // other box's line got through, that allows two notices for well over a thousand dropped lines
    // or however many there were.
    EXPECT_LE(std::uint64_t(told), 1 + (c.lines - std::uint64_t(LINES_AT_ONCE)));
}

}  // namespace
