// Node paths, the form the path Booleans work on: object paths as chains
// of single-precision nodes, curves flattened into pieces on first need,
// every chain split wherever it crosses or touches another and then cut
// into pieces that meet only at their ends. Coincidence decides which
// pieces are kept later, so every computed point is snapped to 1/16 unit
// and points are compared exactly, never with a tolerance.
#include <algorithm>
#include <bit>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <memory>
#include <new>
#include <span>
#include <utility>
#include <vector>

#include "Vellumet_testing.h"
#include "common/global.h"
#include "kinds/kinds.h"

namespace {

struct P {
  double x, y;
};

P operator-(P a, P b) { return {a.x - b.x, a.y - b.y}; }
P operator+(P a, P b) { return {a.x + b.x, a.y + b.y}; }
P operator*(double k, P a) { return {k * a.x, k * a.y}; }
double cross(P a, P b) { return a.x * b.y - a.y * b.x; }
double dot(P a, P b) { return a.x * b.x + a.y * b.y; }

P pointOf(const PathNode *node) { return {node->x, node->y}; }
P controlOne(const PathNode *node) { return {node->x1, node->y1}; }
P controlTwo(const PathNode *node) { return {node->x2, node->y2}; }
bool samePoint(const PathNode *a, const PathNode *b) { return a->x == b->x && a->y == b->y; }
bool samePoint(const FlatPoint *a, const FlatPoint *b) { return a->x == b->x && a->y == b->y; }
bool samePoint(const FlatPoint *a, float x, float y) { return a->x == x && a->y == y; }
bool samePoint(const PathNode *a, float x, float y) { return a->x == x && a->y == y; }

// A key and the number of what it orders.
using Keyed = std::pair<uint64_t, uint32_t>;

// ---------------------------------------------------------- the records

void linkAfter(PathNode *at, PathNode *node) {
  node->previous = at;
  node->next = at->next;
  if (at->next) at->next->previous = node;
  at->next = node;
}

void freeFlatList(FlatPoint *flat) {
  while (flat) {
    FlatPoint *next = flat->next;
    nr_flat_node_free(flat);
    flat = next;
  }
}

void freeNodes(PathNode *node) {
  while (node) {
    PathNode *next = node->next;
    nr_node_free(node);
    node = next;
  }
}

// A node path with room for `capacity` chains, none used.
NodePath *newNodePath(uint32_t capacity) {
  auto *path = static_cast<NodePath *>(TV_MAlloc(vlmApp, sizeof(NodePath) + sizeof(NodeChain) * capacity));
  if (!path) return nullptr;
  path->capacity = capacity;
  path->chains = reinterpret_cast<NodeChain *>(path + 1);
  return path;
}

// Room for two more chains at least: the block grows to four times the
// chains it holds. The path may move; NULL (the old path kept) without
// memory.
NodePath *roomForTwo(NodePath *path) {
  if (path->capacity - path->count >= 2) return path;
  const uint32_t capacity = path->count * 4 > 2 ? path->count * 4 : 2;
  NodePath *bigger = newNodePath(capacity);
  if (!bigger) return nullptr;
  std::memcpy(bigger->chains, path->chains, sizeof(NodeChain) * path->count);
  bigger->count = path->count;
  TV_MFree(path);
  return bigger;
}

FlatPoint *copyFlatList(const FlatPoint *flat, bool &ok) {
  FlatPoint *first = nullptr, *last = nullptr;
  for (; flat && ok; flat = flat->next) {
    FlatPoint *copy = nr_flat_node_new(flat->x, flat->y, flat->t);
    if (!copy) {
      ok = false;
      break;
    }
    copy->previous = last;
    (last ? last->next : first) = copy;
    last = copy;
  }
  if (!ok) freeFlatList(first);
  return ok ? first : nullptr;
}

PathNode *copyNode(const PathNode *node) {
  auto *copy = static_cast<PathNode *>(TV_MAlloc(vlmApp, sizeof(PathNode)));
  if (!copy) return nullptr;
  *copy = *node;
  copy->next = copy->previous = nullptr;
  bool ok = true;
  copy->flat = copyFlatList(node->flat, ok);
  if (!ok) {
    TV_MFree(copy);
    return nullptr;
  }
  return copy;
}

// A chain's own copy of every node with its flat list, counted into
// `copied`; false without memory (nothing kept). Most nodes have no flat
// list: theirs is a copy of the record alone, linked on at the end.
bool copyChain(const NodeChain &from, NodeChain &to, size_t &copied) {
  to = NodeChain{nullptr, nullptr, from.closed, from.object};
  PathNode *last = nullptr;
  for (const PathNode *node = from.head; node; node = node->next) {
    PathNode *copy = node->flat ? copyNode(node) : static_cast<PathNode *>(TV_MAlloc(vlmApp, sizeof(PathNode)));
    if (!copy) {
      freeNodes(to.head);
      to.head = nullptr;
      return false;
    }
    if (!node->flat) *copy = *node;
    copy->previous = last;
    copy->next = nullptr;
    (last ? last->next : to.head) = copy;
    last = copy;
    ++copied;
  }
  to.tail = last;
  return true;
}

bool copyChain(const NodeChain &from, NodeChain &to) {
  size_t copied = 0;
  return copyChain(from, to, copied);
}

}  // namespace

float nodePathSnap(double value) { return static_cast<float>(std::floor(value * 16.0 + 0.5) * 0.0625); }

PathNode *nr_node_new_line(float x, float y) {
  auto *node = static_cast<PathNode *>(TV_MAlloc(vlmApp, sizeof(PathNode)));
  if (!node) return nullptr;
  node->x = x, node->y = y, node->type = NODE_LINE;
  return node;
}

PathNode *nr_node_new_curve(float x1, float y1, float x2, float y2, float x, float y) {
  PathNode *node = nr_node_new_line(x, y);
  if (!node) return nullptr;
  node->x1 = x1, node->y1 = y1, node->x2 = x2, node->y2 = y2, node->type = NODE_CURVE;
  return node;
}

FlatPoint *nr_flat_node_new(float x, float y, double t) {
  auto *flat = static_cast<FlatPoint *>(TV_MAlloc(vlmApp, sizeof(FlatPoint)));
  if (!flat) return nullptr;
  flat->x = x, flat->y = y, flat->t = t;
  return flat;
}

void nr_node_free(PathNode *node) {
  if (!node) return;
  freeFlatList(node->flat);
  TV_MFree(node);
}

void nr_flat_node_free(FlatPoint *flat) { TV_MFree(flat); }

void nr_node_path_free(NodePath *path) {
  if (!path) return;
  for (uint32_t i = 0; i < path->count; ++i) freeNodes(path->chains[i].head);
  TV_MFree(path);
}

// ------------------------------------------------ from and to object paths

NodePath *buildnrnodepathfrompath(MHandle path, uint32_t *objects) {
  if (objects) *objects = 0;
  const auto length = static_cast<uint32_t>(path ? VLM_GetPathLength(path) : 0);
  const auto *begin = length ? static_cast<const uint8_t *>(path->data) + 4 : nullptr;
  const uint8_t *end = begin ? begin + length : nullptr;
  uint32_t movetos = 0;
  for (const uint8_t *at = begin; begin && wholePathElement(at, end); at = nextPathElement(at, end))
    movetos += (pathElementType(at) & PATH_TYPEMASK) == PATH_MOVETO;
  NodePath *nodes = newNodePath(movetos);
  if (!nodes) return nullptr;
  NodeChain *chain = nullptr;
  float sx = 0, sy = 0;
  uint32_t object = 0;
  bool drawn = false;
  const auto coord = [](const uint8_t *at, uint32_t i) { return static_cast<float>(pathCoord(at, i)); };
  // Appends a node to the chain at hand; false without memory.
  const auto append = [&](PathNode *node) {
    if (!node) return false;
    linkAfter(chain->tail, node);
    chain->tail = node;
    return true;
  };
  bool ok = true;
  for (const uint8_t *at = begin; ok && begin && wholePathElement(at, end); at = nextPathElement(at, end)) {
    const uint16_t type = pathElementType(at) & PATH_TYPEMASK;
    if (type == PATH_SEPARATOR) {
      object += drawn;
      drawn = false;
      continue;
    }
    if (type == PATH_MOVETO) {
      chain = &nodes->chains[nodes->count];
      sx = coord(at, 0), sy = coord(at, 1);
      *chain = NodeChain{nr_node_new_line(sx, sy), nullptr, 0, object};
      chain->tail = chain->head;
      ok = chain->head != nullptr;
      nodes->count += ok;
      continue;
    }
    if (!chain) continue;  // nothing before the first moveto has a start
    switch (type) {
      case PATH_LINETO: {
        const float x = coord(at, 0), y = coord(at, 1);
        if (samePoint(chain->tail, x, y)) break;
        ok = append(nr_node_new_line(x, y));
        drawn = true;
        break;
      }
      case PATH_CURVETO: {
        const float x1 = coord(at, 0), y1 = coord(at, 1), x2 = coord(at, 2), y2 = coord(at, 3), x = coord(at, 4),
                    y = coord(at, 5);
        if (samePoint(chain->tail, x1, y1) && samePoint(chain->tail, x2, y2) && samePoint(chain->tail, x, y)) break;
        ok = append(nr_node_new_curve(x1, y1, x2, y2, x, y));
        drawn = true;
        break;
      }
      case PATH_CLOSEPATH:
        ok = append(nr_node_new_line(sx, sy));
        chain->closed = 1;
        break;
      case PATH_CLOSECURVE:
        ok = append(nr_node_new_curve(coord(at, 0), coord(at, 1), coord(at, 2), coord(at, 3), sx, sy));
        chain->closed = 1;
        drawn = true;
        break;
      default: break;
    }
  }
  if (!ok) {
    nr_node_path_free(nodes);
    return nullptr;
  }
  if (objects) *objects = object;
  return nodes;
}

namespace {

// Floats back to units, toward zero, held inside the range of a COORD.
COORD toCoord(float value) {
  constexpr float kLimit = 2147483520.0f;  // the largest float below 2^31
  return static_cast<COORD>(value > kLimit ? kLimit : value < -kLimit ? -kLimit : value);
}

}  // namespace

MHandle buildpathfromnrnodepath(const NodePath *chains) {
  MHandle path = VLM_CreatePath();
  if (!path) return nullptr;
  constexpr uint32_t kAtEnd = 0xFFFFFFFFu;
  bool ok = true;
  for (uint32_t i = 0; ok && chains && i < chains->count; ++i) {
    const PathNode *node = chains->chains[i].head;
    if (!node) continue;
    ok = AddMoveTo(nullptr, path, kAtEnd, toCoord(node->x), toCoord(node->y), 0, nullptr, nullptr) != 0;
    for (node = node->next; ok && node; node = node->next)
      ok = node->type == NODE_LINE
               ? AddLineTo(nullptr, path, kAtEnd, toCoord(node->x), toCoord(node->y), 0, nullptr, nullptr) != 0
               : AddCurveTo(nullptr, path, kAtEnd, toCoord(node->x1), toCoord(node->y1), toCoord(node->x2),
                            toCoord(node->y2), toCoord(node->x), toCoord(node->y), 0, nullptr, nullptr) != 0;
  }
  if (!ok) {
    VLM_FreePath(path);
    return nullptr;
  }
  return path;
}

// ------------------------------------------------------------ flattening

namespace {

// Pieces this many halvings deep are far under a unit on any page: a curve
// that has not flattened by then (coordinates too large for its doubles to
// settle) is cut there.
constexpr int32_t kDeepestHalving = 48;

FlatPoint *flattenCurve(FlatPoint *tail, P a, P b, P c, P d, double t0, double t1, int32_t depth) {
  for (;; ++depth) {
    const P d1 = b - a, d2 = c - a, d3 = d - a, d32 = d - c;
    const double chord = dot(d3, d3);
    bool flat;
    if (chord < 0.25) {
      flat = dot(d1, d1) < 0.25 && dot(d2, d2) < 0.25;
    } else {
      const double most = 0.25 * chord, c1 = cross(d1, d3), c2 = cross(d2, d3), s1 = dot(d1, d3), s2 = dot(d2, d3),
                   s3 = dot(d32, d3);
      flat =
          c1 * c1 <= most && c2 * c2 <= most && (s1 >= 0 || s1 * s1 <= most) && s1 < s2 && (s3 >= 0 || s3 * s3 <= most);
    }
    if (flat || depth >= kDeepestHalving) {
      const float qx = nodePathSnap(a.x), qy = nodePathSnap(a.y);
      if (samePoint(tail, qx, qy)) return tail;
      FlatPoint *point = nr_flat_node_new(qx, qy, t0);
      if (!point) return nullptr;
      point->next = tail;
      tail->previous = point;
      return point;
    }
    const P m01 = 0.5 * (a + b), m012 = 0.25 * (a + 2.0 * b + c), m123 = 0.25 * (b + 2.0 * c + d), m23 = 0.5 * (c + d),
            m = 0.5 * (m012 + m123);
    const double tm = (t0 + t1) / 2;
    // The second half goes in front first, so that the list comes out in
    // increasing t; the first half goes on in this loop.
    tail = flattenCurve(tail, m, m123, m23, d, tm, t1, depth + 1);
    if (!tail) return nullptr;
    b = m01, c = m012, d = m, t1 = tm;
  }
}

// Frees the points linked in front of a list's last point.
void freeInFront(FlatPoint *last) {
  FlatPoint *point = last->previous;
  while (point) {
    FlatPoint *previous = point->previous;
    nr_flat_node_free(point);
    point = previous;
  }
  last->previous = nullptr;
}

}  // namespace

FlatPoint *nr_node_flatten_curve(FlatPoint *tail, const double p0[2], const double p1[2], const double p2[2],
                                 const double p3[2], double t0, double t1) {
  return flattenCurve(tail, {p0[0], p0[1]}, {p1[0], p1[1]}, {p2[0], p2[1]}, {p3[0], p3[1]}, t0, t1, 0);
}

FlatPoint *nr_node_flat_list_build(PathNode *node) {
  if (!node || !node->next) return nullptr;
  if (node->flat) return node->flat;
  const PathNode *end = node->next;
  FlatPoint *last = nr_flat_node_new(end->x, end->y, 1.0);
  if (!last) return nullptr;
  FlatPoint *first = flattenCurve(last, pointOf(node), controlOne(end), controlTwo(end), pointOf(end), 0.0, 1.0, 0);
  if (first && !first->next) {
    // The start snapped onto the end: the one piece runs from it to itself.
    FlatPoint *again = nr_flat_node_new(end->x, end->y, 0.0);
    if (again) {
      first->next = again;
      again->previous = first;
    }
    first = again ? first : nullptr;
  }
  if (!first) {
    freeInFront(last);
    nr_flat_node_free(last);
    return nullptr;
  }
  node->flat = first;
  return first;
}

// ---------------------------------------------------------- intersections

namespace {

// Where the inner end points of a collinear overlap lie along ab (c and d,
// in order along it); none when the other segment lies wholly at or beyond
// one of its ends. Overlaps running against ab report their ends too, in
// order along ab, so that every end of an overlap is a node of both.
int32_t overlapPoints(P a, P b, P c, P d, double points[4]) {
  const P d1 = b - a;
  const bool alongX = std::fabs(d1.y) < std::fabs(d1.x);
  const auto along = [&](P p) { return alongX ? p.x - a.x : p.y - a.y; };
  double sc = along(c), sd = along(d), length = alongX ? d1.x : d1.y;
  if (length < 0) sc = -sc, sd = -sd, length = -length;
  if ((sc <= 0 && sd <= 0) || (sc >= length && sd >= length)) return -1;
  if (sc == sd) return 0;
  if (sc > sd) std::swap(c, d), std::swap(sc, sd);
  int32_t count = 0;
  if (sc > 0) points[2 * count] = c.x, points[2 * count + 1] = c.y, ++count;
  if (sd < length) points[2 * count] = d.x, points[2 * count + 1] = d.y, ++count;
  return count;
}

// Where the segments ab and cd meet, as nr_segment_find_intersections
// answers. The splitting asks it of every pair of straight pieces it
// tries, most of which meet nowhere: inline there, such a pair costs no
// call and no copying of the points into arrays.
[[gnu::always_inline]] inline int32_t segmentIntersections(P pa, P pb, P pc, P pd, int32_t *count1, double points1[4],
                                                           int32_t *count2, double points2[4]) {
  *count1 = *count2 = 0;
  const P d1 = pb - pa, d2 = pd - pc, ca = pc - pa;
  const double den = cross(d1, d2);
  if (den != 0) {
    const double tn = cross(ca, d2), sn = cross(ca, d1);
    const auto within = [den](double n) { return den > 0 ? n >= 0 && n <= den : n <= 0 && n >= den; };
    const auto inside = [den](double n) { return den > 0 ? n > 0 && n < den : n < 0 && n > den; };
    if (!within(tn) || !within(sn)) return 0;
    if (inside(tn)) {
      const P p = pa + (tn / den) * d1;
      points1[0] = p.x, points1[1] = p.y, *count1 = 1;
    }
    if (inside(sn)) {
      const P p = pc + (sn / den) * d2;
      points2[0] = p.x, points2[1] = p.y, *count2 = 1;
    }
    return *count1 > 0 || *count2 > 0;
  }
  if ((pd.y - pa.y) * d1.x != (pd.x - pa.x) * d1.y) return 0;
  const int32_t first = overlapPoints(pa, pb, pc, pd, points1);
  if (first < 0) return 0;
  *count1 = first;
  const int32_t second = overlapPoints(pc, pd, pa, pb, points2);
  if (second < 0) return *count1 > 0;
  *count2 = second;
  return *count1 > 0 || *count2 > 0;
}

}  // namespace

int32_t nr_segment_find_intersections(const double a[2], const double b[2], const double c[2], const double d[2],
                                      int32_t *count1, double points1[4], int32_t *count2, double points2[4]) {
  return segmentIntersections({a[0], a[1]}, {b[0], b[1]}, {c[0], c[1]}, {d[0], d[1]}, count1, points1, count2, points2);
}

// --------------------------------------------------------- curve splitting

int32_t nr_node_list_insert_curve_round(PathNode *node, FlatPoint *flat, double x, double y) {
  PathNode *end = node ? node->next : nullptr;
  FlatPoint *q = flat ? flat->next : nullptr;
  if (!end || !q) return 1;
  const float px = nodePathSnap(x), py = nodePathSnap(y);
  if ((samePoint(q, px, py) && !q->next) || (samePoint(node, px, py) && !flat->previous) ||
      (samePoint(end, px, py) && !q->next))
    return 1;
  const double piece = std::hypot(q->x - flat->x, q->y - flat->y);
  const double tau = piece > 0 ? flat->t + (q->t - flat->t) * std::hypot(px - flat->x, py - flat->y) / piece : flat->t;
  const double w = 1 - tau;
  const P p0 = pointOf(node), p1 = controlOne(end), p2 = controlTwo(end), p3 = pointOf(end);
  const P a1 = w * p0 + tau * p1, a2 = w * p1 + tau * p2, a3 = w * p2 + tau * p3, b1 = w * a1 + tau * a2,
          b2 = w * a2 + tau * a3;
  PathNode *middle =
      nr_node_new_curve(nodePathSnap(a1.x), nodePathSnap(a1.y), nodePathSnap(b1.x), nodePathSnap(b1.y), px, py);
  FlatPoint *start = samePoint(q, px, py) ? q : nr_flat_node_new(px, py, tau);
  FlatPoint *finish = samePoint(flat, px, py) ? flat : nr_flat_node_new(px, py, tau);
  if (!middle || !start || !finish) {
    nr_node_free(middle);
    if (start != q) nr_flat_node_free(start);
    if (finish != flat) nr_flat_node_free(finish);
    return 0;
  }
  end->x1 = nodePathSnap(b2.x), end->y1 = nodePathSnap(b2.y), end->x2 = nodePathSnap(a3.x),
  end->y2 = nodePathSnap(a3.y);
  linkAfter(node, middle);
  // The list is cut at p: the new node's list starts there, the old one
  // ends there.
  if (start != q) {
    start->next = q;
    q->previous = start;
  }
  start->previous = nullptr;
  middle->flat = start;
  if (finish != flat) finish->previous = flat;
  flat->next = finish == flat ? nullptr : finish;
  finish->next = nullptr;
  for (FlatPoint *f = node->flat; f; f = f->next) f->t = tau > 0 ? f->t / tau : 0;
  for (FlatPoint *f = start; f; f = f->next) f->t = tau < 1 ? (f->t - tau) / (1 - tau) : 1;
  return 1;
}

