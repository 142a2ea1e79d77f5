// host/ is the simulator's interface: the records and services both sides
// share. It must know nothing of the module that fills the records (its
// gauge list, its variables) nor of the host that reads them, or a change to
// a gauge would change what the simulator is told it reads.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>

namespace {

namespace fs = std::filesystem;

TEST(IncludeRules, TheSimulatorsInterfaceIncludesOnlyItself) {
    const fs::path host = fs::path(COCKPIT_SOURCE_DIR) / "host";
    ASSERT_TRUE(fs::is_directory(host)) << host;
    unsigned files = 0;
    for (const auto& entry : fs::directory_iterator(host)) {
        if (!entry.is_regular_file())
            continue;
        ++files;
        std::ifstream in(entry.path());
        std::string line;
        for (unsigned n = 1; std::getline(in, line); ++n) {
            const auto at = line.find("#include \"");
            if (at == std::string::npos)
                continue;
            const std::string target = line.substr(at + 10, line.find('"', at + 10) - (at + 10));
            EXPECT_EQ(target.rfind("host/", 0), 0u)
                << "host/" << entry.path().filename().string() << ":" << n << " includes " << target
                << "; host/ may include only host/ (move what it needs into host/)";
        }
    }
    EXPECT_GT(files, 0u) << "no files read in " << host;
}

}  // namespace
