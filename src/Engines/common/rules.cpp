// American English hyphenation by rules: suffixes read from the word's end,
// prefixes from its start, and consonant clusters in the stem between.
#include <array>
#include <cstring>
#include <string_view>

#include "LangEngine.h"

namespace talvenor::lang {

namespace {

using Letters = std::vector<uint32_t>;

// An automaton over the letters a to z: per state and letter either a
// following state or an action letter (or both, where an action goes on in
// a state of its own).
struct State {
  // -1 and 0 stand for no state and no action. Both passes test the action first, so a state under
  // the same letter is not followed by itself.
  std::array<int16_t, 26> next;
  std::array<char, 26> action;
  State() {
    next.fill(-1);
    action.fill(0);
  }
};

class Automaton {
 public:
  Automaton() : states_(1) {}

  // The state the path leads to, made where missing.
  int path(int from, std::string_view letters) {
    // Letters must be a to z, as they index the arrays unchecked. States are looked up by number
    // each time because emplace_back can move them and would leave a reference dangling.
    int state = from;
    for (char c : letters) {
      const auto letter = static_cast<size_t>(c - 'a');
      if (states_[static_cast<size_t>(state)].next[letter] < 0) {
        states_[static_cast<size_t>(state)].next[letter] = static_cast<int16_t>(states_.size());
        states_.emplace_back();
      }
      state = states_[static_cast<size_t>(state)].next[letter];
    }
    return state;
  }

  // The action on the path's last letter; `then` gives it a state to go on in.
  void add(int from, std::string_view letters, char action, int then = -1) {
    // The path needs at least one letter. Only the last carries the action, while the states
    // before it are shared with paths that begin alike.
    const int state = path(from, letters.substr(0, letters.size() - 1));
    const auto letter = static_cast<size_t>(letters.back() - 'a');
    states_[static_cast<size_t>(state)].action[letter] = action;
    if (then >= 0) states_[static_cast<size_t>(state)].next[letter] = static_cast<int16_t>(then);
  }

  // The same action after the stem for every letter of the set.
  void addBefore(int from, std::string_view stem, std::string_view letters, char action) {
    for (char c : letters) add(from, std::string(stem) + c, action);
  }

  int fresh() {
    states_.emplace_back();
    return static_cast<int>(states_.size() - 1);
  }

  const State &operator[](int state) const { return states_[static_cast<size_t>(state)]; }