// ------------------------------------------------------------ the indexes

namespace {

// Inputs of this many segments and more find their pairs through an index;
// smaller ones try every pair, which is quicker for them.
uint32_t indexFrom = 64;
// How far beyond a segment the index first looks for what may split it.
double indexSlack = 1.0;

// The segments of the path's chains, counted no further than `upTo`:
// deciding on the index needs only to know whether there are that many,
// and counting them all walked every node of a large input once more.
uint32_t segmentCount(const NodePath *path, uint32_t upTo = UINT32_MAX) {
  uint32_t count = 0;
  for (uint32_t i = 0; path && count < upTo && i < path->count; ++i)
    for (const PathNode *node = path->chains[i].head; count < upTo && node && node->next; node = node->next) ++count;
  return count;
}

// A closed box in double precision.
struct Bounds {
  double l = 0, t = 0, r = -1, b = -1;
  bool empty() const { return r < l; }
  void add(double x, double y, double margin) {
    if (empty()) {
      l = x - margin, r = x + margin, t = y - margin, b = y + margin;
      return;
    }
    l = std::min(l, x - margin), r = std::max(r, x + margin), t = std::min(t, y - margin), b = std::max(b, y + margin);
  }
  bool meets(const Bounds &o) const { return l <= o.r && o.l <= r && t <= o.b && o.t <= b; }
  bool holds(const Bounds &o) const { return l <= o.l && o.r <= r && t <= o.t && o.b <= b; }
  Bounds grown(double by) const { return {l - by, t - by, r + by, b + by}; }
};

// Flattened pieces are snapped curve points: they lie within a thirty-second
// of their curve's control polygon, and split controls are snapped too.
constexpr double kCurveMargin = 0.125;

// The segment arriving at `end` (from `start`), its controls included.
void addSegment(Bounds &box, const PathNode *start, const PathNode *end) {
  const double m = end->type == NODE_CURVE ? kCurveMargin : 0;
  box.add(start->x, start->y, m);
  box.add(end->x, end->y, m);
  if (end->type == NODE_CURVE) box.add(end->x1, end->y1, m), box.add(end->x2, end->y2, m);
  for (const FlatPoint *f = start->flat; f; f = f->next) box.add(f->x, f->y, m);
}

// What a segment covers: its box, and for a straight segment the segment
// itself widened by a margin.
struct Shape {
  Bounds box;
  bool along = false;
  double ax = 0, ay = 0, bx = 0, by = 0, margin = 0;
};

// A uniform grid over boxes and fattened straight segments: each item is
// listed in every cell its shape covers, and a query answers the items
// listed in the cells a shape covers (each once, in no order), or those of
// them from a given number on. A point lies in one cell, so two shapes
// sharing a point share a cell. Each cell keeps its items in order, which
// lets a query from a number pass over those before it.
class Grid {
 public:
  void lay(const Bounds &all, size_t items) {
    const auto side = static_cast<int32_t>(std::clamp(std::sqrt(double(items)), 1.0, 1024.0));
    columns_ = rows_ = side;
    left_ = all.l, top_ = all.t;
    width_ = std::max((all.r - all.l) / side, 1.0), height_ = std::max((all.b - all.t) / side, 1.0);
    cells_.assign(size_t(side) * side, {});
    seen_.clear();
  }
  void insert(uint32_t item, const Shape &shape) {
    eachRow(shape, [&](int32_t r, int32_t from, int32_t to) {
      for (int32_t c = from; c <= to; ++c) place(cells_[size_t(r) * columns_ + c], item);
    });
  }
  // An item listed under `before` listed under `after` too, which holds
  // it: only in the cells it was not listed in yet.
  void relist(uint32_t item, const Shape &before, const Shape &after) {
    std::vector<std::pair<int32_t, int32_t>> &listed = rowsScratch_;
    listed.clear();
    int32_t first = 0;
    eachRow(before, [&](int32_t r, int32_t from, int32_t to) {
      if (listed.empty()) first = r;
      listed.emplace_back(from, to);
    });
    eachRow(after, [&](int32_t r, int32_t from, int32_t to) {
      const size_t k = size_t(r - first);
      const bool inBefore = r >= first && k < listed.size();
      for (int32_t c = from; c <= to; ++c)
        if (!inBefore || c < listed[k].first || c > listed[k].second) place(cells_[size_t(r) * columns_ + c], item);
    });
  }
  template <typename Visit>
  void query(const Shape &shape, size_t items, Visit visit, uint32_t first = 0) {
    if (seen_.size() < items) seen_.resize(items, 0);
    ++stamp_;
    eachCell(shape, [&](size_t cell) {
      const std::vector<uint32_t> &listed = cells_[cell];
      const auto from = first ? std::lower_bound(listed.begin(), listed.end(), first) : listed.begin();
      for (uint32_t item : std::span(from, listed.end())) {
        if (seen_[item] == stamp_) continue;
        seen_[item] = stamp_;
        visit(item);
      }
    });
  }

 private:
  int32_t columns_ = 1, rows_ = 1;
  double left_ = 0, top_ = 0, width_ = 1, height_ = 1;
  std::vector<std::vector<uint32_t>> cells_;
  std::vector<uint64_t> seen_;
  uint64_t stamp_ = 0;
  std::vector<std::pair<int32_t, int32_t>> rowsScratch_;

  static void place(std::vector<uint32_t> &listed, uint32_t item) {
    if (listed.empty() || listed.back() < item)
      listed.push_back(item);
    else
      listed.insert(std::lower_bound(listed.begin(), listed.end(), item), item);
  }
  // Where the quotient is neither below 0 nor at or past the count, its
  // integer part is its floor: no rounding call is needed.
  static int32_t cell(double at, double origin, double size, int32_t count) {
    const double k = (at - origin) / size;
    return k < 0 ? 0 : k >= count ? count - 1 : static_cast<int32_t>(k);
  }
  // Every cell of the shape's box; of a fattened segment, row by row only
  // those its points can reach: a point within the margin of the segment
  // lies within the margin across of a segment point at most the margin
  // above or below it.
  template <typename Visit>
  void eachCell(const Shape &shape, Visit visit) const {
    eachRow(shape, [&](int32_t r, int32_t from, int32_t to) {
      for (int32_t c = from; c <= to; ++c) visit(size_t(r) * columns_ + c);
    });
  }
  // The same row by row: each row's first and last column, in order.
  template <typename Visit>
  void eachRow(const Shape &shape, Visit visit) const {
    const Bounds &box = shape.box;
    const int32_t c0 = cell(box.l, left_, width_, columns_), c1 = cell(box.r, left_, width_, columns_);
    const int32_t r0 = cell(box.t, top_, height_, rows_), r1 = cell(box.b, top_, height_, rows_);
    for (int32_t r = r0; r <= r1; ++r) {
      int32_t from = c0, to = c1;
      if (shape.along) {
        const double low = std::max(top_ + r * height_ - shape.margin, std::min(shape.ay, shape.by));
        const double high = std::min(top_ + (r + 1) * height_ + shape.margin, std::max(shape.ay, shape.by));
        const double dy = shape.by - shape.ay;
        const auto xAt = [&](double y) {
          return dy == 0 ? shape.ax : shape.ax + (y - shape.ay) * (shape.bx - shape.ax) / dy;
        };
        double xl = std::min(shape.ax, shape.bx), xr = std::max(shape.ax, shape.bx);
        if (dy != 0 && low <= high) xl = std::min(xAt(low), xAt(high)), xr = std::max(xAt(low), xAt(high));
        from = std::max(c0, cell(xl - shape.margin, left_, width_, columns_));
        to = std::min(c1, cell(xr + shape.margin, left_, width_, columns_));
      }
      visit(r, from, to);
    }
  }
};

// The segments of the first phase of uncrossing, numbered in the order the
// pair walk meets them (chain by chain, each from its head). A segment is
// the stretch between two of the input's nodes: nodes inserted while
// splitting belong to the segment they were inserted into, whose box grows
// with them. Two segments whose boxes do not meet cannot split each other,
// nor can two straight ones lying farther apart than their nodes have
// strayed from them, so the walk tries only the pairs the grid lists, in
// the walk's own order, and splits exactly what the walk over every pair
// splits.
class SegmentIndex {
  // Far more than the error of a distance of points up to 2^31 units out.
  static constexpr double kRounding = 1.0 / 64;
  // Room for a straight segment's nodes at the start: most that cross
  // anything are split a few times, which then grows no list.
  static constexpr size_t kNodesAtFirst = 8;

 public:
  struct Segment {
    PathNode *start, *end;
    uint32_t chain;
    Bounds box;         // the segment as it is now
    Bounds registered;  // what the grid lists it under: the box grown by the slack, or the margin
    // A straight segment's nodes lie within `drift` of it, since each is a
    // snapped point of a piece between two earlier ones; the grid lists it
    // along itself widened by `margin`, at least half a unit more.
    double drift = 0, margin = indexSlack;
    // A straight segment of some length keeps its nodes in order; along
    // `axis` (0 x, 1 y) `sense` times the coordinate never falls from one
    // to the next, since every node inserted lies within the piece it
    // splits. A curve, or a segment of no length, keeps none.
    std::vector<PathNode *> nodes;
    int32_t axis = 0;
    double sense = 1;
    double length = 0;  // of a straight segment with nodes in order
    // Its ends, which never move, and the way from one to the other, in
    // the precision the tests work in.
    P first{}, last{}, way{};
  };
  std::vector<Segment> segments;
  std::vector<uint32_t> chainFirst;  // the first segment of each chain; one more entry at the end

  explicit SegmentIndex(const NodePath *path) {
    Bounds all;
    segments.reserve(segmentCount(path));
    for (uint32_t i = 0; i < path->count; ++i) {
      chainFirst.push_back(static_cast<uint32_t>(segments.size()));
      for (PathNode *node = path->chains[i].head; node && node->next; node = node->next) {
        Segment segment{node, node->next, i, {}, {}, 0, indexSlack, {}, 0, 1};
        segment.first = pointOf(node), segment.last = pointOf(node->next), segment.way = segment.last - segment.first;
        addSegment(segment.box, node, node->next);
        const double dx = node->next->x - node->x, dy = node->next->y - node->y;
        if (node->next->type == NODE_LINE && (dx != 0 || dy != 0)) {
          segment.nodes.reserve(kNodesAtFirst);
          segment.nodes.push_back(node);
          segment.axis = std::fabs(dy) > std::fabs(dx);
          segment.sense = (segment.axis ? dy : dx) > 0 ? 1 : -1;
          segment.length = std::hypot(dx, dy);
          segment.margin = indexSlack + spacingAt(segment.box);
        }
        segment.registered = segment.box.grown(segment.margin);
        all.add(segment.box.l, segment.box.t, 0), all.add(segment.box.r, segment.box.b, 0);
        segments.push_back(std::move(segment));
      }
    }
    chainFirst.push_back(static_cast<uint32_t>(segments.size()));
    grid_.lay(all.empty() ? Bounds{0, 0, 1, 1} : all, segments.size());
    for (uint32_t k = 0; k < segments.size(); ++k) grid_.insert(k, shapeOf(k));
    found_.resize(segments.size());
    listed_.assign(segments.size(), false);
    changedIn_.assign(segments.size(), generation_);
  }

  // Counts the listings: one more whenever a segment is listed anew.
  uint64_t generation() const { return generation_; }
  // Whether segment a's candidates, or how one of them is listed, may have
  // changed since `generation`.
  bool changedSince(uint32_t a, uint64_t generation) const { return changedIn_[a] > generation; }

  // How the grid lists segment k.
  Shape shapeOf(uint32_t k) const {
    const Segment &segment = segments[k];
    Shape shape{segment.registered};
    if (segment.nodes.empty()) return shape;
    shape.along = true;
    shape.ax = segment.start->x, shape.ay = segment.start->y, shape.bx = segment.end->x, shape.by = segment.end->y;
    shape.margin = segment.margin;
    return shape;
  }

  // The spacing of single precision at the box's farthest coordinate: a
  // crossing found inside a segment is snapped and stored in single
  // precision, which moves it off the segment by up to about half that.
  // A margin of it at the start spares listing far-out segments anew
  // after their first crossing.
  static double spacingAt(const Bounds &box) {
    const double farthest = std::max({std::fabs(box.l), std::fabs(box.r), std::fabs(box.t), std::fabs(box.b), 1.0});
    // A box without bounds has no spacing to speak of (and a not-a-number
    // has no exponent to take 23 from).
    if (!std::isfinite(farthest)) return farthest;
    // The power of two of its exponent, less 23: a normal number, being at
    // least 1, whose bits say so without a call into the library.
    constexpr uint64_t kExponent = 0x7ff0000000000000, kOne = uint64_t{1} << 52;
    return std::bit_cast<double>((std::bit_cast<uint64_t>(farthest) & kExponent) - 23 * kOne);
  }

  // How far point p lies from the segment from `start` along d (not 0).
  static double distanceFrom(P p, P start, P d) { return std::sqrt(squaredDistanceFrom(p, start, d)); }
  // Its square, which is all a comparison needs: no root.
  static double squaredDistanceFrom(P p, P start, P d) {
    const P q = p - start;
    const double t = std::clamp(dot(q, d) / dot(d, d), 0.0, 1.0);
    const P off{q.x - t * d.x, q.y - t * d.y};
    return dot(off, off);
  }
  // How far a node lies from straight segment k as it was at the start.
  static double distanceTo(const Segment &segment, const PathNode *node) {
    return distanceFrom(pointOf(node), segment.first, segment.way) + kRounding;
  }

  // `node` was linked directly after `after`, inside segment k.
  void added(uint32_t k, const PathNode *after, const PathNode *node) {
    Segment &segment = segments[k];
    const bool straight = !segment.nodes.empty();
    if (straight) {
      // A line node between two nodes the box holds already: the node is
      // all it gains, with neither controls nor flat points.
      segment.nodes.insert(std::find(segment.nodes.begin(), segment.nodes.end(), after) + 1,
                           const_cast<PathNode *>(node));
      segment.box.add(node->x, node->y, 0);
      segment.drift = std::max(segment.drift, distanceTo(segment, node));
    } else {
      addSegment(segment.box, after, node);
      if (node->next) addSegment(segment.box, node, node->next);
    }
    const bool near = !straight || segment.drift + indexSlack / 2 <= segment.margin;
    if (near && segment.registered.holds(segment.box)) return;
    const Shape listed = shapeOf(k);
    if (!near) segment.margin = 2 * (segment.drift + indexSlack);
    segment.registered = segment.box.grown(straight ? segment.margin : indexSlack);
    const Shape now = shapeOf(k);
    grid_.relist(k, listed, now);
    // A segment listed anew may join the candidates of those before it
    // sharing a cell with it, and changes the windows of those it is a
    // candidate of, which share a cell with it too. Boxes and margins only
    // grow, so no candidate ever leaves a list: the lists found already
    // need only k, and k's own is found again.
    ++generation_;
    changedIn_[k] = generation_;
    listed_[k] = false;
    grid_.query(now, segments.size(), [&](uint32_t a) {
      if (a > k) return;
      changedIn_[a] = generation_;
      if (a < k && listed_[a]) join(a, k);
    });
  }

  // The segments from `a` on whose pieces may meet a's, in walk order.
  const std::vector<uint32_t> &candidates(uint32_t a) { return listed_[a] ? found_[a] : listAnew(a); }
  // The walk asks far more often than it lists: the listing stays out of
  // its loops. The list is gathered apart and then copied, so that a
  // fresh list takes a block of its own size.
  [[gnu::noinline]] const std::vector<uint32_t> &listAnew(uint32_t a) {
    std::vector<uint32_t> &gathered = gathered_;
    gathered.clear();
    grid_.query(
        shapeOf(a), segments.size(),
        [&](uint32_t b) {
          if (mayMeet(a, b)) gathered.push_back(b);
        },
        a);
    std::sort(gathered.begin(), gathered.end());
    found_[a] = gathered;
    listed_[a] = true;
    return found_[a];
  }

  // Whether candidate b (sharing a cell with a) may meet segment a.
  bool mayMeet(uint32_t a, uint32_t b) const {
    if (!segments[b].registered.meets(segments[a].registered)) return false;
    return segments[a].nodes.empty() || segments[b].nodes.empty() || !apart(segments[a], segments[b]);
  }
  // Segment k, listed anew, joins a's candidates if it may meet a now.
  void join(uint32_t a, uint32_t k) {
    std::vector<uint32_t> &list = found_[a];
    const auto at = std::lower_bound(list.begin(), list.end(), k);
    if ((at == list.end() || *at != k) && mayMeet(a, k)) list.insert(at, k);
  }

  // Those of them in chain j, valid until a box grows.
  std::span<const uint32_t> candidatesIn(uint32_t a, uint32_t j) {
    const std::vector<uint32_t> &list = candidates(a);
    const auto from = std::lower_bound(list.begin(), list.end(), chainFirst[j]);
    const auto to = std::lower_bound(from, list.end(), chainFirst[j + 1]);
    return {from, to};
  }

