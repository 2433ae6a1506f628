// Measurement units and the framework's plain number readers and writers.
// Every length a user sees or types, and every length in a command line,
// passes through here, so the digits come from the framework's formatter
// and reader and never from the host's locale.
#include <algorithm>
#include <array>
#include <cmath>
#include <cstring>

#include "TalvenorApp.h"
#include "app_internal.h"

namespace {

struct Unit {
  const char *keyword;
  double size;     // in COORD
  double subsize;  // the unit of the remainder in 1p6, 1pp6 and 1c6; 0 for none
  int32_t decimals;
  const char *suffix;
  const char *commandSuffix;  // for command lines: no quote marks
};

// Printer's points are 1/72.27 inch, and a cicero's twelfths are not
// didot points: a didot point is two of them.
constexpr std::array<Unit, 11> units = {{
    {TV_UNITWORD_INCHES, 1828800.0, 0, 4, "\"", "i"},
    {TV_UNITWORD_CENTIMETERS, 720000.0, 0, 3, "cm", "cm"},
    {TV_UNITWORD_MILLIMETERS, 72000.0, 0, 2, "mm", "mm"},
    {TV_UNITWORD_PICAS, 304800.0, 25400.0, 3, "p", "p"},
    {TV_UNITWORD_POINTS, 25400.0, 0, 3, "pt", "pt"},
    {TV_UNITWORD_PRINTERPICAS, 303661.2702366127, 25305.10585305106, 3, "pp", "pp"},
    {TV_UNITWORD_PRINTERPOINTS, 25305.10585305106, 0, 3, "ppt", "ppt"},
    {TV_UNITWORD_CICEROS, 324794.88, 27066.24, 3, "c", "c"},
    {TV_UNITWORD_DIDOTPOINTS, 54132.48, 0, 3, "d", "d"},
    {TV_UNITWORD_FEET, 21945600.0, 0, 4, "'", "f"},
    // Metres of 39.37 inches, as documents have always been measured.
    {TV_UNITWORD_METERS, 71999856.0, 0, 4, "m", "m"},
}};

// What a unit number that names no unit means: inches, written plainly.
constexpr Unit otherUnit = {nullptr, 1828800.0, 0, 3, "", ""};

const Unit &unitOf(uint16_t unit) {
  const unsigned number = unit & TV_UNIT_NUMBERMASK;
  return number >= 1 && number <= units.size() ? units[number - 1] : otherUnit;
}

// floor(v + 0.5), then into the 32-bit range: typed numbers such as
// 99999in or 10^400 saturate, and NaN becomes 0.
int32_t roundToInteger(double value) { return TV_DoubleToCoord(std::floor(value + 0.5)); }

// ------------------------------------------------------------ writing

// Drops trailing zeros of a fraction and then a bare decimal mark; the
// digits of a whole number are never touched.
char *trimFraction(char *start, char *end) {
  bool fraction = false;
  for (const char *p = start; p < end; ++p) fraction |= *p == '.' || *p == ',';
  if (!fraction) return end;
  while (end > start && end[-1] == '0') --end;
  if (end > start && (end[-1] == '.' || end[-1] == ',')) --end;
  *end = 0;
  return end;
}

// A number with `decimals` places by the framework's formatter, trimmed.
char *writeDecimal(double value, int32_t decimals, char *out) {
  char *end = TV_sprintf(out, TV_NUMBER_MAXCHARS + 1, "%.#f", decimals, value);
  return trimFraction(out, end);
}

// 1p6: whole units, the suffix, then the remainder in sub-units when there
// is one.
char *writeCompound(COORD coord, const Unit &unit, char *out) {
  int64_t magnitude = coord;
  if (magnitude < 0) {
    *out++ = '-';
    magnitude = -magnitude;
  }
  const auto whole = static_cast<int64_t>(static_cast<double>(magnitude) / unit.size);
  out = TV_sprintf(out, TV_NUMBER_MAXCHARS + 1, "%v", whole);
  const int64_t rest = magnitude - static_cast<int64_t>(static_cast<double>(whole) * unit.size);
  out = TV_strcpy(out, unit.suffix);
  const double sub = static_cast<double>(rest) / unit.subsize;
  if (sub != 0) out = writeDecimal(sub, unit.decimals, out);
  return out;
}

char *writeLength(COORD coord, uint16_t unit, char *buffer) {
  const Unit &found = unitOf(unit);
  if (!(unit & TV_UNIT_NUMBERONLY) && found.subsize > 0) return writeCompound(coord, found, buffer);
  char *out = writeDecimal(coord / found.size, found.decimals, buffer);
  if (unit & TV_UNIT_NUMBERONLY) return out;
  return TV_strcpy(out, unit & TV_UNIT_COMMANDFORM ? found.commandSuffix : found.suffix);
}

// ------------------------------------------------- lengths shown in fields

// The lengths lately written for people to read, newest last: a field set
// to one of these texts right after remembers the value behind it. A few
// dozen cover every field a dialog fills before it shows.
struct Shown {
  char text[TV_CTOA_SIZE];
  COORD value;
};
constexpr size_t kShownKept = 64;
thread_local std::array<Shown, kShownKept> shown{};
thread_local size_t shownCount = 0;

void keepShown(const char *text, COORD value) {
  if (std::strlen(text) >= TV_CTOA_SIZE) return;
  Shown &slot = shown[shownCount++ % kShownKept];
  std::strcpy(slot.text, text);
  slot.value = value;
}

// The unchanged fields read since, one entry a field.
struct FieldRead {
  const void *field;
  char text[TV_CTOA_SIZE];
  COORD value;
};
constexpr size_t kReadsKept = 64;
thread_local std::array<FieldRead, kReadsKept> reads{};
thread_local size_t readCount = 0;

// The value of the newest unchanged field read as `text`, when writing it
// in `unit` gives that text again: only a value the text stands for in the
// reader's unit is answered, whatever unit the field was written in.
bool readBack(const char *text, uint16_t unit, COORD &value) {
  const size_t kept = std::min(readCount, kReadsKept);
  for (size_t i = 0; i < kept; ++i) {
    const FieldRead &entry = reads[(readCount - 1 - i) % kReadsKept];
    if (!entry.field || std::strcmp(entry.text, text) != 0) continue;
    const auto bare = static_cast<uint16_t>(unit & TV_UNIT_NUMBERMASK);
    char again[TV_CTOA_SIZE];
    for (const uint16_t form : {bare, static_cast<uint16_t>(bare | TV_UNIT_NUMBERONLY)}) {
      writeLength(entry.value, form, again);
      if (std::strcmp(again, text) == 0) {
        value = entry.value;
        return true;
      }
    }
    return false;
  }
  return false;
}

// ------------------------------------------------------------ reading

// The record TV_AtoC hands the evaluator: the caller's reader, the unit
// that bare numbers count in, and whether a word named a unit that is none.
struct UnitReader {
  OS_ExpressionWordFunc callback;
  void *userdata;
  uint16_t unit;
  bool unknownUnit = false;
};

// Word callbacks answer in 16 bits.
bool callerKnows(OS_ExpressionWordFunc callback, void *userdata, const char *word, double *value) {
  return callback && static_cast<int16_t>(callback(word, userdata, value)) != 0;
}

bool isLetter(char c, char lower) { return c == lower || c == lower - 'a' + 'A'; }

// The unit a letter of a typed number stands for, with the letters after
// it that tell centimetres from ciceros or points from picas; 0 when the
// byte names no unit.
uint16_t unitAt(const char *p) {
  switch (*p) {
    case '"': return TV_UNIT_INCHES;
    case '\'': return TV_UNIT_FEET;
    default: break;
  }
  if (isLetter(*p, 'i')) return TV_UNIT_INCHES;
  if (isLetter(*p, 'f')) return TV_UNIT_FEET;
  if (isLetter(*p, 'd')) return TV_UNIT_DIDOTPOINTS;
  if (isLetter(*p, 'c')) return isLetter(p[1], 'm') ? TV_UNIT_CENTIMETERS : TV_UNIT_CICEROS;
  if (isLetter(*p, 'm')) return isLetter(p[1], 'm') ? TV_UNIT_MILLIMETERS : TV_UNIT_METERS;
  if (isLetter(*p, 'p')) {
    if (isLetter(p[1], 't')) return TV_UNIT_POINTS;
    if (isLetter(p[1], 'p')) return isLetter(p[2], 't') ? TV_UNIT_PRINTERPOINTS : TV_UNIT_PRINTERPICAS;
    return TV_UNIT_PICAS;
  }
  return 0;
}

// Whether the first letter of a word is a unit's: a word whose letters
// begin otherwise ("5km", "5xyz") names a unit there is none of, and is no
// length, rather than the length its later letters would make of it.
bool namesKnownUnit(const char *word) {
  for (const char *p = word; *p; ++p) {
    if (unitAt(p)) return true;
    if (TV_isalpha(*p)) return false;
  }
  return true;
}

// A typed length such as 2.54cm, 6p6 or p6 in COORD; a word without a unit
// letter counts in `bare`.
double readLength(const char *word, uint16_t bare) {
  const double number = OS_atof(word);
  const char *p = word;
  uint16_t unit = 0;
  for (; *p && !unit; ++p) unit = unitAt(p);
  if (!unit) return number * unitOf(bare).size;
  const Unit &found = unitOf(unit);
  double length = number * found.size;
  if (found.subsize > 0) {
    while (TV_isalpha(*p)) ++p;
    length += OS_atof(p) * found.subsize;
  }
  return length;
}

// The evaluator's word callback of TV_AtoC: every word reaches the
// evaluator in the caller's unit.
int32_t readUnitWord(const char *word, void *data, double *value) {
  auto *reader = static_cast<UnitReader *>(data);
  if (callerKnows(reader->callback, reader->userdata, word, value)) return 1;
  reader->unknownUnit = reader->unknownUnit || !namesKnownUnit(word);
  *value = readLength(word, reader->unit) / unitOf(reader->unit).size;
  return 1;
}

bool evaluate(const char *text, OS_ExpressionWordFunc callback, void *userdata, double &value) {
  value = 0;
  return text && OS_EvaluateExpression(&value, text, callback, userdata);
}

const char *decimalFormat(uint16_t scale) {
  switch (scale) {
    case 1: return "%.0f";
    case 10:
    case 100: return "%.2f";
    case 1000: return "%.3f";
    case 10000: return "%.4f";
    default: return "";
  }
}

uint32_t hexValue(char c) {
  if (TV_isdigit(c)) return static_cast<uint32_t>(c - '0');
  return static_cast<uint32_t>(TV_tolower(c) - 'a' + 10);
}

}  // namespace

