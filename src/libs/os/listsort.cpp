// List sorting, sorted insertion and the layer's array sort.
//
// The array sort is a non-recursive median-of-three quicksort with a final
// insertion pass. It is not stable, and the order in which it leaves equal
// keys shows in sorted lists, so its steps are kept exactly as they are.
#include <cstring>

#include "TalvenorOS.h"
#include "list_internal.h"

using namespace talvenor::os::list;

namespace {

constexpr size_t kThreshold = 4;     // partitions of at most this many places are left to the final pass
constexpr size_t kStackDepth = 32;   // enough for any array: the smaller part is always done first
constexpr int32_t kLocalNodes = 63;  // ranges up to this size sort without allocating

int16_t low16(int32_t v) { return static_cast<int16_t>(v); }

void swapBytes(char *a, char *b, size_t width) {
  for (size_t i = 0; i < width; ++i) {
    char t = a[i];
    a[i] = b[i];
    b[i] = t;
  }
}

// Moves the element at `from` back to `to` (to < from), shifting the ones
// between up by one place, byte by byte so that any width works.
void rotateBack(char *base, size_t to, size_t from, size_t width) {
  for (size_t byte = 0; byte < width; ++byte) {
    char moving = base[from * width + byte];
    for (size_t i = from; i > to; --i) base[i * width + byte] = base[(i - 1) * width + byte];
    base[to * width + byte] = moving;
  }
}

struct Range {
  size_t low, high;
};

// Where one partition step left its scans: the lower part ends at `right`,
// the upper part starts at `left`.
struct Split {
  size_t left, right;
};

// `less(a, b)` is compare(a, b) < 0 on element addresses.
template <class Less>
class ArraySort {
 public:
  ArraySort(char *base, size_t width, Less less) : base_(base), width_(width), less_(less) {}

  // Partitions until every part is small enough for the final insertion
  // pass, keeping the larger part on the stack and going on with the smaller.
  void partitionAll(size_t count) {
    Range stack[kStackDepth];
    size_t depth = 0;
    Range range{0, count - 1};
    for (;;) {
      const Split split = partition(range);
      const bool lowerDone = split.right - range.low <= kThreshold;
      const bool upperDone = range.high - split.left <= kThreshold;
      if (lowerDone && upperDone) {
        if (depth == 0) return;
        range = stack[--depth];
      } else if (lowerDone) {
        range.low = split.left;
      } else if (upperDone) {
        range.high = split.right;
      } else if (split.right - range.low > range.high - split.left) {
        stack[depth++] = {range.low, split.right};
        range.low = split.left;
      } else {
        stack[depth++] = {split.left, range.high};
        range.high = split.right;
      }
    }
  }

 private:
  char *at(size_t i) const { return base_ + i * width_; }
  bool less(size_t i, size_t j) const { return less_(at(i), at(j)); }
  void swap(size_t i, size_t j) const { swapBytes(at(i), at(j), width_); }

  // Orders the first, middle and last elements; the middle one is the pivot.
  size_t medianOfThree(const Range &range) const {
    const size_t mid = range.low + (range.high - range.low) / 2;
    if (less(mid, range.low)) swap(mid, range.low);
    if (less(range.high, mid)) {
      swap(mid, range.high);
      if (less(mid, range.low)) swap(mid, range.low);
    }
    return mid;
  }

  Split partition(const Range &range) const {
    size_t mid = medianOfThree(range);
    size_t left = range.low + 1, right = range.high - 1;
    do {
      // A sound comparison stops these scans at high and low anyway; the
      // bounds keep one that breaks its rules (a 32-bit difference cut to 16
      // bits can say "less" both ways) inside the array.
      while (left < range.high && less(left, mid)) ++left;
      while (right > range.low && less(mid, right)) --right;
      if (left < right) {
        swap(left, right);
        // The pivot is compared where it now stands.
        if (mid == left)
          mid = right;
        else if (mid == right)
          mid = left;
        ++left;
        --right;
      } else if (left == right) {
        ++left;
        --right;
        break;
      }
    } while (left <= right);
    return {left, right};
  }

