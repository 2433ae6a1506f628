// A CUPS server of the test's own: cupsd started as root with its whole
// configuration in a folder of the test, listening only on a socket there,
// reached through CUPS_SERVER. It has two raw queues, "tvtest" (the default)
// and "tvreject" (which takes no jobs), whose device is a test backend in a
// private ServerBin: it stores each job's bytes, title and copies in the
// jobs folder. Given a printer description, a third queue "tvppd" on the
// same backend has it as its PPD, so cupsGetPPD answers it and CUPS filters
// PostScript jobs for it. Without root, cupsd or the user lp there is no
// server, and why says so.
#ifndef TALVENOR_DISP_TESTS_CUPS_FIXTURE_H
#define TALVENOR_DISP_TESTS_CUPS_FIXTURE_H

#include <cups/cups.h>
#include <pwd.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <optional>
#include <string>
#include <thread>

#include "disp_fixture.h"

class PrivateCups {
 public:
  explicit PrivateCups(const std::filesystem::path &folder, const std::filesystem::path &ppd = {})
      : root_(folder / "cups"), ppd_(ppd) {
    namespace fs = std::filesystem;
    if (geteuid() != 0) {
      why = "cupsd runs only as root";
      return;
    }
    if (!fs::exists("/usr/sbin/cupsd") || !fs::exists("/usr/lib/cups/daemon/cups-exec")) {
      why = "no cupsd (Debian's cups-daemon)";
      return;
    }
    if (!getpwnam("lp")) {
      why = "no user lp to run cupsd's jobs";
      return;
    }
    lay();
    start();
  }
  ~PrivateCups() {
    if (pid_ > 0) {
      kill(pid_, SIGTERM);
      waitpid(pid_, nullptr, 0);
    }
    cups_.reset();
    cupsSetServer(nullptr);
  }
  PrivateCups(const PrivateCups &) = delete;
  PrivateCups &operator=(const PrivateCups &) = delete;

  bool running() const { return why.empty(); }
  std::filesystem::path jobs() const { return root_ / "jobs"; }
  std::filesystem::path log() const { return root_ / "log" / "error_log"; }

  // The job the backend stored under the number CUPS gave it, once it is
  // complete: its title, copies and bytes. Waits 30 seconds at most.
  struct Job {
    std::string title, copies, data;
  };
  std::optional<Job> job(int number) const {
    const auto info = jobs() / ("job" + std::to_string(number) + ".info");
    for (int i = 0; i < 300 && !std::filesystem::exists(info); ++i)
      std::this_thread::sleep_for(std::chrono::milliseconds(100));
    if (!std::filesystem::exists(info)) return std::nullopt;
    Job out;
    std::ifstream in(info);
    std::getline(in, out.title);
    std::getline(in, out.copies);
    std::ifstream data(jobs() / ("job" + std::to_string(number) + ".data"), std::ios::binary);
    out.data.assign(std::istreambuf_iterator<char>(data), std::istreambuf_iterator<char>());
    return out;
  }

  std::string why;

 private:
  static void write(const std::filesystem::path &file, const std::string &text) { std::ofstream(file) << text; }

