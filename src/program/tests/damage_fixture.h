// The damage a document window is given, read where the window keeps it
// while its refresh waits: each rectangle as it was clipped to the view,
// in the order given.
#ifndef VELLUMET_TESTS_DAMAGE_FIXTURE_H
#define VELLUMET_TESTS_DAMAGE_FIXTURE_H

#include <cstdint>
#include <vector>

#include "windows/windows.h"

struct Pixels {
  int32_t left, top, right, bottom;
  bool operator==(const Pixels &) const = default;
};

// The window's refresh waits, so that its damage stays in its record.
inline void holdRefresh(DWindow *window) { window->suspension = 1; }

// The rectangles the window keeps; forgetDamage lets them go.
inline std::vector<Pixels> heldDamage(const DWindow *window) {
  std::vector<Pixels> held;
  const auto *sides = window->damage ? static_cast<const int32_t *>(window->damage->data) : nullptr;
  for (uint32_t i = 0; sides && i < window->damagecount; ++i, sides += 4)
    held.push_back({sides[0], sides[1], sides[2], sides[3]});
  return held;
}
inline void forgetDamage(DWindow *window) { window->damagecount = 0; }

#endif