  // Where along straight segment a's axis (as sense times the coordinate)
  // a piece of a must lie to meet one of candidate b's pieces: a piece from
  // `low` to `high` (low <= high) may meet them only when low <= to and
  // high >= from. Until a or one of its candidates is listed anew, every
  // node of a lies in a's registered box, and every node of a straight
  // segment strays from it less than its margin and the slack.
  struct Window {
    double from = -HUGE_VAL, to = HUGE_VAL;
    bool never = false;  // no piece of a can meet b's: from and to lie past every piece then
    bool meets(double low, double high) const { return low <= to && high >= from; }
  };
  // The first of `windows` from `at` on that a piece from `low` to `high`
  // meets; their count if none. Most pieces meet few of the windows.
  static size_t nextMet(std::span<const Window> windows, size_t at, double low, double high) {
    while (at < windows.size() && !windows[at].meets(low, high)) ++at;
    return at;
  }
  static double stray(const Segment &segment) { return std::max(segment.margin, 0.0) + std::fabs(indexSlack); }
  // The pieces of a straight segment b that a piece of straight segment a
  // meets lie in b's box, and the piece is passed over when both its ends
  // lie on one side of b's line, farther than b's nodes stray. Along a's
  // line, the cross product with b's direction changes linearly; a's nodes
  // lie off that line by less than they stray, which moves the product by
  // less than that times (1 + sqrt 2) times b's length, since the axis is
  // a's longer run. So a piece passed over by no test lies, along the
  // axis, within the box and (or across) the stretch of a's line where the
  // product is small enough; every end of the stretch widened by far more
  // than rounding.
  Window windowOf(uint32_t a, uint32_t b) const {
    const Segment &sa = segments[a], &sb = segments[b];
    if (b == a || sb.nodes.empty()) return {};
    const auto alongAxis = [&](const Bounds &box, double &low, double &high) {
      const double u = sa.sense * (sa.axis ? box.t : box.l), v = sa.sense * (sa.axis ? box.b : box.r);
      low = std::min(u, v), high = std::max(u, v);
    };
    double boxLow, boxHigh, nodesLow, nodesHigh;
    alongAxis(sb.registered, boxLow, boxHigh);
    alongAxis(sa.registered, nodesLow, nodesHigh);
    const P a0 = sa.first, da = sa.way, b0 = sb.first, db = sb.way;
    const double run = sa.axis ? da.y : da.x, origin = sa.axis ? a0.y : a0.x;
    const auto productAt = [&](double s) { return cross(db, a0 + ((sa.sense * s - origin) / run) * da - b0); };
    const double first = productAt(nodesLow), last = productAt(nodesHigh);
    const double scale = std::fabs(a0.x) + std::fabs(a0.y) + std::fabs(b0.x) + std::fabs(b0.y) +
                         2 * (std::fabs(nodesLow) + std::fabs(nodesHigh));
    const double limit = sb.length * (stray(sb) + kRounding + 2.5 * stray(sa) + 1e-10 * scale);
    if ((first > limit && last > limit) || (first < -limit && last < -limit)) return {HUGE_VAL, -HUGE_VAL, true};
    double from = nodesLow, to = nodesHigh;
    if (first != last) {
      const auto where = [&](double product) {
        return nodesLow + std::clamp((product - first) / (last - first), 0.0, 1.0) * (nodesHigh - nodesLow);
      };
      from = std::min(where(-limit), where(limit)), to = std::max(where(-limit), where(limit));
    }
    const double widening = 1 + 1e-9 * (std::fabs(nodesLow) + std::fabs(nodesHigh));
    return {std::max(from - widening, boxLow), std::min(to + widening, boxHigh), false};
  }
  // The windows of straight segment a for its candidates `list`, and in
  // `reach` the stretches along its axis (in order, apart) that a piece must
  // meet for any of them: the pieces outside split nothing.
  void windowsOf(uint32_t a, std::span<const uint32_t> list, std::vector<Window> &windows,
                 std::vector<std::pair<double, double>> *reach) const {
    windows.clear();
    for (const uint32_t b : list) windows.push_back(windowOf(a, b));
    if (!reach) return;
    reach->clear();
    for (const Window &w : windows)
      if (!w.never) reach->emplace_back(std::min(w.from, w.to), std::max(w.from, w.to));
    std::sort(reach->begin(), reach->end());
    size_t kept = 0;
    for (const auto &stretch : *reach) {
      if (kept && stretch.first <= (*reach)[kept - 1].second)
        (*reach)[kept - 1].second = std::max((*reach)[kept - 1].second, stretch.second);
      else
        (*reach)[kept++] = stretch;
    }
    reach->resize(kept);
  }

  // Whether no piece of one straight segment can meet a piece of the
  // other: the segments as they were lie farther apart than their nodes
  // may stray (less than their margins), by more than rounding can tell.
  static bool apart(const Segment &a, const Segment &b) {
    const P a0 = a.first, a1 = a.last, b0 = b.first, b1 = b.last, da = a.way, db = b.way;
    const double s0 = cross(da, b0 - a0), s1 = cross(da, b1 - a0), s2 = cross(db, a0 - b0), s3 = cross(db, a1 - b0);
    if (((s0 < 0 && s1 > 0) || (s0 > 0 && s1 < 0)) && ((s2 < 0 && s3 > 0) || (s2 > 0 && s3 < 0))) return false;
    const double squared = std::min({squaredDistanceFrom(b0, a0, da), squaredDistanceFrom(b1, a0, da),
                                     squaredDistanceFrom(a0, b0, db), squaredDistanceFrom(a1, b0, db)});
    const double least = a.margin + b.margin + kRounding;
    return squared > least * least;
  }

  // For a straight segment b and the straight piece from `a`: where along
  // b's axis the piece lies, as a range of sense times the coordinate.
  static void rangeOn(const Segment &b, const PathNode *a, double &low, double &high) {
    const double u = b.sense * (b.axis ? a->y : a->x), v = b.sense * (b.axis ? a->next->y : a->next->x);
    low = std::min(u, v), high = std::max(u, v);
  }
  static double along(const Segment &b, const PathNode *node) { return b.sense * (b.axis ? node->y : node->x); }
  // Whether the straight piece from `a` lies wholly on one side of
  // straight segment b, farther from its line than any node of b strays:
  // every piece of b lies within that strip, so none can meet a's. Of two
  // long segments crossing at a slant the boxes meet far from the crossing.
  static bool passesBy(const Segment &b, const PathNode *a) { return passesBy(lineOf(b), a); }
  // What the test needs of the segment, to be worked out once for many
  // pieces; again whenever a node is inserted into it, which moves `drift`.
  struct Line {
    P start, d;
    double beyond;
  };
  static Line lineOf(const Segment &b) { return {b.first, b.way, (b.drift + kRounding) * b.length}; }
  static bool passesBy(const Line &line, const PathNode *a) {
    const double u = cross(line.d, pointOf(a) - line.start), v = cross(line.d, pointOf(a->next) - line.start);
    return (u > line.beyond && v > line.beyond) || (u < -line.beyond && v < -line.beyond);
  }
  // The first node of straight segment b whose piece reaches `low`: no
  // piece before it meets the range.
  static PathNode *firstReaching(const Segment &b, double low) {
    const auto ends = [&](size_t k) { return along(b, k + 1 < b.nodes.size() ? b.nodes[k + 1] : b.end); };
    size_t from = 0, to = b.nodes.size() - 1;  // the answer lies in [from, to]
    while (from < to) {
      const size_t middle = from + (to - from) / 2;
      if (ends(middle) >= low)
        to = middle;
      else
        from = middle + 1;
    }
    return b.nodes[from];
  }

 private:
  Grid grid_;
  std::vector<std::vector<uint32_t>> found_;
  std::vector<uint32_t> gathered_;   // a list being found
  std::vector<bool> listed_;         // whether each list of candidates is found and kept up to date
  std::vector<uint64_t> changedIn_;  // the last generation in which each list may have changed
  uint64_t generation_ = 1;
};

}  // namespace

uint32_t VLM_TestIndexNodePathsFrom(uint32_t segments) {
  const uint32_t before = indexFrom;
  indexFrom = segments;
  return before;
}

double VLM_TestNodePathIndexSlack(double units) {
  const double before = indexSlack;
  indexSlack = units;
  return before;
}

// ------------------------------------------------------------- uncrossing

namespace {

// Phase one's state: whether memory ran out on the way.
struct Splitter {
  bool ok = true;
  SegmentIndex *index = nullptr;  // told of every node inserted, when the walk is indexed
  // The two nodes of the pair tried, each starting a piece of its segment:
  // every node is inserted directly after one of them.
  const PathNode *first = nullptr, *second = nullptr;
  uint32_t firstSegment = 0, secondSegment = 0;

  uint32_t segmentOf(const PathNode *node) const { return node == first ? firstSegment : secondSegment; }

  // Line nodes at the snapped points reported for the straight segment
  // from node, last first, each directly after node: they end in order.
  void insertLines(PathNode *node, const double *points, int32_t count) {
    for (int32_t k = count - 1; ok && k >= 0; --k) {
      const float x = nodePathSnap(points[2 * k]), y = nodePathSnap(points[2 * k + 1]);
      if (samePoint(node, x, y) || samePoint(node->next, x, y)) continue;
      PathNode *line = nr_node_new_line(x, y);
      if (!line) {
        ok = false;
        return;
      }
      linkAfter(node, line);
      if (index) index->added(segmentOf(node), node, line);
    }
  }
  void splitCurve(PathNode *node, FlatPoint *flat, const double *points, int32_t count) {
    for (int32_t k = count - 1; ok && k >= 0; --k) split(node, flat, points[2 * k], points[2 * k + 1]);
  }
  void split(PathNode *node, FlatPoint *flat, double x, double y) {
    if (!ok) return;
    const PathNode *before = node->next;
    ok = nr_node_list_insert_curve_round(node, flat, x, y) != 0;
    if (ok && index && node->next != before) index->added(segmentOf(node), node, node->next);
  }
  FlatPoint *flatOf(PathNode *node) {
    FlatPoint *flat = ok ? nr_node_flat_list_build(node) : nullptr;
    ok = ok && flat;
    return flat;
  }

  void lines(PathNode *a, PathNode *b) {
    PathNode *a2 = a->next, *b2 = b->next;
    if ((samePoint(a, b) && samePoint(a2, b2)) || (samePoint(a, b2) && samePoint(a2, b))) return;
    int32_t n1 = 0, n2 = 0;
    double p1[4], p2[4];
    if (!segmentIntersections(pointOf(a), pointOf(a2), pointOf(b), pointOf(b2), &n1, p1, &n2, p2)) return;
    insertLines(a, p1, n1);
    insertLines(b, p2, n2);
  }

  static bool identicalCurves(const PathNode *a, const PathNode *b) {
    const PathNode *a2 = a->next, *b2 = b->next;
    const bool same = samePoint(a, b) && a2->x1 == b2->x1 && a2->y1 == b2->y1 && a2->x2 == b2->x2 && a2->y2 == b2->y2 &&
                      samePoint(a2, b2);
    const bool reversed = samePoint(a, b2) && a2->x1 == b2->x2 && a2->y1 == b2->y2 && a2->x2 == b2->x1 &&
                          a2->y2 == b2->y1 && samePoint(a2, b);
    return same || reversed;
  }

  // Two curves, piece against piece. A curve against itself meets only the
  // pieces after the next one (a piece and its neighbours only touch), and
  // its walk ends at its first split: the rest is now the new node's curve,
  // which the walk reaches next.
  void curves(PathNode *a, PathNode *b) {
    const bool itself = a == b;
    if (!itself && identicalCurves(a, b)) return;
    FlatPoint *fa = flatOf(a);
    if (!fa || !flatOf(b)) return;
    for (FlatPoint *f = fa; ok && f; f = f->next) {
      FlatPoint *g = itself ? (f->next ? f->next->next : nullptr) : b->flat;
      for (; ok && g; g = g->next) {
        if (f->previous && samePoint(f, g)) {
          split(a, f, f->x, f->y);
          if (itself) return;
        }
        if (g->previous && samePoint(g, f)) split(b, g, g->x, g->y);
        if (!f->next) return;
        if (!g->next) continue;
        const double f0[2] = {f->x, f->y}, f1[2] = {f->next->x, f->next->y}, g0[2] = {g->x, g->y},
                     g1[2] = {g->next->x, g->next->y};
        int32_t n1 = 0, n2 = 0;
        double p1[4], p2[4];
        if (!nr_segment_find_intersections(f0, f1, g0, g1, &n1, p1, &n2, p2)) continue;
        splitCurve(b, g, p2, n2);
        splitCurve(a, f, p1, n1);
        if (itself) return;
      }
    }
  }

  // A curve from c against the straight segment from s; lines go into the
  // straight segment as for two of them.
  void curveAndLine(PathNode *c, PathNode *s) {
    FlatPoint *f = flatOf(c);
    for (; ok && f && f->next; f = f->next) {
      PathNode *s2 = s->next;
      if (f->previous && (samePoint(f, s->x, s->y) || samePoint(f, s2->x, s2->y))) {
        split(c, f, f->x, f->y);
        continue;
      }
      const double f0[2] = {f->x, f->y}, f1[2] = {f->next->x, f->next->y}, s0[2] = {s->x, s->y}, s1[2] = {s2->x, s2->y};
      int32_t n1 = 0, n2 = 0;
      double p1[4], p2[4];
      if (!nr_segment_find_intersections(f0, f1, s0, s1, &n1, p1, &n2, p2)) continue;
      splitCurve(c, f, p1, n1);
      insertLines(s, p2, n2);
    }
  }

  void segments(PathNode *a, PathNode *b) {
    const bool curveA = a->next->type == NODE_CURVE, curveB = b->next->type == NODE_CURVE;
    if (curveA && curveB) return curves(a, b);
    if (curveA) return curveAndLine(a, b);
    if (curveB) return curveAndLine(b, a);
    if (a != b) lines(a, b);  // a straight segment against itself is identical
  }
};

// Cuts the chain at path index `index` at its inner node `at`: a new line
// node at the same point heads a new chain (appended) of the nodes after
// it, and `at` ends the old chain. False without memory.
bool cutChain(NodePath *&path, uint32_t index, PathNode *at) {
  NodePath *roomy = roomForTwo(path);
  if (!roomy) return false;
  path = roomy;
  PathNode *head = nr_node_new_line(at->x, at->y);
  if (!head) return false;
  NodeChain &chain = path->chains[index];
  NodeChain &piece = path->chains[path->count++];
  piece = NodeChain{head, chain.tail, chain.closed, chain.object};
  head->next = at->next;
  at->next->previous = head;
  at->next = nullptr;
  chain.tail = at;
  return true;
}

bool isInner(const NodeChain &chain, const PathNode *node) { return node != chain.head && node != chain.tail; }

}  // namespace

