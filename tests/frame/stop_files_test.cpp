// The files a stop removes (Ctrl-C, a request to end): the temporary files of
// outputs not yet complete. A command writes a handful at once and the table
// has room to spare; one more than it holds is refused, never written past
// it, and every file named is gone once the stop has ended the process.
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>
#include <string>
#include <vector>

#include "panelhost/core/system.h"

namespace {

namespace fs = std::filesystem;

TEST(StopFiles, AStopRemovesEveryFileNamedAndOneTooManyIsRefused) {
    const fs::path dir = fs::temp_directory_path() / ("stop-files-" + std::to_string(::getpid()));
    fs::create_directories(dir);
    const int room = 16;   // the outputs a command can have at once, with room to spare
    pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        // Exit codes say what went wrong: 10 + n, the n-th file refused; 40,
        // one past the table taken; 41, a slot let go not taken again.
        std::vector<int> ids;
        for (int n = 0; n < room; ++n) {
            std::string path = (dir / ("output-" + std::to_string(n) + ".partial")).string();
            std::ofstream(path) << "half written\n";
            int id = panelhost::sys::remove_on_stop(path);
            if (id < 0)
                ::_exit(10 + n);
            ids.push_back(id);
        }
        if (panelhost::sys::remove_on_stop((dir / "one-too-many.partial").string()) != -1)
            ::_exit(40);
        panelhost::sys::forget_on_stop(ids[3]);
        std::ofstream((dir / "again.partial").string()) << "half written\n";
        if (panelhost::sys::remove_on_stop((dir / "again.partial").string()) != ids[3])
            ::_exit(41);
        std::ofstream((dir / "output-3.partial").string()) << "finished: no longer removed\n";
        ::raise(SIGTERM);
        ::_exit(50);
    }
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFSIGNALED(status)) << "exit code " << WEXITSTATUS(status);
    EXPECT_EQ(WTERMSIG(status), SIGTERM);
    std::vector<std::string> left;
    for (const auto& f : fs::directory_iterator(dir))
        left.push_back(f.path().filename().string());
    EXPECT_EQ(left, std::vector<std::string>{"output-3.partial"});
    fs::remove_all(dir);
}

}  // namespace
