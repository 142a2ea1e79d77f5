/*
 * Takes switch lines sent over UDP and plays them into the running session as scenario steps. On
 * the reader thread, read_loop receives a datagram, take checks its sender and rate, and
 * parse_switch_line turns each line into a JSON step for the scenario's own parser; the result
 * waits in queue_. On the frame thread, before_frame empties that queue into the session and
 * repeats the held buttons. The mutex m_ covers the queue and the counts alone: the sender tables
 * belong to the reader thread and held_ to the frame thread. The option text goes through
 * read_udp_input before open, which starts the reader as its last step.
 */
#include "panelhost/core/udp_input.h"

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <nlohmann/json.hpp>

#include "panelhost/core/options.h"

#ifndef _WIN32
#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>
#endif

namespace panelhost {

using json = nlohmann::json;

// Built on the first call and shared by reference afterwards. parse_switch_line both recognises a
// line's first word by this table and lists it in its errors. A word added here needs a branch
// there too, because the last branch takes whatever is left as a key line.
const std::vector<LineWord>& line_words() {
    static const std::vector<LineWord> words = {
        {.word = "set", .form = "set ID VALUE [ID VALUE ...]"},
        {.word = "vars", .form = "vars ID VALUE [ID VALUE ...]"},
        {.word = "click", .form = "click GAUGE AREA [X Y]"},
        {.word = "hold", .form = "hold GAUGE AREA REPEATS [X Y]"},
        {.word = "press", .form = "press GAUGE AREA [X Y]"},
        {.word = "release", .form = "release"},
        {.word = "key", .form = "key ID VALUE"},
    };
    return words;
}

namespace {

// A word of a line, and whether it was written in double quotes (a text).
struct Token {
    std::string text;
    // Keeps "250" in quotes, a text, apart from a bare 250, a number. A quoted first word is not
    // accepted as a line's word either.
    bool quoted = false;
};

// A line echoed in a message stays short, whatever was sent.
std::string echoed(const std::string& line) {
    // Counted in bytes; a longer line is cut here and gets "...", so the echo is at most 63 bytes.
    constexpr std::size_t LONGEST = 60;
    std::string out;
    for (char c : line.substr(0, LONGEST)) {
        unsigned char u = static_cast<unsigned char>(c);
        // Control characters become '?', so a sent line cannot break up the log or the answer that
        // quotes it. Bytes from 0x80 up pass unchanged, which keeps UTF-8 text readable.
        out += u < 0x20 || u == 0x7f ? '?' : c;
    }
    return line.size() > LONGEST ? out + "..." : out;
}

// Being noreturn lets value_of end in a call to it without a return value. On the reader thread
// the exception is caught in take and answered to the sender.
[[noreturn]] void fail(const std::string& what, const std::string& why) {
    throw ScenarioError(what + ": " + why);
}

// Words split at spaces and tabs; "..." is one word, with \" and \\ inside.
std::vector<Token> tokens(const std::string& line, const std::string& what) {
    // For example, vars 0x3d "a \"b\"" gives three words: vars, 0x3d and the quoted text a "b". An
    // empty pair of quotes still gives a word, with empty text.
    std::vector<Token> out;
    std::size_t i = 0;
    while (i < line.size()) {
        if (line[i] == ' ' || line[i] == '\t') {
            ++i;
            continue;
        }
        Token t;
        if (line[i] == '"') {
            t.quoted = true;
            bool closed = false;
            for (++i; i < line.size(); ++i) {
                // A backslash before any other character is kept as written, so "C:\dir" needs no
                // doubling.
                if (line[i] == '\\' && i + 1 < line.size() && (line[i + 1] == '"' || line[i + 1] == '\\')) {
                    t.text += line[++i];
                } else if (line[i] == '"') {
                    closed = true;
                    // Steps past the closing quote, so that the check below sees the character
                    // after it and the outer loop does not open a new text there.
                    ++i;
                    break;
                } else {
                    t.text += line[i];
                }
            }
            if (!closed)
                fail(what, "a text that begins with \" ends with \" (write \\\" for a quote inside it)");
            // Without this, "a"b would silently become two words and shift the arguments after it.
            if (i < line.size() && line[i] != ' ' && line[i] != '\t')
                fail(what, "a space goes after the closing \" of a text");
        } else {
            // A quote in the middle of a bare word is an ordinary character: ab"c is one word.
            while (i < line.size() && line[i] != ' ' && line[i] != '\t')
                t.text += line[i++];
        }
        out.push_back(std::move(t));
    }
    return out;
}

// A variable's value as a line writes it, in the form a scenario's "vars"
// takes, for the scenario's own checks to read.
json value_of(const Token& t, const std::string& what) {
    // Quotes decide before anything else, so "NaN" or "0x80" in quotes stays a text.
    if (t.quoted)
        return {{"text", t.text}};
    // JSON has no number for these three, so they travel as strings. The spelling is exact: nan or
    // inf falls through to the error at the end.
    if (t.text == "NaN" || t.text == "Infinity" || t.text == "-Infinity")
        return t.text;
    // Only the prefix is looked at here; the digits after it are left to the scenario's check of
    // "bits".
    if (t.text.size() > 1 && t.text[0] == '0' && (t.text[1] == 'x' || t.text[1] == 'X'))
        return {{"bits", t.text}};
    // The false turns exceptions off: bad text gives a discarded value instead of a throw. JSON's
    // number rules apply, so +5, .5 and 007 are refused, and true parses but is not a number.
    json j = json::parse(t.text, nullptr, false);
    if (!j.is_discarded() && j.is_number() && (!j.is_number_float() || std::isfinite(j.get<double>())))
        return j;
    // A number too large for an f64 (1e400) is refused, as in a scenario, not read as Infinity.
    char* end = nullptr;
    // Used only to choose the message. 1e400 is read to its end and overflows to infinity, so it
    // gets the first error; strtod also reads inf as infinity, but the letter i sends that to the
    // second.
    double d = std::strtod(t.text.c_str(), &end);
    if (!t.text.empty() && end == t.text.c_str() + t.text.size() && std::isinf(d) &&
        t.text.find_first_of("iI") == std::string::npos)
        fail(what, "'" + echoed(t.text) + "' is beyond what an f64 holds; write Infinity");
    fail(what, "'" + echoed(t.text) + "' is not a value: write a number (250, -2.5, 1e-3), NaN, Infinity, "
               "-Infinity, 0x80 for a bit set, or \"TEXT\" for a text");
}

// A whole number as a line writes it; anything else goes on as a text, for
// the scenario's checks to say what was expected.
json whole_of(const Token& t) {
    // Despite the name, a fraction such as 2.5 is passed on as a number too, and a quoted "3"
    // stays a text; parse_step judges both.
    if (!t.quoted) {
        json j = json::parse(t.text, nullptr, false);
        if (!j.is_discarded() && j.is_number())
            return j;
    }
    return t.text;
}

// The scenario's message for a step of a file, "WHAT: steps[0] (click): ...",
// read as a line's: "WHAT: ..." (a field named: "WHAT: x: ...").
std::string as_line(const std::string& message, const std::string& what) {
    // The step is always the only one of its made-up scenario, hence index 0. A message without
    // this prefix is returned untouched.
    const std::string head = what + ": steps[0] (";
    if (message.rfind(head, 0) != 0)
        return message;
    auto close = message.find(')', head.size());
    if (close == std::string::npos)
        return message;
    std::string rest = message.substr(close + 1);
    // With no field named, the rest begins with ": ", so "W: steps[0] (click): bad" becomes "W:
    // bad".
    if (rest.empty() || rest[0] != '.')
        return what + rest;
    // "0x999: 0x999 is not ...": the field once.
    std::string field = rest.substr(1, rest.find(": ") - 1);
    // Drops the dot that joins field to step: "W: steps[0] (click).x: bad" leaves "x: bad" here
    // and ends as "W: x: bad".
    rest = rest.substr(1);
    // The space at the end of the pattern makes the field match as a whole word: "0x99: 0x999 is"
    // is not shortened, while "0x999: 0x999 is" loses its first seven characters.
    if (rest.rfind(field + ": " + field + " ", 0) == 0)
        rest = rest.substr(field.size() + 2);
    return what + ": " + rest;
}

}  // namespace

// Checks only the words and their count itself, then builds the JSON a scenario file would hold
// and leaves names, ranges and types to parse_step. This keeps lines and files under one set of
// rules.
std::optional<SwitchLine> parse_switch_line(const std::string& line, std::size_t number, const Host& host,
                                            std::vector<std::string>& warnings) {
    std::size_t first = line.find_first_not_of(" \t\r");
    if (first == std::string::npos || line[first] == '#')
        return std::nullopt;
    const std::string what = "line " + std::to_string(number) + " \"" + echoed(line) + "\"";
    std::vector<Token> t = tokens(line, what);
    const std::string& word = t[0].text;
    // The word itself is not counted, so the arguments are t[1] to t[args].
    const std::size_t args = t.size() - 1;
    const LineWord* known = nullptr;
    for (const LineWord& w : line_words())
        if (!t[0].quoted && word == w.word)
            known = &w;
    if (known == nullptr) {
        std::string words;
        for (const LineWord& w : line_words())
            words += (words.empty() ? "" : ", ") + std::string(w.word);
        // Both are steps in a scenario file, so someone copying from one gets the reason and not
        // just "unknown word".
        if (word == "frames" || word == "wait_ms")
            fail(what, "frames and waits follow the clock; a line is one of " + words);
        fail(what, "unknown word '" + echoed(word) + "'; a line begins with one of " + words);
    }
    // Reads known, so it may be called only below the check above, which throws when no word
    // matched.
    auto wrong_count = [&]() { fail(what, "expected " + std::string(known->form)); };

    SwitchLine out;
    json step;
    if (word == "set" || word == "vars") {
        // IDs and values come in pairs: set 0x3d 250 0x3e 1 has four arguments. An even count is
        // also what makes t[i + 1] exist in the loop below.
        if (args == 0 || args % 2 != 0)
            wrong_count();
        json vars = json::object();
        std::set<std::string> ids;
        for (std::size_t i = 1; i < t.size(); i += 2) {
            std::string id = t[i].text;
            std::string lower = id;
            std::transform(lower.begin(), lower.end(), lower.begin(), [](unsigned char c) { return std::tolower(c); });
            // Compared in lower case, so 0x3D and 0x3d count as one variable. A JSON object would
            // otherwise keep just the last value of a repeated ID, or hold both spellings as
            // separate keys.
            if (!ids.insert(lower).second)
                fail(what, echoed(id) + " is given twice in one line: give each variable once");
            vars[id] = value_of(t[i + 1], what);
        }
        step = {{"vars", vars}};
    } else if (word == "click" || word == "press" || word == "hold") {
        // The count without a point. click AP1 3 has two arguments and click AP1 3 10 20 has four;
        // hold has its repeats as a third, so its point starts one word later, at t[4].
        const std::size_t fixed = word == "hold" ? 3 : 2;
        if (args != fixed && args != fixed + 2)
            wrong_count();
        json c = {{"gauge", t[1].text}, {"area", whole_of(t[2])}};
        if (word == "hold")
            c["repeats"] = whole_of(t[3]);
        if (args == fixed + 2) {
            c["x"] = whole_of(t[fixed + 1]);
            c["y"] = whole_of(t[fixed + 2]);
        }
        step = {{word == "hold" ? "hold" : "click", c}};
        // A press is checked as a click step and differs only in this kind; before_frame takes the
        // click to hold from the same step.
        out.kind = word == "press" ? SwitchLine::Press : SwitchLine::Step;
    } else if (word == "release") {
        if (args != 0)
            wrong_count();
        // There is nothing for parse_step to check, so the step keeps its default contents.
        out.kind = SwitchLine::Release;
        return out;
    } else {   // key
        if (args != 2)
            wrong_count();
        step = {{"key", {{"id", t[1].text}, {"value", whole_of(t[2])}}}};
    }
    try {
        // Collected apart from the caller's list, so that each warning can be reworded from file
        // form to line form first.
        std::vector<std::string> said;
        out.step = parse_step(step, what, host, said);
        for (const auto& w : said)
            warnings.push_back(as_line(w, what));
    } catch (const ScenarioError& e) {
        throw ScenarioError(as_line(e.what(), what));
    }
    // This limit is for lines alone, so it is applied after the shared scenario checks have
    // passed.
    if (out.step.kind == StepKind::Hold && out.step.click.repeats > MOST_LIVE_REPEATS)
        fail(what, "a live hold repeats at most " + std::to_string(MOST_LIVE_REPEATS) +
                       " times; for longer, send press and then release");
    return out;
}

namespace {

#ifndef _WIN32
bool ipv4(const std::string& text, std::uint32_t& out) {
    in_addr a{};
    if (::inet_pton(AF_INET, text.c_str(), &a) != 1)
        return false;
    out = ntohl(a.s_addr);
    return true;
}
#else
bool ipv4(const std::string& text, std::uint32_t& out) {
    unsigned b[4];
    char tail;
    if (std::sscanf(text.c_str(), "%u.%u.%u.%u%c", &b[0], &b[1], &b[2], &b[3], &tail) != 4)
        return false;
    for (unsigned v : b)
        if (v > 255)
            return false;
    out = b[0] << 24 | b[1] << 16 | b[2] << 8 | b[3];
    return true;
}
#endif

// The shifts bind tighter than the &, so each part is one byte: 0xc0a8010a gives 192.168.1.10.
std::string dotted(std::uint32_t ip) {
    return std::to_string(ip >> 24) + "." + std::to_string(ip >> 16 & 255) + "." + std::to_string(ip >> 8 & 255) +
           "." + std::to_string(ip & 255);
}

// The whole of 127.x.x.x stays on this machine, not just 127.0.0.1.
bool loopback(std::uint32_t ip) { return ip >> 24 == 127; }

}  // namespace

// Fills place as it reads, so after an error it may hold part of the input; use it only when the
// returned text is empty.
std::string read_udp_input(const std::string& given, const std::vector<std::string>& from, UdpPlace& place) {
    const std::string form = "--input takes udp:PORT (on this machine) or udp:ADDRESS:PORT (an IPv4 address; "
                             "port 0: any free one), not '" + echoed(given) + "'";
    if (given.rfind("udp:", 0) != 0)
        return form;
    std::string rest = given.substr(4);
    auto colon = rest.rfind(':');
    if (colon != std::string::npos) {
        place.address = rest.substr(0, colon);
        rest = rest.substr(colon + 1);
    }
    unsigned long long port = 0;
    // The upper bound is what lets open narrow the port to 16 bits without loss.
    if (!whole_number(rest, 0, 65535, port))
        return form;
    place.port = int(port);
    std::uint32_t ip = 0;
    if (!ipv4(place.address, ip))
        return "--input: '" + echoed(place.address) + "' is not an IPv4 address (127.0.0.1, 0.0.0.0, 192.168.1.10)";
    // Senders are checked here because open skips one it cannot read without a word.
    for (const auto& f : from) {
        std::uint32_t sender = 0;
        if (!ipv4(f, sender))
            return "--input-from takes a sender's IPv4 address, like 192.168.1.20, not '" + echoed(f) + "'";
    }
    if (!loopback(ip) && from.empty())
        return "--input " + given + " listens beyond this machine: name the switch interface's address with "
               "--input-from ADDR (repeatable), so that no one else on the network can operate the panel";
    return "";
}

// Keeps a reference, so the host must outlive this object. No socket exists until open.
UdpInput::UdpInput(Host& host, std::string command) : host_(host), command_(std::move(command)) {}

// The thread must be joined before its member is destroyed; destroying a joinable std::thread ends
// the program.
UdpInput::~UdpInput() { close(); }

void UdpInput::say(const std::string& text) {
    std::fprintf(stderr, "panelhost %s: %s\n", command_.c_str(), text.c_str());
}

// Copied under the lock because both threads add to the counts; the four numbers then belong to
// one moment.
UdpInput::Counts UdpInput::counts() const {
    std::lock_guard lock(m_);
    return counts_;
}

std::string UdpInput::report() const {
    // Uses the stored where_, since where() can no longer ask the socket once it is closed.
    Counts c = counts();
    return "switch lines on udp " + where_ + ": " + std::to_string(c.lines) + " taken, " + std::to_string(c.faulty) +
           " answered with an error, " + std::to_string(c.over_rate) + " dropped over the rate, " +
           std::to_string(c.refused) + " datagram(s) refused from senders not named";
}

bool UdpInput::before_frame(Session& s) {
    std::vector<Queued> todo;
    {
        std::lock_guard lock(m_);
        // A swap keeps the lock for a moment only. Lines that arrive while these are applied go
        // into the emptied queue and wait for the next frame.
        todo.swap(queue_);
    }
    // Buttons held since the last frame repeat, as the simulator repeats a
    // held area every frame; one pressed in this gap has just clicked.
    std::set<std::uint32_t> repeating;
    // Noted before the queue is applied, so only buttons already held at the last frame are
    // candidates for a repeat.
    for (const auto& [ip, h] : held_)
        if (h.repeats)
            repeating.insert(ip);
    std::uint64_t applied = 0;
    for (Queued& q : todo) {
        try {
            switch (q.line.kind) {
            case SwitchLine::Step:
                switch (q.line.step.kind) {
                case StepKind::Vars: s.set_vars(q.line.step.vars); break;
                case StepKind::Click:
                case StepKind::Hold: s.click(q.line.step.click); break;
                case StepKind::Key: s.key(q.line.step.key); break;
                case StepKind::Frames:
                case StepKind::WaitMs: break;   // refused when read
                }
                break;
            case SwitchLine::Press: {
                auto areas = Host::mouse_areas(host_.gauge(q.line.step.click.gauge));
                // The area's own flag decides whether holding repeats; without it a press clicks
                // once and is merely remembered.
                bool repeats = (areas.at(q.line.step.click.area).rect->flags & MOUSE_REPEAT_BIT) != 0;
                // One button per sender address, whatever the port: a second press replaces the
                // first, and two programs on one machine share the slot.
                held_[q.from_ip] = {q.line.step.click, repeats};
                // If this sender's earlier button was due to repeat, the new one would be found in
                // its place below and click twice in this frame.
                repeating.erase(q.from_ip);
                s.click(q.line.step.click);
                break;
            }
            case SwitchLine::Release: held_.erase(q.from_ip); break;
            }
            // Reached only when the step did not throw, so a line that fails while running is not
            // counted as taken.
            ++applied;
        } catch (const std::exception& e) {
            answer(q.from_ip, q.from_port, "error: " + q.text + ": " + e.what());
        }
    }
    // Looked up again because a release in this gap may have removed the button, which then does
    // not repeat.
    for (std::uint32_t ip : repeating)
        if (auto it = held_.find(ip); it != held_.end())
            s.click(it->second.click);
    if (applied > 0) {
        std::lock_guard lock(m_);
        counts_.lines += applied;
    }
    return true;
}

#ifndef _WIN32

std::string UdpInput::open(const UdpPlace& place, const std::vector<std::string>& from) {
    // Filled before the reader thread starts and not changed afterwards, so take reads it without
    // a lock.
    for (const auto& f : from) {
        std::uint32_t ip = 0;
        if (ipv4(f, ip))
            from_.insert(ip);
    }
    std::uint32_t ip = 0;
    if (!ipv4(place.address, ip))
        return "--input: '" + place.address + "' is not an IPv4 address";
    // SOCK_CLOEXEC keeps programs started by this process from inheriting the socket and holding
    // the port open.
    sock_ = ::socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0);
    if (sock_ < 0)
        return "--input: cannot open a UDP socket: " + std::string(std::strerror(errno));
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(ip);
    a.sin_port = htons(std::uint16_t(place.port));
    if (::bind(sock_, reinterpret_cast<sockaddr*>(&a), sizeof a) != 0) {
        std::string why = std::strerror(errno);
        ::close(sock_);
        // Marks the socket as gone, so that close() does not close the same descriptor number
        // again.
        sock_ = -1;
        return "--input udp:" + place.address + ":" + std::to_string(place.port) + ": cannot listen there: " + why +
               (errno == EADDRINUSE ? " (another program has the port: choose another, or 0 for any free one)" : "");
    }
    // Asked of the bound socket, so port 0 shows up as the port the system chose.
    where_ = where();
    reader_ = std::thread([this] { read_loop(); });
    return "";
}