namespace {

// One step of the progress requester per pair of chains; false when the
// user cancelled.
bool stepProgress(void *progress) {
  if (!progress) return true;
  TV_SetProgressRequesterAttr(progress, PROGREQ_Current, TV_GetProgressRequesterAttr(progress, PROGREQ_Current) + 1,
                              TAG_END);
  return !TV_GetProgressRequesterAttr(progress, PROGREQ_Cancelled);
}

// The first phase trying every pair of segments; false when cancelled.
bool splitEveryPair(NodePath *path, Splitter &splitter, void *progress) {
  for (uint32_t i = 0; i < path->count && splitter.ok; ++i) {
    for (uint32_t j = i; j < path->count && splitter.ok; ++j) {
      if (!stepProgress(progress)) return false;
      NodeChain &ci = path->chains[i];
      if (!ci.head || !ci.head->next) continue;
      for (PathNode *a = ci.head; splitter.ok && a && a->next; a = a->next)
        for (PathNode *b = i == j ? a : path->chains[j].head; splitter.ok && b && b->next; b = b->next)
          splitter.segments(a, b);
    }
  }
  return true;
}

// The same walk over the pairs the index lists: the same pairs in the same
// order, less those whose boxes do not meet; false when cancelled.
bool splitIndexedPairs(NodePath *path, Splitter &splitter, void *progress) {
  SegmentIndex index(path);
  splitter.index = &index;
  std::vector<uint64_t> meets(path->count, 0);
  std::span<const uint32_t> list;
  std::vector<SegmentIndex::Window> windows;  // of the segment walked, for each of `list`
  // Of each of `list`, the window along its own axis facing the segment
  // walked: the window its pieces must meet for one of the walked
  // segment's to meet them, as that segment's window for it with the roles
  // swapped. Its pieces outside lie beside the walked segment, farther
  // than that segment's nodes stray. Worked out on first need, as most
  // candidates of most segments need none, each with the listing of `list`
  // it was worked out for.
  std::vector<std::pair<SegmentIndex::Window, uint64_t>> facing;
  uint64_t listing = 0;
  constexpr size_t kFacingFrom = 8;  // pieces of a candidate
  const auto listed = [&] {
    ++listing;
    if (facing.size() < list.size()) facing.resize(list.size(), {{}, 0});
  };
  const auto facingOf = [&](size_t at, uint32_t sa) -> const SegmentIndex::Window & {
    if (facing[at].second != listing) facing[at] = {index.windowOf(list[at], sa), listing};
    return facing[at].first;
  };
  std::vector<std::pair<double, double>> reach;
  uint64_t mark = 0, markedIn = UINT64_MAX;
  for (uint32_t i = 0; i < path->count && splitter.ok; ++i) {
    for (uint32_t j = i; j < path->count && splitter.ok; ++j) {
      if (!stepProgress(progress)) return false;
      NodeChain &ci = path->chains[i];
      // Without a requester to step, the pairs that split nothing are
      // passed over at once: nothing changes on the way.
      if (!ci.head || !ci.head->next) {
        if (!progress) break;
        continue;
      }
      // The chains any segment of chain i may meet, again after a box grew.
      if (j == i || markedIn != index.generation()) {
        ++mark;
        markedIn = index.generation();
        for (uint32_t a = index.chainFirst[i]; a < index.chainFirst[i + 1]; ++a)
          for (uint32_t b : index.candidates(a)) meets[index.segments[b].chain] = mark;
      }
      if (meets[j] != mark) {
        if (!progress)
          while (j + 1 < path->count && meets[j + 1] != mark) ++j;
        continue;
      }
      // Every pair of pieces, a of chain i against b of chain j, in the
      // walk's order: a's piece against the candidates' pieces its range
      // reaches, again after a box grew. A straight piece of a straight
      // segment skips the candidates whose windows it does not meet.
      const auto tryPiece = [&](PathNode *a, uint32_t sa) {
        const bool straightA = a->next->type == NODE_LINE;
        const SegmentIndex::Segment &own = index.segments[sa];
        const bool windowed = straightA && !own.nodes.empty();
        // a's range along its own axis, again only once a split shortened it.
        const PathNode *rangeEnd = nullptr;
        double ownLow = 0, ownHigh = 0;
        for (size_t at = 0; splitter.ok && at < list.size(); ++at) {
          if (windowed) {
            if (a->next != rangeEnd) {
              rangeEnd = a->next;
              SegmentIndex::rangeOn(own, a, ownLow, ownHigh);
            }
            at = SegmentIndex::nextMet(windows, at, ownLow, ownHigh);
            if (at == list.size()) break;
          }
          const uint32_t sb = list[at];
          const SegmentIndex::Segment &segment = index.segments[sb];
          PathNode *b = sb == sa ? a : segment.start;
          // Two straight pieces whose ranges along b's axis do not meet
          // split nothing. Splitting a only shortens its piece, and every
          // node inserted into b keeps b's order: once a piece of b starts
          // past a's range, so do all after it.
          const bool ordered = straightA && !segment.nodes.empty();
          // Nor does a piece of b lying wholly beside a's segment, farther
          // than a's nodes stray: a's piece lies within that strip, and
          // b's pieces outside the window facing a's segment lie beside it,
          // which spares more than the window costs once b has many.
          const bool beside = ordered && windowed && sb != sa;
          double low = 0, high = 0, pieceHigh = 0;
          if (ordered) {
            SegmentIndex::rangeOn(segment, a, low, high);
            pieceHigh = high;
            Bounds piece;
            piece.add(a->x, a->y, 0), piece.add(a->next->x, a->next->y, 0);
            if (!piece.meets(segment.box) || (sb != sa && SegmentIndex::passesBy(segment, a))) continue;
            if (beside && segment.nodes.size() >= kFacingFrom) {
              const SegmentIndex::Window &window = facingOf(at, sa);
              if (window.never) continue;
              low = std::max(low, window.from), high = std::min(high, window.to);
            }
            if (sb != sa) b = SegmentIndex::firstReaching(segment, low);
          }
          SegmentIndex::Line ownLine = SegmentIndex::lineOf(own);
          for (; splitter.ok && b != segment.end; b = b->next) {
            if (ordered && SegmentIndex::along(segment, b) > high) break;
            if (beside && SegmentIndex::passesBy(ownLine, b)) continue;
            const uint64_t generation = index.generation();
            splitter.first = a, splitter.firstSegment = sa, splitter.second = b, splitter.secondSegment = sb;
            splitter.segments(a, b);
            ownLine = SegmentIndex::lineOf(own);
            if (!index.changedSince(sa, generation)) continue;
            list = index.candidatesIn(sa, j);
            if (windowed) index.windowsOf(sa, list, windows, nullptr), listed();
            at = static_cast<size_t>(std::lower_bound(list.begin(), list.end(), sb) - list.begin());
            high = pieceHigh;  // the window facing a was good until now
          }
        }
      };
      // A straight segment of chain i, from its start: only its pieces
      // within the reach of its windows can meet the candidates. Once a
      // segment is listed anew the windows may be others: they are worked
      // out again, and the walk goes on after the piece tried.
      const auto walkStraight = [&](uint32_t sa) {
        const SegmentIndex::Segment &segment = index.segments[sa];
        PathNode *next = segment.start;  // the first piece not yet tried
        while (splitter.ok && next != segment.end) {
          const uint64_t generation = index.generation();
          list = index.candidatesIn(sa, j);
          index.windowsOf(sa, list, windows, &reach);
          listed();
          PathNode *tried = nullptr;
          for (const auto &[low, high] : reach) {
            PathNode *from = SegmentIndex::firstReaching(segment, low);
            if (SegmentIndex::along(segment, from) <= SegmentIndex::along(segment, next)) from = next;
            for (next = from; splitter.ok && next != segment.end && SegmentIndex::along(segment, next) <= high;
                 next = next->next) {
              tryPiece(next, sa);
              if (index.changedSince(sa, generation)) {
                tried = next;
                break;
              }
            }
            if (tried || next == segment.end) break;
          }
          if (!tried) return;
          next = tried->next;
        }
      };
      // The segment a lies in: the last of chain i starting at or before
      // it, as nodes are only ever inserted inside segments.
      uint32_t sa = index.chainFirst[i];
      for (PathNode *a = ci.head; splitter.ok && a && a->next; a = a->next) {
        while (sa + 1 < index.chainFirst[i + 1] && index.segments[sa + 1].start == a) ++sa;
        list = index.candidatesIn(sa, j);
        // No piece of a segment meeting none of chain j splits anything,
        // and no box grows on the way: on to the next segment.
        if (list.empty()) {
          a = index.segments[sa].end->previous;
          continue;
        }
        if (!index.segments[sa].nodes.empty()) {
          walkStraight(sa);
          a = index.segments[sa].end->previous;
          continue;
        }
        tryPiece(a, sa);
      }
    }
  }
  return true;
}

// Where chains meet in the third phase. Every node has a number: the nodes
// the phase starts with chain by chain from the head, each new head after
// them as it is made, so that what is known of a node is an array entry.
// Cutting only ever splits a chain in two, so every chain is a stretch of
// one of the chains the phase started with: each node keeps its place along
// that chain (a new head between the node it copies and the next), and each
// chain the places of its head and tail. Nodes at one point form a meeting.
// A node alone at its point when the phase starts stays alone, since chains
// are cut only where nodes meet, so each starting chain lists the nodes it
// has in meetings, in order, and a walk along a chain visits those alone.
// Which chain a node in a meeting is in is asked for every node a walk
// meets, so it is kept at hand: each such node belongs to a group, each
// group names its chain, and a cut moves the fewer of the two parts' nodes
// to a new group (a node moves only into a part at most half the size of
// the one it left), renaming the other part's group where that is the new
// chain. A new head stays its chain's head, so it has a group of its own.
class MeetingIndex {
 public:
  // Of `chains`, holding `count` nodes.
  MeetingIndex(const NodePath *chains, size_t count)
      : spans_(chains->count),
        inMeetings_(chains->count),
        first_(chains->count),
        chainOfGroup_(chains->count),
        groupOfChain_(chains->count) {
    std::vector<uint64_t> points;
    points.reserve(count);
    // Every cut adds a node and is at a node in a meeting, which it leaves
    // an end: room for as many again from the start, where growing them
    // once the meetings are known moved what they held.
    nodes_.reserve(2 * count);
    group_.reserve(2 * count);
    meeting_.reserve(2 * count);
    meeting_.assign(count, kAlone);
    for (uint32_t c = 0; c < chains->count; ++c) {
      first_[c] = static_cast<uint32_t>(nodes_.size());
      uint64_t place = 0;
      for (PathNode *node = chains->chains[c].head; node; node = node->next, place += 2) {
        points.push_back(key(node));
        nodes_.push_back({node, c, place});
        group_.push_back(c);
      }
      // No inner place lies between the head and tail of a chain of one
      // node or none.
      spans_[c] = place >= 4 ? Span{c, 0, place - 2} : Span{c, 1, 0};
      chainOfGroup_[c] = groupOfChain_[c] = c;
    }
    meetAtPoints(points);
    headsFrom_ = static_cast<uint32_t>(nodes_.size());
    listedThrough_.reserve(headsFrom_);
    blockOf_.assign(headsFrom_, kAlone);
    blocksFrom_.reserve(chains->count);
    for (uint32_t c = 0; c < chains->count; ++c) listInMeetings(c, c + 1 < chains->count ? first_[c + 1] : headsFrom_);
    // Every cut is at a node in a meeting, which it leaves an end.
    const size_t cuts = members_.size();
    nextHead_.reserve(cuts);
    spans_.reserve(spans_.size() + cuts);
    groupOfChain_.reserve(groupOfChain_.size() + cuts);
    chainOfGroup_.reserve(chainOfGroup_.size() + 2 * cuts);
    blockMet_.assign(headsFrom_, kAlone);
    // Of each node in a meeting, the next node of its starting chain at its
    // point; kAlone for none.
    std::vector<uint32_t> again(nodes_.size(), kAlone);
    for (uint32_t m = 0; m + 1 < memberStart_.size(); ++m) {
      const uint32_t *member = members_.data() + memberStart_[m];
      const uint32_t size = memberStart_[m + 1] - memberStart_[m];
      for (uint32_t k = 0; k + 1 < size; ++k)
        if (nodes_[member[k]].origin == nodes_[member[k + 1]].origin) again[member[k]] = member[k + 1];
      if (size != 2) {
        for (uint32_t k = 0; k < size; ++k) blockMet_[member[k]] = kMany;
        continue;
      }
      blockMet_[member[0]] = blockOf_[member[1]];
      blockMet_[member[1]] = blockOf_[member[0]];
    }
    againFrom_.reserve(chains->count);
    std::vector<uint32_t> row;
    for (uint32_t c = 0; c < chains->count; ++c) {
      // No walk reads past a chain's head, so its coming back as the tail
      // of a closed chain is left out: such a chain needs no table.
      const auto comesBack = [&](uint32_t n) { return n != first_[c] && again[n] != kAlone; };
      // Most chains never come back to a point: no table for them, and
      // nothing to copy.
      if (std::none_of(inMeetings_[c].begin(), inMeetings_[c].end(), comesBack)) {
        againFrom_.emplace_back(kAlone);
        continue;
      }
      row.clear();
      for (const uint32_t n : inMeetings_[c]) row.push_back(n == first_[c] ? kAlone : again[n]);
      againFrom_.push_back(static_cast<uint32_t>(againLevels_.size()));
      againLevels_.insert(againLevels_.end(), row.begin(), row.end());
      for (size_t width = 1; 2 * width <= inMeetings_[c].size(); width *= 2) {
        for (size_t k = 0; k + width < row.size(); ++k) row[k] = std::min(row[k], row[k + width]);
        row.resize(row.size() - width);
        againLevels_.insert(againLevels_.end(), row.begin(), row.end());
      }
    }
  }

  PathNode *node(uint32_t n) const { return nodes_[n].node; }

 private:
  // Lists chain c's nodes in meetings, up to node `end`, and makes their
  // blocks, while they are still at hand.
  void listInMeetings(uint32_t c, uint32_t end) {
    const auto inMeeting = [](uint32_t m) { return m != kAlone; };
    std::vector<uint32_t> &listed = inMeetings_[c];
    // Sized first: grown node by node, the lists of many short chains
    // were moved again and again.
    listed.reserve(std::count_if(meeting_.begin() + first_[c], meeting_.begin() + end, inMeeting));
    for (uint32_t n = first_[c]; n < end; ++n) {
      if (inMeeting(meeting_[n])) listed.push_back(n);
      listedThrough_.emplace_back(static_cast<uint32_t>(listed.size()));
    }
    const auto from = static_cast<uint32_t>(blocks_.size());
    blocksFrom_.emplace_back(from);
    blocks_.resize(from + listed.size() / kBlock);
    for (uint32_t k = 0; k < listed.size() / kBlock * kBlock; ++k) blockOf_[listed[k]] = from + k / kBlock;
  }

 public:
  // Chain `from` was cut at node `at`, and the chain numbered `made` starts
  // at its new head.
  void cut(uint32_t from, uint32_t at, PathNode *head, uint32_t made) {
    const Node x = nodes_[at];
    const auto n = static_cast<uint32_t>(nodes_.size());
    uint32_t meeting = meeting_[at];
    if (meeting == kAlone) {
      meeting = static_cast<uint32_t>(firstHead_.size());
      members_.push_back(at);
      memberStart_.push_back(static_cast<uint32_t>(members_.size()));
      firstHead_.push_back(kAlone);
      meeting_[at] = meeting;
    }
    // The new head meets every node at its point.
    for (uint32_t k = memberStart_[meeting]; k < memberStart_[meeting + 1]; ++k) loosen(members_[k]);
    nodes_.push_back({head, x.origin, x.along + 1});
    meeting_.emplace_back(meeting);
    nextHead_.emplace_back(firstHead_[meeting]);
    firstHead_[meeting] = n;
    // Chains are numbered in the order they are made, so `made` is the
    // next one.
    const Span before = spans_[from];
    spans_.push_back(Span{x.origin, x.along + 1, before.tail});
    groupOfChain_.emplace_back(kAlone);
    spans_[from].tail = x.along;
    regroup(from, made, before, x.along);
    group_.emplace_back(newGroup(made));
  }

  uint32_t chainOf(uint32_t n) const { return chainOfGroup_[group_[n]]; }

  // A chain meeting chain a, and the first of a's inner nodes it meets.
  struct Meeting {
    uint32_t chain;
    uint32_t first;
    uint64_t along;  // first's place
  };
  // The chains after a that the walk may cut for, in order: those holding
  // a node at one of a's inner points before any lesser chain does (a cut
  // for the lesser one leaves a nothing from that point on); in `own`, in
  // a's order, the inner nodes of a at whose point a has another node.
  void chainsMeeting(uint32_t a, std::vector<Meeting> &found, std::vector<uint32_t> &own) const {
    found.clear();
    own.clear();
    const Span &span = spans_[a];
    if (span.head >= span.tail) return;
    // The nodes the phase started with lie at even places: 2k for the
    // k-th of its chain.
    const uint32_t origin = span.origin;
    const std::vector<uint32_t> &listed = inMeetings_[origin];
    // Those after the head's place, and before the tail, which lies after
    // the head's node.
    const auto from = listed.begin() + listedThrough_[first_[origin] + uint32_t(span.head / 2)];
    const auto to = listed.begin() + listedThrough_[first_[origin] + uint32_t(span.tail / 2) - 1];
    // The walk cuts a where it meets the least chain after it, then only
    // before that point, each time where a lesser chain than the last one
    // cut for meets it first: no chain met after a + 1 is cut for, since
    // a + 1 is the least there can be. Unless a meets itself, when the cut
    // for itself comes first wherever it lies, the walk can stop there,
    // where a long chain cut at each crossing in turn would be read again
    // to its end after every cut.
    const bool meetsItself =
        from != to && leastAgain(origin, uint32_t(from - listed.begin()), uint32_t(to - listed.begin())) <=
                          first_[origin] + uint32_t(span.tail / 2);
    uint32_t least = UINT32_MAX;  // the least chain after a met so far
    // Visits x, telling `seen` of every group meeting it.
    const auto visit = [&](uint32_t x, BlockScan &seen) {
      bool itself = false;
      eachAt(x, [&](uint32_t y) {
        if (y == x) return;
        const uint32_t c = chainOf(y);
        seen.add(group_[y], c);
        // Each chain found is less than the one before, so each at its
        // first meeting.
        if (c > a && c < least) found.push_back({c, x, nodes_[x].along}), least = c;
        itself = itself || c == a;
      });
      if (itself) own.push_back(x);
    };
    const auto going = [&] { return meetsItself || least != a + 1; };
    // A block wholly within the walk none of whose chains is less than the
    // least found so far is passed over: it holds nothing to find, nor a
    // itself, which is less.
    const uint32_t blocks = blocksFrom_[origin];
    auto k = uint32_t(from - listed.begin());
    for (const auto end = uint32_t(to - listed.begin()); k < end && going();) {
      BlockScan seen;
      if (k % kBlock || end - k < kBlock) {
        visit(listed[k++], seen);
        continue;
      }
      Block &block = blocks_[blocks + k / kBlock];
      if (leastOf(block) >= least) {
        k += kBlock;
        continue;
      }
      const uint32_t blockEnd = k + kBlock;
      while (k < blockEnd && going()) visit(listed[k++], seen);
      if (k == blockEnd) block = seen.block();
    }
    std::reverse(found.begin(), found.end());
  }

  // Chain a was cut at x: the chains it still meets are those it met
  // before x, first where they met it. Before x, a has no node at the point
  // of one after it (the walk over a itself came first and cut at the first
  // such node), and none at the point of the chain it was cut for, whose
  // first meeting was x: so neither what was cut off a nor what was cut
  // off that chain meets it.
  void cutAt(std::vector<Meeting> &meetings, uint32_t x) const {
    const uint64_t along = nodes_[x].along;
    meetings.erase(std::remove_if(meetings.begin(), meetings.end(), [&](const Meeting &m) { return m.along >= along; }),
                   meetings.end());
  }

  // The node of chain c at x's point that comes first along c, when c is
  // not a (the chain holding x); when it is, the first one after x. False
  // when there is none.
  bool firstAlong(uint32_t x, uint32_t c, bool after, uint32_t &y) const {
    bool found = false;
    eachAt(x, [&](uint32_t n) {
      if (n == x || chainOf(n) != c || (after && nodes_[n].along < nodes_[x].along)) return;
      if (!found || nodes_[n].along < nodes_[y].along) y = n;
      found = true;
    });
    return found;
  }

 private:
  // Calls visit with every node at x's point, x included.
  template <typename Visit>
  void eachAt(uint32_t x, Visit visit) const {
    // No visit changes the meetings: their arrays stay where they are.
    const uint32_t m = meeting_[x], *members = members_.data();
    for (uint32_t k = memberStart_[m], end = memberStart_[m + 1]; k < end; ++k) visit(members[k]);
    for (uint32_t h = firstHead_[m]; h != kAlone; h = nextHead_[h - headsFrom_]) visit(h);
  }

  static constexpr uint32_t kAlone = UINT32_MAX;
  static constexpr uint32_t kMany = UINT32_MAX - 1;
  static constexpr uint32_t kBlock = 16;
  // What is known of the chains meeting kBlock nodes in meetings, one
  // after the other in their starting chain's list: when every node
  // meeting them is of one group, that group, whose chain is then the
  // least; else kAlone and a number no greater than the least chain.
  struct Block {
    uint32_t group = kAlone;
    uint32_t least = 0;
  };
  struct BlockScan {
    uint32_t group = kAlone, least = UINT32_MAX;
    bool mixed = false;
    void add(uint32_t g, uint32_t chain) {
      mixed = mixed || (group != kAlone && g != group);
      group = g;
      least = std::min(least, chain);
    }
    Block block() const { return mixed ? Block{kAlone, least} : Block{group, least}; }
  };
  uint32_t leastOf(const Block &block) const {
    return block.group == kAlone ? block.least : chainOfGroup_[block.group];
  }
  // The nodes meeting x are about to change groups, or a new head to join
  // them: x's block keeps only what it knows now, which stays true (a
  // node's chain only ever grows, and a new head's chain is the greatest
  // yet).
  void loosen(uint32_t x) {
    if (blockOf_[x] == kAlone) return;
    Block &block = blocks_[blockOf_[x]];
    if (block.group != kAlone) block = Block{kAlone, chainOfGroup_[block.group]};
  }
  // Loosens the blocks of the nodes the phase started with meeting n (new
  // heads have none): the one block found ahead where a single such node
  // meets it.
  void loosenAround(uint32_t n) {
    const uint32_t only = blockMet_[n];
    if (only == kAlone) return;
    if (only != kMany) {
      if (blocks_[only].group != kAlone) blocks_[only] = Block{kAlone, chainOfGroup_[blocks_[only].group]};
      return;
    }
    const uint32_t m = meeting_[n];
    for (uint32_t k = memberStart_[m]; k < memberStart_[m + 1]; ++k)
      if (members_[k] != n) loosen(members_[k]);
  }
  struct Node {
    PathNode *node;
    uint32_t origin;  // the chain it started the phase in
    uint64_t along;   // twice its place along that chain, plus one for a new head
  };
  struct Span {
    uint32_t origin;      // the starting chain it is a stretch of
    uint64_t head, tail;  // the places of its head and tail there
  };
  uint32_t newGroup(uint32_t chain) {
    chainOfGroup_.emplace_back(chain);
    return static_cast<uint32_t>(chainOfGroup_.size() - 1);
  }

  // Chain `from`, spanning `whole`, was cut after the place `at`, its
  // nodes after it now in chain `made`.
  void regroup(uint32_t from, uint32_t made, const Span &whole, uint64_t at) {
    // The indices in the starting chain's list of the nodes in meetings
    // of each part: those the phase started with at its places.
    const uint32_t *through = listedThrough_.data() + first_[whole.origin];
    const auto low = uint32_t((whole.head + 1) / 2);
    const std::pair<uint32_t, uint32_t> kept{low ? through[low - 1] : 0, through[at / 2]},
        moved{through[at / 2], through[whole.tail / 2]};
    const uint32_t group = groupOfChain_[from];
    const bool keptFewer = kept.second - kept.first < moved.second - moved.first;
    const auto part = keptFewer ? kept : moved;
    const uint32_t fresh = newGroup(keptFewer ? from : made);
    const uint32_t *listed = inMeetings_[whole.origin].data();
    uint32_t *groups = group_.data();
    for (uint32_t k = part.first; k < part.second; ++k) {
      loosenAround(listed[k]);
      groups[listed[k]] = fresh;
    }
    // The part keeping the number leaves the group to the new chain when
    // it has the fewer nodes.
    if (keptFewer) chainOfGroup_[group] = made, groupOfChain_[made] = group;
    groupOfChain_[keptFewer ? from : made] = fresh;
  }