// --------------------------------------------------------- unit table

int32_t getunitconv(uint16_t unit, double *size, double *subsize, int32_t *decimals) {
  const Unit &found = unitOf(unit);
  if (size) *size = found.size;
  if (subsize) *subsize = found.subsize;
  if (decimals) *decimals = found.decimals;
  return found.decimals;
}

const char *TV_UnitKeyword(uint16_t unit) { return unitOf(unit).keyword; }

uint16_t TV_FindUnitKeyword(const char *word) {
  if (!word) return 0;
  for (size_t i = 0; i < units.size(); ++i)
    if (OS_stricmp(word, units[i].keyword) == 0) return static_cast<uint16_t>(i + 1);
  return 0;
}

// --------------------------------------------------------- lengths

char *TV_CtoA(COORD coord, uint16_t unit, char *buffer) {
  if (!buffer) return nullptr;
  char *end = writeLength(coord, unit, buffer);
  // Command lines are read by scripts, never shown in a field.
  if (!(unit & TV_UNIT_COMMANDFORM)) keepShown(buffer, coord);
  return end;
}

COORD TV_AtoC(const char *text, uint16_t unit, OS_ExpressionWordFunc callback, void *userdata) {
  COORD remembered = 0;
  if (text && readBack(text, unit, remembered)) return remembered;
  UnitReader reader = {callback, userdata, unit};
  double value;
  if (!evaluate(text, readUnitWord, &reader, value) || reader.unknownUnit) return 0;
  return roundToInteger(value * unitOf(unit).size);
}

