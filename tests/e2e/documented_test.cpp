// The pages of docs/ that list panelhost's commands and options list what the
// program has: a command or an option added, renamed or dropped without its
// page fails here.
#include <gtest/gtest.h>

#include <regex>
#include <set>
#include <string>

#include "e2e_util.h"
#include "tests/docs/documented_table.h"

namespace {

using e2e::Scratch;

// Every word of `text` that `pattern`'s first group matches.
std::set<std::string> all_of(const std::string& text, const std::string& pattern) {
    std::set<std::string> found;
    std::regex re(pattern);
    for (std::sregex_iterator it(text.begin(), text.end(), re), end; it != end; ++it)
        found.insert((*it)[1]);
    return found;
}

TEST(Documented, ThePanelhostPageListsEveryCommand) {
    Scratch s;
    auto r = e2e::panelhost({"--help"}, s);
    ASSERT_EQ(r.code, 0) << r.err;
    auto listed = r.out.substr(r.out.find("commands:"));
    std::set<std::string> commands = all_of(listed, R"(\n  ([a-z][a-z-]*) )");
    ASSERT_FALSE(commands.empty()) << r.out;

    std::set<std::string> documented;
    for (const auto& cells : docs::documented_table("docs/panelhost.md", "| Command | What it does |"))
        documented.merge(all_of(cells.at(0), R"(^panelhost ([a-z][a-z-]*))"));
    EXPECT_EQ(documented, commands) << "docs/panelhost.md, the table under Commands";
}

TEST(Documented, TheServePageListsEveryOption) {
    Scratch s;
    auto r = e2e::panelhost({"serve", "--help"}, s);
    ASSERT_EQ(r.code, 0) << r.err;
    std::set<std::string> options = all_of(r.out, R"(\n  (--[a-z][a-z-]*))");
    options.erase("--help");
    ASSERT_FALSE(options.empty()) << r.out;

    std::set<std::string> documented;
    for (const auto& cells : docs::documented_table("docs/serve.md", "| Option | Meaning | Default |"))
        documented.merge(all_of(cells.at(0), R"((--[a-z][a-z-]*))"));
    EXPECT_EQ(documented, options) << "docs/serve.md, the table under Options";
}

}  // namespace