 private:
  std::vector<State> states_;
};

std::string allBut(std::string_view excluded) {
  std::string letters;
  for (char c = 'a'; c <= 'z'; ++c)
    if (excluded.find(c) == std::string_view::npos) letters.push_back(c);
  return letters;
}

std::string reversed(std::string_view text) { return std::string(text.rbegin(), text.rend()); }

// Suffixes are read from the word's end: their paths are the suffixes
// backwards, the action on the suffix's first letter.
const Automaton &suffixes() {
  // Built on first use and then shared. Each action letter tells suffixAction where the break lies
  // relative to the path's first letter: "washable" matches "hable" with P, which breaks one
  // letter further on, wash-able. Leaving s out before "cious" lets "scious" have its own action.
  static const Automaton automaton = [] {
    Automaton a;
    auto add = [&](std::string_view suffix, char action) { a.add(0, reversed(suffix), action); };
    for (char c : std::string_view("ehiklouvwxy")) add(std::string(1, c) + "able", 'P');
    add("lize", 'P');
    for (std::string_view s : {"ntable", "rtable", "enary"}) add(s, 'Q');
    add("ionary", 'R');
    for (std::string_view s : {"ible", "ful", "less", "ness", "ment", "ly"}) add(s, 'S');
    add("ing", 'V');
    for (std::string_view s : {"scopic", "scope", "sphere", "ture", "tive", "cal", "cial", "tial", "tal", "scion",
                               "tion", "rapher", "scious", "dent", "cient", "ogy", "raphy"})
      add(s, 'W');
    for (char c : std::string_view("iaeouy")) add(std::string(1, c) + "cate", 'X');
    for (char c : std::string_view("aeiouy")) add(std::string(1, c) + "late", 'X');
    for (char c : allBut("s")) add(std::string(1, c) + "cious", 'X');
    for (char c : allBut("eo")) add(std::string(1, c) + "nary", 'X');
    add("tional", 'Y');
    return a;
  }();
  return automaton;
}

struct Prefixes {
  Automaton automaton;
  int afterIn = 0;   // state 69 of the tables: after "in"
  int afterUnd = 0;  // state 70: after "und"
};

const Prefixes &prefixes() {
  // The letters that allBut leaves out either have longer entries of their own, as "und" beside
  // "un", or end the match, as i does after "un".
  static const Prefixes tables = [] {
    Prefixes p;
    Automaton &a = p.automaton;
    a.addBefore(0, "be", "chsw", 'Q');
    a.addBefore(0, "equi", allBut("v"), 'Q');
    a.addBefore(0, "trans", "afglm", 'Q');
    a.addBefore(0, "tri", "afu", 'Q');
    for (std::string_view s : {"com", "con", "ex", "hand", "horse", "out", "quad", "semi", "some", "sub", "there"})
      a.add(0, s, 'W');
    for (std::string_view s : {"hyper", "super"}) a.add(0, s, 'T');
    for (std::string_view s : {"lexi", "mathe", "maxi", "mini"}) a.add(0, s, 'R');
    for (std::string_view s : {"macro", "multi", "pseudo"}) a.add(0, s, 'S');
    a.addBefore(0, "dis", allBut("hy"), 'U');
    a.addBefore(0, "un", allBut("di"), 'U');
    for (std::string_view s : {"im", "non", "over"}) a.add(0, s, 'V');
    p.afterIn = a.fresh();
    a.add(0, "in", 'E', p.afterIn);
    a.add(p.afterIn, "tro", 'W');
    a.add(p.afterIn, "ter", 'T');
    for (char c : allBut("t")) a.add(p.afterIn, std::string(1, c), 'U');
    p.afterUnd = a.fresh();
    a.add(0, "und", 'F', p.afterUnd);
    a.add(p.afterUnd, "er", 'W');
    return p;
  }();
  return tables;
}

bool isVowel(uint32_t c) { return c == 'a' || c == 'e' || c == 'i' || c == 'o' || c == 'u' || c == 'y'; }
bool inSet(uint32_t c, std::string_view set) {
  // The range test must come before the cast, which would turn a code such as 0x165 into the
  // letter e.
  return c < 0x80 && set.find(static_cast<char>(c)) != std::string_view::npos;
}

class Marks {
 public:
  // Entry j stands for a break before letter j. The extra entry takes a mark at the word's end,
  // and `set` drops positions outside the array.
  explicit Marks(size_t n) : marks_(n + 1, 0) {}
  void set(long j) {
    if (j >= 0 && static_cast<size_t>(j) < marks_.size()) marks_[static_cast<size_t>(j)] = 1;
  }
  std::vector<uint8_t> &all() { return marks_; }