  static uint64_t key(const PathNode *node) {
    // Plus zero makes a negative zero positive: the two are one point.
    const float x = node->x + 0.0f, y = node->y + 0.0f;
    uint32_t bx, by;
    std::memcpy(&bx, &x, sizeof bx);
    std::memcpy(&by, &y, sizeof by);
    return uint64_t{bx} << 32 | by;
  }
  // Makes a meeting of the nodes at each point held by two or more, its
  // members in the order of their numbers, the points found through a
  // hash table of the first node at each (far fewer instructions than
  // sorting the points).
  void meetAtPoints(const std::vector<uint64_t> &points) {
    const auto count = static_cast<uint32_t>(points.size());
    const int32_t bits = std::max(4, int32_t(std::bit_width(uint64_t{count})) + 1);
    const uint64_t mask = (uint64_t{1} << bits) - 1;
    std::vector<uint32_t> table(mask + 1, kAlone), firstAt(count), atPoint(count, 0);
    uint32_t meetings = 0, members = 0;
    for (uint32_t n = 0; n < count; ++n) {
      uint64_t slot = (points[n] * 0x9E3779B97F4A7C15u) >> (64 - bits);
      while (table[slot] != kAlone && points[table[slot]] != points[n]) slot = (slot + 1) & mask;
      if (table[slot] == kAlone) table[slot] = n;
      firstAt[n] = table[slot];
      const uint32_t here = ++atPoint[firstAt[n]];
      meetings += here == 2;
      members += here == 2 ? 2 : here > 2;
    }
    // Sized once: grown meeting by meeting, they were moved again and again.
    firstHead_.assign(meetings, kAlone);
    memberStart_.reserve(meetings + 1);
    members_.resize(members);
    // The first node at a point, the least numbered, lays out its
    // meeting; atPoint then counts the members placed so far.
    uint32_t laid = 0;
    for (uint32_t n = 0; n < count; ++n) {
      const uint32_t first = firstAt[n];
      if (first == n && atPoint[n] >= 2) {
        meeting_[n] = laid++;
        memberStart_.push_back(memberStart_.back() + atPoint[n]);
        atPoint[n] = 0;
      }
      if (meeting_[first] == kAlone) continue;
      meeting_[n] = meeting_[first];
      members_[memberStart_[meeting_[n]] + atPoint[first]++] = n;
    }
  }
  std::vector<Node> nodes_;
  std::vector<uint32_t> meeting_;  // of each node, kAlone for none
  // The nodes of each meeting: those the phase started with, one meeting
  // after the other, from memberStart_[m] to memberStart_[m + 1], and the
  // new heads as lists through nextHead_.
  std::vector<uint32_t> members_, memberStart_{0}, firstHead_, nextHead_;
  uint32_t headsFrom_ = 0;  // the number of the first new head
  // The least of the next nodes at their points of the nodes from..to - 1
  // listed in meetings for a starting chain: a sparse table, level by
  // level, each the least of twice as many as the one before.
  uint32_t leastAgain(uint32_t origin, uint32_t from, uint32_t to) const {
    if (againFrom_[origin] == kAlone) return kAlone;
    const uint32_t count = static_cast<uint32_t>(inMeetings_[origin].size());
    const auto level = static_cast<uint32_t>(std::bit_width(to - from) - 1);
    size_t at = againFrom_[origin];
    for (uint32_t l = 0; l < level; ++l) at += count - (uint32_t{1} << l) + 1;
    return std::min(againLevels_[at + from], againLevels_[at + to - (uint32_t{1} << level)]);
  }
  std::vector<Span> spans_;
  std::vector<std::vector<uint32_t>> inMeetings_;  // of each starting chain, its nodes in meetings
  std::vector<uint32_t> first_;                    // of each starting chain, its head's number
  // Of each node the phase started with, how many of its starting chain's
  // nodes up to it (itself included) are in meetings.
  std::vector<uint32_t> listedThrough_;
  // leastAgain's table, and where each starting chain's starts (kAlone
  // for none: the chain meets itself nowhere).
  std::vector<uint32_t> againFrom_, againLevels_;
  // Of each node, its group; of each group, its chain; of each chain, the
  // group of its nodes the phase started with.
  std::vector<uint32_t> group_, chainOfGroup_, groupOfChain_;
  // Each starting chain's blocks, from blocksFrom_ on; the block of each
  // node the phase started with, kAlone for none, and the block of the one
  // such node meeting it (kMany where more do).
  mutable std::vector<Block> blocks_;
  std::vector<uint32_t> blocksFrom_, blockOf_, blockMet_;
};

// Cuts chain a at x and the chain holding y at y when y is inner, as the
// walk does at a meeting; false without memory.
bool cutAtMeeting(NodePath *&chains, uint32_t a, uint32_t c, PathNode *x, PathNode *y) {
  const uint32_t made = chains->count;
  if (!cutChain(chains, a, x)) return false;
  const uint32_t holder = c == a ? made : c;
  return !isInner(chains->chains[holder], y) || cutChain(chains, holder, y);
}

// The first inner node of chain a meeting a node of chain c (after it when
// c is a), and that node; false when none.
bool firstMeeting(const NodePath *chains, uint32_t a, uint32_t c, PathNode *&x, PathNode *&y) {
  const NodeChain &ca = chains->chains[a];
  for (x = ca.head->next; x && x != ca.tail; x = x->next)
    for (y = c == a ? x->next : chains->chains[c].head; y; y = y->next)
      if (samePoint(x, y)) return true;
  return false;
}

// The third phase trying chain a against every chain from a on; false
// without memory.
bool cutEveryPair(NodePath *&chains) {
  for (uint32_t a = 0; a < chains->count; ++a)
    for (uint32_t c = a; c < chains->count; ++c) {
      const NodeChain &ca = chains->chains[a];
      if (!ca.head || !ca.head->next) break;
      PathNode *x = nullptr, *y = nullptr;
      if (firstMeeting(chains, a, c, x, y) && !cutAtMeeting(chains, a, c, x, y)) return false;
    }
  return true;
}

// The same walk over the chains the index finds meeting chain a, with the
// same cuts in the same order; false without memory.
bool cutIndexedPairs(NodePath *&chains, size_t nodes) {
  MeetingIndex meetings(chains, nodes);
  // As the walk over every chain does: cuts chain a at x and the chain
  // holding y at y when y is inner.
  const auto cut = [&](uint32_t a, uint32_t c, uint32_t x, uint32_t y) {
    const uint32_t made = chains->count;
    if (!cutChain(chains, a, meetings.node(x))) return false;
    meetings.cut(a, x, chains->chains[made].head, made);
    const uint32_t holder = c == a ? made : c;
    if (!isInner(chains->chains[holder], meetings.node(y))) return true;
    const uint32_t second = chains->count;
    if (!cutChain(chains, holder, meetings.node(y))) return false;
    meetings.cut(holder, y, chains->chains[second].head, second);
    return true;
  };
  std::vector<MeetingIndex::Meeting> others;  // the chains a may meet besides itself
  std::vector<uint32_t> own;
  for (uint32_t a = 0; a < chains->count; ++a) {
    meetings.chainsMeeting(a, others, own);
    const NodeChain *ca = &chains->chains[a];
    if (!ca->head || !ca->head->next) continue;
    // Chain a against itself: the first inner node with another node of a
    // after it.
    for (const uint32_t x : own) {
      uint32_t y = 0;
      if (!meetings.firstAlong(x, a, true, y)) continue;
      if (!cut(a, a, x, y)) return false;
      meetings.cutAt(others, x);
      break;
    }
    // Then every chain meeting a, in order, at the first inner node of a
    // it meets; a cut leaves only the chains a meets before it.
    for (size_t next = 0; next < others.size();) {
      const MeetingIndex::Meeting meeting = others[next];
      uint32_t y = 0;
      if (meetings.firstAlong(meeting.first, meeting.chain, false, y)) {
        if (!cut(a, meeting.chain, meeting.first, y)) return false;
        meetings.cutAt(others, meeting.first);
        next = 0;
      }
      while (next < others.size() && others[next].chain <= meeting.chain) ++next;
    }
  }
  return true;
}

}  // namespace

NodePath *nr_node_path_uncross(NodePath *path, void *progress) {
  if (!path) return nullptr;
  Splitter splitter;
  const bool indexed = segmentCount(path, indexFrom) >= indexFrom;
  try {
    if (!(indexed ? splitIndexedPairs(path, splitter, progress) : splitEveryPair(path, splitter, progress)))
      return nullptr;
  } catch (const std::bad_alloc &) {
    return nullptr;
  }
  if (!splitter.ok) return nullptr;

  NodePath *chains = newNodePath(path->count > 2 ? path->count : 2);
  if (!chains) return nullptr;
  size_t nodes = 0;
  for (uint32_t i = 0; i < path->count; ++i) {
    if (!copyChain(path->chains[i], chains->chains[i], nodes)) {
      nr_node_path_free(chains);
      return nullptr;
    }
    chains->count = i + 1;
  }

  try {
    if (!(indexed ? cutIndexedPairs(chains, nodes) : cutEveryPair(chains))) {
      nr_node_path_free(chains);
      return nullptr;
    }
  } catch (const std::bad_alloc &) {
    nr_node_path_free(chains);
    return nullptr;
  }
  return chains;
}

// ----------------------------------------------------------------- winding

int32_t nr_segment_find_wind(double x0, double y0, double x1, double y1, double px, double py, int32_t *up,
                             int32_t *down, int32_t inclusive) {
  const auto left = [&](double x) { return inclusive ? x <= px : x < px; };
  // Touches of the ray's line: "up" from the side of larger y (the side
  // the classification counts), "down" from the other.
  if (y0 == py && y1 > py && left(x0)) ++*up;
  if (y1 == py && y0 > py && left(x1)) --*up;
  if (y1 == py && y0 < py && left(x1)) ++*down;
  if (y0 == py && y1 < py && left(x0)) --*down;
  const bool rising = y0 < py && py<y1, falling = y0> py && py > y1;
  if (!rising && !falling) return 0;
  // The crossing's x times the rise, against px times the rise.
  const double dy = y1 - y0, crossing = x0 * dy + (py - y0) * (x1 - x0), limit = px * dy;
  const bool before =
      dy > 0 ? (inclusive ? crossing <= limit : crossing < limit) : (inclusive ? crossing >= limit : crossing > limit);
  return before ? (rising ? 1 : -1) : 0;
}

namespace {

// The first piece of a chain (its first segment, or the first flattened
// piece of a curve) and its last piece backwards; false for a chain of one
// node or without memory for a flat list.
bool firstPiece(const NodeChain &chain, P &from, P &to) {
  PathNode *head = chain.head;
  if (!head || !head->next) return false;
  if (head->next->type == NODE_LINE) {
    from = pointOf(head), to = pointOf(head->next);
    return true;
  }
  const FlatPoint *flat = nr_node_flat_list_build(head);
  if (!flat || !flat->next) return false;
  from = {flat->x, flat->y}, to = {flat->next->x, flat->next->y};
  return true;
}

bool backwardDirection(const PathNode *tail, P &direction) {
  PathNode *before = tail ? tail->previous : nullptr;
  if (!before) return false;
  if (tail->type == NODE_LINE) {
    direction = pointOf(before) - pointOf(tail);
    return true;
  }
  const FlatPoint *last = nr_node_flat_list_build(before);
  if (!last || !last->next) return false;
  while (last->next) last = last->next;
  direction = P{last->previous->x, last->previous->y} - P{last->x, last->y};
  return true;
}

bool sameFlatPoints(const FlatPoint *a, const FlatPoint *b) {
  for (; a && b; a = a->next, b = b->next)
    if (!samePoint(a, b)) return false;
  return !a && !b;
}

size_t flatCount(const FlatPoint *flat) {
  size_t count = 0;
  for (; flat; flat = flat->next) ++count;
  return count;
}

// Whether the first segments of two chains starting at one point coincide.
bool firstPiecesCoincide(PathNode *a, PathNode *b) {
  const PathNode *na = a->next, *nb = b->next;
  if (!samePoint(na, nb)) return false;
  if (na->type == NODE_LINE && nb->type == NODE_LINE) return true;
  const FlatPoint *fa = na->type == NODE_CURVE ? nr_node_flat_list_build(a) : nullptr;
  const FlatPoint *fb = nb->type == NODE_CURVE ? nr_node_flat_list_build(b) : nullptr;
  if (fa && fb) return sameFlatPoints(fa, fb);
  return flatCount(fa ? fa : fb) == 2;
}

// The frame of one test: u along the ray, v across it.
struct Frame {
  double s;
  bool turned;  // the first piece is horizontal: the ray runs along y
  double u(P p) const { return turned ? -s * p.y : s * p.x; }
  double v(P p) const { return turned ? s * p.x : s * p.y; }
};

// The chains' end points, by each coordinate, to tell whether a test ray
// would run through one: a set of each coordinate's values, which are
// single precision, hashed (sorting them cost more than all the look-ups).
class ChainEnds {
 public:
  explicit ChainEnds(const NodePath *chains) {
    size_t ends = 0;
    for (uint32_t c = 0; c < chains->count; ++c) ends += chains->chains[c].head ? 2 : 0;
    const size_t size = std::bit_ceil(std::max<size_t>(2 * ends, 16));
    shift_ = 64 - std::countr_zero(size);
    for (std::vector<uint32_t> &values : values_) values.assign(size, kEmpty);
    for (uint32_t c = 0; c < chains->count; ++c) {
      const NodeChain &chain = chains->chains[c];
      if (!chain.head) continue;
      const PathNode *tail = chain.tail ? chain.tail : chain.head;
      add(true, chain.head->x), add(true, tail->x), add(false, chain.head->y), add(false, tail->y);
      any_ = true;
    }
  }
  // Whether an end lies at x (`alongY`) or at y.
  bool on(bool alongY, double at) const {
    if (at != at) return any_;  // as a search of sorted values would answer
    const auto single = static_cast<float>(at);
    if (double(single) != at) return false;  // no end lies there
    const std::vector<uint32_t> &values = values_[alongY];
    const uint32_t key = keyOf(single);
    for (size_t k = slotOf(key);; k = (k + 1) & (values.size() - 1)) {
      if (values[k] == key) return true;
      if (values[k] == kEmpty) return false;
    }
  }

 private:
  // A not-a-number's bits: an end there is never looked up (see on()).
  static constexpr uint32_t kEmpty = UINT32_MAX;
  // Plus zero makes a negative zero positive: the two are one value.
  static uint32_t keyOf(float value) {
    const float positive = value + 0.0f;
    uint32_t bits;
    std::memcpy(&bits, &positive, sizeof bits);
    return bits;
  }
  size_t slotOf(uint32_t key) const { return static_cast<size_t>((key * 0x9E3779B97F4A7C15u) >> shift_); }
  void add(bool alongY, float value) {
    std::vector<uint32_t> &values = values_[alongY];
    const uint32_t key = keyOf(value);
    size_t k = slotOf(key);
    while (values[k] != kEmpty && values[k] != key) k = (k + 1) & (values.size() - 1);
    values[k] = key;
  }
  std::vector<uint32_t> values_[2];  // y's, x's
  int32_t shift_ = 60;
  bool any_ = false;
};

// The test point of a chain whose first piece runs from p0 to p1: its
// middle, or a quarter further or back when the ray from there would run
// through the end of any chain. One point serves every chain counted:
// moving it for some chains of an object and not for others would count
// that object's outline along two different rays, and a crossing of the
// outline lying between them would be missed or counted twice.
P testPointOf(const NodeChain &ci, P p0, P p1, const ChainEnds &ends) {
  P t = 0.5 * (p0 + p1);
  const bool turned = t.y == ci.head->y;  // a horizontal first piece: the ray runs along y
  const auto atEnd = [&](P point) { return ends.on(turned, turned ? point.x : point.y); };
  if (atEnd(t)) {
    t = p0 + 0.75 * (p1 - p0);
    if (atEnd(t)) t = p0 + 0.25 * (p1 - p0);
  }
  return t;
}

// What the piece from (ua, va) to (ub, vb), in a frame's own coordinates,
// adds to the winding counted along the ray from (ut, vt): what every way
// of counting shares, so that all of them round alike.
[[gnu::always_inline]] inline int32_t rayWinding(double ut, double vt, double ua, double va, double ub, double vb) {
  const double dv = vb - va, du = ub - ua;
  if ((va < vt && vt < vb) || (va > vt && vt > vb)) {
    const double c = ua * dv + (vt - va) * du;
    if (dv > 0 && ut * dv >= c) return 1;
    if (dv < 0 && c >= ut * dv) return -1;
    return 0;
  }
  if (va == vt && vb > vt) return ua <= ut ? 1 : 0;
  if (va > vt && vb == vt) return ub <= ut ? -1 : 0;
  return 0;
}

// What one piece from a to b adds to a winding counted along the ray of
// the frame from (ut, vt): a crossing of the ray's line before the point,
// and a touch of it only from the side the frame counts.
[[gnu::always_inline]] inline int32_t pieceWinding(const Frame &frame, double ut, double vt, P a, P b) {
  return rayWinding(ut, vt, frame.u(a), frame.v(a), frame.u(b), frame.v(b));
}

// The frame of chain i's test: the ray runs from t away from the head of
// the chain, across the first piece (p0 to p1).
Frame frameOf(const NodeChain &ci, P p0, P p1, P t) {
  const bool turned = 0.5 * (p0.y + p1.y) == ci.head->y;
  return {turned ? (t.x > ci.head->x ? 1.0 : -1.0) : (t.y > ci.head->y ? 1.0 : -1.0), turned};
}

// Calls visit with every piece of the chain, from its head: its straight
// segments and its curves' flattened pieces.
template <typename Visit>
void eachPiece(const NodeChain &chain, Visit visit) {
  for (PathNode *node = chain.head; node && node->next; node = node->next) {
    if (node->next->type == NODE_LINE) {
      visit(pointOf(node), pointOf(node->next));
      continue;
    }
    const FlatPoint *flat = nr_node_flat_list_build(node);
    for (; flat && flat->next; flat = flat->next) visit({flat->x, flat->y}, {flat->next->x, flat->next->y});
  }
}

// Chain j's own part in the winding around chain i's test point. A chain
// starting where i starts along the same first piece is counted once, by
// the earlier of the two; one starting there and turning off to the right
// of i's first piece does not count its first piece.
enum class Start { kCounted, kLeftOut, kFirstLeftOut };

Start startRule(const NodePath *chains, uint32_t i, uint32_t j, P p0, P p1) {
  if (i == j) return Start::kCounted;  // its first piece does not turn off from itself
  const NodeChain &ci = chains->chains[i], &cj = chains->chains[j];
  const bool sameStart = samePoint(ci.head, cj.head) && cj.head->next;
  if (!sameStart) return Start::kCounted;
  if (i < j && firstPiecesCoincide(ci.head, cj.head)) return Start::kLeftOut;
  P q0, q1;
  if (firstPiece(cj, q0, q1) && cross(p1 - p0, q1 - q0) < 0) return Start::kFirstLeftOut;
  return Start::kCounted;
}

// Adds the winding of every chain around chain i's test point t (its first
// piece runs from p0 to p1) to the sums of their objects, chain by chain:
// for the rays no index serves. A piece wholly on one side of the ray's
// line adds nothing, and is passed over before its frame is worked out.
void addWindings(const NodePath *chains, uint32_t i, P p0, P p1, P t, std::vector<int32_t> &sums) {
  const NodeChain &ci = chains->chains[i];
  const Frame frame = frameOf(ci, p0, p1, t);
  const double ut = frame.u(t), vt = frame.v(t);
  const double line = frame.turned ? t.x : t.y;
  const auto across = [turned = frame.turned](P p) { return turned ? p.x : p.y; };
  for (uint32_t j = 0; j < chains->count; ++j) {
    const NodeChain &cj = chains->chains[j];
    if (!cj.head) continue;
    const Start rule = samePoint(ci.head, cj.head) ? startRule(chains, i, j, p0, p1) : Start::kCounted;
    if (rule == Start::kLeftOut) continue;
    int32_t sum = 0;
    bool first = true;
    eachPiece(cj, [&](P a, P b) {
      const double va = across(a), vb = across(b);
      const bool beside = (va < line && vb < line) || (va > line && vb > line);
      if (!beside && (!first || rule != Start::kFirstLeftOut)) sum += pieceWinding(frame, ut, vt, a, b);
      first = false;
    });
    sums[cj.object] += sum;
  }
}

// The angle order of linking: measured from the arriving direction a
// toward the side where cross is positive, larger wins. The half-turns:
// 0 straight back along a, 1 the positive side, 2 straight on, 3 the
// negative side.
int32_t halfOf(P a, P d) {
  const double c = cross(a, d);
  if (c > 0) return 1;
  if (c < 0) return 3;
  return dot(a, d) < 0 ? 2 : 0;
}

bool beats(P a, P candidate, P best) {
  const int32_t hc = halfOf(a, candidate), hb = halfOf(a, best);
  if (hc != hb) return hc > hb;
  return (hc == 1 || hc == 3) && cross(candidate, best) < 0;
}

FlatPoint *reversedFlatList(const FlatPoint *flat, bool &ok) {
  FlatPoint *first = nullptr;
  for (; flat && ok; flat = flat->next) {
    FlatPoint *copy = nr_flat_node_new(flat->x, flat->y, 1 - flat->t);
    if (!copy) {
      ok = false;
      break;
    }
    copy->next = first;
    if (first) first->previous = copy;
    first = copy;
  }
  if (!ok) freeFlatList(first);
  return ok ? first : nullptr;
}

// The chain appended to the contour after its tail, forward or backward;
// false without memory (the contour keeps what was appended).
bool appendChain(NodeChain &contour, const NodeChain &chain, bool reversed) {
  bool ok = true;
  if (!reversed) {
    freeFlatList(contour.tail->flat);
    contour.tail->flat = copyFlatList(chain.head->flat, ok);
    for (const PathNode *node = chain.head->next; ok && node; node = node->next) {
      PathNode *copy = copyNode(node);
      if (!copy) return false;
      linkAfter(contour.tail, copy);
      contour.tail = copy;
    }
    return ok;
  }
  for (const PathNode *node = chain.tail; ok && node->previous; node = node->previous) {
    const PathNode *to = node->previous;
    PathNode *copy = nr_node_new_curve(node->x2, node->y2, node->x1, node->y1, to->x, to->y);
    if (!copy) return false;
    copy->type = node->type;
    freeFlatList(contour.tail->flat);
    contour.tail->flat = node->type == NODE_CURVE ? reversedFlatList(to->flat, ok) : nullptr;
    linkAfter(contour.tail, copy);
    contour.tail = copy;
  }
  return ok;
}

}  // namespace

