// A library panelhost cannot use is refused before anything runs, with a
// message naming the file and the reason, and exit status 2.
#include "tests/e2e/e2e_util.h"

namespace {

using e2e::Scratch;

TEST(UnusableModule, RefusedByEveryCommandThatLoadsIt) {
    Scratch s;
    e2e::write_file(s / "ok.json", R"({"steps": [{"frames": 1}]})");
    struct Case {
        std::string path;
        std::string why;
    } cases[] = {
        {(s / "missing.so").string(), "cannot load the module"},
        {(s / "ok.json").string(), "cannot load the module"},   // not a library at all
        {FAKE_MODULE_NO_LINKAGE, "no 'Linkage'"},
        {FAKE_MODULE_NO_IMPORTS, "no 'ImportTable'"},
        {FAKE_MODULE_WRONG_ID, "module id is 0x12, expected 0x13"},
        {FAKE_MODULE_WRONG_VERSION, "linkage version is 0x700, expected 0x800"},
    };
    for (const auto& c : cases) {
        for (std::vector<std::string> cmd : {std::vector<std::string>{"gauges", "--module", c.path},
                                             {"run", (s / "ok.json").string(), "--module", c.path, "--trace",
                                              (s / "t.jsonl").string()}}) {
            auto r = e2e::panelhost(cmd, s);
            EXPECT_EQ(r.code, 2) << cmd[0] << " " << c.path << "\n" << r.err;
            EXPECT_NE(r.err.find(c.path), std::string::npos) << cmd[0] << ": " << r.err;
            EXPECT_NE(r.err.find(c.why), std::string::npos) << cmd[0] << ": " << r.err;
            EXPECT_FALSE(std::filesystem::exists(s / "t.jsonl")) << cmd[0] << " " << c.path;
        }
    }
}

}  // namespace