// --------------------------------------------------- fields and lengths

bool talvenor::app::shownLength(const char *text, COORD &value) {
  if (!text) return false;
  const size_t kept = std::min(shownCount, kShownKept);
  for (size_t i = 0; i < kept; ++i) {
    const Shown &entry = shown[(shownCount - 1 - i) % kShownKept];
    if (std::strcmp(entry.text, text) == 0) {
      value = entry.value;
      return true;
    }
  }
  return false;
}

void talvenor::app::fieldLengthRead(const void *field, const char *text, COORD value) {
  if (!field || !text || std::strlen(text) >= TV_CTOA_SIZE) return;
  forgetFieldLengths(field);
  FieldRead &slot = reads[readCount++ % kReadsKept];
  slot.field = field;
  std::strcpy(slot.text, text);
  slot.value = value;
}

void talvenor::app::forgetFieldLengths(const void *field) {
  for (FieldRead &entry : reads)
    if (entry.field == field) entry.field = nullptr;
}

// --------------------------------------------------------- numbers

int32_t eef_atod(const char *word, void *reader, double *value) {
  if (!value) return 0;
  const auto *numbers = static_cast<const TV_NumberReader *>(reader);
  if (numbers && callerKnows(numbers->callback, numbers->userdata, word, value)) return 1;
  *value = OS_atof(word);
  return 1;
}