std::string UdpInput::where() const {
    sockaddr_in a{};
    socklen_t len = sizeof a;
    if (sock_ < 0 || ::getsockname(sock_, reinterpret_cast<sockaddr*>(&a), &len) != 0)
        return "(closed)";
    return dotted(ntohl(a.sin_addr.s_addr)) + ":" + std::to_string(ntohs(a.sin_port));
}

// The reader is joined before the socket is closed; otherwise it could poll a descriptor number
// that has since been given to something else. The frame thread answers through the same socket,
// so this must not run during before_frame.
void UdpInput::close() {
    quit_ = true;
    if (reader_.joinable())
        reader_.join();
    if (sock_ >= 0) {
        ::close(sock_);
        sock_ = -1;
    }
}

// Called from both threads: the reader answers faulty lines, the frame thread those that fail when
// applied. It needs no lock, as each answer is one datagram.
void UdpInput::answer(std::uint32_t ip, std::uint16_t port, const std::string& text) {
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(ip);
    a.sin_port = htons(port);
    // An answer that cannot go at once is let go: a sender that reads none
    // never holds anything up.
    (void)::sendto(sock_, text.data(), text.size(), MSG_DONTWAIT, reinterpret_cast<sockaddr*>(&a), sizeof a);
}

void UdpInput::read_loop() {
    // Larger than any UDP datagram over IPv4 can be, so none is cut short.
    std::vector<char> buf(65536);
    while (!quit_) {
        pollfd p{sock_, POLLIN, 0};
        // The timeout is how quit_ gets noticed on a quiet network: close() waits about 50 ms at
        // most for an idle reader.
        if (::poll(&p, 1, 50) <= 0)
            continue;
        sockaddr_in a{};
        socklen_t len = sizeof a;
        // Linux may report a datagram ready and then discard it, for a bad checksum for instance.
        // MSG_DONTWAIT keeps that from blocking the loop, and with it close().
        ssize_t n = ::recvfrom(sock_, buf.data(), buf.size(), MSG_DONTWAIT, reinterpret_cast<sockaddr*>(&a), &len);
        if (n < 0 || a.sin_family != AF_INET)
            continue;
        take(std::string(buf.data(), std::size_t(n)), ntohl(a.sin_addr.s_addr), ntohs(a.sin_port));
    }
}

