// HTML: writing a text as a simple page: a fixed head, one block element a
// paragraph chosen by its style's name, bold and italic, line breaks,
// alignment, and every character outside printable ASCII as an entity.
#include <algorithm>
#include <cstdio>
#include <cstring>
#include <string>
#include <string_view>

#include "html.h"

namespace talvenor::html {

namespace {

namespace tf = textfilter;

// Turns the host's encoded text into an HTML page in memory and writes it to the file in one step
// at the end. save() settles the style names, fetches the text through two host functions, and has
// a Writer add the body between a fixed head and tail. Writer::body() decodes characters and
// commands in turn; commands mostly change state, and start() turns that state into tags when the
// first content of a paragraph or line arrives. A cancelled or failed run thus returns before
// anything is written to the file.
constexpr uint32_t kStyleParagraph = 1, kTab = 10, kNewPara = 12, kNewLine = 13, kBold = 29, kItalic = 30,
                   kAlignment = 53, kNonBreaking = 81;
constexpr char kLineEnd = '\r';

// Style, alignment, bold and italic carry on from one paragraph to the next until a command
// changes them. paragraphStart_ is never true without lineStart_: a new paragraph sets both, a
// line break sets lineStart_ alone, and content clears both.
class Writer {
 public:
  Writer(const HtmlParams &params, tf::Progress &progress, uint32_t total)
      : params_(params), progress_(progress), total_(total) {}
  bool body(std::string_view text);
  std::string page;

 private:
  void choose();
  void start();
  void put(uint32_t code);
  void line(const char *text) { (page += text) += kLineEnd; }

