// The time the backup read adds to a radwrite. Each iteration programs the
// simulated radio (paced at 9600 baud) twice, with --no-backup and with the
// backup, and compares the difference of the two wall times with the wire
// time of the backup read's own characters (a handshake, "G2", "G7" and its
// 2 x 6144 + 1 characters, "G9").
#include <benchmark/benchmark.h>

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "data/personality.h"
#include "sim/sim.h"

// Runs the simulated radio inside this process and radwrite as a child process that reaches it
// through the server's slave path. run_radwrite prepares the child's environment and arguments,
// waits for it and returns the elapsed time. The benchmark starts the server, makes a temporary
// backup folder, sums the times of both kinds of run, then stops the server, deletes the folder
// and turns the sums into averages.
extern char** environ;

namespace {

constexpr int BITS_PER_CHAR = 10;
constexpr int BAUD = 9600;
// Wake-up and prompt, "G2" and its 4, "G7" and its 2 x 6144 + 1, "G9".
constexpr double BACKUP_READ_CHARS = 1 + 1 + 2 + 4 + 2 + (2 * 6144 + 1) + 2;

// Runs radwrite with `options` before the file; its wall seconds, or -1.
double run_radwrite(const std::vector<std::string>& options, const char* device)
{
    // Drops inherited TQ_COM and TQ_PST settings, so the caller's own ports cannot redirect the
    // child away from `device`.
    std::vector<std::string> env_text;
    for (char** e = environ; *e != nullptr; ++e)
        if (std::strncmp(*e, "TQ_COM", 6) != 0 && std::strncmp(*e, "TQ_PST", 6) != 0)
            env_text.push_back(*e);
    env_text.push_back(std::string("TQ_COM1=") + device);
    // The pointers are taken once env_text is complete, because a later push_back could move the
    // strings they point into.
    std::vector<char*> envp;
    for (std::string& s : env_text)
        envp.push_back(s.data());
    envp.push_back(nullptr);
    std::vector<std::string> words = {"radwrite"};
    words.insert(words.end(), options.begin(), options.end());
    words.push_back(TQ_EXAMPLE_PATH);
    std::vector<char*> argv;
    for (std::string& w : words)
        argv.push_back(w.data());
    argv.push_back(nullptr);

    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
    posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
    // The clock starts after the argument lists are built and is read after waitpid, so the figure
    // covers process start, the run and exit.
    const auto start = std::chrono::steady_clock::now();
    pid_t pid = -1;
    const int spawned = posix_spawn(&pid, TQ_RADWRITE_PATH, &actions, nullptr, argv.data(), envp.data());
    posix_spawn_file_actions_destroy(&actions);
    // posix_spawn returns an error number directly, and zero means the child was started.
    if (spawned != 0)
        return -1;
    int status = 0;
    if (waitpid(pid, &status, 0) != pid || !WIFEXITED(status))
        return -1;
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

void BM_BackupReadAddedToRadwrite(benchmark::State& state)
{
    PersonalityFile pf;
    long got = 0;
    if (!personality_load(TQ_EXAMPLE_PATH, pf, &got) || got != PERS_SIZE) {
        state.SkipWithError("example personality missing");
        return;
    }
    uint8_t memory[SIM_MEMORY_SIZE];
    // The radio gets the type and range of the example personality that radwrite will send it.
    sim_factory_memory(memory, int(personality_byte(pf, PF_RADIO_TYPE)), personality_range(pf));
    SimOptions options;
    sim_default_options(&options);
    options.baud = BAUD;
    static SimServer server;
    if (!sim_server_open(&server, &options, memory) || !sim_server_start(&server)) {
        state.SkipWithError("simulated radio did not start");
        return;
    }
    // mkdtemp replaces the X characters in place, so this has to be a writable array.
    char dir[] = "/tmp/bench_keep.XXXXXX";
    if (mkdtemp(dir) == nullptr) {
        state.SkipWithError("no temporary directory");
        return;
    }

    double without = 0, with = 0;
    for (auto _ : state) {
        // Both runs name the same backup folder, so --no-backup is the one difference between
        // them.
        const double plain = run_radwrite({"--no-backup", "--backup-dir", dir}, server.slave_path);
        const double kept = run_radwrite({"--backup-dir", dir}, server.slave_path);
        if (plain < 0 || kept < 0) {
            state.SkipWithError("radwrite did not run");
            break;
        }
        // Only the run with the backup becomes the reported time; the plain run shows up in the
        // counters.
        state.SetIterationTime(kept);
        without += plain;
        with += kept;
    }
    sim_server_stop(&server);
    sim_server_close(&server);
    std::string clean = std::string("rm -rf '") + dir + "'";
    if (std::system(clean.c_str()) != 0)
        std::fprintf(stderr, "could not remove %s\n", dir);
    const double n = double(state.iterations());
    // 12301 characters of 10 bits at 9600 baud come to about 12.81 s.
    const double read_wire = BACKUP_READ_CHARS * BITS_PER_CHAR / BAUD;
    if (n > 0) {
        state.counters["without_s"] = without / n;
        state.counters["with_s"] = with / n;
        state.counters["added_s"] = (with - without) / n;
        state.counters["read_wire_s"] = read_wire;
        // Percentage by which the added time exceeds the wire time: 13.0 s added against 12.81 s
        // gives about 1.5.
        state.counters["added_over_read_wire_pct"] = ((with - without) / n / read_wire - 1.0) * 100.0;
    }
}
BENCHMARK(BM_BackupReadAddedToRadwrite)->Iterations(2)->UseManualTime()->Unit(benchmark::kSecond);

}  // namespace
