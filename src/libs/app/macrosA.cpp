// Saving a macro as an ARexx script addressed to the application's port.
// Each command becomes one REXX string holding its line of macro text, so
// the port's splitter gets every word back as recorded, and no recorded
// quote or line end can close the string and leave the rest to REXX.
#include "TalvenorApp.h"
#include "macros_internal.h"

namespace macros = talvenor::app::macros;

namespace {

using macros::Sink;

// Writes the text it is given as one REXX string expression: runs of
// printable bytes between apostrophes (an apostrophe doubled), each control
// byte as a hex string such as '0A'x, all joined with ||.
class RexxString : public Sink {
 public:
  explicit RexxString(Sink &out) : out_(out) {}
  void put(char c) override {
    const auto byte = static_cast<unsigned char>(c);
    if (byte < 0x20 || byte == 0x7F) {
      close();
      join();
      constexpr char kDigits[] = "0123456789ABCDEF";
      out_.put('\'');
      out_.put(kDigits[byte >> 4]);
      out_.put(kDigits[byte & 0xF]);
      out_.put("'x");
      return;
    }
    if (!open_) {
      join();
      out_.put('\'');
      open_ = true;
    }
    if (c == '\'') out_.put('\'');
    out_.put(c);
  }
  using Sink::put;
  void finish() {
    if (!written_) out_.put("''");
    close();
  }

 private:
  void close() {
    if (open_) out_.put('\'');
    open_ = false;
  }
  void join() {
    if (written_) out_.put("||");
    written_ = true;
  }
  Sink &out_;
  bool open_ = false;
  bool written_ = false;
};

void putRexxString(Sink &out, std::string_view text) {
  RexxString string(out);
  string.put(text);
  string.finish();
}

// The command line, spelled by the application's tables, as a REXX string.
void putCommand(Sink &out, apphandle app, const MacroCmd &cmd) {
  void *first = OS_FirstNode(cmd.words);
  if (!first) return;
  const char *spelled = macros::tableSpelling(app, macros::wordOf(first));
  RexxString line(out);
  macros::putMacroWord(line, spelled ? spelled : macros::wordOf(first));
  line.put(' ');
  for (void *word = OS_NextNode(first); word; word = OS_NextNode(word)) {
    if (word != OS_NextNode(first)) line.put(' ');
    macros::putMacroWord(line, macros::wordOf(word));
  }
  line.finish();
  out.put('\n');
}

}  // namespace

// The file name in the opening comment has no '/', so it cannot end the comment.
int32_t savearexx(apphandle app, List *macro, FileHandle *file, const char *path) {
  if (!app || !file || !path) return 0;
  const char *slash = TV_strrchr(path, '/');
  char name[256];
  TV_strncpy(name, slash ? slash + 1 : path, sizeof name - 1);  // n characters, then the zero
  char header[MACRO_HEADERLINE + 1];
  TV_sprintf(header, sizeof header, "/* %s */\n", name);

  macros::FileSink out(file);
  out.put(header);
  out.put("ADDRESS ");
  putRexxString(out, app->portname);
  out.put('\n');
  for (void *cmd = OS_FirstNode(macro); cmd; cmd = OS_NextNode(cmd))
    putCommand(out, app, *static_cast<MacroCmd *>(cmd));
  return out.finish() ? 1 : 0;
}
