// Array sort, list sorts and sorted insertion.
#include <gtest/gtest.h>

#include <algorithm>
#include <climits>
#include <cstring>
#include <random>
#include <string>
#include <vector>

#include "TalvenorOS.h"
#include "TalvenorOS_testing.h"
#include "test_lists.h"

namespace {

using ostest::Names;
using ostest::TestList;
using Ids = std::vector<uintptr_t>;

// ---- the array sort

int32_t byFirstByte(const void *a, const void *b) {
  // Bytes are read unsigned, so the difference lies between -255 and 255 and cannot overflow.
  return *static_cast<const unsigned char *>(a) - *static_cast<const unsigned char *>(b);
}

// Elements of two bytes: a key and the element's original place.
std::vector<uintptr_t> sortKeysKeepingPlaces(const std::string &keys) {
  std::vector<unsigned char> elements;
  for (size_t i = 0; i < keys.size(); ++i) {
    elements.push_back(static_cast<unsigned char>(keys[i]));
    // The place is kept in one byte, which limits the keys to 256. The keys 2121 become the pairs
    // 2 0, 1 1, 2 2, 1 3.
    elements.push_back(static_cast<unsigned char>(i));
  }
  OS_QuickSort(elements.data(), keys.size(), 2, byFirstByte);
  std::vector<uintptr_t> places;
  for (size_t i = 1; i < elements.size(); i += 2) places.push_back(elements[i]);
  return places;
}

// Where equal keys end up follows from the partition steps and the final
// insertion pass alone; these orders were worked out from those steps.
struct EqualKeysCase {
  const char *keys;
  // Original place of the element that ends at each position: for 2121 the ones from places 1 and
  // 3 come first, then the twos from 0 and 2.
  Ids places;
};
// Used for arrays and for lists of nodes named after the keys, so a change to the partition steps
// shows in both tests.
const EqualKeysCase kEqualKeys[] = {
    {"1111", {0, 1, 2, 3}},  // at most four elements: only the insertion pass, which is stable
    {"2121", {1, 3, 0, 2}},
    {"11111", {0, 3, 2, 1, 4}},
    {"1111111", {0, 5, 4, 3, 2, 1, 6}},
    {"2121212", {3, 1, 5, 4, 0, 2, 6}},
    {"3121321321", {9, 3, 1, 6, 2, 8, 5, 7, 0, 4}},
    {"22222222222211111111", {19, 12, 13, 14, 15, 16, 17, 18, 11, 10, 0, 1, 2, 3, 4, 5, 6, 7, 8, 9}},
    {"abcabcabcabcabcabcabc", {0, 12, 6, 15, 9, 3, 18, 13, 19, 16, 10, 7, 4, 1, 2, 17, 11, 5, 14, 8, 20}},
};

TEST(QuickSort, EqualKeysEndWhereThePartitionStepsPutThem) {
  for (const EqualKeysCase &c : kEqualKeys) EXPECT_EQ(sortKeysKeepingPlaces(c.keys), c.places) << c.keys;
}

TEST(QuickSort, AgreesWithStdSortForEveryWidth) {
  std::mt19937 random(12345);
  const size_t widths[] = {1, 2, 3, 4, 5, 8, 12, 16, 33};
  // The small counts lie on both sides of 4, up to which the insertion pass works alone; several
  // larger ones lie around powers of two.
  const size_t counts[] = {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 15, 16, 17, 63, 64, 65, 200, 1000};
  for (size_t width : widths) {
    for (size_t count : counts) {
      for (int keyRange : {2, 7, 256}) {  // few keys: many equal ones
        std::vector<unsigned char> bytes(width * count);
        for (unsigned char &b : bytes) b = static_cast<unsigned char>(random() % 256);
        // Only byte 0 is the key. The other bytes stay random, so an element that was moved in
        // part shows in the last check below.
        for (size_t i = 0; i < count; ++i) bytes[i * width] = static_cast<unsigned char>(random() % keyRange);
        std::vector<std::string> before;
        for (size_t i = 0; i < count; ++i) before.emplace_back(reinterpret_cast<char *>(&bytes[i * width]), width);

        OS_QuickSort(bytes.data(), count, width, byFirstByte);

        std::vector<std::string> after;
        for (size_t i = 0; i < count; ++i) after.emplace_back(reinterpret_cast<char *>(&bytes[i * width]), width);
        auto byKey = [](const std::string &a, const std::string &b) {
          return static_cast<unsigned char>(a[0]) < static_cast<unsigned char>(b[0]);
        };
        std::vector<std::string> expected = before;
        // Stability is not needed from this reference: just the keys are compared with it, because
        // the sort under test may reorder equal ones.
        std::stable_sort(expected.begin(), expected.end(), byKey);
        ASSERT_TRUE(std::is_sorted(after.begin(), after.end(), byKey)) << width << " x " << count;
        for (size_t i = 0; i < count; ++i) ASSERT_EQ(after[i][0], expected[i][0]) << width << " x " << count;
        // Sorting both by all their bytes takes the order out of the comparison, so it fails when
        // an element was lost, doubled or torn.
        std::sort(before.begin(), before.end());
        std::sort(after.begin(), after.end());
        ASSERT_EQ(after, before) << "the same elements, whole: " << width << " x " << count;
      }
    }
  }
}

// Negative by 32 bits when a is smaller, but the low 16 bits say the opposite.
int32_t splitSign(int32_t a, int32_t b) { return (a - b) * -0xFFFF; }

TEST(QuickSort, ReadsAll32BitsOfTheComparison) {
  int32_t values[] = {3, 1, 4, 1, 5, 9, 2, 6};
  // With a = 1 and b = 3 the swapped arguments give (3 - 1) * -65535 = -131070, which is negative
  // and puts 1 first. Its low 16 bits read as 2, so a sort that looked at those alone would come
  // out reversed.
  OS_QuickSort(values, 8, sizeof(int32_t), [](const void *a, const void *b) {
    return splitSign(*static_cast<const int32_t *>(b), *static_cast<const int32_t *>(a));
  });
  EXPECT_TRUE(std::is_sorted(std::begin(values), std::end(values)));
  // With a null array or a null comparison the call has to return without sorting.
  OS_QuickSort(nullptr, 3, 4, byFirstByte);
  OS_QuickSort(values, 8, 4, nullptr);
}

// Comparisons that break their own rules may give any order, but the sort
// must stay inside the array and keep every element.
TEST(QuickSort, UnsoundComparisonsStayInsideTheArray) {
  struct Case {
    const char *what;
    OS_ArrayCompareFunc compare;
  } cases[] = {
      {"always less", [](const void *, const void *) -> int32_t { return -1; }},
      {"always greater", [](const void *, const void *) -> int32_t { return 1; }},
      {"less both ways past 16 bits",
       [](const void *a, const void *b) -> int32_t {
         // The values are 0 and 32768. 32768 - 0 and 0 - 32768 both become -32768 in 16 bits, so
         // each value claims to be less than the other.
         return static_cast<int16_t>(*static_cast<const int32_t *>(a) - *static_cast<const int32_t *>(b));
       }},
  };
  for (const Case &c : cases) {
    std::vector<int32_t> values;
    for (int32_t i = 0; i < 100; ++i) values.push_back(i % 3 ? 0 : 32768);
    std::vector<int32_t> sorted = values;
    OS_QuickSort(sorted.data(), sorted.size(), sizeof(int32_t), c.compare);
    std::sort(values.begin(), values.end());
    std::sort(sorted.begin(), sorted.end());
    EXPECT_EQ(sorted, values) << c.what;
  }
}

// ---- list sorts

int32_t byUserData16(void *a, void *b) {
  // For data 1 and 3 the product is -2 * -65535 = 131070: positive in 32 bits, but its low 16 bits
  // read as -2. Lists sort by those, so this compares in ascending order there and would reverse
  // an array sort.
  return splitSign(static_cast<int32_t>(OS_GetNodeAttr(a, NODEATTR_UserData)),
                   static_cast<int32_t>(OS_GetNodeAttr(b, NODEATTR_UserData)));
}

TEST(ListSort, ListsUseTheSameEngineAndRead16Bits) {
  for (const EqualKeysCase &c : kEqualKeys) {
    Names names;
    for (const char *k = c.keys; *k; ++k) names.emplace_back(1, *k);
    TestList t(names);
    OS_SortList(t.list, SORT_ASCENDING, SORT_CASE);
    EXPECT_EQ(t.ids(), c.places) << c.keys;
  }
  TestList t{"x", "x", "x", "x", "x", "x"};
  // The names are all equal, so only the user data can decide, and ids() reads it back as the new
  // order.
  const uintptr_t shuffled[] = {3, 0, 5, 1, 4, 2};
  for (size_t i = 0; i < 6; ++i) OS_SetNodeAttr(t.nodes[i], NODEATTR_UserData, shuffled[i], TAG_END);
  OS_SortListFunc(t.list, byUserData16);
  EXPECT_EQ(t.ids(), (Ids{0, 1, 2, 3, 4, 5})) << "the low 16 bits decide";
}

TEST(ListSort, ByNameWithAndWithoutCase) {
  struct Case {
    int16_t order, casesensitive;
    Names expected;
  } cases[] = {
      {SORT_ASCENDING, SORT_CASE, {"A", "B", "a", "b"}},
      {SORT_DESCENDING, SORT_CASE, {"b", "a", "B", "A"}},
      {7, SORT_CASE, {"b", "a", "B", "A"}},  // anything but ascending is descending
  };
  for (const Case &c : cases) {
    TestList t{"b", "A", "a", "B"};
    OS_SortList(t.list, c.order, c.casesensitive);
    EXPECT_EQ(t.names(), c.expected) << c.order;
  }
  for (int16_t order : {SORT_ASCENDING, SORT_DESCENDING}) {
    TestList t{"b", "A", "a", "B", "c", "C"};
    OS_SortList(t.list, order, SORT_NOCASE);
    Names folded = t.names();
    // Without case a and A are equal and may come out either way round, so both are folded before
    // the comparison. Folding the first character is enough because each name has just one.
    for (std::string &name : folded) name[0] = static_cast<char>(os_toupper(name[0]));
    EXPECT_EQ(folded,
              order == SORT_ASCENDING ? (Names{"A", "A", "B", "B", "C", "C"}) : (Names{"C", "C", "B", "B", "A", "A"}));
  }
}

TEST(ListSort, BytesAbove0x7FSortFirst) {
  TestList t{"b", "\xC3\xA9", "A"};
  // The order is that of signed bytes: 0xC3 reads as -61 and comes before A at 65.
  OS_SortList(t.list, SORT_ASCENDING, SORT_NOCASE);
  EXPECT_EQ(t.names(), (Names{"\xC3\xA9", "A", "b"}));
}

TEST(ListSort, Ranges) {
  struct Case {
    const char *what;
    // Positions count from 0 and both ends belong to the range: 1 to 3 turns d, c, b into b, c, d
    // and leaves e and a in place. A last of -1 means the final node, and a last past the end is
    // cut back; with INT32_MAX, last - first + 1 would overflow if taken as it stands. A range
    // that holds fewer than two nodes changes nothing.
    int32_t first, last;
    Names expected;
  } cases[] = {
      {"whole list", 0, -1, {"a", "b", "c", "d", "e"}},
      {"first 1 to the last node", 1, 4, {"e", "a", "b", "c", "d"}},
      {"inner range", 1, 3, {"e", "b", "c", "d", "a"}},
      {"last beyond the end", 2, 100, {"e", "d", "a", "b", "c"}},
      {"last far beyond the end", 0, INT32_MAX, {"a", "b", "c", "d", "e"}},
      {"last equals first", 2, 2, {"e", "d", "c", "b", "a"}},
      {"last before first", 3, 1, {"e", "d", "c", "b", "a"}},
      {"first beyond the end", 10, 20, {"e", "d", "c", "b", "a"}},
      {"last below -1", 0, -2, {"e", "d", "c", "b", "a"}},
  };
  for (const Case &c : cases) {
    TestList t{"e", "d", "c", "b", "a"};
    // The sort may relink the nodes but must not lose what the list itself carries.
    OS_SetListAttr(t.list, LISTATTR_UserData, 77, TAG_END);
    OS_SortListRange(t.list, SORT_ASCENDING, SORT_CASE, c.first, c.last);
    EXPECT_EQ(t.names(), c.expected) << c.what;
    EXPECT_EQ(OS_GetListAttr(t.list, LISTATTR_UserData), 77u) << c.what;
  }
}

TEST(ListSort, NothingToSort) {
  TestList empty;
  OS_SortList(empty.list, SORT_ASCENDING, SORT_CASE);
  EXPECT_EQ(OS_IsListEmpty(empty.list), 1);
  OS_SortList(nullptr, SORT_ASCENDING, SORT_CASE);
  TestList t{"b", "a"};
  OS_SortListFunc(t.list, nullptr);
  EXPECT_EQ(t.names(), (Names{"b", "a"}));
}

// Nodes whose record holds ten texts; `pick` at item `item`, `rest` elsewhere.
void *fieldNode(int item, const char *pick, const char *rest) {
  NodeRecord items[11] = {};
  for (int i = 0; i < 10; ++i) {
    items[i].type = NRTYPE_TEXT;
    items[i].value = reinterpret_cast<uintptr_t>(i == item ? pick : rest);
  }
  return OS_CreateNode(0, NODEATTR_Record, items, TAG_END);
}

int sign(int32_t v) { return (v > 0) - (v < 0); }

TEST(FieldSort, FortyComparisonsEachReadTheirItem) {
  struct Table {
    const OS_NodeCompareFunc *funcs;
    const char *name;
    // b comes after A with or without case, so this sign shows just the direction: 1 ascending, -1
    // descending.
    int plain;  // sign of compare(x, y) for x "b" and y "A" at the item
    // Here case matters: by bytes a is 97 and B is 66, so a comes later, but folded it comes
    // first. AI and DI therefore have the opposite sign to A and D.
    int cased;  // for x "a" and y "B"
  } tables[] = {{sortfuncA, "A", 1, 1}, {sortfuncAI, "AI", 1, -1}, {sortfuncD, "D", -1, -1}, {sortfuncDI, "DI", -1, 1}};
  for (int item = 0; item < 10; ++item) {
    // Everywhere but at the item, x sorts before y: only the item can give these signs.
    void *x1 = fieldNode(item, "b", "0"), *y1 = fieldNode(item, "A", "z");
    void *x2 = fieldNode(item, "a", "0"), *y2 = fieldNode(item, "B", "z");
    for (const Table &t : tables) {
      EXPECT_EQ(sign(t.funcs[item](x1, y1)), t.plain) << t.name << item;
      EXPECT_EQ(sign(t.funcs[item](x2, y2)), t.cased) << t.name << item;
      EXPECT_EQ(t.funcs[item](x1, x1), 0) << t.name << item;
    }
    for (void *node : {x1, y1, x2, y2}) OS_DestroyNode(node);
  }
}

TEST(FieldSort, NodesWithoutATextAtTheItemCompareEqual) {
  char text[] = "m";
  std::vector<std::vector<NodeRecord>> records = {
      {{NRTYPE_TEXT, 0, 0, 0, 0, 0, (uintptr_t)text}, {}},                       // too short
      {{NRTYPE_TEXT, 0, 0, 0, 0, 0, 0}, {NRTYPE_NUMBER, 0, 0, 0, 0, 0, 5}, {}},  // a number
      {{NRTYPE_TEXT, 0, 0, 0, 0, 0, 0}, {NRTYPE_TEXT, 0, 0, 0, 0, 0, 0}, {}},    // a NULL text
  };
  std::vector<void *> others;
  for (auto &record : records) others.push_back(OS_CreateNode(0, NODEATTR_Record, record.data(), TAG_END));
  others.push_back(OS_CreateNode(0, TAG_END));  // no record at all
  // Has a text at each of its ten items, so a result of 0 can come only from what the other node
  // lacks at item 1. Both argument orders are tried, because either side may be the one without a
  // text.
  void *named = fieldNode(1, "a", "a");
  for (const OS_NodeCompareFunc *funcs : {sortfuncA, sortfuncAI, sortfuncD, sortfuncDI}) {
    for (void *other : others) {
      EXPECT_EQ(funcs[1](named, other), 0);
      EXPECT_EQ(funcs[1](other, named), 0);
    }
  }
  OS_DestroyNode(named);
  for (void *node : others) OS_DestroyNode(node);
}

TEST(FieldSort, SortsByTheItemAndIgnoresItemsAbove9) {
  // The nodes get a record but no name, and names() is expected to show the first text. The third
  // entry stays zero and ends the record.
  auto build = [](TestList &t, std::initializer_list<std::pair<const char *, const char *>> rows) {
    for (auto [first, second] : rows) {
      NodeRecord items[3] = {};
      items[0] = {NRTYPE_TEXT, 0, 0, 0, 0, 0, reinterpret_cast<uintptr_t>(first)};
      items[1] = {NRTYPE_TEXT, 0, 0, 0, 0, 0, reinterpret_cast<uintptr_t>(second)};
      OS_CreateNode(0, NODEATTR_Record, items, NODEATTR_AddTail, t.list, TAG_END);
    }
  };
  TestList t;
  build(t, {{"x", "c"}, {"y", "a"}, {"z", "b"}});
  // Items run from 0 to 9, so 10 and -1 must leave the order as it is instead of reading outside
  // the function tables.
  OS_SortListField(t.list, SORT_ASCENDING, SORT_CASE, 10);
  OS_SortListField(t.list, SORT_ASCENDING, SORT_CASE, -1);
  EXPECT_EQ(t.names(), (Names{"x", "y", "z"}));
  OS_SortListField(t.list, SORT_ASCENDING, SORT_CASE, 1);
  EXPECT_EQ(t.names(), (Names{"y", "z", "x"}));
  OS_SortListField(t.list, SORT_DESCENDING, SORT_NOCASE, 1);
  EXPECT_EQ(t.names(), (Names{"x", "z", "y"}));
  OS_SortListFieldRange(t.list, SORT_ASCENDING, SORT_CASE, 0, 1, -1);
  EXPECT_EQ(t.names(), (Names{"x", "y", "z"}));

  // A node without a record among them compares equal to all and is not a fault.
  t.append(nullptr);
  // Puts the node without a record first, in front of x, y, z with c, a, b at item 1. It equals
  // each of them, so they sort behind it.
  OS_AddNodeHead(t.list, OS_RemoveNodeTail(t.list));
  OS_SortListField(t.list, SORT_ASCENDING, SORT_CASE, 1);
  EXPECT_EQ(t.names(), (Names{"-", "y", "z", "x"}));
}

// ---- the insertion fallback

Names alternating(size_t count) {
  Names names;
  for (size_t i = 0; i < count; ++i) names.push_back(i % 2 ? "a" : "b");
  return names;
}

// Sorted by name from `from` on, with equal names in their order of creation.
bool stableFrom(const TestList &t, int32_t from) {
  Names names = t.names();
  Ids ids = t.ids();
  // Comparing neighbours is enough, since both orders carry over from pair to pair. The first pair
  // is from and from + 1, because an earlier one would reach outside the sorted range.
  for (size_t i = from + 1; i < ids.size(); ++i)
    if (names[i] < names[i - 1] || (names[i] == names[i - 1] && ids[i] < ids[i - 1])) return false;
  return true;
}

TEST(ListSort, RangeOfMoreThan63WithoutMemoryFallsBackToAStableSort) {
  struct Case {
    const char *what;
    size_t count;
    int32_t first;
    bool fallback;
  } cases[] = {
      {"62 nodes take 63 places: no allocation", 62, 0, false},
      {"63 nodes take 64 places", 63, 0, true},
      {"70 nodes", 70, 0, true},
      {"a range after the first two of 70", 70, 2, true},
  };
  for (const Case &c : cases) {
    TestList t(alternating(c.count));
    OS_TestFailAllocationsAfter(0);
    OS_SortListRange(t.list, SORT_ASCENDING, SORT_CASE, c.first, -1);
    OS_TestFailAllocationsAfter(-1);
    TestList again(alternating(c.count));
    OS_SortListRange(again.list, SORT_ASCENDING, SORT_CASE, c.first, -1);

    EXPECT_EQ(t.names(), again.names()) << c.what;
    // Guards the next check: if quicksort happened to be stable on this data, stability could not
    // show that the fallback ran.
    EXPECT_FALSE(stableFrom(again, c.first)) << "the quicksort order is not stable: " << c.what;
    EXPECT_EQ(stableFrom(t, c.first), c.fallback) << c.what;
    if (!c.fallback) {
      EXPECT_EQ(t.ids(), again.ids()) << c.what;
    }
    for (int32_t i = 0; i < c.first; ++i) EXPECT_EQ(t.ids()[i], static_cast<uintptr_t>(i)) << c.what;
  }
}

// ---- sorted insertion

TEST(SortedInsertion, ByName) {
  struct Case {
    const char *what;
    std::initializer_list<const char *> existing;
    const char *name;
    int16_t order, casesensitive;
    // Place of the new node counted from 0, with unnamed nodes included: put between a, an unnamed
    // node and c, the new b lands at 2.
    int32_t position;
    Names expected;
  } cases[] = {
      {"between", {"a", "c"}, "b", SORT_ASCENDING, SORT_CASE, 1, {"a", "b", "c"}},
      {"after an equal name", {"a", "b", "c"}, "b", SORT_ASCENDING, SORT_CASE, 2, {"a", "b", "b", "c"}},
      {"at the end", {"a", "c"}, "d", SORT_ASCENDING, SORT_CASE, 2, {"a", "c", "d"}},
      {"into an empty list", {}, "d", SORT_ASCENDING, SORT_CASE, 0, {"d"}},
      {"descending", {"c", "a"}, "b", SORT_DESCENDING, SORT_CASE, 1, {"c", "b", "a"}},
      {"descending after an equal name", {"c", "b", "a"}, "b", SORT_DESCENDING, SORT_CASE, 2, {"c", "b", "b", "a"}},
      {"other orders append", {"c", "a"}, "b", 3, SORT_CASE, 2, {"c", "a", "b"}},
      {"unnamed nodes are passed over but counted",
       {"a", nullptr, "c"},
       "b",
       SORT_ASCENDING,
       SORT_CASE,
       2,
       {"a", "-", "b", "c"}},
      {"capitals first with case", {"a", "c"}, "B", SORT_ASCENDING, SORT_CASE, 0, {"B", "a", "c"}},
      {"folded without case", {"a", "c"}, "B", SORT_ASCENDING, SORT_NOCASE, 1, {"a", "B", "c"}},
      {"no name goes first", {"a", "c"}, nullptr, SORT_ASCENDING, SORT_CASE, 0, {"-", "a", "c"}},
      {"no name goes first, descending", {"c", "a"}, nullptr, SORT_DESCENDING, SORT_CASE, 0, {"-", "c", "a"}},
      {"no name goes first, other order", {"c", "a"}, nullptr, 3, SORT_CASE, 0, {"-", "c", "a"}},
  };
  for (const Case &c : cases) {
    TestList t(c.existing);
    void *node = OS_CreateNode(0, NODEATTR_Name, c.name, TAG_END);
    // A new node goes behind its equals, so nodes added one after another under the same name keep
    // their order of arrival.
    EXPECT_EQ(OS_AddNodeSorted(t.list, node, c.order, c.casesensitive), c.position) << c.what;
    EXPECT_EQ(OS_FindNodePos(t.list, c.position), node) << c.what;
    EXPECT_EQ(t.names(), c.expected) << c.what;
  }
  TestList t{"a"};
  // 0 also means the head of a list, so the result alone does not tell a refused call from an
  // insertion there.
  EXPECT_EQ(OS_AddNodeSorted(t.list, nullptr, SORT_ASCENDING, SORT_CASE), 0);
  EXPECT_EQ(OS_AddNodeSorted(nullptr, t.nodes[0], SORT_ASCENDING, SORT_CASE), 0);
}

TEST(SortedInsertion, ByFunction) {
  struct Case {
    uintptr_t data;
    OS_NodeCompareFunc compare;
    int32_t position;
    Ids expected;
  } cases[] = {
      {4, byUserData16, 2, {1, 3, 4, 5}}, {3, byUserData16, 2, {1, 3, 3, 5}},  // after the equal one
      {9, byUserData16, 3, {1, 3, 5, 9}}, {0, byUserData16, 0, {0, 1, 3, 5}},
      {9, nullptr, 0, {9, 1, 3, 5}},  // no comparison: at the head
  };
  for (const Case &c : cases) {
    TestList t{"a", "b", "c"};
    // Gives the nodes 1, 3 and 5, which leaves room before, between and after them.
    for (uintptr_t i = 0; i < 3; ++i) OS_SetNodeAttr(t.nodes[i], NODEATTR_UserData, 2 * i + 1, TAG_END);
    void *node = OS_CreateNode(0, NODEATTR_UserData, c.data, TAG_END);
    EXPECT_EQ(OS_AddNodeSortedFunc(t.list, node, c.compare), c.position) << c.data;
    // For data 3 the ids are 1, 3, 3, 5 on whichever side of its equal the new node stands, so
    // only the position shows that it went behind.
    EXPECT_EQ(OS_FindNodePos(t.list, c.position), node) << c.data;
    EXPECT_EQ(t.ids(), c.expected) << c.data;
  }
}

}  // namespace
