// What the test filter plug-ins share: the words of the command that called
// them last, kept for the tests.
#ifndef VELLUMET_TEST_PLUGINS_KEPTWORDS_H
#define VELLUMET_TEST_PLUGINS_KEPTWORDS_H

#include <string>

#include "TalvenorModule.h"

// The call's command words (tags 0x8000001E and 0x8000001F) joined by
// spaces into `kept`.
inline void keepWords(std::string &kept, const TagItem *tags) {
  const auto count = static_cast<int32_t>(TVModule_Tag(tags, TAG_USER + 0x1E, 0));
  auto **words = reinterpret_cast<char **>(TVModule_Tag(tags, TAG_USER + 0x1F, 0));
  kept.clear();
  for (int32_t i = 0; words && i < count; ++i) kept.append(i ? " " : "").append(words[i]);
}

#endif
