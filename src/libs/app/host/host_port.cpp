// Outside commands: the per-user command port that a second launch (or any
// program of the same user) sends open, print, quit and do-script requests
// to, and the quit signals. Both are watched by the loop and handled on its
// thread.
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <string>

#include "TalvenorApp.h"
#include "host_internal.h"

namespace talvenor::host {

namespace {

// Turns bytes arriving on a Unix stream socket into events for the application and sends back a
// status and a text. OpenCommandPort starts the listener; onConnect checks the peer's user and
// watches the connection; onReadable gathers bytes until `complete` finds a whole frame, which
// handleRequest passes to Deliver. endConnection then writes the answer and closes, so a
// connection carries one request. SendCommandRequest is the other end and shares the framing.
// Signals take their own path: the handler writes a byte to a pipe, and the loop turns it into a
// quit event. Opening the port and catching signals both need Current() to be set.
constexpr char kRequestMagic[4] = {'T', 'V', 'R', 'Q'};
constexpr char kAnswerMagic[4] = {'T', 'V', 'A', 'N'};
constexpr size_t kHeaderSize = 12;
constexpr size_t kMaxConnections = 8;
constexpr int kClientTimeoutSeconds = 5;
constexpr int kAnswerWriteTimeoutMs = 1000;
constexpr int16_t kBigEndian = 2;

struct Connection {
  int fd = -1;
  std::vector<char> received;
};

// `fd` is -1 while the port is closed. `inode` remembers which socket file was created here, so
// that closing does not delete a file that has since taken the same path.
struct Port {
  int fd = -1;
  char path[kPortPathSize] = {};
  ino_t inode = 0;
  std::vector<Connection> connections;  // oldest first
};

struct Answer {
  int32_t status = kStatusOk;
  std::string text;
};

// Overrides that hold until changed again; commandFolder, OpenCommandPort and onConnect read them
// at each use. An empty `folder` selects the normal per-user location.
struct TestSetup {
  std::string folder;
  bool worldAccessible = false;
  uid_t peerUser = static_cast<uid_t>(-1);  // none: the user we run as
};

Port &port() {
  static Port instance;
  return instance;
}

TestSetup &testSetup() {
  static TestSetup instance;
  return instance;
}

// Read end first, write end second. A read end of -1 also serves as the record that quit signals
// are not being caught.
int signalPipe[2] = {-1, -1};
struct sigaction previousActions[3];
constexpr int kQuitSignals[3] = {SIGTERM, SIGINT, SIGHUP};

uint32_t readWord(const char *bytes) { return OS_MakeNativeLongBuffer(bytes, kBigEndian); }
void writeWord(char *bytes, uint32_t value) { OS_MakeForeignLongBuffer(bytes, value, kBigEndian); }

void closeQuietly(int fd) {
  if (fd >= 0) ::close(fd);
}

// ---------------------------------------------------------------- the folder

// A folder we may trust with the socket: a real folder (not a link), ours,
// and closed to everybody else unless a test asked otherwise.
bool trustedFolder(const char *path, bool worldAccessible) {
  // An existing folder is accepted at this point, but it still has to pass the checks on type,
  // owner and mode below.
  if (::mkdir(path, worldAccessible ? 0777 : 0700) != 0 && errno != EEXIST) return false;
  // The umask may have removed bits from the mode given to mkdir, so the wide mode is set again
  // explicitly.
  if (worldAccessible) ::chmod(path, 0777);
  struct stat info {};
  if (::lstat(path, &info) != 0 || !S_ISDIR(info.st_mode) || info.st_uid != ::geteuid()) return false;
  // The mask covers all group and other bits: 0700 passes, while 0755 leaves 055 and is refused.
  if (!worldAccessible && (info.st_mode & 077) != 0) {
    TV_dprintf(globalah, "host: command folder %s is open to other users; not used\n", path);
    return false;
  }
  return true;
}

bool commandFolder(std::span<char> out, bool &worldAccessible) {
  const TestSetup &test = testSetup();
  worldAccessible = test.worldAccessible;
  if (!test.folder.empty()) {
    if (test.folder.size() >= out.size()) return false;
    std::ranges::copy(test.folder, out.begin());
    out[test.folder.size()] = 0;
    return trustedFolder(out.data(), worldAccessible);
  }
  const char *runtime = std::getenv("XDG_RUNTIME_DIR");
  if (runtime && runtime[0] == '/') {
    const size_t length = std::strlen(runtime);
    // `sizeof` counts the ending zero. With "/run/user/1000", 14 + 10 = 24 bytes are needed: 23
    // characters and the zero.
    if (length + sizeof "/talvenor" > out.size()) return false;
    std::copy_n(runtime, length, out.data());
    std::copy_n("/talvenor", sizeof "/talvenor", out.data() + length);
  } else {
    // Used when XDG_RUNTIME_DIR is unset or not absolute. The user id in the name keeps users
    // apart in the shared /tmp.
    TV_sprintf(out.data(), static_cast<int32_t>(out.size()), "/tmp/talvenor-%u", static_cast<unsigned>(::geteuid()));
  }
  return trustedFolder(out.data(), worldAccessible);
}

// The port name as a file name: characters outside [A-Za-z0-9._-] become '_'.
std::string cleanPortName(const char *name) {
  // A slash becomes '_' too, so the name cannot lead into another folder. Different names can end
  // up equal: "a b" and "a_b" give the same socket, as do long names that differ only after the
  // cut.
  std::string clean;
  for (const char *c = name; *c && clean.size() < APPTEXT_PORTNAME - 1; ++c) {
    const bool safe = (*c >= 'A' && *c <= 'Z') || (*c >= 'a' && *c <= 'z') || (*c >= '0' && *c <= '9') || *c == '.' ||
                      *c == '_' || *c == '-';
    clean += safe ? *c : '_';
  }
  return clean;
}

bool socketAddress(const char *portName, sockaddr_un &address) {
  address = {};
  address.sun_family = AF_UNIX;
  return CommandPortPath(portName, address.sun_path, sizeof address.sun_path);
}

// ---------------------------------------------------------------- requests

// Splits the zero-ended paths of an open or print request; bad ones are skipped.
bool splitPaths(std::string_view payload, std::vector<const char *> &paths) {
  // The last byte must be zero, so the search below finds an end for each path, and the stored
  // pointers can be used as C strings. They point into the payload and last only as long as it
  // does.
  if (payload.empty() || payload.back() != 0) return false;
  while (!payload.empty()) {
    const size_t length = payload.find('\0');
    std::string_view path = payload.substr(0, length);
    if (path.size() >= kRequestPathSize)
      TV_dprintf(globalah, "host: a path of %u bytes does not fit; skipped\n", static_cast<unsigned>(path.size()));
    else if (!path.empty() && path.front() == '/')
      paths.push_back(path.data());
    else if (!path.empty())
      TV_dprintf(globalah, "host: relative path skipped\n");
    // Takes the path and its zero. For "/a\0b\0" the first round keeps "/a" and drops 3 bytes; the
    // second skips "b" as relative.
    payload.remove_prefix(length + 1);
  }
  return true;
}

Answer refuse(const char *why) {
  TV_dprintf(globalah, "host: outside request refused: %s\n", why);
  return {kStatusBadRequest, why};
}

// Runs on the loop's thread and returns only after Deliver does. `kind` comes straight from the
// frame header, so values outside the enum are expected and end in the default case.
Answer handleRequest(uint32_t kind, std::string_view payload) {
  Event event;
  std::vector<const char *> paths;
  std::vector<char> reply;
  switch (static_cast<RequestKind>(kind)) {
    case RequestKind::Open:
    case RequestKind::Print:
      if (!splitPaths(payload, paths)) return refuse("paths must each end with a zero byte");
      event.kind =
          static_cast<RequestKind>(kind) == RequestKind::Open ? EventKind::OpenDocuments : EventKind::PrintDocuments;
      event.paths = paths.data();
      event.pathCount = static_cast<uint32_t>(paths.size());
      // Nothing usable was left, either because every path was skipped or because all were empty.
      // The request still counts as successful, but no event is delivered.
      if (paths.empty()) return {};
      break;
    case RequestKind::Quit:
      if (!payload.empty()) return refuse("a quit request carries nothing");
      event.kind = EventKind::Quit;
      break;
    case RequestKind::Script:
      // A zero byte would end the script early for code that treats it as a C string. The text has
      // no ending zero of its own here, so `textLength` sets its end.
      if (payload.find('\0') != std::string_view::npos) return refuse("script text with a zero byte");
      event.kind = EventKind::DoScript;
      event.text = payload.data();
      event.textLength = payload.size();
      reply.assign(kReplySize, 0);
      event.reply = reply.data();
      event.replySize = reply.size();
      break;
    default: return refuse("unknown request kind");
  }
  // The event only borrows `paths`, `payload` and `reply`. None of them is kept alive by this
  // function after it returns, so a handler must copy whatever it needs later.
  Deliver(event);
  // The text, whatever the framework may have left there, is re-terminated and
  // cut after its last whole character before it goes out.
  Answer answer{event.status, {}};
  if (!reply.empty()) {
    reply.back() = 0;
    std::vector<char> clean(kReplySize);
    CopyText(clean, reply.data());
    answer.text = clean.data();
  }
  return answer;
}

// ---------------------------------------------------------------- the wire

bool writeAll(int fd, const char *data, size_t length) {
  while (length > 0) {
    const ssize_t written = ::send(fd, data, length, MSG_NOSIGNAL);
    if (written > 0) {
      data += written;
      length -= static_cast<size_t>(written);
    } else if (written < 0 && errno == EAGAIN) {
      // The socket's buffer is full. Each wait is limited separately, so a peer that keeps reading
      // slowly can hold the caller longer than one timeout in total.
      pollfd ready{fd, POLLOUT, 0};
      if (::poll(&ready, 1, kAnswerWriteTimeoutMs) <= 0) return false;
    } else if (written < 0 && errno == EINTR) {
      continue;
    } else {
      return false;
    }
  }
  return true;
}

// Fails on end of stream as well as on errors. A receive timeout set on the socket shows up as
// EAGAIN and fails too, which is what limits the client's wait.
bool readAll(int fd, char *data, size_t length) {
  while (length > 0) {
    const ssize_t got = ::recv(fd, data, length, 0);
    if (got > 0) {
      data += got;
      length -= static_cast<size_t>(got);
    } else if (got < 0 && errno == EINTR) {
      continue;
    } else {
      return false;
    }
  }
  return true;
}

// Lays out 4 magic bytes, a word at offset 4 (request kind or answer status), the body length at
// offset 8 and the body from offset 12. A quit request is therefore just the 12-byte header.
std::vector<char> frame(const char magic[4], uint32_t word, std::string_view body) {
  std::vector<char> bytes(kHeaderSize + body.size());
  std::copy_n(magic, 4, bytes.data());
  writeWord(bytes.data() + 4, word);
  writeWord(bytes.data() + 8, static_cast<uint32_t>(body.size()));
  std::ranges::copy(body, bytes.begin() + kHeaderSize);
  return bytes;
}

void answerAndClose(int fd, const Answer &answer) {
  const std::vector<char> bytes = frame(kAnswerMagic, static_cast<uint32_t>(answer.status), answer.text);
  writeAll(fd, bytes.data(), bytes.size());
  ::close(fd);
}

void endConnection(Connection connection, const Answer *answer) {
  // The watch must end before the close: the system may give the same descriptor number to the
  // next file opened, and an old watch would then refer to that.
  Current()->unwatch(connection.fd);
  if (answer)
    answerAndClose(connection.fd, *answer);
  else
    ::close(connection.fd);
}

// What the bytes received so far ask for: nothing yet (false), or a finished
// request or a refusal in `answer`.
bool complete(const std::vector<char> &received, Answer &answer) {
  if (received.size() < kHeaderSize) return false;
  if (!std::equal(kRequestMagic, kRequestMagic + 4, received.begin())) {
    answer = refuse("not a request");
    return true;
  }
  // The length is checked against the limit before anything waits for that many bytes, so an
  // oversized request is refused from its header alone.
  const uint32_t length = readWord(received.data() + 8);
  if (length > kMaxRequestPayload) {
    answer = refuse("request too large");
    return true;
  }
  // For a 3-byte payload the frame is 15 bytes: 14 keep waiting, 15 are handled, and 16 are
  // refused because a connection holds a single request.
  if (received.size() < kHeaderSize + length) return false;
  if (received.size() > kHeaderSize + length) {
    answer = refuse("bytes after the request");
    return true;
  }
  // The request is carried out here, not just recognised. Calling this again with the same bytes
  // would deliver the event twice.
  answer = handleRequest(readWord(received.data() + 4), {received.data() + kHeaderSize, length});
  return true;
}

void onReadable(int fd, void *) {
  auto &connections = port().connections;
  auto found = std::ranges::find(connections, fd, &Connection::fd);
  // While a request is being handled its descriptor is still watched but already off the list. If
  // the handler runs a nested loop, this return keeps the same request from being taken up again.
  if (found == connections.end()) return;
  char chunk[4096];
  for (;;) {
    const ssize_t got = ::recv(fd, chunk, sizeof chunk, MSG_DONTWAIT);
    if (got > 0) {
      // Never hold more than the largest request and one chunk.
      if (found->received.size() <= kHeaderSize + kMaxRequestPayload)
        found->received.insert(found->received.end(), chunk, chunk + got);
      // Bytes beyond the limit are read and dropped so that the socket still drains. The stored
      // size is then already above the largest valid frame, so `complete` is sure to refuse it.
      continue;
    }
    if (got < 0 && errno == EINTR) continue;
    // EAGAIN only means that no more data is waiting now. The result is used after `complete` has
    // been asked, so a client that ends its sending side right after a whole request still gets
    // its answer.
    const bool closed = got == 0 || (errno != EAGAIN && errno != EWOULDBLOCK);
    // The connection leaves the list before the framework sees the request:
    // a handler that runs a loop of its own may meet new connections.
    Connection connection = std::move(*found);
    connections.erase(found);
    Answer answer;
    if (complete(connection.received, answer)) {
      endConnection(std::move(connection), &answer);
    } else if (closed) {
      Answer truncated = refuse("request cut short");
      endConnection(std::move(connection), &truncated);
    } else {
      // An unfinished connection goes to the back of the list. The front is thus the one that has
      // gone longest without activity, and onConnect drops that one first.
      connections.push_back(std::move(connection));
    }
    return;
  }
}

void onConnect(int listener, void *) {
  // Accepts until the queue is empty; the listener is non-blocking, so accept4 then fails and ends
  // the loop.
  for (;;) {
    const int fd = ::accept4(listener, nullptr, nullptr, SOCK_NONBLOCK | SOCK_CLOEXEC);
    if (fd < 0) {
      if (errno == EINTR) continue;
      return;
    }
    const uid_t expected = testSetup().peerUser;
    if (!PeerRunsAs(fd, expected == static_cast<uid_t>(-1) ? ::geteuid() : expected)) {
      TV_dprintf(globalah, "host: a connection from another user was refused\n");
      ::close(fd);
      continue;
    }
    auto &connections = port().connections;
    // With eight unfinished connections, a ninth pushes out the front one, which is closed without
    // an answer. Idle clients therefore cannot keep new ones out.
    if (connections.size() >= kMaxConnections) {
      Connection oldest = std::move(connections.front());
      connections.erase(connections.begin());
      endConnection(std::move(oldest), nullptr);
    }
    connections.push_back({fd, {}});
    Current()->watch(fd, onReadable, nullptr);
  }
}

// Whether a program already listens at the address.
bool listening(const sockaddr_un &address) {
  // Connecting is the test: a socket file left behind by a program that has ended refuses the
  // connection. A running instance sees the probe as a connection closed without a request.
  const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
  if (fd < 0) return false;
  const bool connected = ::connect(fd, reinterpret_cast<const sockaddr *>(&address), sizeof address) == 0;
  ::close(fd);
  return connected;
}

// Clears the way for the socket: a stale socket of ours goes; anything else stays and fails.
bool clearSocketPath(const sockaddr_un &address) {
  struct stat info {};
  if (::lstat(address.sun_path, &info) != 0) return errno == ENOENT;
  if (!S_ISSOCK(info.st_mode) || info.st_uid != ::geteuid()) {
    TV_dprintf(globalah, "host: %s is not our socket; the command port stays closed\n", address.sun_path);
    return false;
  }
  if (listening(address)) return false;
  return ::unlink(address.sun_path) == 0;
}

// Runs in signal context, where only async-signal-safe calls such as write are allowed, so the
// event is left to onSignalPipe. errno is restored because the interrupted code may be about to
// read it. The pipe is non-blocking, so a full one loses the byte instead of hanging the process.
void onSignal(int signal) {
  const int saved = errno;
  const char byte = static_cast<char>(signal);
  [[maybe_unused]] const ssize_t written = ::write(signalPipe[1], &byte, 1);
  errno = saved;
}

void onSignalPipe(int fd, void *) {
  char signals[16];
  ssize_t got;
  // Reads until the non-blocking pipe is empty. Each byte is a signal number and becomes a quit
  // event of its own.
  while ((got = ::read(fd, signals, sizeof signals)) > 0) {
    for (ssize_t i = 0; i < got; ++i) {
      Event event;
      event.kind = EventKind::Quit;
      event.signal = signals[i];
      Deliver(event);
    }
  }
}

}  // namespace

// Also creates the command folder if it does not exist, for the sending side as well as for the
// listener. `path` is left as an empty string when the folder is refused or the result does not
// fit.
bool CommandPortPath(const char *portName, char *path, size_t size) {
  if (!portName || !*portName || !path || size == 0) return false;
  path[0] = 0;
  char folder[kPortPathSize];
  bool worldAccessible = false;
  if (!commandFolder(folder, worldAccessible)) return false;
  const std::string name = cleanPortName(portName);
  const size_t folderLength = std::strlen(folder);
  // Counts folder, slash, name, ".sock" and the ending zero: a 23-character folder and the name
  // "main" need 23 + 1 + 4 + 6 = 34 bytes.
  const size_t needed = folderLength + 1 + name.size() + sizeof ".sock";
  if (needed > size || needed > kPortPathSize) return false;  // a cut path would name another socket
  char *end = std::copy_n(folder, folderLength, path);
  *end++ = '/';
  end = std::ranges::copy(name, end).out;
  std::copy_n(".sock", sizeof ".sock", end);
  return true;
}

bool OpenCommandPort(const char *portName) {
  if (!Current()) return false;
  // There is one port per process, so opening a second name closes the first, and the first stays
  // closed if the new one fails.
  CloseCommandPort();
  sockaddr_un address;
  if (!socketAddress(portName, address) || !clearSocketPath(address)) return false;
  const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
  if (fd < 0) return false;
  struct stat info {};
  const bool worldAccessible = testSetup().worldAccessible;
  // The mode is set between bind and listen, so nobody can connect before the final permissions
  // are in place. The lstat then records the inode that CloseCommandPort compares.
  if (::bind(fd, reinterpret_cast<const sockaddr *>(&address), sizeof address) != 0 ||
      ::chmod(address.sun_path, worldAccessible ? 0666 : 0600) != 0 || ::listen(fd, SOMAXCONN) != 0 ||
      ::lstat(address.sun_path, &info) != 0) {
    ::close(fd);
    return false;
  }
  Port &p = port();
  p.fd = fd;
  p.inode = info.st_ino;
  std::copy_n(address.sun_path, sizeof p.path, p.path);
  Current()->watch(fd, onConnect, nullptr);
  return true;
}

void CloseCommandPort() {
  Port &p = port();
  // Unfinished connections are closed without an answer. Each leaves the list before its
  // descriptor is closed, so no entry refers to a closed one.
  while (!p.connections.empty()) {
    Connection connection = std::move(p.connections.back());
    p.connections.pop_back();
    if (Current()) Current()->unwatch(connection.fd);
    ::close(connection.fd);
  }
  if (p.fd < 0) return;
  if (Current()) Current()->unwatch(p.fd);
  ::close(p.fd);
  // Only our own socket goes: another instance may have replaced it.
  struct stat info {};
  if (::lstat(p.path, &info) == 0 && info.st_ino == p.inode) ::unlink(p.path);
  p.fd = -1;
  p.path[0] = 0;
}

// Blocks the calling thread. It must not be called from the loop's thread for the port that loop
// serves: nothing would accept the request until the timeout. kStatusUnavailable does not prove
// that nothing happened, since a script that runs longer than the receive timeout gives the same
// result.
int32_t SendCommandRequest(const char *portName, RequestKind kind, const void *payload, uint32_t length, char *reply,
                           size_t replySize) {
  if (reply && replySize) reply[0] = 0;
  if (length > kMaxRequestPayload || (!payload && length)) return kStatusBadRequest;
  sockaddr_un address;
  if (!socketAddress(portName, address)) return kStatusUnavailable;
  const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
  if (fd < 0) return kStatusUnavailable;
  const timeval timeout{kClientTimeoutSeconds, 0};
  ::setsockopt(fd, SOL_SOCKET, SO_RCVTIMEO, &timeout, sizeof timeout);
  ::setsockopt(fd, SOL_SOCKET, SO_SNDTIMEO, &timeout, sizeof timeout);
  const std::vector<char> request =
      frame(kRequestMagic, static_cast<uint32_t>(kind), {static_cast<const char *>(payload), length});
  char header[kHeaderSize];
  if (::connect(fd, reinterpret_cast<const sockaddr *>(&address), sizeof address) != 0 ||
      !writeAll(fd, request.data(), request.size()) || !readAll(fd, header, sizeof header) ||
      !std::equal(kAnswerMagic, kAnswerMagic + 4, header)) {
    ::close(fd);
    return kStatusUnavailable;
  }
  const uint32_t textLength = readWord(header + 8);
  // The length comes from the other side, so it is limited before memory is set aside for it.
  std::string text(std::min<uint32_t>(textLength, kMaxRequestPayload), 0);
  const bool read = readAll(fd, text.data(), text.size());
  ::close(fd);
  if (!read) return kStatusUnavailable;
  if (reply && replySize) CopyText({reply, replySize}, text.c_str());
  return static_cast<int32_t>(readWord(header + 4));
}

// Builds the payload that splitPaths takes apart and returns the bytes used, 0 if no path was
// usable. Relative paths are completed here because the receiver skips them and may have another
// working directory: "a.txt" in "/home/u" becomes "/home/u/a.txt" and a zero, 14 bytes.
uint32_t BuildPathsPayload(const char *const *paths, int32_t count, char *buffer, size_t size) {
  if (!paths || !buffer) return 0;
  char folder[kRequestPathSize];
  const bool haveFolder = ::getcwd(folder, sizeof folder) != nullptr;
  size_t used = 0;
  for (int32_t i = 0; i < count; ++i) {
    if (!paths[i] || !*paths[i]) continue;
    std::string path = paths[i];
    if (path.front() != '/') {
      if (!haveFolder) continue;
      path = std::string(folder) + "/" + path;
    }
    // A path that does not fit is left out whole, and a shorter one after it may still go in.
    if (path.size() >= kRequestPathSize || used + path.size() + 1 > std::min<size_t>(size, kMaxRequestPayload))
      continue;
    std::ranges::copy(path, buffer + used);
    used += path.size();
    buffer[used++] = 0;
  }
  return static_cast<uint32_t>(used);
}

// The kernel records these credentials when the connection is made, so they do not depend on
// anything the peer sends. A failed query counts as a mismatch.
bool PeerRunsAs(int fd, uid_t uid) {
  ucred credentials{};
  socklen_t length = sizeof credentials;
  if (::getsockopt(fd, SOL_SOCKET, SO_PEERCRED, &credentials, &length) != 0 || length != sizeof credentials)
    return false;
  return credentials.uid == uid;
}

void CatchQuitSignals(bool on) {
  if (!Current()) return;
  const bool caught = signalPipe[0] >= 0;
  if (on == caught) return;
  if (on) {
    // The pipe has to exist before the handlers are installed, because onSignal writes to it at
    // once.
    if (::pipe2(signalPipe, O_NONBLOCK | O_CLOEXEC) != 0) return;
    struct sigaction action {};
    action.sa_handler = onSignal;
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_RESTART;
    for (size_t i = 0; i < std::size(kQuitSignals); ++i) ::sigaction(kQuitSignals[i], &action, &previousActions[i]);
    Current()->watch(signalPipe[0], onSignalPipe, nullptr);
    return;
  }
  // The earlier handlers come back before the pipe is closed; otherwise a signal in between would
  // write to a closed descriptor.
  for (size_t i = 0; i < std::size(kQuitSignals); ++i) ::sigaction(kQuitSignals[i], &previousActions[i], nullptr);
  Current()->unwatch(signalPipe[0]);
  closeQuietly(signalPipe[0]);
  closeQuietly(signalPipe[1]);
  signalPipe[0] = signalPipe[1] = -1;
}

// Call this while Current() is still set: without it CatchQuitSignals returns at once and leaves
// the handlers installed.
void CloseCommandServices() {
  CloseCommandPort();
  CatchQuitSignals(false);
}

namespace test {

// Enters at handleRequest, past the socket and the framing, and so runs the handler on the calling
// thread.
int32_t PostRequest(RequestKind kind, const void *payload, uint32_t length, char *reply, size_t replySize) {
  if (reply && replySize) reply[0] = 0;
  if (!Current() || length > kMaxRequestPayload || (!payload && length)) return kStatusBadRequest;
  const Answer answer = handleRequest(static_cast<uint32_t>(kind), {static_cast<const char *>(payload), length});
  if (reply && replySize) CopyText({reply, replySize}, answer.text.c_str());
  return answer.status;
}

// Enters one step earlier than PostRequest, at `complete`, so header checks are covered too. An
// incomplete frame is answered as if the client had closed the connection.
int32_t PostFrame(const void *bytes, size_t length, char *reply, size_t replySize) {
  if (reply && replySize) reply[0] = 0;
  if (!Current() || (!bytes && length)) return kStatusBadRequest;
  const auto *first = static_cast<const char *>(bytes);
  const std::vector<char> received(first, first + length);
  Answer answer;
  if (!complete(received, answer)) answer = refuse("request cut short");
  if (reply && replySize) CopyText({reply, replySize}, answer.text.c_str());
  return answer.status;
}

// A null folder returns to the normal location and also turns off world access, whatever the
// second argument says.
void UseCommandFolder(const char *folder, bool worldAccessible) {
  testSetup().folder = folder ? folder : "";
  testSetup().worldAccessible = folder && worldAccessible;
}

void ExpectPeerUser(uid_t user) { testSetup().peerUser = user; }

}  // namespace test

}  // namespace talvenor::host