int32_t TV_AtoD(const char *text, uint16_t scale, OS_ExpressionWordFunc callback, void *userdata) {
  TV_NumberReader reader = {callback, userdata};
  double value;
  if (!evaluate(text, eef_atod, &reader, value)) return 0;
  return roundToInteger(scale * value);
}

double TV_AtoF(const char *text, OS_ExpressionWordFunc callback, void *userdata) {
  TV_NumberReader reader = {callback, userdata};
  double value;
  return evaluate(text, eef_atod, &reader, value) ? value : 0;
}

char *TV_DtoA(int32_t value, uint16_t scale, const char *suffix, char *buffer) {
  if (!buffer) return nullptr;
  const char *format = decimalFormat(scale);
  char *out = buffer;
  if (*format) {
    out = TV_sprintf(buffer, TV_NUMBER_MAXCHARS + 1, format, static_cast<double>(value) / scale);
    out = trimFraction(buffer, out);
  }
  if (out == buffer) *out++ = '0';
  if (suffix) out = TV_strcpy(out, suffix);
  *out = 0;
  return out;
}

// --------------------------------------------------------- integers

char *tv_recursive_itoa(uint32_t value, char *out) {
  if (!out) return nullptr;
  return internal_utoa(value, 0, out, out + TV_ITOA_SIZE - 2);
}

char *TV_ItoA(int32_t value, char *buffer) {
  if (!buffer) return nullptr;
  char *out = buffer;
  auto magnitude = static_cast<uint32_t>(value);
  if (value < 0) {
    *out++ = '-';
    magnitude = 0u - magnitude;
  }
  out = tv_recursive_itoa(magnitude, out);
  *out = 0;
  return out;
}

int32_t TV_AtoI(const char *text) { return OS_AtoI(text); }

// Wraps modulo 2^32 like TV_AtoI, so FFFFFFFF reads as -1.
int32_t TV_AtoH(const char *text) {
  if (!text) return 0;
  const bool negative = *text == '-';
  if (negative) ++text;
  uint32_t value = 0;
  for (; TV_isxdigit(*text); ++text) value = value * 16 + hexValue(*text);
  return static_cast<int32_t>(negative ? 0u - value : value);
}