  const HtmlParams &params_;
  tf::Progress &progress_;
  uint32_t total_;
  StyleName style_{};
  bool bold_ = false, italic_ = false;
  uint8_t align_ = 0;
  bool paragraphStart_ = true, lineStart_ = true;
  const char *block_ = "P";
  const char *item_ = nullptr;
};

// The block and item tags of the current style name: the first of the
// fifteen names equal to it decides.
void Writer::choose() {
  // Both tables follow the order of the style names. The last two names share the block DL and
  // differ by item, DD or DT; names without an item have null there.
  static constexpr const char *kBlocks[kStyleCount] = {"H1",      "H2", "H3",  "H4",   "H5", "H6", "P", "PRE",
                                                       "ADDRESS", "UL", "DIR", "MENU", "OL", "DL", "DL"};
  static constexpr const char *kItems[kStyleCount] = {nullptr, nullptr, nullptr, nullptr, nullptr,
                                                      nullptr, nullptr, nullptr, nullptr, "LI",
                                                      "LI",    "LI",    "LI",    "DD",    "DT"};
  block_ = "P";
  item_ = nullptr;
  for (int i = 0; i < kStyleCount; ++i) {
    const StyleName &name = params_.names.names[i];
    // An exact comparison of bytes, so "h1" does not match "H1". A style with no match keeps the P
    // set above, without an item.
    if (name.length == style_.length && std::memcmp(name.text, style_.text, name.length) == 0) {
      block_ = i == kP ? "P" : kBlocks[i];
      item_ = kItems[i];
      return;
    }
  }
}

// What opens a paragraph, a line of a list, and the styles running on.
void Writer::start() {
  // The block is chosen here and not when the style command arrives, so a style or alignment set
  // in mid-paragraph shows from the next paragraph on. Alignments other than 1 and 2 add no
  // attribute.
  if (paragraphStart_) {
    choose();
    page += "<";
    page += block_;
    if (align_ == 1) page += " align=center";
    if (align_ == 2) page += " align=right";
    page += ">";
  }
  // In mid-line nothing is to be opened. After a line break the block is still open, so just the
  // item tag and the running styles follow.
  if (!paragraphStart_ && !lineStart_) return;
  if (item_) {
    page += kLineEnd;
    page += "<";
    page += item_;
    page += ">";
  }
  if (bold_) page += "<B>";
  if (italic_) page += "<I>";
}

void Writer::put(uint32_t code) {
  if (code >= 0x40 && code <= 0x7F) {
    page += static_cast<char>(code);
    return;
  }
  // Searched before the plain range below 0x40, because the characters <, >, & and the double
  // quote lie there and would otherwise go out as markup. U+00E9 becomes &eacute;, while U+4E2D,
  // with no name in the table, becomes &#20013;.
  for (const Entity *e = ampcmd; e->name; ++e)
    if (e->code == code) {
      ((page += '&') += e->name) += ';';
      return;
    }
  if (code >= 0x20 && code < 0x40) {
    page += static_cast<char>(code);
    return;
  }
  char number[24];
  std::snprintf(number, sizeof number, "&#%u;", code);
  page += number;
}

bool Writer::body(std::string_view text) {
  const auto *cursor = reinterpret_cast<const uint8_t *>(text.data());
  auto remaining = static_cast<int32_t>(text.size());
  uint32_t item[4];
  while (remaining > 0 && TV_GetVNumArray(&cursor, &remaining, item)) {
    if (item[0]) {
      start();
      put(item[0]);
      paragraphStart_ = lineStart_ = false;
    } else {
      // A length that claims more than the text holds is cut to what remains. The cursor then
      // passes the whole payload before the command is looked at, so an unknown command is skipped
      // cleanly.
      const auto length = std::min<uint32_t>(item[3], static_cast<uint32_t>(remaining));
      const std::string_view payload(reinterpret_cast<const char *>(cursor), length);
      cursor += length;
      remaining -= static_cast<int32_t>(length);
      const auto *p = reinterpret_cast<const uint8_t *>(payload.data());
      auto left = static_cast<int32_t>(payload.size());
      uint32_t value = 0;
      switch (item[1]) {
        case kStyleParagraph:
          style_.length = static_cast<uint32_t>(std::min<size_t>(payload.size(), kStyleNameSize));
          std::memcpy(style_.text, payload.data(), style_.length);
          break;
        case kTab: page += '\t'; break;
        case kNewPara: {
          // Nothing stands on this line yet, so a non-breaking space fills it: a paragraph end
          // alone gives <P>&nbsp;</P>.
          const bool empty = paragraphStart_ || lineStart_;
          start();
          if (empty) page += "&nbsp;";
          // Closed innermost first, so that the page stays well nested.
          if (italic_) page += "</I>";
          if (bold_) page += "</B>";
          ((page += "</") += block_) += ">";
          page += kLineEnd;
          paragraphStart_ = lineStart_ = true;
          break;
        }
        case kNewLine: {
          const bool empty = paragraphStart_ || lineStart_;
          start();
          if (empty) page += "&nbsp;";
          if (item_) {
            // For a list the break is just a line end, and start() adds another before the next
            // item: "a", break, "b" in UL gives "a", two line ends, then <LI>b.
            page += kLineEnd;
          } else {
            page += "<BR>";
            page += kLineEnd;
          }
          lineStart_ = true;
          paragraphStart_ = false;
          break;
        }
        case kBold:
        case kItalic: {
          TV_GetVNumL(&p, &left, &value);
          bool &state = item[1] == kBold ? bold_ : italic_;
          const char *tag = item[1] == kBold ? "B>" : "I>";
          // Switched on at the start of a line, the style is only noted, and start() writes its
          // tag with the first content; writing it here too would double it or put it before the
          // block.
          if (value && !state && !lineStart_) (page += "<") += tag;
          if (!value && state && !lineStart_) (page += "</") += tag;
          state = value != 0;
          break;
        }
        case kAlignment:
          if (TV_GetVNumL(&p, &left, &value)) align_ = static_cast<uint8_t>(value);
          break;
        case kNonBreaking:
          // Without this an empty payload would open a paragraph and mark it as having content.
          if (payload.empty()) break;
          start();
          while (left > 0 && TV_GetVNumL(&p, &left, &value)) put(value == ' ' ? 0xA0 : value);
          paragraphStart_ = lineStart_ = false;
          break;
        default: break;
      }
    }
    // The position is the number of bytes used so far, total less remaining; a true answer stops
    // the page.
    if (progress_.at(total_ - static_cast<uint32_t>(remaining))) return false;
  }
  return true;
}

}  // namespace

uintptr_t save(apphandle app, const TagItem *tags) {
  auto *file = reinterpret_cast<FileHandle *>(TVModule_Tag(tags, MODTAG_File, 0));
  // MODTAG_Object only has to be present; its value is not read here.
  if (!file || !TVModule_Tag(tags, MODTAG_HostFunctions, 0) || !OS_FindTagItem(MODTAG_Object, tags)) return 0;
  auto resolve = tf::hostFunction<tf::ResolveFunc>(tags, VLMHOST_NewResolveData);
  auto read = tf::hostFunction<tf::ReadTextFunc>(tags, VLMHOST_ReadText);
  if (!resolve || !read) return 0;
  // The panels' names are the defaults of the next panels only: a call
  // without a panel's record takes the fifteen words themselves.
  HtmlParams params{1, {}};
  defaultNames(app, params.names);
  // The record belongs to this call once it is passed in: its names are copied, their lengths held
  // to the array size, and it is freed before the text is fetched.
  if (auto *chosen = reinterpret_cast<HtmlParams *>(TVModule_Tag(tags, MODTAG_Options, 0))) {
    params.names = chosen->names;
    for (StyleName &name : params.names.names) name.length = std::min<uint32_t>(name.length, kStyleNameSize);
    TV_MFree(chosen);
  }
  void *source = resolve(1, MODSUB_FILTER_TEXT, 0x80000002u, tags);
  if (!source) return 0;
  MHandle handle = TV_MHAlloc(app, 0, 0);
  if (!handle) return 0;
  uint32_t length = 0;
  std::string text;
  // The length reported must fit the handle before it is trusted for the copy. The text is copied
  // so that the handle can be released at this one place, whether or not reading worked.
  const bool fetched = read(source, handle, &length) && length <= handle->size;
  if (fetched) text.assign(static_cast<const char *>(handle->data), length);
  TV_MHFree(handle);
  if (!fetched) return 0;
  tf::Progress progress(tags, length);
  // The writer keeps references to params and progress, so both must outlive it. Its page already
  // receives the head before body() runs.
  Writer writer(params, progress, length);
  std::string &page = writer.page;
  for (const char *line : {"<HTML>", "<HEAD>", " <META NAME=\"GENERATOR\" CONTENT=\"Vellumet\">",
                           " <TITLE>Untitled </TITLE>", "</HEAD>", "<BODY>"})
    (page += line) += kLineEnd;
  if (!writer.body(text)) return 0;
  for (const char *line : {"</BODY>", "</HTML>"}) (page += line) += kLineEnd;
  progress.finish();
  return TV_WriteFile(file, page.data(), static_cast<uint32_t>(page.size())) ? 1 : 0;
}

}  // namespace talvenor::html