namespace {

// Keys that order as their values do: a float's or a double's bits, the
// sign's half turned around (plus zero makes a negative zero positive).
uint64_t orderKey(float value) {
  const float positive = value + 0.0f;
  uint32_t bits;
  std::memcpy(&bits, &positive, sizeof bits);
  return bits & 0x80000000u ? ~bits : bits | 0x80000000u;
}
uint64_t orderKey(double value) {
  const double positive = value + 0.0;
  uint64_t bits;
  std::memcpy(&bits, &positive, sizeof bits);
  return bits & (uint64_t{1} << 63) ? ~bits : bits | (uint64_t{1} << 63);
}

// The beginnings and endings of pieces after which a sweep gives up, for
// tests of what counts the rays then.
size_t sweepGivesUpAfter = SIZE_MAX;

// Every test ray along one axis answered in one sweep across the rays'
// lines, where each ray would read the pieces of its band. In the frame of
// the rays running toward smaller u (u along the rays, v across them) a
// piece counts on a line when its low end lies on or below the line and
// its high end above it; the chains meet only at their nodes, so along
// every line those pieces keep one order, which changes only where a piece
// begins or ends, and a ray adds the directions of those lying at or
// before its point. The rays running the other way are the same turned
// half round: on their line the pieces whose high end lies on or above it
// and low end below count, those lying at or after the point, with their
// directions turned. The pieces lying well away from the point are summed
// by blocks of the order; those near it are worked out one by one, exactly
// as a lone ray works them out. Snapping can leave two pieces crossing by
// a little; where a pair strays from its order by more than the walk near
// a point can take, the sweep gives up and the rays are counted otherwise.
class RaySweep {
 public:
  struct Ray {
    double u, v;
    bool back;       // running toward larger u
    uint32_t slot;   // where its sums go, in rows of the objects
    uint32_t piece;  // its chain's first piece, which its point lies on, among the pieces; or kNone
  };
  // Every block keeps a sum for each object: more objects are counted
  // otherwise.
  static constexpr uint32_t kObjects = 32;
  static constexpr uint32_t kNone = UINT32_MAX;

  // Adds every ray's windings by object to its row of `sums`; false when
  // the pieces stray too far from one order (the sums then are partial).
  // The pieces run from (ax, ay) to (bx, by); the rays along x, or along y
  // (`alongY`), in the frame of those running toward smaller u.
  template <typename Piece>
  static bool run(const std::vector<Piece> &pieces, bool alongY, const std::vector<Ray> &rays, uint32_t objects,
                  std::vector<int32_t> &sums) {
    RaySweep sweep(pieces, alongY, objects);
    // A ray running back counts on its line what the sweep holds before
    // the pieces beginning and ending there come and go.
    std::vector<uint32_t> ranked;  // the rays running back first
    ranked.reserve(rays.size());
    for (const bool back : {true, false})
      for (uint32_t k = 0; k < rays.size(); ++k)
        if (rays[k].back == back) ranked.push_back(k);
    for (const uint64_t entry : byLine(rays, ranked)) {
      const Ray &ray = rays[ranked[uint32_t(entry)]];
      if (!sweep.reach(ray.v, !ray.back)) return false;
      sweep.count(ray, &sums[size_t(ray.slot) * objects]);
    }
    return true;
  }

 private:
  // The directions of pieces are summed for two objects at once, in the
  // halves of a word: object 2w + 1's sum times 2^32 plus object 2w's, so
  // that a sum of pieces of both is one addition per piece. The halves
  // are told apart again only for a ray's answer.
  static constexpr uint32_t kWords = kObjects / 2;
  // A cache line each.
  struct alignas(64) Item {
    double u0, v0, slope;  // the low end, and how u changes with v
    float ua, va, ub, vb, uHigh, vHigh;
    uint32_t object;
    uint32_t word;    // the word of the sums its object is summed in
    uint64_t packed;  // its direction, +1 toward larger v, where its object's half lies
    double uAt(double v) const { return u0 + (v - v0) * slope; }
  };
  // Blocks of the order along the current line, with the directions of
  // their pieces summed by object.
  static constexpr size_t kBlock = 32;
  struct Block {
    std::vector<uint32_t> items;
    uint64_t sums[kWords] = {};
    uint32_t place = 0;  // in order_
  };

  // A piece turned a quarter for the rays along y: u = -y, v = x.
  template <typename Piece>
  static Item itemFrom(const Piece &piece, bool alongY) {
    const float ua = alongY ? -piece.ay : piece.ax, va = alongY ? piece.ax : piece.ay;
    const float ub = alongY ? -piece.by : piece.bx, vb = alongY ? piece.bx : piece.by;
    const bool rising = vb > va;
    const float ul = rising ? ua : ub, vl = rising ? va : vb;
    const float uh = rising ? ub : ua, vh = rising ? vb : va;
    const double slope = (double(uh) - ul) / (double(vh) - vl);
    const uint64_t packed = uint64_t(int64_t(rising ? 1 : -1)) << (32 * (piece.object % 2));
    return {ul, vl, slope, ua, va, ub, vb, uh, vh, piece.object, piece.object / 2, packed};
  }

  template <typename Piece>
  RaySweep(const std::vector<Piece> &pieces, bool alongY, uint32_t objects)
      : objects_(objects), words_((objects + 1) / 2) {
    // The pieces by their low ends, as their places among the pieces, so
    // that the items are made once and in order.
    double far = 0;
    std::vector<uint64_t> keyed;
    keyed.reserve(pieces.size());
    for (uint32_t k = 0; k < pieces.size(); ++k) {
      const Piece &piece = pieces[k];
      const float va = alongY ? piece.ax : piece.ay, vb = alongY ? piece.bx : piece.by;
      if (va == vb) continue;  // along the rays: never counts
      keyed.push_back(orderKey(std::min(va, vb)) << 32 | k);
      far = std::max({far, std::fabs(double(piece.ax)), std::fabs(double(piece.ay)), std::fabs(double(piece.bx)),
                      std::fabs(double(piece.by))});
    }
    // Far more than rounding moves a crossing, and more than the snapping
    // of a node (a sixteenth, or single precision's spacing far out) can
    // leave a piece beside its neighbour's line.
    margin_ = 1 + far * 0x1p-18;
    strayed_ = margin_ / 16;
    sortByHighHalves(keyed);
    items_.reserve(keyed.size());
    itemOf_.assign(pieces.size(), kNone);
    for (size_t k = 0; k < keyed.size(); ++k) {
      items_.push_back(itemFrom(pieces[uint32_t(keyed[k])], alongY));
      itemOf_[uint32_t(keyed[k])] = static_cast<uint32_t>(k);
    }
    for (uint32_t k = 0; k < keyed.size(); ++k) keyed[k] = orderKey(items_[k].vHigh) << 32 | k;
    sortByHighHalves(keyed);
    byHigh_.resize(keyed.size());
    highs_.resize(keyed.size());
    for (size_t k = 0; k < keyed.size(); ++k) byHigh_[k] = uint32_t(keyed[k]), highs_[k] = items_[byHigh_[k]].vHigh;
    owner_.assign(items_.size(), nullptr);
    slot_.resize(items_.size());
  }

  // Sorts values by their high halves, keeping the order of equal ones
  // (their low halves rise): least significant digits first, eleven bits
  // at a time, all three digits counted in one read.
  static void sortByHighHalves(std::vector<uint64_t> &values) {
    constexpr int32_t kBits = 11;
    constexpr size_t kDigits = size_t{1} << kBits;
    if (values.size() < 4 * kDigits) {
      std::sort(values.begin(), values.end());
      return;
    }
    std::vector<uint32_t> counts(3 * kDigits);
    const auto digit = [](uint64_t value, int32_t d) { return (value >> (32 + kBits * d)) & (kDigits - 1); };
    for (const uint64_t value : values)
      for (int32_t d = 0; d < 3; ++d) ++counts[d * kDigits + digit(value, d)];
    std::vector<uint64_t> other(values.size());
    for (int32_t d = 0; d < 3; ++d) {
      uint32_t *starts = &counts[d * kDigits];
      if (starts[digit(values.front(), d)] == values.size()) continue;  // a digit all share moves nothing
      uint32_t sum = 0;
      for (size_t k = 0; k < kDigits; ++k) sum += std::exchange(starts[k], sum);
      for (const uint64_t value : values) other[starts[digit(value, d)]++] = value;
      values.swap(other);
    }
  }
  // The rays in the order the sweep meets their lines, as their places in
  // `ranked` (low halves): by their lines, then by those places. Sorted
  // by their lines in single precision first, which leaves out of order
  // only lines within its rounding of each other.
  static std::vector<uint64_t> byLine(const std::vector<Ray> &rays, const std::vector<uint32_t> &ranked) {
    std::vector<uint64_t> keyed(ranked.size());
    for (uint32_t r = 0; r < ranked.size(); ++r) keyed[r] = orderKey(float(rays[ranked[r]].v)) << 32 | r;
    sortByHighHalves(keyed);
    const auto before = [&](uint64_t l, uint64_t r) {
      const uint64_t lk = orderKey(rays[ranked[uint32_t(l)]].v), rk = orderKey(rays[ranked[uint32_t(r)]].v);
      return lk < rk || (lk == rk && uint32_t(l) < uint32_t(r));
    };
    for (size_t k = 1; k < keyed.size(); ++k) {
      const uint64_t entry = keyed[k];
      size_t at = k;
      for (; at > 0 && before(entry, keyed[at - 1]); --at) keyed[at] = keyed[at - 1];
      keyed[at] = entry;
    }
    return keyed;
  }

  // Brings the order to the line at v: with `on`, the pieces beginning
  // and ending on it come and go too. False when it gives up.
  bool reach(double v, bool on) {
    const size_t n = items_.size();
    // Past the last event; a ray on an endless line would otherwise take
    // the lists' end for one more event at infinity.
    for (; out_ < n || in_ < n;) {
      const double ends = out_ < n ? double(highs_[out_]) : HUGE_VAL;
      const double begins = in_ < n ? items_[in_].v0 : HUGE_VAL;
      const double next = std::min(ends, begins);
      if (on ? !(next <= v) : !(next < v)) return !failed_;
      if (ends <= begins) {
        const uint32_t x = byHigh_[out_++];
        if (owner_[x] && !passOn(x)) leave(x);
      } else {
        const auto x = static_cast<uint32_t>(in_++);
        if (!owner_[x]) enter(x);  // else it took the place of one ending
      }
      if (failed_ || in_ + out_ >= sweepGivesUpAfter) return false;
    }
    return !failed_;
  }

  // Whether piece q lies before piece x just above x's low end.
  bool before(uint32_t q, uint32_t x) const {
    const Item &a = items_[q], &b = items_[x];
    const double uq = a.uAt(b.v0);
    if (uq < b.u0 - strayed_ / 4) return true;
    if (uq > b.u0 + strayed_ / 4) return false;
    return a.slope <= b.slope;
  }
  // Two neighbours, l before r, that would stray from that order before
  // either ends.
  void check(uint32_t l, uint32_t r) {
    if (l == kNone || r == kNone) return;
    const double end = std::min(items_[l].vHigh, items_[r].vHigh);
    if (items_[l].uAt(end) - items_[r].uAt(end) > strayed_) failed_ = true;
  }

  Block *newBlock() {
    if (spare_) return std::exchange(spare_, nullptr);
    blocks_.push_back(std::make_unique<Block>());
    blocks_.back()->items.reserve(2 * kBlock + 1);
    return blocks_.back().get();
  }
  void renumber(size_t from) {
    for (size_t b = from; b < order_.size(); ++b) order_[b]->place = static_cast<uint32_t>(b);
  }
  // The piece before or after place k of a block, or none.
  uint32_t previous(const Block *block, size_t k) const {
    if (k > 0) return block->items[k - 1];
    return block->place > 0 ? order_[block->place - 1]->items.back() : kNone;
  }
  uint32_t next(const Block *block, size_t k) const {
    if (k + 1 < block->items.size()) return block->items[k + 1];
    return block->place + 1 < order_.size() ? order_[block->place + 1]->items.front() : kNone;
  }

  void enter(uint32_t x) {
    if (order_.empty()) {
      order_.push_back(newBlock());
      renumber(0);
    }
    // The last block whose first piece lies before x, else the first.
    size_t lo = 0, hi = order_.size();
    while (hi - lo > 1) {
      const size_t mid = (lo + hi) / 2;
      (before(order_[mid]->items.front(), x) ? lo : hi) = mid;
    }
    Block *block = order_[lo];
    std::vector<uint32_t> &items = block->items;
    const auto at = std::partition_point(items.begin(), items.end(), [&](uint32_t q) { return before(q, x); });
    const size_t k = static_cast<size_t>(at - items.begin());
    items.insert(at, x);
    owner_[x] = block;
    reslot(*block, k);
    block->sums[items_[x].word] += items_[x].packed;
    total_[items_[x].word] += items_[x].packed;
    check(previous(block, k), x);
    check(x, next(block, k));
    if (items.size() > 2 * kBlock) split(block);
  }
  void split(Block *block) {
    Block *after = newBlock();
    after->items.assign(block->items.begin() + kBlock, block->items.end());
    block->items.resize(kBlock);
    reslot(*after, 0);
    for (const uint32_t q : after->items) {
      owner_[q] = after;
      block->sums[items_[q].word] -= items_[q].packed;
      after->sums[items_[q].word] += items_[q].packed;
    }
    order_.insert(order_.begin() + block->place + 1, after);
    renumber(block->place + 1);
  }
  // Notes the places of a block's pieces from place k on, which moved.
  void reslot(const Block &block, size_t k) {
    for (; k < block.items.size(); ++k) slot_[block.items[k]] = static_cast<uint32_t>(k);
  }
  // A piece's block and its place there.
  struct Place {
    Block *block;
    size_t k;
  };
  Place placeOf(uint32_t x) const { return {owner_[x], slot_[x]}; }
  uint32_t at(Place place) const { return place.block->items[place.k]; }
  // The place before or after, false at either end of the order.
  bool stepBack(Place &place) const {
    if (place.k > 0) return --place.k, true;
    if (place.block->place == 0) return false;
    place.block = order_[place.block->place - 1];
    place.k = place.block->items.size() - 1;
    return true;
  }
  bool stepOn(Place &place) const {
    if (place.k + 1 < place.block->items.size()) return ++place.k, true;
    if (place.block->place + 1 >= order_.size()) return false;
    place.block = order_[place.block->place + 1];
    place.k = 0;
    return true;
  }

  // Where an outline runs on through a node (a crossing: two pieces end
  // there and two begin), the pieces beginning take the places of those
  // ending, in the order a search would give them (by slope, then as they
  // come), where the pieces beside those lie clearly apart from the node:
  // no search and no shifting. False where that does not hold.
  bool passOn(uint32_t x) {
    const Item &ended = items_[x];
    const double u = ended.uHigh, v = ended.vHigh;
    constexpr size_t kMost = 4, kRead = 16;
    uint32_t begun[kMost];
    size_t count = 0, j = in_;
    for (; j < items_.size() && j < in_ + kRead && items_[j].v0 == v; ++j) {
      if (owner_[j] || items_[j].u0 != u) continue;
      if (count == kMost) return false;
      begun[count++] = static_cast<uint32_t>(j);
    }
    if (!count || (j < items_.size() && items_[j].v0 == v)) return false;
    const auto endsHere = [&](uint32_t q) { return items_[q].vHigh == ended.vHigh && items_[q].uHigh == ended.uHigh; };
    Place first = placeOf(x), last = first;
    size_t ending = 1;
    for (Place p = first; ending < count && stepBack(p) && endsHere(at(p));) first = p, ++ending;
    for (Place p = last; ending < count && stepOn(p) && endsHere(at(p));) last = p, ++ending;
    Place left = first, right = last;
    const bool anyLeft = stepBack(left), anyRight = stepOn(right);
    if (ending != count || (anyLeft && !(items_[at(left)].uAt(v) < u - strayed_ / 4)) ||
        (anyRight && !(items_[at(right)].uAt(v) > u + strayed_ / 4)))
      return false;
    for (size_t b = 1; b < count; ++b)  // by slope, then as they come: a handful at most
      for (size_t c = b; c > 0 && items_[begun[c]].slope < items_[begun[c - 1]].slope; --c)
        std::swap(begun[c], begun[c - 1]);
    Place p = first;
    for (size_t b = 0; b < count; ++b) {
      const uint32_t gone = at(p), now = begun[b];
      p.block->items[p.k] = now;
      owner_[now] = p.block, owner_[gone] = nullptr;
      slot_[now] = static_cast<uint32_t>(p.k);
      p.block->sums[items_[gone].word] -= items_[gone].packed;
      total_[items_[gone].word] -= items_[gone].packed;
      p.block->sums[items_[now].word] += items_[now].packed;
      total_[items_[now].word] += items_[now].packed;
      if (b + 1 < count) stepOn(p);
    }
    check(anyLeft ? at(left) : kNone, begun[0]);
    for (size_t b = 0; b + 1 < count; ++b) check(begun[b], begun[b + 1]);
    check(begun[count - 1], anyRight ? at(right) : kNone);
    return true;
  }

  void leave(uint32_t x) {
    Block *block = owner_[x];
    owner_[x] = nullptr;
    std::vector<uint32_t> &items = block->items;
    const size_t k = slot_[x];
    const uint32_t l = previous(block, k), r = next(block, k);
    items.erase(items.begin() + ptrdiff_t(k));
    reslot(*block, k);
    block->sums[items_[x].word] -= items_[x].packed;
    total_[items_[x].word] -= items_[x].packed;
    if (items.empty()) {
      const size_t place = block->place;
      order_.erase(order_.begin() + ptrdiff_t(place));
      renumber(place);
      spare_ = spare_ ? spare_ : block;
    }
    check(l, r);
  }