  char *base_;
  size_t width_;
  Less less_;
};

template <class Less>
void insertionPass(char *base, size_t count, size_t width, Less less) {
  auto at = [&](size_t i) { return base + i * width; };
  // The smallest of the first few elements becomes a sentinel at the front.
  size_t smallest = 0;
  size_t scanEnd = count - 1 < kThreshold ? count - 1 : kThreshold;
  for (size_t i = 1; i <= scanEnd; ++i)
    if (less(at(i), at(smallest))) smallest = i;
  if (smallest != 0) swapBytes(at(smallest), at(0), width);
  for (size_t run = 2; run < count; ++run) {
    size_t place = run;
    while (place > 0 && less(at(run), at(place - 1))) --place;
    if (place != run) rotateBack(base, place, run, width);
  }
}

template <class Less>
void quickSort(void *array, size_t count, size_t width, Less less) {
  if (count == 0 || width == 0) return;
  auto *base = static_cast<char *>(array);
  if (count > kThreshold) ArraySort<Less>(base, width, less).partitionAll(count);
  insertionPass(base, count, width, less);
}

// ---- list plumbing

void initList(List *list) {
  list->head = tailSentinel(list);
  list->end = nullptr;
  list->tail = headSentinel(list);
}

// The list header takes over the nodes of `from`; its user data stays.
void takeOver(List *list, List *from) {
  if (OS_IsListEmpty(from)) {
    initList(list);
    return;
  }
  list->head = from->head;
  list->tail = from->tail;
  list->head->prev = headSentinel(list);
  list->tail->next = tailSentinel(list);
}

// Stable insertion sort on the links, for when the pointer array cannot be had.
void insertionSortLinks(List *list, List *result, int32_t count, OS_NodeCompareFunc compare) {
  void *start = OS_RemoveNodeHead(list);
  OS_AddNodeTail(result, start);
  for (int32_t taken = 1; taken < count; ++taken) {
    void *node = OS_RemoveNodeHead(list);
    if (!node) break;
    void *place = start;
    while (place && low16(compare(node, place)) >= 0) place = OS_NextNode(place);
    OS_AddNodeBefore(result, place, node);
    if (place == start) start = node;
  }
}

// ---- built-in comparisons

int32_t compareTexts(const char *a, const char *b, bool casesensitive) {
  if (!a || !b) return 0;
  return low16(casesensitive ? os_strcmp(a, b) : OS_stricmp(a, b));
}

const char *fieldText(void *user, int item) {
  const NodeRecord *record = header(user)->record;
  if (!record) return nullptr;
  for (int i = 0; i < item; ++i)
    if (record[i].type == NRTYPE_END) return nullptr;
  return record[item].type == NRTYPE_TEXT ? reinterpret_cast<const char *>(record[item].value) : nullptr;
}

template <int Item, bool Ascending, bool CaseSensitive>
int32_t compareField(void *a, void *b) {
  if (!Ascending) return compareField<Item, true, CaseSensitive>(b, a);
  return compareTexts(fieldText(a, Item), fieldText(b, Item), CaseSensitive);
}

OS_NodeCompareFunc nameCompare(int16_t order, int16_t casesensitive) {
  if (order == SORT_ASCENDING) return casesensitive ? sorttextnameA : sorttextnameAI;
  return casesensitive ? sorttextnameD : sorttextnameDI;
}

const OS_NodeCompareFunc *fieldCompares(int16_t order, int16_t casesensitive) {
  if (order == SORT_ASCENDING) return casesensitive ? sortfuncA : sortfuncAI;
  return casesensitive ? sortfuncD : sortfuncDI;
}

}  // namespace

#define FIELD_TABLE(name, ascending, casesensitive)                                         \
  const OS_NodeCompareFunc name[10] = {                                                     \
      compareField<0, ascending, casesensitive>, compareField<1, ascending, casesensitive>, \
      compareField<2, ascending, casesensitive>, compareField<3, ascending, casesensitive>, \
      compareField<4, ascending, casesensitive>, compareField<5, ascending, casesensitive>, \
      compareField<6, ascending, casesensitive>, compareField<7, ascending, casesensitive>, \
      compareField<8, ascending, casesensitive>, compareField<9, ascending, casesensitive>}

FIELD_TABLE(sortfuncA, true, true);
FIELD_TABLE(sortfuncAI, true, false);
FIELD_TABLE(sortfuncD, false, true);
FIELD_TABLE(sortfuncDI, false, false);

int32_t sorttextnameA(void *a, void *b) { return compareTexts(name(a), name(b), true); }
int32_t sorttextnameAI(void *a, void *b) { return compareTexts(name(a), name(b), false); }
int32_t sorttextnameD(void *a, void *b) { return sorttextnameA(b, a); }
int32_t sorttextnameDI(void *a, void *b) { return sorttextnameAI(b, a); }

