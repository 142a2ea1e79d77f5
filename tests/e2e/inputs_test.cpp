// Whatever bytes a scenario or a variables file holds, panelhost stops with
// exit 2 and one short message naming the file, the place and the fix: never
// a crash, an abort, an endless wait or a silent guess.
#include <sys/resource.h>
#include <sys/stat.h>

#include <filesystem>

#include "tests/e2e/e2e_util.h"

namespace {

namespace fs = std::filesystem;
using e2e::Scratch;

std::string repeat(const std::string& s, std::size_t n) {
    std::string out;
    out.reserve(s.size() * n);
    for (std::size_t i = 0; i < n; ++i)
        out += s;
    return out;
}

struct Hostile {
    const char* what;
    std::string text;
    std::vector<std::string> message;   // parts the error must hold
};

// Files that the JSON parser alone would let through or choke on.
std::vector<Hostile> hostile_files() {
    const std::string steps = R"("steps": [{"frames": 1}])";
    return {
        {"nested 50,000 deep", repeat("[", 50000) + repeat("]", 50000), {"scenario.json:1:33:", "nested more than 32"}},
        {"nested objects", "{\"steps\": " + repeat("{\"a\": ", 40) + "1" + repeat("}", 40) + "}",
         {"scenario.json:1:", "nested"}},
        {"a number beyond f64", "{\"vars\": {\"0x49\": 1e400}, " + steps + "}",
         {"scenario.json:1:19:", "1e400", "beyond what an f64 holds", "\"Infinity\""}},
        {"5,000 digits", "{\"vars\": {\"0x49\": " + repeat("9", 5000) + "}, " + steps + "}",
         {"scenario.json:1:19:", "beyond what an f64 holds", "(5000 bytes)"}},
        {"a NUL byte between fields", std::string("{\"steps\": [],\n \0 }", 18), {"scenario.json:2:2:", "NUL byte"}},
        {"a NUL byte inside a text", std::string("{\"description\": \"a\0b\", ", 23) + steps + "}",
         {"scenario.json:1:19:", "NUL byte"}},
        {"a key twice", "{" + steps + ",\n " + steps + "}", {"scenario.json:2:2:", "\"steps\" appears twice"}},
        {"a variable twice", "{\"vars\": {\"0x49\": 1, \"0x49\": 2}, " + steps + "}",
         {"scenario.json:1:22:", "\"0x49\" appears twice"}},
        {"a variable twice, once escaped", "{\"vars\": {\"0x49\": 1, \"\\u0030x49\": 2}, " + steps + "}",
         {"scenario.json:1:22:", "\"0x49\" appears twice"}},
        {"a key twice, once with its slash escaped", "{\"vars\": {\"0x49/\": 1, \"0x49\\/\": 2}, " + steps + "}",
         {"scenario.json:1:23:", "\"0x49/\" appears twice"}},
        {"a key twice, once written as a surrogate pair", "{\"vars\": {\"\xF0\x9F\x98\x80\": 1, \"\\ud83d\\ude00\": 2}, " + steps + "}",
         {"scenario.json:1:22:", "\"\xF0\x9F\x98\x80\" appears twice"}},
        {"a text variable set as a number", "{\"vars\": {\"0x2f\": 268435456}, " + steps + "}",
         {"vars.0x2f", "is a text", "{\"text\": \"...\"}"}},
        {"a text variable set as bits", "{\"steps\": [{\"vars\": {\"0x347\": {\"bits\": 4096}}}]}",
         {"steps[0] (vars).0x347", "is a text"}},
        {"a text variable set as NaN", "{\"vars\": {\"0x2f\": \"NaN\"}, " + steps + "}", {"vars.0x2f", "is a text"}},
        {"a text too long", "{\"vars\": {\"0x2f\": {\"text\": \"" + std::string(5000, 'X') + "\"}}, " + steps + "}",
         {"vars.0x2f", "up to 4096 bytes"}},
        {"a hold repeated for ever",
         R"({"steps": [{"hold": {"gauge": "AP1", "area": 0, "repeats": 4294967295}}]})",
         {"steps[0] (hold).repeats", "from 1 to 10000"}},
        {"an unknown name of a megabyte", "{\"" + std::string(1 << 20, 'q') + "\": 1, " + steps + "}",
         {"unknown field 'qqqq", "(1048576 bytes)"}},
        {"an unknown step of a megabyte", "{\"steps\": [{\"" + std::string(1 << 20, 'q') + "\": 1}]}",
         {"steps[0]", "unknown step 'qqqq", "(1048576 bytes)"}},
        {"a gauge name of a megabyte", "{\"gauges\": [\"" + std::string(1 << 20, 'G') + "\"], " + steps + "}",
         {"gauges[0]", "unknown gauge 'GGGG", "(1048576 bytes)"}},
        {"a long name cut at the end of a word",
         "{\"a field of the scenario that names the altimeter and the last reading here\": 1, " + steps + "}",
         {"unknown field 'a field of the scenario that names the altimeter and the... (74 bytes)'"}},
        {"broken UTF-8", "{\"description\": \"\xff\xfe\", " + steps + "}", {"scenario.json:1:", "not valid JSON"}},
    };
}

TEST(HostileInputs, ScenariosAreRefusedWithFilePlaceAndFix) {
    for (const auto& c : hostile_files()) {
        Scratch s;
        e2e::write_file(s / "scenario.json", c.text);
        auto r = e2e::panelhost({"run", (s / "scenario.json").string(), "--trace", (s / "t.jsonl").string()}, s);
        EXPECT_EQ(r.code, 2) << c.what << "\n" << r.err.substr(0, 300);
        for (const auto& part : c.message)
            EXPECT_NE(r.err.find(part), std::string::npos) << c.what << ": '" << part << "' in " << r.err.substr(0, 300);
        EXPECT_LT(r.err.size(), 600u) << c.what << ": the message is not kept short";
        EXPECT_FALSE(fs::exists(s / "t.jsonl")) << c.what;
    }
}

// render --vars reads its file by the same rules as a scenario's "vars".
TEST(HostileInputs, VariablesFilesAreRefusedAlike) {
    struct Case {
        const char* what;
        std::string text;
        std::vector<std::string> message;
    } cases[] = {
        {"a number beyond f64", R"({"0x49": -1e400})", {"v.json:1:10:", "beyond what an f64 holds"}},
        {"nested deep", repeat("[", 5000), {"v.json:1:33:", "nested"}},
        {"a text variable set as a number", R"({"0x2f": 1})", {"vars.0x2f", "is a text"}},
        {"a key twice", R"({"0x49": 1, "0x49": 2})", {"v.json:1:13:", "appears twice"}},
        {"not JSON", "{\"0x49\": 1,\n", {"v.json:2:", "not valid JSON"}},
    };
    for (const auto& c : cases) {
        Scratch s;
        e2e::write_file(s / "v.json", c.text);
        auto r = e2e::panelhost({"render", "CLK", "--vars", (s / "v.json").string(), "--out", (s / "o.png").string()}, s);
        EXPECT_EQ(r.code, 2) << c.what << "\n" << r.err;
        for (const auto& part : c.message)
            EXPECT_NE(r.err.find(part), std::string::npos) << c.what << ": '" << part << "' in " << r.err;
        EXPECT_FALSE(fs::exists(s / "o.png")) << c.what;
    }
}

// Inputs that are not files: refused at once, never read for ever or
// waited on.
TEST(HostileInputs, PipesDevicesAndFoldersAreNotRead) {
    Scratch s;
    ASSERT_EQ(::mkfifo((s / "pipe").c_str(), 0600), 0);
    fs::create_directories(s / "dir");
    struct Case {
        std::vector<std::string> args;
        const char* says;
    } cases[] = {
        {{"run", "/dev/zero"}, "/dev/zero: cannot read the scenario file: it is a pipe or a device"},
        {{"run", (s / "pipe").string()}, "cannot read the scenario file: it is a pipe or a device"},
        {{"run", (s / "dir").string()}, "cannot read the scenario file: it is a folder"},
        {{"render", "--vars", "/dev/zero", "--out", (s / "o.png").string()}, "/dev/zero: cannot read the variables"},
        {{"render", "--vars", (s / "pipe").string(), "--out", (s / "o.png").string()}, "it is a pipe or a device"},
        {{"wave", (s / "pipe").string()}, "cannot read the WAV file: it is a pipe or a device"},
        {{"wave", "/dev/zero"}, "cannot read the WAV file: it is a pipe or a device"},
    };
    for (const auto& c : cases) {
        std::string cmd = "timeout 60 " + e2e::shell_quote(PANELHOST_PATH);
        for (const auto& a : c.args)
            cmd += " " + e2e::shell_quote(a);
        cmd += " >/dev/null 2>" + e2e::shell_quote((s / "err").string());
        int status = std::system(cmd.c_str());
        EXPECT_EQ(WIFEXITED(status) ? WEXITSTATUS(status) : -1, 2) << c.args[1];
        EXPECT_NE(e2e::slurp(s / "err").find(c.says), std::string::npos) << e2e::slurp(s / "err");
    }
}

// A call-out in the simulator's folder that is a pipe is no call-out: the
// module starts without it rather than waiting for a writer.
TEST(HostileInputs, ACallOutThatIsAPipeIsSkipped) {
    Scratch s;
    fs::create_directories(s / "sim" / "gauges" / "KORVANEL");
    ASSERT_EQ(::mkfifo((s / "sim" / "gauges" / "KORVANEL" / "pullup.wav").c_str(), 0600), 0);
    e2e::write_file(s / "s.json", R"({"gauges": ["GPWS"], "steps": [{"frames": 2}]})");
    std::string cmd = "timeout 60 " + e2e::shell_quote(PANELHOST_PATH) + " run " +
                      e2e::shell_quote((s / "s.json").string()) + " --sim-root " +
                      e2e::shell_quote((s / "sim").string()) + " >/dev/null 2>&1";
    int status = std::system(cmd.c_str());
    EXPECT_EQ(WIFEXITED(status) ? WEXITSTATUS(status) : -1, 0);
}

// A long scenario is held as its steps, each read as the parser meets it,
// not also as a whole document: memory stays within a small multiple of the
// file (it was twenty-four times the file). The run stops at the check of
// the last step, after the whole file is held. (Each test runs in its own
// process, so the largest child is this one.)
//
// Under AddressSanitizer the peak is the sanitizer's (shadow memory, freed
// blocks held back), not the program's: the bound holds only without it.
// There a tenth of the file is enough for what is left to check, that the
// last step of a long file is reached and named.
#if defined(__SANITIZE_ADDRESS__)
constexpr bool memory_is_the_sanitizers = true;
#else
constexpr bool memory_is_the_sanitizers = false;
#endif

TEST(HostileInputs, ALongScenarioIsHeldInASmallMultipleOfItsSize) {
    const int pairs = memory_is_the_sanitizers ? 40000 : 400000;
    Scratch s;
    std::string text = "{\"gauges\": [\"EADI\"], \"steps\": [";
    for (int i = 0; i < pairs; ++i)
        text += "{\"vars\": {\"0x49\": " + std::to_string(i) + ".5}}, {\"frames\": 1}, ";
    text += "{\"click\": {\"gauge\": \"NOPE\", \"area\": 0}}]}";
    e2e::write_file(s / "long.json", text);
    auto r = e2e::panelhost({"run", (s / "long.json").string(), "--trace", (s / "t.jsonl").string()}, s);
    ASSERT_EQ(r.code, 2) << r.err;
    ASSERT_NE(r.err.find("steps[" + std::to_string(2 * pairs) + "] (click)"), std::string::npos) << r.err;
    if (memory_is_the_sanitizers)
        return;
    rusage usage{};
    ::getrusage(RUSAGE_CHILDREN, &usage);
    const double peak = double(usage.ru_maxrss) * 1024;
    EXPECT_LT(peak, 15.0 * double(text.size()) + 32e6) << "peak " << peak / 1e6 << " MB for a file of "
                                                        << double(text.size()) / 1e6 << " MB";
}

}  // namespace