  // Adds the packed directions of items [from, to) of a block to `words`,
  // or takes them away.
  void addItems(const std::vector<uint32_t> &items, size_t from, size_t to, bool away, uint64_t *words) const {
    if (words_ == 1) {
      uint64_t sum = 0;
      for (size_t q = from; q < to; ++q) sum += items_[items[q]].packed;
      words[0] += away ? -sum : sum;
      return;
    }
    for (size_t q = from; q < to; ++q) {
      const Item &item = items_[items[q]];
      words[item.word] += away ? -item.packed : item.packed;
    }
  }
  // Adds to `before` the directions of the first k pieces of a block, from
  // the block's sums less the rest where those are fewer.
  void sumBefore(const Block &block, size_t k, uint64_t *before) const {
    if (2 * k <= block.items.size()) {
      addItems(block.items, 0, k, false, before);
    } else {
      for (uint32_t w = 0; w < words_; ++w) before[w] += block.sums[w];
      addItems(block.items, k, block.items.size(), true, before);
    }
  }
  // The first piece of the order not lying well before `from` on the line
  // at v, searched for: the place after the last, at the end of the order.
  Place search(double v, double from) const {
    // The last block starting well before the point: every block before
    // it lies wholly before the point.
    size_t first = 0;
    if (order_.empty()) return {nullptr, 0};
    if (items_[order_[0]->items.front()].uAt(v) < from) {
      size_t hi = order_.size();
      while (hi - first > 1) {
        const size_t mid = (first + hi) / 2;
        (items_[order_[mid]->items.front()].uAt(v) < from ? first : hi) = mid;
      }
    }
    const std::vector<uint32_t> &items = order_[first]->items;
    const auto k =
        std::partition_point(items.begin(), items.end(), [&](uint32_t q) { return items_[q].uAt(v) < from; });
    return {order_[first], static_cast<size_t>(k - items.begin())};
  }
  // The same found from the ray's own piece, which lies at its point: the
  // pieces near the point lie just before it. False where the piece is not
  // in the order near the point.
  bool nearOwn(const Ray &ray, double from, double to, Place &place) const {
    const uint32_t x = ray.piece == kNone ? kNone : itemOf_[ray.piece];
    if (x == kNone || !owner_[x]) return false;
    const double u = items_[x].uAt(ray.v);
    if (!(from <= u && u <= to)) return false;
    place = placeOf(x);
    for (Place p = place; stepBack(p) && !(items_[at(p)].uAt(ray.v) < from);) place = p;
    return true;
  }

  // The sums of a ray: the pieces lying well before its point count in
  // full for a ray toward smaller u, those well after it (all less those
  // before and near) for one running back; the ones near, as a lone ray
  // counts them.
  void count(const Ray &ray, int32_t *sums) const {
    const double from = ray.u - margin_, to = ray.u + margin_;
    Place start;
    if (!nearOwn(ray, from, to, start)) start = search(ray.v, from);
    uint64_t before[kWords], near[kWords];
    std::fill_n(before, words_, 0), std::fill_n(near, words_, 0);
    const size_t first = start.block ? start.block->place : order_.size();
    for (size_t b = 0; b < first; ++b)
      for (uint32_t w = 0; w < words_; ++w) before[w] += order_[b]->sums[w];
    if (start.block) sumBefore(*start.block, start.k, before);
    size_t k = start.k;
    for (size_t b = first; b < order_.size(); ++b, k = 0) {
      const std::vector<uint32_t> &items = order_[b]->items;
      for (; k < items.size(); ++k) {
        const Item &piece = items_[items[k]];
        if (piece.uAt(ray.v) > to) break;
        near[piece.word] += piece.packed;
        sums[piece.object] += ray.back ? rayWinding(-ray.u, -ray.v, -piece.ua, -piece.va, -piece.ub, -piece.vb)
                                       : rayWinding(ray.u, ray.v, piece.ua, piece.va, piece.ub, piece.vb);
      }
      if (k < items.size()) break;
    }
    // A ray running back meets the pieces after those near, turned.
    for (uint32_t w = 0; w < words_; ++w) {
      const uint64_t word = ray.back ? before[w] + near[w] - total_[w] : before[w];
      const auto low = static_cast<int32_t>(static_cast<uint32_t>(word));
      sums[2 * w] += low;
      if (2 * w + 1 < objects_) sums[2 * w + 1] += static_cast<int32_t>((word - uint64_t(int64_t(low))) >> 32);
    }
  }

  uint32_t objects_;
  double margin_ = 1, strayed_ = 1;
  bool failed_ = false;
  std::vector<Item> items_;  // by their low ends
  std::vector<uint32_t> byHigh_;
  std::vector<float> highs_;  // their high ends, read in turn
  size_t in_ = 0, out_ = 0;   // the next to begin, by low end, and to end, by high end
  uint32_t words_;
  uint64_t total_[kWords] = {};  // the directions of every piece in the order, packed
  std::vector<std::unique_ptr<Block>> blocks_;
  std::vector<Block *> order_, owner_;
  std::vector<uint32_t> slot_;    // each piece's place in its block
  std::vector<uint32_t> itemOf_;  // by piece, its item, or kNone for one along the rays
  Block *spare_ = nullptr;
};

uint32_t sweptUpTo = RaySweep::kObjects;

// A chain's test: its first piece, from p0 to p1, its test point t and
// the frame of its ray; only a made test is read past its flag.
struct ChainTest {
  bool made;
  Frame frame;
  P p0, p1, t;
};

// The rule of chain j, starting where chain i starts, from both chains'
// made tests: as the rule from the nodes answers, which only first pieces
// ending at one point can make coincide.
Start startRule(const NodePath *chains, uint32_t i, uint32_t j, const ChainTest &ti, const ChainTest &tj) {
  const bool sameEnd = ti.p1.x == tj.p1.x && ti.p1.y == tj.p1.y;
  if (i < j && sameEnd && firstPiecesCoincide(chains->chains[i].head, chains->chains[j].head)) return Start::kLeftOut;
  return cross(ti.p1 - ti.p0, tj.p1 - tj.p0) < 0 ? Start::kFirstLeftOut : Start::kCounted;
}

// Every piece that can count on a test ray, by the coordinate across the
// ray: a table by y for rays along x and one by x for rays along y. A
// piece lies in every band of its table its extent across meets, so the
// band of a test point lists every piece whose extent holds the point;
// pieces running along the ray never count and are left out. With the
// chains by their first point (for the rules of chains starting where the
// tested one starts), a count reads one band and those chains, where
// counting every chain walks them all.
class WindingIndex {
 public:
  struct Aimed {
    uint32_t chain;
    Frame frame;
    P t;
  };
  // With the number of rays that will run along x and along y: a table
  // for a few rays would cost more than counting them chain by chain.
  WindingIndex(const NodePath *chains, uint32_t objects, const size_t rays[2], const std::vector<Aimed> &aimed) {
    std::vector<Piece> pieces;
    std::vector<Keyed> heads;  // each chain's first point, and the chain
    // By chain, the place of its first piece among the pieces, for a sweep.
    const bool swept = objects <= sweptUpTo;
    std::vector<uint32_t> firstPieces(swept ? chains->count : 0, RaySweep::kNone);
    for (uint32_t c = 0; c < chains->count; ++c) {
      const NodeChain &chain = chains->chains[c];
      if (!chain.head || !chain.head->next) continue;
      heads.emplace_back(key(chain.head), c);
      for (PathNode *node = chain.head; node->next; node = node->next)
        if (node->next->type == NODE_CURVE && !nr_node_flat_list_build(node)) throw std::bad_alloc();
      const size_t first = pieces.size();
      eachPiece(chain, [&](P a, P b) {
        pieces.push_back({float(a.x), float(a.y), float(b.x), float(b.y), chain.object});
      });
      if (swept && pieces.size() > first) firstPieces[c] = static_cast<uint32_t>(first);
    }
    ringHeads(heads, chains->count);
    if (swept) sweep(pieces, firstPieces, objects, rays, aimed);
    for (const bool turned : {false, true}) {
      filled_[turned] = rays[turned] >= kFewRays && !swept_[turned];
      if (filled_[turned]) tables_[turned].fill(pieces, turned, objects);
    }
    // The few rays left are counted over the pieces, which lie in one
    // stretch of memory where the chains' nodes lie scattered.
    if (!(filled_[0] || swept_[0]) || !(filled_[1] || swept_[1])) pieces_ = std::move(pieces);
  }

  // Adds the winding of every chain around chain i's test point to the
  // sums of their objects, from a sweep, a table or every piece. The tests
  // hold every chain's first piece, so that the rules of the chains
  // starting there read no nodes but where two first pieces may coincide.
  void add(const NodePath *chains, uint32_t i, const ChainTest *tests, std::vector<int32_t> &sums) const {
    const auto &[made, frame, p0, p1, t] = tests[i];
    const double ut = frame.u(t), vt = frame.v(t);
    if (swept_[frame.turned]) {
      const int32_t *row = &sweptSums_[size_t(slots_[i]) * sums.size()];
      for (size_t o = 0; o < sums.size(); ++o) sums[o] += row[o];
    } else if (filled_[frame.turned]) {
      tables_[frame.turned].count(frame, ut, vt, frame.turned ? t.y : t.x, frame.turned ? t.x : t.y, sums);
    } else {
      // A piece wholly on one side of the ray's line adds nothing.
      const double line = frame.turned ? t.x : t.y;
      for (const Piece &piece : pieces_) {
        const double va = frame.turned ? piece.ax : piece.ay, vb = frame.turned ? piece.bx : piece.by;
        if ((va < line && vb < line) || (va > line && vb > line)) continue;
        sums[piece.object] += pieceWinding(frame, ut, vt, piece.a(), piece.b());
      }
    }
    // The other chains starting where chain i starts take back what their
    // rules leave out; a chain's rule for itself leaves out nothing.
    for (uint32_t j = sameStart_[i]; j != i; j = sameStart_[j]) {
      const NodeChain &cj = chains->chains[j];
      const Start rule = tests[j].made ? startRule(chains, i, j, tests[i], tests[j]) : startRule(chains, i, j, p0, p1);
      P q0, q1;
      if (rule == Start::kFirstLeftOut && firstPiece(cj, q0, q1))
        sums[cj.object] -= pieceWinding(frame, ut, vt, q0, q1);
      if (rule == Start::kLeftOut)
        eachPiece(cj, [&](P a, P b) { sums[cj.object] -= pieceWinding(frame, ut, vt, a, b); });
    }
  }

 private:
  // Every end is a node's or a flattened point's, so single precision
  // holds it exactly, in half the room.
  struct Piece {
    float ax, ay, bx, by;
    uint32_t object;
    P a() const { return {ax, ay}; }
    P b() const { return {bx, by}; }
    // Its extent along the rays of a table: x for rays along x.
    float low(bool turned) const { return turned ? std::min(ay, by) : std::min(ax, bx); }
    float high(bool turned) const { return turned ? std::max(ay, by) : std::max(ax, bx); }
  };
  // A piece lying right across a band, with where it lies along the rays
  // within the band: a ray in the band meets it there or not at all. A
  // long piece crossing a narrow band steeply lies across it in a short
  // stretch.
  struct Across {
    Piece piece;
    float low, high;  // rounded outward
  };
  // How much wider than its own a stretch is kept, relative to its ends and
  // at least: many times single precision's rounding.
  static constexpr double kWidening = 1e-6;
  // The pieces running right across a band and short along it within the
  // band are kept apart, in the order of each end of that stretch, with
  // the sums of their crossing directions so far by object after every
  // `stride` of them: a ray adds the sums of those lying wholly before its
  // point at once, less than a stride one by one, and tries only the few
  // near it. The pieces ending inside a band are walked. With many
  // objects a row of sums after every piece would take far more room than
  // the pieces; one after every quarter as many pieces as there are objects
  // adds no more to a ray than the objects' own sums cost it.
  static constexpr uint32_t kRowsPerObjects = 4;
  struct BandTable {
    double low = 0, width = 1;
    size_t bands = 1;
    std::vector<uint32_t> first;  // where each band's pieces start; one more entry at the end
    std::vector<Piece> pieces;    // each band's by their low end along the rays
    std::vector<Piece> byHigh;    // the same by their high end, highest first
    // Of each of them, that end and the other, its extent across the rays,
    // its object and its crossing direction: a walk reads these. A piece
    // the ray's line does not meet adds nothing; one lying right across
    // the line wholly before the point, farther than rounding can move a
    // crossing, adds its direction; only the others are worked out.
    struct Key {
      float along, other, from, to;
      uint32_t object;
      int32_t direction;
    };
    std::vector<Key> keysByLow, keysByHigh;
    bool alongY = false;                // the table's rays run along y
    uint32_t objects = 0;               // the objects summed for the pieces across
    uint32_t stride = 1;                // the pieces across between two rows of sums
    double reach = 0;                   // the longest along the rays of a piece across within its band
    double margin = 0;                  // more than rounding can move a crossing along the rays
    double spread = 0;                  // more than a stretch kept is wider than its own
    std::vector<uint32_t> acrossFirst;  // where each band's pieces across start; one more entry at the end
    std::vector<Across> acrossByHigh;   // each band's pieces across, by their high end within it
    std::vector<Across> acrossByLow;    // the same by their low end, highest first
    // For each band, a row for every `stride` of its pieces across, from
    // rowFirst[band] on: its row r sums the crossing directions of the
    // first (r + 1) * stride by object.
    std::vector<uint32_t> rowFirst;
    std::vector<int32_t> sumsByHigh, sumsByLow;