void OS_QuickSort(void *base, size_t count, size_t width, OS_ArrayCompareFunc compare) {
  if (!base || !compare) return;
  quickSort(base, count, width, [&](const char *a, const char *b) { return compare(a, b) < 0; });
}

void ListQuickSort(void **array, size_t count, size_t width, OS_NodeCompareFunc compare) {
  if (!array || !compare) return;
  quickSort(array, count, width, [&](const char *a, const char *b) {
    void *x, *y;
    std::memcpy(&x, a, sizeof x);
    std::memcpy(&y, b, sizeof y);
    return low16(compare(x, y)) < 0;
  });
}

void OS_SortListFuncRange(List *list, OS_NodeCompareFunc compare, int32_t first, int32_t last) {
  if (!list || OS_IsListEmpty(list) || !compare) return;
  if (first < 0) first = 0;
  // A last beyond the end means the end: the pointer array never needs to
  // outgrow the list, and last - first + 1 cannot overflow.
  const int32_t length = OS_CountNodes(list);
  if (last == -1 || last > length) last = length;
  if (last <= first) return;

  List result;
  initList(&result);
  for (int32_t i = 0; i < first && !OS_IsListEmpty(list); ++i) OS_AddNodeTail(&result, OS_RemoveNodeHead(list));

  int32_t count = last - first + 1;
  void *local[kLocalNodes];
  void **nodes = count <= kLocalNodes ? local : static_cast<void **>(OS_AllocateMemory(sizeof(void *) * count));
  if (nodes) {
    int32_t taken = 0;
    while (taken < count && !OS_IsListEmpty(list)) nodes[taken++] = OS_RemoveNodeHead(list);
    ListQuickSort(nodes, taken, sizeof(void *), compare);
    for (int32_t i = 0; i < taken; ++i) OS_AddNodeTail(&result, nodes[i]);
    if (nodes != local) OS_FreeMemory(nodes);
  } else {
    insertionSortLinks(list, &result, count, compare);
  }
  while (void *node = OS_RemoveNodeHead(list)) OS_AddNodeTail(&result, node);
  takeOver(list, &result);
}

void OS_SortListFunc(List *list, OS_NodeCompareFunc compare) { OS_SortListFuncRange(list, compare, 0, -1); }

void OS_SortListRange(List *list, int16_t order, int16_t casesensitive, int32_t first, int32_t last) {
  OS_SortListFuncRange(list, nameCompare(order, casesensitive), first, last);
}

void OS_SortList(List *list, int16_t order, int16_t casesensitive) {
  OS_SortListRange(list, order, casesensitive, 0, -1);
}

void OS_SortListFieldRange(List *list, int16_t order, int16_t casesensitive, int16_t item, int32_t first,
                           int32_t last) {
  if (item < 0 || item > 9) return;
  OS_SortListFuncRange(list, fieldCompares(order, casesensitive)[item], first, last);
}

void OS_SortListField(List *list, int16_t order, int16_t casesensitive, int16_t item) {
  OS_SortListFieldRange(list, order, casesensitive, item, 0, -1);
}

int32_t OS_AddNodeSorted(List *list, void *node, int16_t order, int16_t casesensitive) {
  if (!list || !node) return 0;
  const char *own = name(node);
  if (!own) {
    OS_AddNodeHead(list, node);
    return 0;
  }
  int32_t position = 0;
  for (void *existing = OS_FirstNode(list); existing; existing = OS_NextNode(existing), ++position) {
    const char *other = name(existing);
    if (!other) continue;
    int32_t c = compareTexts(other, own, casesensitive != 0);
    if ((order == SORT_ASCENDING && c > 0) || (order == SORT_DESCENDING && c < 0)) {
      OS_AddNodeBefore(list, existing, node);
      return position;
    }
  }
  OS_AddNodeTail(list, node);
  return position;
}

int32_t OS_AddNodeSortedFunc(List *list, void *node, OS_NodeCompareFunc compare) {
  if (!list || !node) return 0;
  if (!compare) {
    OS_AddNodeHead(list, node);
    return 0;
  }
  int32_t position = 0;
  for (void *existing = OS_FirstNode(list); existing; existing = OS_NextNode(existing), ++position) {
    if (low16(compare(existing, node)) > 0) {
      OS_AddNodeBefore(list, existing, node);
      return position;
    }
  }
  OS_AddNodeTail(list, node);
  return position;
}