 private:
  std::vector<uint8_t> marks_;
};

// The suffix action of the letter at c: marks its break and moves the stem
// end; answers whether the pass goes on (from `f`, in the start state).
bool suffixAction(const Letters &w, char action, long c, long &e, long &f, Marks &marks) {
  // `c` is a copy, so writing `f`, which suffixPass passes in for both, leaves it intact. On true
  // `f` is the last letter of the stem, and another suffix may follow: "stationary" breaks before
  // "ary" with R, then before "tion" with W.
  switch (action) {
    case 'P': marks.set(c + 1), e = c + 1, f = c; return true;
    case 'Q': marks.set(c + 2), e = c + 2, f = c + 1; return true;
    case 'R': marks.set(c + 3), e = c + 3, f = c + 2; return true;
    case 'S': marks.set(c), e = c, f = c - 1; return true;
    case 'V': {
      const long k = c - 1;  // the letter before "ing"
      // With fewer than four letters before "ing" the pass ends without a mark, as in "bring".
      if (k < 3) return false;
      // A doubled consonant is parted, run-ning, but f, l, s and z are not in the set, so
      // "calling" gives call-ing. An l after ck starts the last part, tick-ling; after another
      // listed consonant both move over, han-dling.
      const uint32_t here = w[static_cast<size_t>(k)], before = w[static_cast<size_t>(k - 1)];
      if (here == before && inSet(here, "bcdghjkmnpqrtvwx")) {
        marks.set(k);
        e = k;
        return false;
      }
      long kept = k;
      if (here == 'l' && w[static_cast<size_t>(k - 2)] == 'c' && before == 'k')
        kept = k - 1;
      else if (here == 'l' && inSet(before, "bcdfghkptz"))
        kept = k - 2;
      marks.set(kept + 1);
      e = kept + 1;
      return false;
    }
    case 'W': marks.set(c), e = c; return false;
    case 'X': marks.set(c + 1), e = c + 1; return false;
    case 'Y': marks.set(c), marks.set(c + 4), e = c; return false;
    default: return false;
  }
}

// The suffix pass; answers the stem's end.
long suffixPass(const Letters &w, Marks &marks) {
  // `f` is the letter being read and `e` the stem's end so far. The word must not be empty and
  // must hold only a to z. The first two letters are never read here, so at least two stay before
  // a suffix.
  const Automaton &a = suffixes();
  const long n = static_cast<long>(w.size());
  long f = n - 1, e = n;
  int state = 0, retries = 0;
  bool retryRow = false;
  while (f > 1) {
    const uint32_t letter = w[static_cast<size_t>(f)];
    if (retryRow) {
      // After a failure only a final d, e or s is passed over.
      if (!inSet(letter, "des")) break;
      retryRow = false;
      state = 0;
      --f;
      continue;
    }
    const char action = a[state].action[letter - 'a'];
    const int next = a[state].next[letter - 'a'];
    if (action) {
      state = 0;
      if (!suffixAction(w, action, f, e, f, marks)) break;
    } else if (next >= 0) {
      state = next;
      --f;
    } else {
      // A dead end goes back to the stem's end: in "statements" the s does not lead on to t, so
      // `f` returns to the s, passes over it, and "ment" matches from the t. The count covers the
      // whole pass, and the third dead end stops it.
      if (++retries == 3) break;
      f = e - retries;
      retryRow = true;
    }
  }
  // No suffix has moved the stem's end, so a final "ed", e or s is left out of the stem, without a
  // mark.
  if (e == n) {
    if (n >= 2 && w[static_cast<size_t>(n - 2)] == 'e' && w[static_cast<size_t>(n - 1)] == 'd')
      e = n - 2;
    else if (inSet(w[static_cast<size_t>(n - 1)], "es"))
      e = n - 1;
  }
  return e;
}

// The prefix pass; answers the stem's start.
long prefixPass(const Letters &w, long e, Marks &marks) {
  const Prefixes &tables = prefixes();
  const Automaton &a = tables.automaton;
  // `s` is the end of the last prefix found and `position` the letter to read next. When a match
  // leads nowhere, only `s` counts.
  long s = 0, position = 0;
  int state = 0;
  while (position < e) {
    const auto letter = static_cast<size_t>(w[static_cast<size_t>(position)] - 'a');
    const char action = a[state].action[letter];
    const int next = a[state].next[letter];
    const long l = position + 1;
    if (!action) {
      if (next < 0) break;
      state = next;
      position = l;
      continue;
    }
    // E, F, U and V go on to look for more, while the other actions end the pass. In "disinter" U
    // fires at the i, marks 3 and reads the i again; "in" then marks 5, and "ter" marks 5 and 8.
    switch (action) {
      case 'E': marks.set(l), s = l, position = l, state = tables.afterIn; continue;
      // "und" breaks before its d but reading goes on behind it, so "under" gives un-der with the
      // stem starting at 5.
      case 'F': marks.set(l - 1), s = l - 1, position = l, state = tables.afterUnd; continue;
      case 'Q': marks.set(l - 1); return l - 1;
      case 'W': marks.set(l); return l;
      case 'R': marks.set(l - 1), marks.set(l); return l;
      case 'S': marks.set(l - 2), marks.set(l); return l;
      case 'T': marks.set(l - 3), marks.set(l); return l;
      case 'U': marks.set(l - 1), s = l - 1, position = l - 1, state = 0; continue;
      case 'V': marks.set(l), s = l, position = l, state = 0; continue;
      default: return s;
    }
  }
  return s;
}

// The letters of one consonant unit at p: ch gh ph sh th, and q with its u.
long unitLength(const Letters &w, long p, long e) {
  // The second letter counts only when it lies before `e`, so a unit never reaches into the
  // suffix.
  const uint32_t c = w[static_cast<size_t>(p)];
  if (p + 1 < e) {
    const uint32_t next = w[static_cast<size_t>(p + 1)];
    if (next == 'h' && inSet(c, "cgpst")) return 2;
    if (c == 'q' && next == 'u') return 2;
  }
  return 1;
}

std::string unitText(const Letters &w, long p, long length) {
  std::string text;
  for (long i = 0; i < length; ++i) text.push_back(static_cast<char>(w[static_cast<size_t>(p + i)]));
  return text;
}

// Whether the second consonant stays with the first.
bool staysTogether(const std::string &first, const std::string &second) {
  struct Cluster {
    const char *first;
    std::initializer_list<const char *> seconds;
  };
  static const Cluster kClusters[] = {
      {"b", {"l", "r"}}, {"c", {"l", "r"}},  {"d", {"g", "r"}},           {"f", {"l", "r"}},  {"g", {"l", "r"}},
      {"k", {"n"}},      {"l", {"k", "q"}},  {"n", {"ch", "k", "x"}},     {"p", {"l", "r"}},  {"r", {"k"}},
      {"s", {"p", "q"}}, {"t", {"ch", "r"}}, {"w", {"h", "l", "n", "r"}}, {"ch", {"l", "r"}}, {"gh", {"t"}},
      {"ph", {"r"}},     {"th", {"r"}},
  };
  for (const Cluster &cluster : kClusters)
    if (first == cluster.first)
      for (const char *s : cluster.seconds)
        if (second == s) return true;
  return false;
}

bool followedBy(const Letters &w, long p, long e, std::string_view text) {
  if (p + static_cast<long>(text.size()) > e) return false;
  for (size_t i = 0; i < text.size(); ++i)
    if (w[static_cast<size_t>(p) + i] != static_cast<uint8_t>(text[i])) return false;
  return true;
}

void stemPass(const Letters &w, long s, long e, Marks &marks) {
  auto passVowels = [&](long p) {
    while (p < e && isVowel(w[static_cast<size_t>(p)])) ++p;
    return p;
  };
  auto passConsonants = [&](long p) {
    while (p < e && !isVowel(w[static_cast<size_t>(p)])) p += unitLength(w, p, e);
    return p;
  };
  // Passing the opening consonants and vowels means that the first break can only come after a
  // vowel. Each turn below starts on a consonant behind such a vowel.
  long p = passVowels(passConsonants(s));
  while (p < e) {
    const long length1 = unitLength(w, p, e);
    const long x = p + length1 - 1, q = p + length1;
    if (q >= e) return;
    const bool vowel2 = isVowel(w[static_cast<size_t>(q)]);
    const long length2 = vowel2 ? 1 : unitLength(w, q, e);
    const long r = q + length2;
    const std::string c1 = unitText(w, p, length1), c2 = unitText(w, q, length2);
    if (vowel2) {
      p = passVowels(r);
      continue;
    }
    const bool vowelAtR = r < e && isVowel(w[static_cast<size_t>(r)]);
    // "ck" stays whole and the break comes behind it, as in pock-et.
    if (c1 == "c" && c2 == "k") {
      marks.set(r);
    } else if (c1 == c2) {
      const bool lateEr =
          vowelAtR && w[static_cast<size_t>(r)] == 'e' && r + 2 == e && w[static_cast<size_t>(r + 1)] == 'r';
      // Doubled units are parted, but ll and ss only before a vowel that does not begin a final
      // "er": "yellow" gives yel-low, while in "killer" r is 4, r + 2 is the stem's end, and no
      // mark is set.
      if (!(c1 == "l" || c1 == "s") || (vowelAtR && !lateEr)) marks.set(x + 1);
    } else if (vowelAtR && c1 != "qu") {
      static const std::string_view kKept[] = {"ft", "ld", "mp", "rg", "rm", "rn", "rt", "nd", "ng", "ns", "nt", "st"};
      const bool ending =
          followedBy(w, r + 1, e, "er") || followedBy(w, r + 1, e, "est") || followedBy(w, r + 1, e, "age");
      // Two different units are parted only if a vowel follows and staysTogether does not list
      // them: "window" gives win-dow, while the pr of "apron" gets no mark.
      bool kept = staysTogether(c1, c2);
      if (ending)
        for (std::string_view pair : kKept) kept = kept || c1 + c2 == pair;
      if (!kept) marks.set(x + 1);
    }
    p = passVowels(passConsonants(r));
  }
}

}  // namespace

std::vector<uint8_t> ruleMarks(const Letters &letters, const HyphenSettings &settings) {
  Marks marks(letters.size());
  // The order matters: the prefix pass stops at the stem's end, and the stem pass needs both
  // bounds. A stem of minimumWord letters or fewer gets no marks of its own, but those of its
  // suffix and prefix stay.
  const long e = suffixPass(letters, marks);
  const long s = prefixPass(letters, e, marks);
  if (e - s > static_cast<long>(settings.minimumWord)) stemPass(letters, s, e, marks);
  std::vector<uint8_t> &all = marks.all();
  // Cuts off the entry for the word's end, leaving one mark per letter.
  all.resize(letters.size());
  return all;
}

}  // namespace talvenor::lang
