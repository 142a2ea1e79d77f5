// Every command reads its options from one table: --help lists them from it,
// and a missing value, an unknown option, a stray argument or a number out of
// range is refused the same way before anything runs or is written.
#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <vector>

#include "e2e_util.h"

namespace {

using e2e::Scratch;

// Each command with the options its --help must list.
struct Command {
    const char* name;
    std::vector<std::string> options;
};

const Command commands[] = {
    {"run", {"--trace FILE", "--trace-gauges G,G,...", "--module PATH", "--audio FILE", "--sim-root DIR", "--realtime", "--flight FILE",
             "--closed-loop", "--record-flight FILE", "--frames DIR", "--every N", "--preview FILE"}},
    {"serve", {"--port N", "--listen ADDR", "--gauges G,G,...", "--screens FILE", "--module PATH", "--sim-root DIR"}},
    {"render", {"--screen NAME", "--screens FILE", "--vars FILE.json", "--frames N", "--clock MS", "--night", "--module PATH", "--out FILE.png"}},
    {"wave", {"--json", "--pcm OUT.raw"}},
    {"guide", {"--out DIR", "--texts DIR", "--scenario FILE", "--site PATH", "--module PATH", "--check"}},
    {"site", {"--out DIR", "--from SITE_DIR", "--no-build"}},
    {"panel-cfg", {"--out DIR", "--whole-cockpit", "--module PATH"}},
    {"atlas", {"--out FILE.png", "--module PATH"}},
    {"gauges", {"--json", "--module PATH"}},
    {"vars", {"--json"}},
    {"flightgear-protocol", {}},
};

// The options part of a --help: the rows starting "  --", each option's
// description in one column, and the lines that carry a description on
// starting in that column too.
TEST(CommandLine, HelpListsEveryOptionInOneColumn) {
    Scratch s;
    for (const auto& c : commands) {
        SCOPED_TRACE(c.name);
        auto r = e2e::panelhost({c.name, "--help"}, s);
        EXPECT_EQ(r.code, 0) << r.err;
        EXPECT_EQ(r.out.rfind(std::string("usage: panelhost ") + c.name, 0), 0u) << r.out;
        std::vector<std::string> wanted = c.options;
        wanted.push_back("--help");
        for (const auto& o : wanted)
            EXPECT_NE(r.out.find("\n  " + o + "  "), std::string::npos) << "'" << o << "' in\n" << r.out;

        std::istringstream lines(r.out);
        std::string line;
        std::size_t column = 0;
        bool in_options = false;
        while (std::getline(lines, line)) {
            if (line.rfind("  --", 0) == 0) {
                std::size_t end = line.find("  ", 2);
                ASSERT_NE(end, std::string::npos) << line;
                std::size_t text = line.find_first_not_of(' ', end);
                if (column == 0)
                    column = text;
                EXPECT_EQ(text, column) << "'" << line << "'";
                in_options = true;
            } else if (in_options && !line.empty()) {
                EXPECT_EQ(line.find_first_not_of(' '), column) << "'" << line << "'";
            } else {
                in_options = false;
            }
        }
        EXPECT_NE(column, 0u) << "no options listed";
    }
}

TEST(CommandLine, MistakesExitTwoNamingTheFixAndWriteNothing) {
    Scratch s;
    e2e::write_file(s / "ok.json", R"({"steps": [{"frames": 1}]})");
    const std::string ok = (s / "ok.json").string(), png = (s / "o.png").string(), dir = (s / "out").string();
    e2e::write_file(s / "screens.txt", "screen tablet 800 600\ngauge EADI 0 0\ngauge EHSI 0 280\n");
    const std::string screens = (s / "screens.txt").string();
    const std::string site = (s / "site").string();
    std::filesystem::create_directories(s / "site");
    for (const char* f : {"index.html", "site.js", "style.css", "korvanel.js"})
        e2e::write_file(s / "site" / f, f);
    struct Case {
        std::vector<std::string> args;
        std::string says;
    } cases[] = {
        // A value missing at the end of the line.
        {{"render", "--out"}, "--out needs a value (FILE.png); see 'panelhost render --help'"},
        {{"guide", "--out"}, "--out needs a value (DIR); see 'panelhost guide --help'"},
        {{"panel-cfg", "--module"}, "--module needs a value (PATH)"},
        {{"wave", "a.wav", "--pcm"}, "--pcm needs a value (OUT.raw)"},
        // Options a command does not have, and arguments it takes none of.
        {{"render", "--out", png, "--fast"}, "unknown option '--fast'; see 'panelhost render --help'"},
        {{"guide", "--out", dir, "--night"}, "unknown option '--night'; see 'panelhost guide --help'"},
        {{"guide", "--out", dir, "extra"}, "unexpected argument 'extra'"},
        {{"panel-cfg", "--out", dir, "extra"}, "unexpected argument 'extra'"},
        {{"flightgear-protocol", "extra"}, "unexpected argument 'extra'"},
        // Screens: the table's names, and a screen or gauges, not both.
        {{"render", "--screen", "roof", "--out", png},
         "there is no screen 'roof'; the screens are cockpit, main, overhead, pedestal, standby"},
        {{"render", "EADI", "--screen", "main", "--out", png}, "name gauges or a --screen, not both"},
        {{"render", "--screens", screens, "--out", png}, "--screens FILE gives screens for --screen NAME to draw"},
        {{"render", "--screens", screens, "--screen", "tablet", "--out", png},
         screens + ":3: EHSI (0, 280, 452 x 210) overlaps EADI of line 2: move one of them"},
        {{"serve", "--port", "0", "--screens", screens}, screens + ":3: EHSI (0, 280, 452 x 210) overlaps EADI"},
        {{"flightgear-protocol", "--out", dir}, "unknown option '--out'"},
        // Numbers: signs, spaces, other digits and the edges of the range.
        {{"render", "--frames", "0", "--out", png}, "--frames takes a count from 1 to 1000000, not '0'"},
        {{"render", "--frames", "1000001", "--out", png}, "--frames takes a count from 1 to 1000000"},
        {{"render", "--frames", "-1", "--out", png}, "--frames takes a count"},
        {{"render", "--frames", "+5", "--out", png}, "--frames takes a count"},
        {{"render", "--frames", " 5", "--out", png}, "--frames takes a count"},
        {{"render", "--frames", "5x", "--out", png}, "not '5x'"},
        {{"render", "--frames", "", "--out", png}, "--frames takes a count"},
        {{"render", "--frames", "18446744073709551617", "--out", png}, "--frames takes a count"},
        {{"render", "--clock", "4294967296", "--out", png}, "--clock takes milliseconds from 0 to 4294967295"},
        {{"render", "--scale", "0", "--out", png}, "--scale takes a whole scale from 1 to 64, not '0'"},
        {{"render", "--scale", "1.5", "--out", png}, "--scale takes a whole scale from 1 to 64, not '1.5'"},
        // The whole cockpit (1440 x 1290) twelve times is past any window.
        {{"render", "--scale", "12", "--out", png},
         "at --scale 12 the 1440 x 1290 picture would be 17280 x 15480, more than 16384 on a side: use --scale 11 or "
         "less"},
        {{"run", ok, "--every", "0"}, "--every takes a whole number of frames from 1 to 100000, not '0'"},
        {{"run", ok, "--panel"}, "--panel draws the whole cockpit into the --frames folder; add --frames DIR"},
        {{"run", ok, "--panel", "--preview", (s / "p.png").string()}, "add --frames DIR"},
        {{"serve", "--port", "65536"}, "--port takes a port number from 0 to 65535, not '65536'"},
        // A trace of some gauges: names the scenario installs, separated by commas.
        {{"run", ok, "--trace-gauges", "EADI,,EHSI"}, "--trace-gauges takes gauge names separated by commas"},
        {{"run", ok, "--trace-gauges", ""}, "--trace-gauges takes gauge names separated by commas"},
        {{"run", ok, "--trace-gauges", "EADI,NOPE"}, "--trace-gauges: 'NOPE' is not a gauge"},
        // What a command needs and was not given.
        {{"render"}, "say where to write the picture with --out FILE.png"},
        {{"guide"}, "say which folder to write into with --out DIR"},
        {{"site"}, "say which folder to write into with --out DIR"},
        {{"site", "--out", dir, "--from", (s / "nothing").string()},
         (s / "nothing").string() + " is not a built site (missing index.html, site.js, style.css, korvanel.js); "
                                    "give the web preset's output folder web/site"},
        {{"site", "--out", ok, "--from", site}, ok + " is a file, not a folder"},
        {{"site", "--out", dir, "extra"}, "unexpected argument 'extra'"},
        {{"panel-cfg"}, "say which folder to write into with --out DIR"},
        {{"wave"}, "which file?"},
        {{"wave", "a.wav", "b.wav"}, "one file at a time ('a.wav' and 'b.wav')"},
    };
    for (const auto& c : cases) {
        std::string line;
        for (const auto& a : c.args)
            line += a + " ";
        SCOPED_TRACE(line);
        auto r = e2e::panelhost(c.args, s);
        EXPECT_EQ(r.code, 2) << r.err;
        EXPECT_EQ(r.err.rfind("panelhost " + c.args[0] + ": ", 0), 0u) << r.err;
        EXPECT_NE(r.err.find(c.says), std::string::npos) << r.err;
        EXPECT_FALSE(std::filesystem::exists(png));
        EXPECT_FALSE(std::filesystem::exists(dir));
    }
}

// panelhost site copies a built site whole into the folder, leaving the
// folder's other files alone, and an earlier copy is replaced.
TEST(CommandLine, SiteCopiesTheBuiltSiteIntoTheFolder) {
    Scratch s;
    const std::vector<std::string> files = {"index.html", "site.js", "style.css", "korvanel.js"};
    std::filesystem::create_directories(s / "built");
    std::filesystem::create_directories(s / "out");
    for (const auto& f : files)
        e2e::write_file(s / "built" / f, "new " + f);
    e2e::write_file(s / "out" / "notes.txt", "the pilot's own");
    e2e::write_file(s / "out" / "korvanel.js", "an older copy");
    auto r = e2e::panelhost({"site", "--out", (s / "out").string(), "--from", (s / "built").string()}, s);
    EXPECT_EQ(r.code, 0) << r.err;
    EXPECT_NE(r.out.find("/index.html (4 files"), std::string::npos) << r.out;
    for (const auto& f : files)
        EXPECT_EQ(e2e::slurp(s / "out" / f), "new " + f) << f;
    EXPECT_EQ(e2e::slurp(s / "out" / "notes.txt"), "the pilot's own");
    EXPECT_FALSE(std::filesystem::exists(s / "out" / "index.html.part"));
}

// Values at the edges of a range are taken.
TEST(CommandLine, NumbersAtTheEdgesOfTheirRangeAreTaken) {
    Scratch s;
    for (const auto& frames : {"1", "007"}) {
        SCOPED_TRACE(frames);
        const std::string png = (s / (std::string("f") + frames + ".png")).string();
        auto r = e2e::panelhost({"render", "CLK", "--frames", frames, "--clock", "4294967295", "--out", png}, s);
        EXPECT_EQ(r.code, 0) << r.err;
        EXPECT_TRUE(std::filesystem::exists(png));
    }
}

}  // namespace