#else

// No reader starts on Windows, so the queue stays empty and before_frame finds nothing to apply.
std::string UdpInput::open(const UdpPlace&, const std::vector<std::string>&) {
    return "--input: taking a switch interface's lines over UDP needs the Linux panelhost for now";
}
std::string UdpInput::where() const { return "(none)"; }
void UdpInput::close() {}
void UdpInput::answer(std::uint32_t, std::uint16_t, const std::string&) {}
void UdpInput::read_loop() {}

#endif

void UdpInput::take(const std::string& datagram, std::uint32_t ip, std::uint16_t port) {
    auto refuse = [&](const std::string& why) {
        {
            // Every refused datagram is counted, even when it is not logged; the lock is released
            // before the write to stderr.
            std::lock_guard lock(m_);
            ++counts_.refused;
        }
        // Each refused address is said once (and only so many): a sender
        // trying again and again fills no log.
        if (refused_said_.size() < MOST_SENDERS && refused_said_.insert(ip).second)
            say("switch lines from " + dotted(ip) + " refused (" + why + "); counted, not answered");
    };
    // Tested before the sender limit, so an address that is not named takes up no slot.
    if (!from_.empty() && from_.count(ip) == 0)
        return refuse("not a sender named by --input-from");
    // Entries are not removed, so the limit covers all addresses seen since the start; those
    // already known go on being served.
    if (senders_.size() >= MOST_SENDERS && senders_.count(ip) == 0)
        return refuse(std::to_string(MOST_SENDERS) + " senders are taken already");
    Sender& s = senders_[ip];
    auto now = std::chrono::steady_clock::now();
    // A default time marks a new sender, who starts with a full allowance. Otherwise it refills
    // with time: from 0 tokens, half a second gives 100, and two seconds or more give the full
    // 400.
    if (s.filled != std::chrono::steady_clock::time_point{})
        s.tokens = std::min(LINES_AT_ONCE,
                            s.tokens + std::chrono::duration<double>(now - s.filled).count() * LINES_A_SECOND);
    s.filled = now;

    std::size_t number = 0;
    for (std::size_t at = 0; at <= datagram.size();) {
        // The last line needs no newline: when none is found, the line runs to the end of the
        // datagram.
        std::size_t end = std::min(datagram.find('\n', at), datagram.size());
        std::string line = datagram.substr(at, end - at);
        at = end + 1;
        // Counted before blank lines and comments are skipped, so the number matches the sender's
        // own text.
        ++number;
        if (!line.empty() && line.back() == '\r')
            line.pop_back();
        std::size_t first = line.find_first_not_of(" \t");
        if (first == std::string::npos || line[first] == '#')
            continue;   // blank lines and comments cost nothing
        if (s.tokens < 1) {
            {
                std::lock_guard lock(m_);
                ++counts_.over_rate;
            }
            // One answer for each run of dropped lines, so a flood is not met with a flood of
            // replies; the next line within the rate clears the flag.
            if (!s.told_over) {
                s.told_over = true;
                answer(ip, port, "error: more than " + std::to_string(int(LINES_A_SECOND)) +
                                     " lines a second (a burst of " + std::to_string(int(LINES_AT_ONCE)) +
                                     "): line " + std::to_string(number) +
                                     " and the lines after it are dropped until you keep to the rate");
            }
            continue;
        }
        // Paid before the line is read, so faulty lines use up the rate as well.
        s.tokens -= 1;
        s.told_over = false;
        try {
            std::vector<std::string> warnings;
            auto read = parse_switch_line(line, number, host_, warnings);
            for (const auto& w : warnings)
                answer(ip, port, "warning: " + w);
            // Remembered so that the answer goes out after the lock is released, and the frame
            // thread does not wait for a send.
            bool full = false;
            {
                std::lock_guard lock(m_);
                full = queue_.size() >= MOST_LINES_WAITING;
                // A full queue shares the counter of the rate limit, as report() calls both
                // "dropped over the rate".
                if (full)
                    ++counts_.over_rate;
                else
                    queue_.push_back({ip, port, std::move(*read), "line " + std::to_string(number) + " \"" +
                                                                      echoed(line) + "\""});
            }
            if (full)
                answer(ip, port, "error: line " + std::to_string(number) + ": " +
                                     std::to_string(MOST_LINES_WAITING) +
                                     " lines wait for the next frame already; this one is dropped");
        } catch (const ScenarioError& e) {
            {
                std::lock_guard lock(m_);
                ++counts_.faulty;
            }
            // Only this line is lost; the loop goes on with the rest of the datagram.
            answer(ip, port, std::string("error: ") + e.what());
        }
    }
}

}  // namespace panelhost