  void lay() {
    namespace fs = std::filesystem;
    // cupsd and its jobs go through every folder above their own.
    for (fs::path p = root_.parent_path(); p != p.root_path() && p.string().size() > 4; p = p.parent_path())
      if (p.string().rfind("/tmp/", 0) == 0) fs::permissions(p, fs::perms(0755));
    for (const char *folder : {"conf", "spool", "cache", "state", "log", "jobs", "bin/backend"})
      fs::create_directories(root_ / folder);
    for (const char *folder : {"daemon", "filter", "notifier", "cgi-bin", "monitor"})
      if (fs::exists(fs::path("/usr/lib/cups") / folder))
        fs::create_directory_symlink(fs::path("/usr/lib/cups") / folder, root_ / "bin" / folder);
    const std::string r = root_.string();
    write(root_ / "conf" / "cupsd.conf",
          "Listen " + r +
              "/cups.sock\nLogLevel debug\nBrowsing No\nWebInterface No\nDefaultAuthType None\n"
              "<Location />\nOrder allow,deny\nAllow all\n</Location>\n"
              "<Policy default>\n<Limit All>\nOrder deny,allow\n</Limit>\n</Policy>\n");
    write(root_ / "conf" / "cups-files.conf",
          "User lp\nGroup lp\nServerRoot " + r + "/conf\nServerBin " + r + "/bin\nRequestRoot " + r +
              "/spool\nCacheDir " + r + "/cache\nStateDir " + r + "/state\nTempDir " + r + "/spool\nErrorLog " + r +
              "/log/error_log\nAccessLog " + r + "/log/access_log\nPageLog " + r + "/log/page_log\n");
    const std::string queue = "DeviceURI tvtest:/\nState Idle\nShared No\nOpPolicy default\n";
    write(root_ / "conf" / "printers.conf",
          "<DefaultPrinter tvtest>\nInfo Test queue\nAccepting Yes\n" + queue +
              "</DefaultPrinter>\n<Printer tvreject>\nAccepting No\n" + queue + "</Printer>\n" +
              (ppd_.empty() ? std::string() : "<Printer tvppd>\nAccepting Yes\n" + queue + "</Printer>\n"));
    if (!ppd_.empty()) {
      fs::create_directories(root_ / "conf" / "ppd");
      fs::copy_file(ppd_, root_ / "conf" / "ppd" / "tvppd.ppd");
    }
    // A backend only its owner reads runs as root, so the jobs folder may
    // stay root's.
    const fs::path backend = root_ / "bin" / "backend" / "tvtest";
    write(backend,
          "#!/bin/sh\n[ $# -eq 0 ] && { echo 'direct tvtest \"Unknown\" \"Test backend\"'; exit 0; }\n"
          "out=" +
              r +
              "/jobs/job$1\n"
              "if [ -n \"$6\" ]; then cat \"$6\" > \"$out.part\"; else cat > \"$out.part\"; fi\n"
              "mv \"$out.part\" \"$out.data\"\nprintf '%s\\n%s\\n' \"$3\" \"$4\" > \"$out.tmp\"\n"
              "mv \"$out.tmp\" \"$out.info\"\nexit 0\n");
    fs::permissions(backend, fs::perms(0700));
  }

  // Waits 30 seconds at most for the socket to take connections.
  void start() {
    const std::string conf = (root_ / "conf" / "cupsd.conf").string();
    const std::string files = (root_ / "conf" / "cups-files.conf").string();
    pid_ = fork();
    if (pid_ == 0) {
      execl("/usr/sbin/cupsd", "cupsd", "-f", "-c", conf.c_str(), "-s", files.c_str(), static_cast<char *>(nullptr));
      _exit(127);
    }
    if (pid_ < 0) {
      why = "cannot start cupsd";
      return;
    }
    const std::string socket = (root_ / "cups.sock").string();
    for (int i = 0; i < 300 && !answers(socket); ++i) {
      if (waitpid(pid_, nullptr, WNOHANG) == pid_) {
        pid_ = -1;
        why = "cupsd stopped at its start; see " + log().string();
        return;
      }
      std::this_thread::sleep_for(std::chrono::milliseconds(100));
    }
    if (!answers(socket)) {
      why = "cupsd does not answer on its socket";
      return;
    }
    cups_.emplace("CUPS_SERVER", socket);
    cupsSetServer(nullptr);
  }

  static bool answers(const std::string &path) {
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    if (path.size() >= sizeof address.sun_path) return false;
    std::memcpy(address.sun_path, path.c_str(), path.size() + 1);
    const int fd = socket(AF_UNIX, SOCK_STREAM, 0);
    const bool ok = fd >= 0 && connect(fd, reinterpret_cast<sockaddr *>(&address), sizeof address) == 0;
    if (fd >= 0) close(fd);
    return ok;
  }

  std::filesystem::path root_, ppd_;
  pid_t pid_ = -1;
  std::optional<ScopedVariable> cups_;
};

#endif
