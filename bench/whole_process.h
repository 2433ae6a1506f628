// Peers run as whole processes, as one would run them: a command line
// through the shell in a folder, its wall time and its peak memory, and
// the machine's load average to print beside every figure.
#ifndef TALVENOR_BENCH_WHOLE_PROCESS_H
#define TALVENOR_BENCH_WHOLE_PROCESS_H

#include <fcntl.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <optional>
#include <string>
#include <vector>

namespace talvenor::bench {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

inline double since(Clock::time_point start) { return std::chrono::duration<double>(Clock::now() - start).count(); }

// The two sides of one round, the order turned each round: this side first
// in the odd rounds (the first, the third, ...), the peer first in the even
// ones, so that neither side always runs after the other and in what its
// run left (the caches it filled, its files still being written out).
// `round` counts from 0.
template <typename Ours, typename Peer>
void inTurn(int round, Ours &&ours, Peer &&peer) {
  if (round % 2 == 0) {
    ours();
    peer();
  } else {
    peer();
    ours();
  }
}

// The ratios of the pairs, this side's run over the peer's in the same
// round: their median holds where the machine's speed drifts between
// rounds. Empty when the two sides' runs do not pair.
inline std::vector<double> pairRatios(const std::vector<double> &ours, const std::vector<double> &peer) {
  std::vector<double> ratios;
  if (ours.size() != peer.size()) return ratios;
  for (size_t i = 0; i < ours.size(); ++i)
    if (peer[i] > 0) ratios.push_back(ours[i] / peer[i]);
  return ratios;
}

// A finished process: its wall time in seconds, its peak memory (the
// largest resident set of it and what it waited for, in KiB), its
// processor time and its page faults.
struct Finished {
  double seconds = 0;
  long peakKiB = 0;
  double cpuSeconds = 0;  // user and system time of it and what it waited for
  long minorFaults = 0;   // pages it touched first (or copied), of it and what it waited for
};

// Waits for a child started at `start`: its wall time and peak memory;
// nothing when it failed or was ended by a signal.
inline std::optional<Finished> finished(pid_t child, Clock::time_point start) {
  if (child < 0) return std::nullopt;
  int status = 0;
  rusage usage{};
  while (wait4(child, &status, 0, &usage) < 0)
    if (errno != EINTR) return std::nullopt;
  Finished done{since(start), usage.ru_maxrss,
                usage.ru_utime.tv_sec + usage.ru_stime.tv_sec + (usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e6,
                usage.ru_minflt};
  if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) return std::nullopt;
  return done;
}

// Runs a command line through the shell in a folder, its output thrown
// away (or written into `output`); nothing when it failed or ran past the
// timeout.
inline std::optional<Finished> runMeasured(const fs::path &folder, const std::string &line, int timeout = 600,
                                           const std::string &output = "/dev/null") {
  const std::string full = "cd '" + folder.string() + "' && exec timeout " + std::to_string(timeout) + " " + line +
                           " >'" + output + "' 2>&1";
  std::fflush(nullptr);
  const Clock::time_point start = Clock::now();
  const pid_t child = fork();
  if (child == 0) {
    execl("/bin/sh", "sh", "-c", full.c_str(), static_cast<char *>(nullptr));
    _exit(127);
  }
  return finished(child, start);
}

// Runs a program itself, no shell and no timer process between: for the
// processes whose start is what is timed. Its standard output and error go
// into `output`; `environment` (NAME=value words) is added to its
// environment; after `timeout` seconds it is ended.
inline std::optional<Finished> runDirect(const fs::path &folder, const std::vector<std::string> &words,
                                         const std::vector<std::string> &environment, const std::string &output,
                                         unsigned timeout = 60) {
  std::vector<char *> argv;
  for (const std::string &word : words) argv.push_back(const_cast<char *>(word.c_str()));
  argv.push_back(nullptr);
  std::fflush(nullptr);
  const Clock::time_point start = Clock::now();
  const pid_t child = fork();
  if (child == 0) {
    const int fd = open(output.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
    if (fd < 0 || chdir(folder.c_str()) != 0 || dup2(fd, 1) < 0 || dup2(fd, 2) < 0) _exit(126);
    for (const std::string &setting : environment) putenv(const_cast<char *>(setting.c_str()));
    alarm(timeout);
    execvp(argv[0], argv.data());
    _exit(127);
  }
  return finished(child, start);
}

// Runs a program itself as runDirect does, but spawned without a copy of
// this process's page tables: a forked child's copy is counted in its time,
// and it leaves every page of this process's heap to fault on this
// process's next write to it, which a benchmark's next bitmap pays for. No
// timeout: for programs that end by themselves.
inline std::optional<Finished> spawnDirect(const fs::path &folder, const std::vector<std::string> &words,
                                           const std::string &output) {
  std::vector<char *> argv;
  for (const std::string &word : words) argv.push_back(const_cast<char *>(word.c_str()));
  argv.push_back(nullptr);
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addchdir_np(&actions, folder.c_str());
  posix_spawn_file_actions_addopen(&actions, 1, output.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
  posix_spawn_file_actions_adddup2(&actions, 1, 2);
  std::fflush(nullptr);
  const Clock::time_point start = Clock::now();
  pid_t child = -1;
  const int failed = posix_spawnp(&child, argv[0], &actions, nullptr, argv.data(), environ);
  posix_spawn_file_actions_destroy(&actions);
  if (failed) return std::nullopt;
  return finished(child, start);
}

inline std::optional<double> runTimed(const fs::path &folder, const std::string &line, int timeout = 600) {
  if (auto done = runMeasured(folder, line, timeout)) return done->seconds;
  return std::nullopt;
}

inline bool installed(const char *program) {
  const std::string line = std::string("command -v ") + program + " >/dev/null 2>&1";
  return std::system(line.c_str()) == 0;
}

// The load average of the last minute, as /proc/loadavg says.
inline double loadAverage() {
  std::ifstream in("/proc/loadavg");
  double load = -1;
  in >> load;
  return load;
}

}  // namespace talvenor::bench

#endif
