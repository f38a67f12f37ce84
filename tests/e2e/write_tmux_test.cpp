// radwrite on a real terminal: tmux runs it against radsim, paced, and the
// screen is read back with capture-pane while the transfers run.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "tests/writer/fixture.h"

extern char** environ;

namespace {

std::string shell(const std::string& command)
{
    std::string out;
    FILE* p = popen(command.c_str(), "r");
    if (p == nullptr)
        return out;
    char buffer[4096];
    size_t n;
    while ((n = fread(buffer, 1, sizeof buffer, p)) > 0)
        out.append(buffer, n);
    pclose(p);
    return out;
}

template <typename F>
bool wait_for(F done, int seconds = 20)
{
    auto until = std::chrono::steady_clock::now() + std::chrono::seconds(seconds);
    while (std::chrono::steady_clock::now() < until) {
        if (done())
            return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    return false;
}

class RadwriteInTmux : public ::testing::Test {
protected:
    std::string dir, socket, bin;
    pid_t radsim = -1;

    void SetUp() override
    {
        if (shell("command -v tmux").empty())
            GTEST_SKIP() << "tmux is not installed";
        const char* b = std::getenv("TQ_BIN_DIR");
        ASSERT_NE(b, nullptr);
        bin = b;
        dir = "/tmp/radwrite_tmux_" + std::to_string(getpid());
        mkdir(dir.c_str(), 0700);
        socket = "radwrite_test_" + std::to_string(getpid());

        // Faster than a real cable, slow enough for the read-back to take
        // a few seconds.
        std::string program = bin + "/radsim", link = dir + "/com1";
        std::vector<std::string> args = {program, "--factory", "1,1", "--baud", "38400",
                                         "--link", link,        dir + "/radio.img"};
        std::vector<char*> argv;
        for (std::string& a : args)
            argv.push_back(a.data());
        argv.push_back(nullptr);
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
        int spawned = posix_spawn(&radsim, program.c_str(), &actions, nullptr, argv.data(), environ);
        posix_spawn_file_actions_destroy(&actions);
        ASSERT_EQ(spawned, 0);
        ASSERT_TRUE(wait_for([&] { return access(link.c_str(), F_OK) == 0; })) << "radsim did not start";

        PersonalityFile pf;
        fixture::personality(pf, 1, 1);
        for (int c = 1; c <= 20; c++)
            fixture::channel(pf, 1, c, 150.0 + 0.5 * c, 150.0 + 0.5 * c);
        FILE* f = std::fopen((dir + "/radio.tqp").c_str(), "wb");
        ASSERT_NE(f, nullptr);
        ASSERT_EQ(std::fwrite(personality_bytes(pf), 1, PERS_SIZE, f), size_t(PERS_SIZE));
        std::fclose(f);
    }

    void TearDown() override
    {
        if (!socket.empty())
            shell("tmux -L " + socket + " kill-server 2>/dev/null");
        if (radsim > 0) {
            kill(radsim, SIGTERM);
            int status;
            waitpid(radsim, &status, 0);
        }
        if (!dir.empty())
            shell("rm -rf '" + dir + "'");
    }

    std::string screen() { return shell("tmux -L " + socket + " capture-pane -p 2>/dev/null"); }
};

TEST_F(RadwriteInTmux, StandByBoxShowsTheReadBackProgress)
{
    std::string command = "cd '" + dir + "' && TQ_COM1='" + dir + "/com1' '" + bin +
                          "/radwrite' radio.tqp 2>stderr.out; touch finished; sleep 60";
    shell("tmux -L " + socket + " new-session -d -x 80 -y 25 \"" + command + "\"");

    // Percentages seen in the box while "Verifying write" is up.
    std::vector<int> seen;
    std::string finished = dir + "/finished";
    ASSERT_TRUE(wait_for([&] {
        std::istringstream rows(screen());
        std::string row;
        bool verifying = false;
        while (std::getline(rows, row)) {
            if (row.find("Verifying write") != std::string::npos)
                verifying = true;
            size_t percent = row.find('%');
            if (verifying && percent != std::string::npos && percent >= 3) {
                int value = std::atoi(row.substr(percent - 3, 3).c_str());
                if (seen.empty() || seen.back() != value)
                    seen.push_back(value);
            }
        }
        return access(finished.c_str(), F_OK) == 0;
    }, 60)) << "radwrite did not end";

    ASSERT_GE(seen.size(), 3u) << "progress seen: " << seen.size();
    for (size_t i = 1; i < seen.size(); i++)
        EXPECT_GT(seen[i], seen[i - 1]);

    // The screen is back as before and the outcome is on standard error.
    EXPECT_EQ(screen().find("Please Stand By."), std::string::npos) << screen();
    std::string err = shell("cat '" + dir + "/stderr.out'");
    EXPECT_NE(err.find("radwrite: radio.tqp: written to the radio and verified"), std::string::npos) << err;
}

}  // namespace

namespace {

TEST_F(RadwriteInTmux, SmallTerminalEndsBeforeTheRadio)
{
    std::string command = "cd '" + dir + "' && TQ_COM1='" + dir + "/com1' '" + bin +
                          "/radwrite' radio.tqp 2>stderr.out; touch finished; sleep 60";
    shell("tmux -L " + socket + " new-session -d -x 60 -y 20 \"" + command + "\"");
    std::string finished = dir + "/finished";
    ASSERT_TRUE(wait_for([&] { return access(finished.c_str(), F_OK) == 0; })) << "radwrite did not end";
    std::string err = shell("cat '" + dir + "/stderr.out'");
    EXPECT_NE(err.find("radwrite: the screen cannot be used; nothing written"), std::string::npos) << err;
    EXPECT_EQ(err.find("Beginning radio handshake sequence."), std::string::npos) << err;
}

}  // namespace
