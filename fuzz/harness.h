// The frame every fuzz target shares.
//
// An input is a two-byte header and the payload. The header decides whether
// the run fails allocations on purpose: with the low bit of its first byte
// clear (half of all inputs) every allocation succeeds; with it set, the
// n-th allocation made inside a FailingAllocations scope and every one after
// it fail, n being the second byte plus the first byte's upper seven bits
// times 256. An input shorter than the header is an empty payload run
// without failures.
//
// Each target defines Run, which feeds the payload through the system's own
// calls and frees everything it made; nothing may stay behind for the next
// input but what the harness resets.
#ifndef TALVENOR_FUZZ_HARNESS_H
#define TALVENOR_FUZZ_HARNESS_H

#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>

namespace talvenor::fuzz {

using Bytes = std::span<const uint8_t>;

// The target's one run over a payload.
void Run(Bytes payload);

// Runs a payload with the allocation at index failAfter (0 the first) and
// every later one failing inside the scopes, or none when it is negative;
// answers how many allocations the scopes asked for. Every run goes through
// here: the header only chooses failAfter.
uint32_t RunPayload(Bytes payload, int32_t failAfter);

// The header that asks for a run with that failure (negative: none).
std::string Header(int32_t failAfter);

// Around the calls under test: allocations fail as the run's header asks,
// counted across all scopes of the run, and succeed again outside.
class FailingAllocations {
 public:
  FailingAllocations();
  ~FailingAllocations();
  FailingAllocations(const FailingAllocations &) = delete;
  FailingAllocations &operator=(const FailingAllocations &) = delete;

 private:
  uint32_t start_;
};

// Whether this run fails allocations at some point (its header asks so):
// a target whose checks only hold when every allocation succeeds.
bool FailsAllocations();

// The process's private folder (mode 0700, made on first use, removed at
// exit, emptied after every run). The configuration, home and runtime
// folders point into it, so that nothing a run does is written elsewhere.
const std::string &Folder();

// Writes the bytes as a file of the private folder; answers its path.
std::string WriteFile(const std::string &name, Bytes bytes);
inline std::string WriteFile(const std::string &name, std::string_view text) {
  return WriteFile(name, Bytes(reinterpret_cast<const uint8_t *>(text.data()), text.size()));
}

// The payload as text: the bytes up to the first zero byte.
std::string Text(Bytes payload);

// The payload cut in two at the first occurrence of the marker (the marker
// itself belongs to neither); without a marker the second part is empty.
struct Split {
  Bytes first, second;
};
Split SplitAt(Bytes payload, std::string_view marker);

// A target's own check failed: the input shows a fault even though nothing
// crashed. Prints the reason and aborts, so that the fuzzer keeps the input.
[[noreturn]] void Fail(const char *why);

}  // namespace talvenor::fuzz

#endif
