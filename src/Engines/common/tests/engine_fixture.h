// What the engine tests share: a folder with Engines and Dictionaries, an
// application record with the character sets, an instance of a test
// language, and words as command strings.
#ifndef TALVENOR_LANG_ENGINE_FIXTURE_H
#define TALVENOR_LANG_ENGINE_FIXTURE_H

#include <gtest/gtest.h>
#include <stdlib.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "LangEngine.h"
#include "TalvenorApp_testing.h"

namespace talvenor::lang::test {

namespace fs = std::filesystem;
using Bytes = std::vector<uint8_t>;

inline fs::path makeTemporaryFolder(const char *stem) {
  std::string pattern = (fs::temp_directory_path() / stem).string() + "-XXXXXX";
  return mkdtemp(pattern.data());
}

inline void writeBytes(const fs::path &file, const std::string &bytes) {
  std::ofstream(file, std::ios::binary | std::ios::trunc) << bytes;
}

inline std::string readBytes(const fs::path &file) {
  std::ifstream in(file, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

inline std::string dataFile(const char *name) { return readBytes(fs::path(TALVENOR_TEST_DATA) / name); }

// A word's characters from UTF-8 text.
inline std::vector<uint32_t> codes(const std::string &text) {
  std::vector<uint32_t> out;
  for (size_t i = 0; i < text.size();) {
    const auto byte = static_cast<uint8_t>(text[i]);
    const size_t extra = byte < 0xC0 ? 0 : byte >= 0xF0 ? 3 : byte >= 0xE0 ? 2 : 1;
    uint32_t value = byte & (0x3Fu >> extra);
    for (size_t k = 1; k <= extra; ++k) value = value << 6 | (static_cast<uint8_t>(text[i + k]) & 0x3F);
    out.push_back(extra ? value : byte);
    i += extra + 1;
  }
  return out;
}

// A word as a command string; "~" before a character writes a break of
// priority 0 there.
inline Bytes word(const std::string &text) {
  Bytes out;
  for (uint32_t c : codes(text)) {
    if (c == '~')
      appendHyphen(out, 0);
    else
      appendVnum(out, c);
  }
  return out;
}

// A command string written back as text, a break as "-" (priority 0) or
// "-N".
inline std::string shown(const Bytes &bytes) {
  std::string text;
  const uint8_t *cursor = bytes.data(), *end = bytes.data() + bytes.size();
  Item item;
  while (nextItem(cursor, end, item)) {
    if (!item.command) {
      std::u32string one(1, static_cast<char32_t>(item.value));
      if (item.value < 0x80)
        text.push_back(static_cast<char>(item.value));
      else
        text += "<" + std::to_string(item.value) + ">";
      continue;
    }
    if (item.value != kTextHyphen) {
      text += "{" + std::to_string(item.value) + "}";
      continue;
    }
    const uint8_t *p = item.payload;
    auto left = static_cast<int32_t>(item.payloadLength);
    uint32_t priority = 0;
    TV_GetVNumL(&p, &left, &priority);
    text += priority ? "-" + std::to_string(priority) : "-";
  }
  return text;
}

// Command 79 with the four settings, as text composition writes it.
inline Bytes settingsCommand(uint32_t word, uint32_t before, uint32_t after, uint32_t capitals) {
  Bytes data, payload, out{0};
  for (uint32_t value : {word, before, after, capitals}) appendVnum(data, value);
  appendVnum(payload, 0);
  appendVnum(payload, static_cast<uint32_t>(data.size()));
  payload.insert(payload.end(), data.begin(), data.end());
  appendVnum(out, kTextHyphenLanguage);
  appendVnum(out, 0);
  appendVnum(out, static_cast<uint32_t>(payload.size()));
  out.insert(out.end(), payload.begin(), payload.end());
  return out;
}

// A folder with Engines and Dictionaries and an application record that
// converts text; instances of the language read from the folder.
class EngineTest : public testing::Test {
 protected:
  void SetUp() override {
    root_ = makeTemporaryFolder("talvenor-lang");
    fs::create_directory(root_ / "Engines");
    engines_ = (root_ / "Engines").string();
    dictionaries_ = (root_ / "Dictionaries").string();
    app_ = createapprecord();
    OS_FreeMemory(app_->resourcesfolder);
    app_->resourcesfolder = TV_DuplicateString(app_, TALVENOR_RUN_DIR);
    InitCharacterSets(app_);
  }

  void TearDown() override {
    ExitCharacterSets(app_);
    freeapprecord(app_);
    std::error_code ignored;
    fs::remove_all(root_, ignored);
  }

  LangInstance instance(const Language &language) const {
    LangInstance made;
    made.app = app_;
    made.language = &language;
    made.enginesFolder = engines_.c_str();
    made.dictionariesFolder = dictionaries_.c_str();
    return made;
  }

  void engineFile(const std::string &name, const std::string &bytes) const {
    writeBytes(root_ / "Engines" / name, bytes);
  }

  void dictionaryFile(const std::string &name, const std::string &bytes) const {
    fs::create_directories(root_ / "Dictionaries");
    writeBytes(root_ / "Dictionaries" / name, bytes);
  }

  const fs::path &root() const { return root_; }
  apphandle app() const { return app_; }

 private:
  fs::path root_;
  std::string engines_, dictionaries_;
  apphandle app_ = nullptr;
};

}  // namespace talvenor::lang::test

#endif
