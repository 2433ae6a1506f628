// Saving a macro as a Python script that drives the application through its
// Python module. Recorded words are text a user typed: each is written as a
// Python string literal, and only names the application's tables hold are
// written as calls, so nothing recorded can become code when the script runs.
#include <algorithm>
#include <iterator>
#include <string_view>

#include "TalvenorApp.h"
#include "macros_internal.h"

namespace macros = talvenor::app::macros;

namespace {

using macros::Sink;

constexpr std::string_view kKeywords[] = {"False",  "None",   "True",    "and",      "as",       "assert", "async",
                                          "await",  "break",  "class",   "continue", "def",      "del",    "elif",
                                          "else",   "except", "finally", "for",      "from",     "global", "if",
                                          "import", "in",     "is",      "lambda",   "nonlocal", "not",    "or",
                                          "pass",   "raise",  "return",  "try",      "while",    "with",   "yield"};

bool isIdentifier(std::string_view name) {
  if (name.empty() || TV_isdigit(name.front())) return false;
  if (!std::ranges::all_of(name, [](char c) { return TV_isalnum(c) || c == '_'; })) return false;
  return std::ranges::find(kKeywords, name) == std::end(kKeywords);
}

// A name that "from ... import" takes: identifiers joined by dots.
bool isModuleName(std::string_view name) {
  for (size_t dot; (dot = name.find('.')) != std::string_view::npos; name.remove_prefix(dot + 1))
    if (!isIdentifier(name.substr(0, dot))) return false;
  return isIdentifier(name);
}

// The written form of one character: at most an escape of six bytes or a
// UTF-8 sequence of four.
struct Piece {
  char bytes[8];
  size_t length = 0;
  void put(std::string_view text) {
    for (char c : text) bytes[length++] = c;
  }
  void putHex(std::string_view prefix, uint32_t value) {
    constexpr char kDigits[] = "0123456789abcdef";
    put(prefix);
    bytes[length++] = kDigits[value >> 4 & 0xF];
    bytes[length++] = kDigits[value & 0xF];
  }
};

// The escape of an ASCII byte, or none.
std::string_view asciiEscape(char c, bool literal) {
  switch (c) {
    case '\n': return "\\n";
    case '\r': return "\\r";
    case '\t': return "\\t";
    case '\\': return literal ? "\\\\" : "";
    case '"': return literal ? "\\\"" : "";
    default: return "";
  }
}

// Fills `piece` with how the first character of `text` is written in a
// Python 3 source file, in a string literal (`literal`) or in a comment,
// which must stay on its line; answers the bytes of the text it stands for.
size_t renderCharacter(std::string_view text, bool literal, Piece &piece) {
  const auto byte = static_cast<unsigned char>(text.front());
  if (const std::string_view escape = asciiEscape(text.front(), literal); !escape.empty()) {
    piece.put(escape);
    return 1;
  }
  if (byte < 0x20 || byte == 0x7F) {
    piece.putHex("\\x", byte);
    return 1;
  }
  uint32_t codepoint = 0;
  const size_t length = macros::utf8Length(text, &codepoint);
  if (length == 0) {
    // Not UTF-8, which the coding line promises: the byte is written the
    // way Python's surrogateescape carries bytes it cannot decode.
    piece.putHex("\\udc", byte);
    return 1;
  }
  if (codepoint >= 0x80 && codepoint <= 0x9F)
    piece.putHex("\\x", codepoint);  // C1 controls
  else if (codepoint == 0x2028 || codepoint == 0x2029)
    piece.put(codepoint == 0x2028 ? "\\u2028" : "\\u2029");  // line ends to editors
  else
    piece.put(text.substr(0, length));
  return length;
}

// Writes the characters of a text as far as they fit whole.
void putText(Sink &out, std::string_view text, bool literal) {
  while (!text.empty()) {
    Piece piece;
    const size_t used = renderCharacter(text, literal, piece);
    if (!out.fits(piece.length)) return;
    out.put({piece.bytes, piece.length});
    text.remove_prefix(used);
  }
}

void putLiteral(Sink &out, std::string_view text) {
  out.put('"');
  putText(out, text, true);
  out.put('"');
}

// A header comment with a path: one line, however long or strange the path.
void putPathComment(Sink &out, std::string_view prefix, const char *path) {
  out.put(prefix);
  macros::LimitedSink line(out, MACRO_HEADERLINE - prefix.size() - 1);
  putText(line, path, false);
  out.put('\n');
}

// Imports every public name of the application's module; a port name that
// is no module name for "from" is imported by its text.
void putImport(Sink &out, std::string_view port) {
  if (isModuleName(port)) {
    out.put("\nfrom ");
    out.put(port);
    out.put(" import *\n\n");
    return;
  }
  out.put("\nglobals().update((name, value) for name, value in vars(__import__(");
  putLiteral(out, port);
  out.put(")).items() if not name.startswith(\"_\"))\n\n");
}

// A name no table holds would call whatever Python knows by it: the command
// is kept as a comment instead.
void putCall(Sink &out, apphandle app, const MacroCmd &cmd) {
  void *first = OS_FirstNode(cmd.words);
  if (!first) return;
  const char *name = macros::wordOf(first);
  const char *spelled = macros::tableSpelling(app, name);
  if (!spelled) spelled = macros::builtinSpelling(name);
  if (spelled && isIdentifier(spelled)) {
    out.put(spelled);
  } else {
    out.put("# not a command of the application: ");
    putLiteral(out, name);
  }
  out.put('(');
  for (void *word = OS_NextNode(first); word; word = OS_NextNode(word)) {
    if (word != OS_NextNode(first)) out.put(", ");
    putLiteral(out, macros::wordOf(word));
  }
  out.put(")\n");
}

}  // namespace

int32_t savepython(apphandle app, List *macro, FileHandle *file, const char *path) {
  if (!app || !file || !path) return 0;
  macros::FileSink out(file);
  out.put("#! /usr/bin/env python\n");
  out.put("# -*- coding: utf-8 -*-\n");
  putPathComment(out, "# to make executable: chmod +x ", path);
  putPathComment(out, "# file:", path);
  putImport(out, app->portname);
  for (void *cmd = OS_FirstNode(macro); cmd; cmd = OS_NextNode(cmd)) putCall(out, app, *static_cast<MacroCmd *>(cmd));
  return out.finish() ? 1 : 0;
}