    static double across(P p, bool turned) { return turned ? p.x : p.y; }
    size_t bandOf(double at) const {
      const double k = (at - low) / width;
      return !(k >= 0) ? 0 : k >= double(bands) ? bands - 1 : static_cast<size_t>(k);
    }
    double edge(size_t k) const { return low + double(k) * width; }
    // Whether a point at `at` across the rays lies in band k.
    bool inBand(size_t k, double at) const { return edge(k) <= at && at <= edge(k + 1); }
    // +1 when the piece runs toward larger values across the rays.
    static int32_t direction(const Piece &piece, bool turned) {
      return across(piece.b(), turned) > across(piece.a(), turned) ? 1 : -1;
    }
    // As many bands as pieces, fewer while the pieces would be listed more
    // than eight times over on average.
    void fill(const std::vector<Piece> &all, bool turned, uint32_t objectCount) {
      alongY = turned;
      double high = 0, along = 0, extent = 0, lengthAcross = 0, sumAcross = 0;
      bool any = false;
      size_t counted = 0;
      std::vector<std::pair<double, double>> spans;  // of each piece not running along the rays, its extent across
      spans.reserve(all.size());
      for (const Piece &piece : all) {
        const double va = across(piece.a(), turned), vb = across(piece.b(), turned);
        if (va == vb) continue;
        low = any ? std::min({low, va, vb}) : std::min(va, vb);
        high = any ? std::max({high, va, vb}) : std::max(va, vb);
        any = true;
        ++counted;
        spans.emplace_back(std::min(va, vb), std::max(va, vb));
        along = std::max({along, std::fabs(double(piece.low(turned))), std::fabs(double(piece.high(turned)))});
        extent += double(piece.high(turned)) - piece.low(turned);
        lengthAcross = std::max(lengthAcross, std::fabs(vb - va));
        sumAcross += std::fabs(vb - va);
      }
      bands = std::max<size_t>(counted, 1);
      const auto listed = [&] {
        size_t total = 0;
        for (const auto &[from, to] : spans) total += bandOf(to) - bandOf(from) + 1;
        return total;
      };
      // A span lies in more bands than its length over their width, less
      // one for the last band taking in the top edge and two for rounding:
      // where that alone passes the limit, there is no need to count them.
      const double limit = 8.0 * double(counted), slack = 3.0 * double(counted);
      size_t total = 0;
      for (;;) {
        width = std::max((high - low) / double(bands), 1e-9);
        if (bands > 1 && sumAcross / width * (1 - 1e-9) - slack > limit) {
          bands = (bands + 1) / 2;
          continue;
        }
        total = listed();
        if (bands == 1 || total <= 8 * counted) break;
        bands = (bands + 1) / 2;
      }
      objects = objectCount;
      stride = std::max<uint32_t>(1, objects / kRowsPerObjects);
      reach = counted ? 2 * extent / double(counted) : 0;
      // A crossing's place along the rays is a quotient by the piece's run
      // across, at least a band's width for a piece across.
      margin = 1e-6 + 1e-12 * along * (along + lengthAcross) / width;
      spread = 2 * (along * kWidening + kWidening);
      // Whether a piece lies across band k and within it is short enough
      // to be found near a point; where it lies along the rays there. The
      // stretch is computed as crossings are, within the margin.
      const auto isAcross = [&](const Piece &piece, size_t k, Across &stretch) -> bool {
        const double va = across(piece.a(), turned), vb = across(piece.b(), turned);
        if (!objects || std::min(va, vb) >= edge(k) || std::max(va, vb) <= edge(k + 1)) return false;
        const double ua = turned ? piece.ay : piece.ax, ub = turned ? piece.by : piece.bx;
        const auto alongAt = [&](double v) { return ua + (v - va) * (ub - ua) / (vb - va); };
        const double u0 = alongAt(edge(k)), u1 = alongAt(edge(k + 1));
        const double low = std::max<double>(std::min(u0, u1), piece.low(turned)),
                     high = std::min<double>(std::max(u0, u1), piece.high(turned));
        // Single precision, widened by far more than its rounding.
        stretch = {piece, static_cast<float>(low - (std::fabs(low) * kWidening + kWidening)),
                   static_cast<float>(high + (std::fabs(high) * kWidening + kWidening))};
        return high - low <= reach;
      };
      // Every piece in every band it meets, worked out once: those across
      // with their stretch, in the order of the pieces.
      struct Entry {
        uint32_t band;
        bool lies;
        Across stretch;
      };
      std::vector<Entry> entries;
      entries.reserve(total);
      for (const Piece &piece : all) {
        const double va = across(piece.a(), turned), vb = across(piece.b(), turned);
        if (va == vb) continue;
        for (size_t k = bandOf(std::min(va, vb)), to = bandOf(std::max(va, vb)); k <= to; ++k) {
          Entry &entry = entries.emplace_back();
          entry.band = static_cast<uint32_t>(k);
          entry.lies = isAcross(piece, k, entry.stretch);
          if (!entry.lies) entry.stretch.piece = piece;
        }
      }
      first.assign(bands + 1, 0);
      acrossFirst.assign(bands + 1, 0);
      for (const Entry &entry : entries) ++(entry.lies ? acrossFirst : first)[entry.band + 1];
      for (size_t k = 0; k < bands; ++k) first[k + 1] += first[k], acrossFirst[k + 1] += acrossFirst[k];
      pieces.resize(first[bands]);
      acrossByHigh.resize(acrossFirst[bands]);
      std::vector<uint32_t> at(first.begin(), first.end() - 1), acrossAt(acrossFirst.begin(), acrossFirst.end() - 1);
      for (const Entry &entry : entries) {
        if (entry.lies)
          acrossByHigh[acrossAt[entry.band]++] = entry.stretch;
        else
          pieces[at[entry.band]++] = entry.stretch.piece;
      }
      byHigh = pieces;
      acrossByLow.resize(acrossByHigh.size());
      const auto byLowRising = [turned](const Piece &l, const Piece &r) { return l.low(turned) < r.low(turned); };
      const auto byHighFalling = [turned](const Piece &l, const Piece &r) { return l.high(turned) > r.high(turned); };
      const auto byHighRising = [](const Across &l, const Across &r) { return l.high < r.high; };
      const auto byLowFalling = [](const Across &l, const Across &r) { return l.low > r.low; };
      for (size_t k = 0; k < bands; ++k) {
        std::sort(pieces.begin() + first[k], pieces.begin() + first[k + 1], byLowRising);
        std::sort(byHigh.begin() + first[k], byHigh.begin() + first[k + 1], byHighFalling);
        const auto begin = acrossByHigh.begin() + acrossFirst[k], end = acrossByHigh.begin() + acrossFirst[k + 1];
        std::sort(begin, end, byHighRising);
        // Pieces right across a band meet only at their ends, which lie
        // outside it: one lying left of another at one edge lies left of it
        // at the other too, so read backwards they mostly come by their low
        // ends already. Pieces crossing within rounding are sorted anew.
        const auto lows = acrossByLow.begin() + acrossFirst[k], lowsEnd = lows + (end - begin);
        std::reverse_copy(begin, end, lows);
        if (!std::is_sorted(lows, lowsEnd, byLowFalling)) std::sort(lows, lowsEnd, byLowFalling);
      }
      keysByLow.resize(pieces.size());
      keysByHigh.resize(byHigh.size());
      for (size_t k = 0; k < pieces.size(); ++k)
        keysByLow[k] = keyOf(pieces[k], pieces[k].low(turned), pieces[k].high(turned));
      for (size_t k = 0; k < byHigh.size(); ++k)
        keysByHigh[k] = keyOf(byHigh[k], byHigh[k].high(turned), byHigh[k].low(turned));
      if (!objects) return;
      rowFirst.assign(bands + 1, 0);
      for (size_t k = 0; k < bands; ++k) rowFirst[k + 1] = rowFirst[k] + (acrossFirst[k + 1] - acrossFirst[k]) / stride;
      sumsByHigh.assign(size_t(rowFirst[bands]) * objects, 0);
      sumsByLow.assign(sumsByHigh.size(), 0);
      std::vector<int32_t> byHighSums(objects), byLowSums(objects);
      for (size_t k = 0; k < bands; ++k) {
        for (uint32_t r = acrossFirst[k], counted = 1; r < acrossFirst[k + 1]; ++r, ++counted) {
          byHighSums[acrossByHigh[r].piece.object] += direction(acrossByHigh[r].piece, turned);
          byLowSums[acrossByLow[r].piece.object] += direction(acrossByLow[r].piece, turned);
          if (counted % stride) continue;
          const size_t row = size_t(rowFirst[k] + counted / stride - 1) * objects;
          std::copy(byHighSums.begin(), byHighSums.end(), sumsByHigh.begin() + ptrdiff_t(row));
          std::copy(byLowSums.begin(), byLowSums.end(), sumsByLow.begin() + ptrdiff_t(row));
        }
        // Back to nothing for the next band, touching only what this one did.
        for (uint32_t r = acrossFirst[k]; r < acrossFirst[k + 1]; ++r) byHighSums[acrossByHigh[r].piece.object] = 0;
        for (uint32_t r = acrossFirst[k]; r < acrossFirst[k + 1]; ++r) byLowSums[acrossByLow[r].piece.object] = 0;
      }
    }
    Key keyOf(const Piece &piece, float along, float other) const {
      const float a = alongY ? piece.ax : piece.ay, b = alongY ? piece.bx : piece.by;
      return {along, other, std::min(a, b), std::max(a, b), piece.object, direction(piece, alongY)};
    }
    // Adds to the sums what the pieces of the band holding a point add
    // along the ray of `frame` from it: (ut, vt) in the frame, `at` its
    // place along the rays and `on` across them. Kept out of line: inlined
    // into its caller, its walks came out slower.
    [[gnu::noinline]] void count(const Frame &frame, double ut, double vt, double at, double on,
                                 std::vector<int32_t> &sums) const {
      const size_t band = bandOf(on);
      // A piece counts only when one of its ends lies at or before the point
      // along the ray, which runs toward smaller u: the band's pieces are
      // kept in the order their nearest ends come, and the walk stops at the
      // first lying wholly beyond the point.
      const bool summed = objects && inBand(band, on);
      const uint32_t from = objects ? acrossFirst[band] : 0, to = objects ? acrossFirst[band + 1] : 0;
      const auto tally = [&](const Piece &piece) {
        sums[piece.object] += pieceWinding(frame, ut, vt, piece.a(), piece.b());
      };
      if (frame.turned == (frame.s < 0)) {
        // Pieces across wholly before the point cross the ray's line before
        // it, those wholly beyond it never.
        if (summed) {
          const auto near = std::lower_bound(acrossByHigh.begin() + from, acrossByHigh.begin() + to, at - margin,
                                             [](const Across &piece, double value) { return piece.high < value; });
          const auto before = static_cast<uint32_t>(near - (acrossByHigh.begin() + from));
          addFirst(acrossByHigh, sumsByHigh, band, before, frame.s, sums);
          for (uint32_t k = from + before; k < to && acrossByHigh[k].high <= at + reach + spread + margin; ++k)
            tally(acrossByHigh[k].piece);
        } else {
          for (uint32_t k = from; k < to; ++k) tally(acrossByHigh[k].piece);
        }
        for (uint32_t k = first[band]; k < first[band + 1]; ++k) {
          const Key &key = keysByLow[k];
          if (key.along > at) break;
          if (on < key.from || on > key.to) continue;
          if (key.other < at - margin && key.from < on && on < key.to)
            sums[key.object] += frame.s > 0 ? key.direction : -key.direction;
          else
            tally(pieces[k]);
        }
      } else {
        if (summed) {
          const auto near = std::lower_bound(acrossByLow.begin() + from, acrossByLow.begin() + to, at + margin,
                                             [](const Across &piece, double value) { return piece.low > value; });
          const auto before = static_cast<uint32_t>(near - (acrossByLow.begin() + from));
          addFirst(acrossByLow, sumsByLow, band, before, frame.s, sums);
          for (uint32_t k = from + before; k < to && acrossByLow[k].low >= at - reach - spread - margin; ++k)
            tally(acrossByLow[k].piece);
        } else {
          for (uint32_t k = from; k < to; ++k) tally(acrossByLow[k].piece);
        }
        for (uint32_t k = first[band]; k < first[band + 1]; ++k) {
          const Key &key = keysByHigh[k];
          if (key.along < at) break;
          if (on < key.from || on > key.to) continue;
          if (key.other > at + margin && key.from < on && on < key.to)
            sums[key.object] += frame.s > 0 ? key.direction : -key.direction;
          else
            tally(byHigh[k]);
        }
      }
    }
    // Adds the crossing directions of the first r of band k's pieces across
    // in `order` (their rows in `table`), times s.
    void addFirst(const std::vector<Across> &order, const std::vector<int32_t> &table, size_t k, uint32_t r, double s,
                  std::vector<int32_t> &sums) const {
      const uint32_t rows = r / stride;
      if (rows) {
        const size_t row = size_t(rowFirst[k] + rows - 1) * objects;
        for (uint32_t o = 0; o < objects; ++o) sums[o] += s > 0 ? table[row + o] : -table[row + o];
      }
      for (uint32_t at = acrossFirst[k] + rows * stride; at < acrossFirst[k] + r; ++at) {
        const int32_t d = direction(order[at].piece, alongY);
        sums[order[at].piece.object] += s > 0 ? d : -d;
      }
    }
  };
  // Answers the rays along each axis at once where there are many of
  // them, the pieces turned into the frame of the rays toward smaller u.
  // An axis whose sweep gives up leaves its rays to the tables.
  void sweep(const std::vector<Piece> &pieces, const std::vector<uint32_t> &firstPieces, uint32_t objects,
             const size_t rays[2], const std::vector<Aimed> &aimed) {
    std::vector<RaySweep::Ray> each[2];  // [along y]
    uint32_t slot = 0;
    for (const Aimed &ray : aimed) {
      if (rays[ray.frame.turned] < kFewRays) continue;
      if (slots_.size() <= ray.chain) slots_.resize(ray.chain + 1, 0);
      slots_[ray.chain] = slot;
      const Frame frame{1.0, ray.frame.turned};
      each[ray.frame.turned].push_back(
          {frame.u(ray.t), frame.v(ray.t), ray.frame.s < 0, slot++, firstPieces[ray.chain]});
    }
    sweptSums_.assign(size_t(slot) * objects, 0);
    for (const bool alongY : {false, true})
      if (!each[alongY].empty())  // else few rays, counted chain by chain
        swept_[alongY] = RaySweep::run(pieces, alongY, each[alongY], objects, sweptSums_);
  }
  // Links the chains starting at one point in a ring, found through a
  // table of the points hashed; a chain alone there is a ring of its own.
  void ringHeads(const std::vector<Keyed> &heads, uint32_t chainCount) {
    sameStart_.resize(chainCount);
    for (uint32_t c = 0; c < chainCount; ++c) sameStart_[c] = c;
    const size_t size = std::bit_ceil(std::max<size_t>(2 * heads.size(), 16));
    const int32_t shift = 64 - std::countr_zero(size);
    std::vector<uint32_t> slots(size, kEmpty);  // places in heads
    for (uint32_t h = 0; h < heads.size(); ++h) {
      const auto &[point, c] = heads[h];
      size_t k = static_cast<size_t>((point * 0x9E3779B97F4A7C15u) >> shift);
      while (slots[k] != kEmpty && heads[slots[k]].first != point) k = (k + 1) & (size - 1);
      if (slots[k] == kEmpty) {
        slots[k] = h;
        continue;
      }
      const uint32_t first = heads[slots[k]].second;
      sameStart_[c] = std::exchange(sameStart_[first], c);
    }
  }
  static uint64_t key(const PathNode *node) {
    // Plus zero makes a negative zero positive: the two are one point.
    const float x = node->x + 0.0f, y = node->y + 0.0f;
    uint32_t bx, by;
    std::memcpy(&bx, &x, sizeof bx);
    std::memcpy(&by, &y, sizeof by);
    return uint64_t{bx} << 32 | by;
  }
  // Fewer rays of a kind than this are counted chain by chain: each costs
  // a walk over every piece, a table some thousands of instructions a piece.
  static constexpr size_t kFewRays = 16;
  BandTable tables_[2];
  std::vector<Piece> pieces_;  // kept for the few rays neither a sweep nor a table serves
  bool filled_[2] = {false, false};
  bool swept_[2] = {false, false};  // [along y]
  std::vector<uint32_t> slots_;     // each chain's row of the sweeps' sums
  std::vector<int32_t> sweptSums_;
  static constexpr uint32_t kEmpty = UINT32_MAX;
  std::vector<uint32_t> sameStart_;  // by chain: the next in the ring of those starting at its first point
};

// The kept chains by the points they start and end at (the bits of their
// coordinates), each end with its point's group: a contour's tail is
// always the end of the chain appended last, so its group is known and
// the chains meeting it are found with no search.
class LinkIndex {
 public:
  explicit LinkIndex(const NodePath *chains, const std::vector<uint32_t> &kept)
      : position_(chains->count, kGone), groups_(2 * size_t{chains->count}) {
    const size_t size = std::bit_ceil(std::max<size_t>(4 * kept.size(), 16));
    std::vector<uint32_t> slots(size, kNone);
    std::vector<uint64_t> keys;
    const auto groupAt = [&](const PathNode *node) {
      const uint64_t k = key(node);
      size_t at = static_cast<size_t>((k * 0x9E3779B97F4A7C15u) >> (64 - std::countr_zero(size)));
      for (; slots[at] != kNone; at = (at + 1) & (size - 1))
        if (keys[slots[at]] == k) return slots[at];
      keys.push_back(k);
      starts_.push_back(0);
      return slots[at] = static_cast<uint32_t>(keys.size() - 1);
    };
    for (size_t k = 0; k < kept.size(); ++k) {
      const NodeChain &chain = chains->chains[kept[k]];
      position_[kept[k]] = k;
      const bool twoEnds = chain.tail && chain.tail != chain.head;
      const uint32_t head = groupAt(chain.head), tail = twoEnds ? groupAt(chain.tail) : head;
      groups_[2 * size_t{kept[k]}] = head, groups_[2 * size_t{kept[k]} + 1] = tail;
      ++starts_[head];
      if (twoEnds) ++starts_[tail];
    }
    uint32_t sum = 0;
    for (uint32_t &start : starts_) sum += std::exchange(start, sum);
    starts_.push_back(sum);
    members_.resize(sum);
    std::vector<uint32_t> filled(starts_.begin(), starts_.end() - 1);
    for (const uint32_t c : kept) {
      members_[filled[groups_[2 * size_t{c}]]++] = c;
      const NodeChain &chain = chains->chains[c];
      if (chain.tail && chain.tail != chain.head) members_[filled[groups_[2 * size_t{c} + 1]]++] = c;
    }
  }
  // The group of the point chain c ends at (its tail) or starts at.
  uint32_t groupOf(uint32_t c, bool tail) const { return groups_[2 * size_t{c} + tail]; }
  // The places in kept after e of the chains starting or ending in group.
  void after(uint32_t group, size_t e, std::vector<size_t> &found) const {
    found.clear();
    for (uint32_t at = starts_[group]; at < starts_[group + 1]; ++at)
      if (position_[members_[at]] != kGone && position_[members_[at]] > e) found.push_back(position_[members_[at]]);
    std::sort(found.begin(), found.end());
    found.erase(std::unique(found.begin(), found.end()), found.end());
  }
  // kept[place] was taken: the last kept chain moves into its place.
  void taken(std::vector<uint32_t> &kept, size_t place) {
    position_[kept[place]] = kGone;
    kept[place] = kept.back();
    kept.pop_back();
    if (place < kept.size()) position_[kept[place]] = place;
  }

 private:
  static constexpr size_t kGone = SIZE_MAX;
  static constexpr uint32_t kNone = UINT32_MAX;
  static uint64_t key(const PathNode *node) {
    uint32_t x, y;
    std::memcpy(&x, &node->x, sizeof x);
    std::memcpy(&y, &node->y, sizeof y);
    return uint64_t{x} << 32 | y;
  }
  std::vector<size_t> position_;
  std::vector<uint32_t> groups_;   // [2 c] chain c's head's group, [2 c + 1] its tail's
  std::vector<uint32_t> starts_;   // where each group's chains begin in members_
  std::vector<uint32_t> members_;  // the chains by group, a chain twice where both its ends lie
};

// Whether chain ci is kept by the signs, with the windings of the objects
// around its test point in sums, which are cleared for the next chain as
// they are read.
bool keeps(const NodeChain &ci, uint32_t objects, const int32_t *signs, std::vector<int32_t> &sums) {
  bool keep = ci.head != nullptr;
  for (uint32_t k = 0; k < sums.size(); ++k) {
    if (keep && signs && k < objects && k != ci.object)
      keep = !((sums[k] != 0 && signs[k] < 0) || (sums[k] == 0 && signs[k] > 0));
    if (sums[k]) sums[k] = 0;
  }
  return keep;
}

NodePath *rewind(const NodePath *chains, uint32_t objects, const int32_t *signs) {
  uint32_t numbers = objects;
  for (uint32_t i = 0; i < chains->count; ++i)
    numbers = chains->chains[i].object >= numbers ? chains->chains[i].object + 1 : numbers;
  const bool indexed = segmentCount(chains, indexFrom) >= indexFrom;
  // Without signs to weigh them, or objects, the windings decide nothing.
  const bool classified = signs && objects > 0;
  // Each chain's first piece and test point; no room for what a test not
  // made leaves unread cleared.
  const auto tests = std::make_unique_for_overwrite<ChainTest[]>(chains->count);
  std::vector<WindingIndex::Aimed> aimed;
  if (indexed) aimed.reserve(chains->count);
  size_t rays[2] = {0, 0};
  const ChainEnds ends(chains);
  for (uint32_t i = 0; i < chains->count; ++i) {
    ChainTest &test = tests[i];
    test.made = firstPiece(chains->chains[i], test.p0, test.p1) && classified;
    if (!test.made) continue;
    test.t = testPointOf(chains->chains[i], test.p0, test.p1, ends);
    test.frame = frameOf(chains->chains[i], test.p0, test.p1, test.t);
    ++rays[test.frame.turned];
    if (indexed) aimed.push_back({i, test.frame, test.t});
  }
  std::unique_ptr<WindingIndex> windings;
  if (indexed && classified) windings = std::make_unique<WindingIndex>(chains, numbers, rays, aimed);
  std::vector<int32_t> sums(numbers);
  std::vector<uint32_t> kept;
  kept.reserve(chains->count);
  for (uint32_t i = 0; i < chains->count; ++i) {
    const NodeChain &ci = chains->chains[i];
    if (tests[i].made) {
      const auto &[made, frame, p0, p1, t] = tests[i];
      if (windings)
        windings->add(chains, i, tests.get(), sums);
      else
        addWindings(chains, i, p0, p1, t, sums);
    }
    if (keeps(ci, objects, signs, sums)) kept.push_back(i);
  }

  std::unique_ptr<LinkIndex> links;
  if (indexed) links = std::make_unique<LinkIndex>(chains, kept);
  NodePath *contours = newNodePath(static_cast<uint32_t>(kept.size()) + 1);
  if (!contours) return nullptr;
  const auto fail = [&] {
    nr_node_path_free(contours);
    return nullptr;
  };
  std::vector<size_t> places;
  for (size_t e = 0; e < kept.size(); ++e) {
    NodeChain &contour = contours->chains[contours->count];
    if (!copyChain(chains->chains[kept[e]], contour)) return fail();
    ++contours->count;
    uint32_t tailGroup = links ? links->groupOf(kept[e], true) : 0;
    P a;
    while (backwardDirection(contour.tail, a)) {
      // The candidates among the chains not yet taken, in their order,
      // forward first.
      if (links) {
        links->after(tailGroup, e, places);
      } else {
        places.resize(kept.size() - e - 1);
        for (size_t k = 0; k < places.size(); ++k) places[k] = e + 1 + k;
      }
      size_t best = kept.size();
      bool bestReversed = false;
      P bestDirection{0, 0};
      for (const size_t k : places) {
        const NodeChain &chain = chains->chains[kept[k]];
        if (!chain.head || !chain.head->next) continue;  // a lone point is never linked
        P from, to, d;
        if (samePoint(chain.head, contour.tail) && firstPiece(chain, from, to)) {
          d = to - from;
          if (best == kept.size() || beats(a, d, bestDirection)) best = k, bestReversed = false, bestDirection = d;
        }
        if (samePoint(chain.tail, contour.tail) && backwardDirection(chain.tail, d)) {
          if (best == kept.size() || beats(a, d, bestDirection)) best = k, bestReversed = true, bestDirection = d;
        }
      }
      if (best == kept.size()) break;
      if (!appendChain(contour, chains->chains[kept[best]], bestReversed)) return fail();
      if (links) {
        tailGroup = links->groupOf(kept[best], !bestReversed);
        links->taken(kept, best);
      } else {
        kept[best] = kept.back();
        kept.pop_back();
      }
    }
  }
  return contours;
}

}  // namespace

uint32_t VLM_TestSweepNodePathRaysUpTo(uint32_t objects) {
  const uint32_t before = sweptUpTo;
  sweptUpTo = std::min(objects, RaySweep::kObjects);
  return before;
}

uint32_t VLM_TestNodePathSweepGivesUpAfter(uint32_t events) {
  const size_t before = sweepGivesUpAfter;
  sweepGivesUpAfter = events == UINT32_MAX ? SIZE_MAX : events;
  return before == SIZE_MAX ? UINT32_MAX : static_cast<uint32_t>(before);
}

NodePath *nr_node_path_rewind(const NodePath *chains, uint32_t objects, const int32_t *signs) {
  if (!chains) return nullptr;
  try {
    return rewind(chains, objects, signs);
  } catch (const std::bad_alloc &) {
    return nullptr;
  }
}
