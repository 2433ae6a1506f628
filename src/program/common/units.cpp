// Coordinates, numbers and angles as the text users and scripts read and
// write: command words, results, result variables and dialog fields.
#include <algorithm>
#include <cstring>

#include "common/common.h"
#include "common/global.h"
#include "objects/objects.h"

using namespace talvenor::vlm;

namespace {

// Scripts that use PI calculate with exactly these eight decimals, so more digits would change
// their results.
constexpr double kPi = 3.14159265;
// Angles are held in thousandths of a degree: 45 degrees is 45000.
constexpr uint16_t kDegreeScale = 1000;

// The vertical, relative and text units fall back to the horizontal one.
uint16_t orHorizontal(uint16_t unit) { return unit ? unit : gd->hunit; }
// The units are read from gd at each call, so a changed setting applies from the next text on.
uint16_t unitH() { return gd->hunit; }
uint16_t unitV() { return orHorizontal(gd->vunit); }
uint16_t unitR() { return orHorizontal(gd->runit); }
uint16_t unitT() { return orHorizontal(gd->tunit); }

// The form is a flag in the same 16 bits as the unit, so the result can be passed wherever a unit
// is taken. The cast undoes the promotion to int.
uint16_t commandForm(uint16_t unit) { return static_cast<uint16_t>(unit | TV_UNIT_COMMANDFORM); }
uint16_t numberForm(uint16_t unit) { return static_cast<uint16_t>(unit | TV_UNIT_NUMBERONLY); }

// The writers of the framework fill the buffer from its start; what they
// answer is not the start.
char *write(COORD value, uint16_t unit, char *buffer) {
  // A null buffer gets a null answer and nothing is written.
  if (!buffer) return nullptr;
  TV_CtoA(value, unit, buffer);
  // The answer is the terminator's position, so a caller can go on writing there: three characters
  // of text give buffer + 3.
  return buffer + std::strlen(buffer);
}

// The functions that add a coordinate to a command end here. They differ in the unit they choose
// and in the conversion they apply to the value first.
int32_t addCmd(MacroCmd *cmd, COORD value, uint16_t unit) {
  char text[TV_CTOA_SIZE];
  write(value, commandForm(unit), text);
  return TV_AddCmdStr(cmd, text);
}

int32_t setResult(apphandle app, COORD value, uint16_t unit) {
  char text[TV_CTOA_SIZE];
  write(value, commandForm(unit), text);
  return TV_SetCmdResultStr(app, text);
}

// No size is passed along, so the caller's buffer must hold TV_CTOA_SIZE characters, as the local
// ones above do.
char *display(COORD value, uint16_t unit, char *buffer) { return write(value, unit, buffer); }
char *command(COORD value, uint16_t unit, char *buffer) { return write(value, commandForm(unit), buffer); }

// The reference page of an object's coordinates: what the current window
// shows of its document, else none (the object's own top page).
void *referenceOf(Object *object) { return CurrentTopPGHandle(object); }

}  // namespace

// ------------------------------------------------------ command words

int32_t VLM_AddCmdCOORD(MacroCmd *cmd, COORD value, uint16_t unit) { return addCmd(cmd, value, unit); }
// H, V, R and T in these names choose the horizontal, vertical, relative and text unit, here and
// in the families below.
int32_t VLM_AddCmdHCOORD(MacroCmd *cmd, COORD value) { return addCmd(cmd, value, unitH()); }
int32_t VLM_AddCmdVCOORD(MacroCmd *cmd, COORD value) { return addCmd(cmd, value, unitV()); }
int32_t VLM_AddCmdRCOORD(MacroCmd *cmd, COORD value) { return addCmd(cmd, value, unitR()); }
int32_t VLM_AddCmdTCOORD(MacroCmd *cmd, COORD value) { return addCmd(cmd, value, unitT()); }

// The value is first turned from the object's coordinates into those of the reference page, then
// written. VLM_AtoObjectHC goes the opposite way.
int32_t VLM_AddCmdObjectHCOORD(MacroCmd *cmd, Object *object, COORD value) {
  return addCmd(cmd, VLM_FromObjectHCOORD(referenceOf(object), object, value), unitH());
}
int32_t VLM_AddCmdObjectVCOORD(MacroCmd *cmd, Object *object, COORD value) {
  return addCmd(cmd, VLM_FromObjectVCOORD(referenceOf(object), object, value), unitV());
}
// Here the caller names the page, so the current window plays no part.
int32_t VLM_AddCmdPageHCOORD(MacroCmd *cmd, void *page, COORD value) {
  return addCmd(cmd, VLM_FromPageHCOORD(page, value), unitH());
}
int32_t VLM_AddCmdPageVCOORD(MacroCmd *cmd, void *page, COORD value) {
  return addCmd(cmd, VLM_FromPageVCOORD(page, value), unitV());
}

// ----------------------------------------------------- command results

int32_t VLM_SetCmdResultCOORD(apphandle app, COORD value, uint16_t unit) { return setResult(app, value, unit); }
// Results are written in the same command form as command words.
int32_t VLM_SetCmdResultHCOORD(apphandle app, COORD value) { return setResult(app, value, unitH()); }
int32_t VLM_SetCmdResultVCOORD(apphandle app, COORD value) { return setResult(app, value, unitV()); }
int32_t VLM_SetCmdResultRCOORD(apphandle app, COORD value) { return setResult(app, value, unitR()); }
int32_t VLM_SetCmdResultTCOORD(apphandle app, COORD value) { return setResult(app, value, unitT()); }

// ------------------------------------------------ result array entries

int32_t VLM_AddMacroArrayCOORD(MacroArray *array, const char *name, COORD value, uint16_t unit) {
  // The number-only flag is added here, so the variants below pass plain units. The framework does
  // the writing, and no text buffer is needed.
  return TV_AddMacroArrayCOORD(array, name, value, numberForm(unit));
}
int32_t VLM_AddMacroArrayHCOORD(MacroArray *array, const char *name, COORD value) {
  return VLM_AddMacroArrayCOORD(array, name, value, unitH());
}
int32_t VLM_AddMacroArrayVCOORD(MacroArray *array, const char *name, COORD value) {
  return VLM_AddMacroArrayCOORD(array, name, value, unitV());
}
int32_t VLM_AddMacroArrayRCOORD(MacroArray *array, const char *name, COORD value) {
  return VLM_AddMacroArrayCOORD(array, name, value, unitR());
}
int32_t VLM_AddMacroArrayTCOORD(MacroArray *array, const char *name, COORD value) {
  return VLM_AddMacroArrayCOORD(array, name, value, unitT());
}
// The conversion to the reference page comes first. The plain horizontal variant then adds unit
// and form.
int32_t VLM_AddMacroArrayObjectHCOORD(MacroArray *array, const char *name, Object *object, COORD value) {
  return VLM_AddMacroArrayHCOORD(array, name, VLM_FromObjectHCOORD(referenceOf(object), object, value));
}
int32_t VLM_AddMacroArrayObjectVCOORD(MacroArray *array, const char *name, Object *object, COORD value) {
  return VLM_AddMacroArrayVCOORD(array, name, VLM_FromObjectVCOORD(referenceOf(object), object, value));
}
int32_t VLM_AddMacroArrayPageHCOORD(MacroArray *array, const char *name, void *page, COORD value) {
  return VLM_AddMacroArrayHCOORD(array, name, VLM_FromPageHCOORD(page, value));
}
int32_t VLM_AddMacroArrayPageVCOORD(MacroArray *array, const char *name, void *page, COORD value) {
  return VLM_AddMacroArrayVCOORD(array, name, VLM_FromPageVCOORD(page, value));
}

// --------------------------------------------------- result variables

int32_t VLM_SetMacroVarCOORD(apphandle app, const char *name, COORD value, uint16_t unit) {
  // Variables take the same number-only form as array entries, and the flag is again added in this
  // one place.
  return TV_SetMacroVarCOORD(app, name, value, numberForm(unit));
}
int32_t VLM_SetMacroVarHCOORD(apphandle app, const char *name, COORD value) {
  return VLM_SetMacroVarCOORD(app, name, value, unitH());
}
int32_t VLM_SetMacroVarVCOORD(apphandle app, const char *name, COORD value) {
  return VLM_SetMacroVarCOORD(app, name, value, unitV());
}
int32_t VLM_SetMacroVarRCOORD(apphandle app, const char *name, COORD value) {
  return VLM_SetMacroVarCOORD(app, name, value, unitR());
}
int32_t VLM_SetMacroVarTCOORD(apphandle app, const char *name, COORD value) {
  return VLM_SetMacroVarCOORD(app, name, value, unitT());
}
int32_t VLM_SetMacroVarObjectHCOORD(apphandle app, const char *name, Object *object, COORD value) {
  return VLM_SetMacroVarHCOORD(app, name, VLM_FromObjectHCOORD(referenceOf(object), object, value));
}
int32_t VLM_SetMacroVarObjectVCOORD(apphandle app, const char *name, Object *object, COORD value) {
  return VLM_SetMacroVarVCOORD(app, name, VLM_FromObjectVCOORD(referenceOf(object), object, value));
}
int32_t VLM_SetMacroVarPageHCOORD(apphandle app, const char *name, void *page, COORD value) {
  return VLM_SetMacroVarHCOORD(app, name, VLM_FromPageHCOORD(page, value));
}
int32_t VLM_SetMacroVarPageVCOORD(apphandle app, const char *name, void *page, COORD value) {
  return VLM_SetMacroVarVCOORD(app, name, VLM_FromPageVCOORD(page, value));
}

// ------------------------------------------------------- display text

char *VLM_HCtoA(COORD value, char *buffer) { return display(value, unitH(), buffer); }
// These answer the end of the text, or null for a null buffer, as write does.
char *VLM_VCtoA(COORD value, char *buffer) { return display(value, unitV(), buffer); }
char *VLM_RCtoA(COORD value, char *buffer) { return display(value, unitR(), buffer); }
char *VLM_TCtoA(COORD value, char *buffer) { return display(value, unitT(), buffer); }

char *VLM_ObjectHCtoA(Object *object, COORD value, char *buffer) {
  return VLM_HCtoA(VLM_FromObjectHCOORD(referenceOf(object), object, value), buffer);
}
char *VLM_ObjectVCtoA(Object *object, COORD value, char *buffer) {
  return VLM_VCtoA(VLM_FromObjectVCOORD(referenceOf(object), object, value), buffer);
}
// The DW forms convert with their own pair of functions. Text written here has to be read back
// with VLM_AtoDWObjectHC, not with VLM_AtoObjectHC.
char *VLM_DWObjectHCtoA(Object *object, COORD value, char *buffer) {
  return VLM_HCtoA(VLM_FromDWObjectHCOORD(referenceOf(object), object, value), buffer);
}
char *VLM_DWObjectVCtoA(Object *object, COORD value, char *buffer) {
  return VLM_VCtoA(VLM_FromDWObjectVCOORD(referenceOf(object), object, value), buffer);
}
char *VLM_PageHCtoA(void *page, COORD value, char *buffer) {
  return VLM_HCtoA(VLM_FromPageHCOORD(page, value), buffer);
}
char *VLM_PageVCtoA(void *page, COORD value, char *buffer) {
  return VLM_VCtoA(VLM_FromPageVCOORD(page, value), buffer);
}
char *VLM_DWPageHCtoA(void *page, COORD value, char *buffer) {
  return VLM_HCtoA(VLM_FromDWPageHCOORD(page, value), buffer);
}
char *VLM_DWPageVCtoA(void *page, COORD value, char *buffer) {
  return VLM_VCtoA(VLM_FromDWPageVCOORD(page, value), buffer);
}

// Unlike VLM_HCtoA and its siblings, these write the command form into the caller's buffer.
char *TV_MHCtoA(COORD value, char *buffer) { return command(value, unitH(), buffer); }
char *TV_MVCtoA(COORD value, char *buffer) { return command(value, unitV(), buffer); }
char *TV_MRCtoA(COORD value, char *buffer) { return command(value, unitR(), buffer); }
char *TV_MTCtoA(COORD value, char *buffer) { return command(value, unitT(), buffer); }

// ----------------------------------------------------------- parsing

COORD VLM_AtoHC(const char *text, OS_ExpressionWordFunc callback, void *data) {
  // The unit is the one VLM_HCtoA writes with, so text and parser agree as long as the setting
  // stays the same. The callback and its data go to the framework's parser unchanged.
  return TV_AtoC(text, unitH(), callback, data);
}
COORD VLM_AtoVC(const char *text, OS_ExpressionWordFunc callback, void *data) {
  return TV_AtoC(text, unitV(), callback, data);
}
COORD VLM_AtoRC(const char *text, OS_ExpressionWordFunc callback, void *data) {
  return TV_AtoC(text, unitR(), callback, data);
}
COORD VLM_AtoTC(const char *text, OS_ExpressionWordFunc callback, void *data) {
  return TV_AtoC(text, unitT(), callback, data);
}

// The text is parsed as a coordinate of the reference page and then moved into the object's own.
// The page is looked up anew, so text written by VLM_ObjectHCtoA gives the same place only while
// the window still shows the same page.
COORD VLM_AtoObjectHC(Object *object, const char *text, OS_ExpressionWordFunc callback, void *data) {
  return VLM_ToObjectHCOORD(referenceOf(object), object, VLM_AtoHC(text, callback, data));
}
COORD VLM_AtoObjectVC(Object *object, const char *text, OS_ExpressionWordFunc callback, void *data) {
  return VLM_ToObjectVCOORD(referenceOf(object), object, VLM_AtoVC(text, callback, data));
}
COORD VLM_AtoDWObjectHC(Object *object, const char *text, OS_ExpressionWordFunc callback, void *data) {
  return VLM_ToDWObjectHCOORD(referenceOf(object), object, VLM_AtoHC(text, callback, data));
}
COORD VLM_AtoDWObjectVC(Object *object, const char *text, OS_ExpressionWordFunc callback, void *data) {
  return VLM_ToDWObjectVCOORD(referenceOf(object), object, VLM_AtoVC(text, callback, data));
}
// This is the inverse of VLM_PageHCtoA, and both must be given the same page.
COORD VLM_AtoPageHC(void *page, const char *text, OS_ExpressionWordFunc callback, void *data) {
  return VLM_ToPageHCOORD(page, VLM_AtoHC(text, callback, data));
}
COORD VLM_AtoPageVC(void *page, const char *text, OS_ExpressionWordFunc callback, void *data) {
  return VLM_ToPageVCOORD(page, VLM_AtoVC(text, callback, data));
}
COORD VLM_AtoDWPageHC(void *page, const char *text, OS_ExpressionWordFunc callback, void *data) {
  return VLM_ToDWPageHCOORD(page, VLM_AtoHC(text, callback, data));
}
COORD VLM_AtoDWPageVC(void *page, const char *text, OS_ExpressionWordFunc callback, void *data) {
  return VLM_ToDWPageVCOORD(page, VLM_AtoVC(text, callback, data));
}

// ------------------------------------------------- numbers and angles

int32_t VLM_AddCmdDec(MacroCmd *cmd, int32_t value, uint16_t scale, const char *suffix) {
  // The number and its suffix share this buffer, so the suffix has to be short.
  char text[TV_CTOA_SIZE];
  TV_DtoA(value, scale, suffix, text);
  return TV_AddCmdStr(cmd, text);
}

int32_t VLM_SetCmdResultDec(apphandle app, int32_t value, uint16_t scale, const char *suffix) {
  char text[TV_CTOA_SIZE];
  TV_DtoA(value, scale, suffix, text);
  return TV_SetCmdResultStr(app, text);
}

int32_t VLM_AddMacroArrayDec(MacroArray *array, const char *name, int32_t value, uint16_t scale) {
  // There is no suffix to give here, so the entry is a bare number like the coordinates above.
  return TV_AddMacroArrayDec(array, name, value, scale);
}

int32_t VLM_SetMacroVarDec(apphandle app, const char *name, int32_t value, uint16_t scale) {
  return TV_SetMacroVarDec(app, name, value, scale);
}

int32_t VLM_AtoI(const char *text, OS_ExpressionWordFunc callback, void *data) {
  // A scale of 1 asks for whole units. The caller decides which words the expression may contain,
  // while VLM_AtoAngle fixes that to PI.
  return TV_AtoD(text, 1, callback, data);
}

int32_t VLM_AtoAngle(const char *text) {
  const int32_t angle = TV_AtoD(text, kDegreeScale, FUNC_atod, nullptr);
  // VLM_AngleToA turns the sign under the same setting, so an angle that is shown and read back
  // keeps its direction. Changing one without the other would mirror angles.
  return gd->reverseangle ? -angle : angle;
}

char *VLM_AngleToA(int32_t angle, char *buffer) {
  // The sign turns in 64 bits: the most negative angle has no 32-bit opposite.
  const int64_t shown = gd->reverseangle ? -int64_t{angle} : angle;
  // Turning -2147483648 gives 2147483648, one more than 32 bits hold, so the value is brought back
  // into range before it is written.
  const int32_t value = saturate(shown);
  if (!buffer) return nullptr;
  TV_DtoA(value, kDegreeScale, programText(STR_DEGREES), buffer);
  return buffer + std::strlen(buffer);
}

// The one symbol of number expressions: PI, in any case.
int32_t FUNC_atod(const char *name, void *, double *value) {
  // 0 tells the evaluator that the word is not known here.
  if (!name || TV_stricmp(name, "PI") != 0) return 0;
  // A null value is allowed when a caller just wants to know whether the name is known.
  if (value) *value = kPi;
  return 1;
}
namespace {

// The evaluator's word callback of numberWords: a word holding no digit is
// no number (nor a measure such as p6), unless it is the symbol PI.
int32_t checkNumberWord(const char *word, void *found, double *value) {
  // PI is tried first because it holds no digit and would fail the test below.
  if (FUNC_atod(word, nullptr, value)) return 1;
  bool digit = false;
  for (const char *c = word; *c && !digit; ++c) digit = TV_isdigit(*c);
  // The flag is only ever cleared, so one bad word in an expression decides, whatever words follow
  // it. The caller sets it to true beforehand.
  if (!digit) *static_cast<bool *>(found) = false;
  return 0;
}

}  // namespace

// The first word that is not a number ends the check. A count of zero answers true, since there is
// nothing to object to.
bool talvenor::vlm::numberWords(char **words, int32_t count) {
  for (int32_t i = 0; i < count; ++i) {
    // A null array, a null word and an empty word all count as no number, and the evaluator is not
    // called for them.
    bool numbers = words && words[i] && *words[i];
    double value = 0;
    // The callback can clear numbers even when the evaluation itself succeeds, so the flag is
    // tested after the call and not just the answer.
    if (numbers && !OS_EvaluateExpression(&value, words[i], checkNumberWord, &numbers)) numbers = false;
    if (!numbers) return false;
  }
  return true;
}

// Coordinate and whole-number expressions know the same single symbol. The spare pointer is passed
// on but not used.
int32_t FUNC_atoc(const char *name, void *spare, double *value) { return FUNC_atod(name, spare, value); }
int32_t FUNC_atoi(const char *name, void *spare, double *value) { return FUNC_atod(name, spare, value); }

// The multiplication comes first so that no fraction is lost: 5000 * 304800 / 10000 is 152400,
// while dividing first would give 0.
COORD talvenor::vlm::mulDivCOORD(int64_t value, int64_t multiplier, int64_t divisor) {
  // 128 bits hold any product of two 64-bit factors.
  const __int128 product = static_cast<__int128>(value) * multiplier;
  // A zero divisor does not fail. The sign of the product picks the limit, and a product of zero
  // stays zero.
  if (divisor == 0) return product > 0 ? COORD_MAX : product < 0 ? COORD_MIN : 0;
  // Integer division drops the fraction toward zero: -7 * 3 / 2 is -21 / 2, which gives -10 and
  // not -11.
  const __int128 quotient = product / divisor;
  // The limits are applied in 128 bits, before the cast, which could otherwise turn a quotient
  // that is too large into an unrelated coordinate.
  return static_cast<COORD>(std::clamp<__int128>(quotient, COORD_MIN, COORD_MAX));
}

// The framework call is given a divisor without sign, so a negative one is made positive and the
// result negated: 100 * 3 / -2 becomes -(300 / 2), or -150.
COORD VLM_MuluDivsCOORD(COORD value, uint16_t multiplier, int16_t divisor) {
  if (divisor >= 0) return TV_MuluDivuCOORD(value, multiplier, divisor);
  // The divisor is widened before its sign turns, because -32768 has no opposite in 16 bits.
  const COORD magnitude = TV_MuluDivuCOORD(value, multiplier, -int32_t{divisor});
  // The negation runs in 64 bits for the same reason, and saturate brings the result back into the
  // range of a coordinate.
  return saturate(-int64_t{magnitude});
}

// ------------------------------------------------------ window geometry

void VLM_GetRDPI(WindowHandle *window, uint16_t *horizontal, uint16_t *vertical) {
  // Without a window both resolutions are 0, so a caller that divides by them must check first.
  const uintptr_t x = window ? TV_GetWindowAttr(window, WINATTR_DPIX) : 0;
  const uintptr_t y = window ? TV_GetWindowAttr(window, WINATTR_DPIY) : 0;
  // Either output may be null when the caller needs just the other one.
  if (horizontal) *horizontal = static_cast<uint16_t>(x);
  if (vertical) *vertical = static_cast<uint16_t>(y);
}

int32_t VLM_GetDimensions(WindowHandle *requester, uint16_t id, WinRect *rect) {
  auto *root = requester ? static_cast<CtrlHandle *>(requester->maintree) : nullptr;
  const CtrlHandle *control = root ? getcontrol(root, id) : nullptr;
  // On failure rect keeps its old contents, so callers must look at the answer before using it.
  if (!control || !rect) return 0;
  // The rectangle takes 16-bit edges, so larger positions are held at the limits. Right and bottom
  // are the last positions inside the control: x 10 and width 5 give 14. The sums run in 64 bits
  // and cannot overflow before they are clamped.
  const auto clamp = [](int64_t v) { return static_cast<int16_t>(std::clamp<int64_t>(v, INT16_MIN, INT16_MAX)); };
  *rect = {clamp(control->x), clamp(control->y), clamp(int64_t{control->x} + control->width - 1),
           clamp(int64_t{control->y} + control->height - 1)};
  return 1;
}

// RANGE is tried before AT and wins when both are usable. With neither, the answer is false and
// box is left unchanged.
bool talvenor::vlm::rangeOrAt(int32_t count, char **words, CBBox &box, COORD reach) {
  // Four words are asked for because the words at + 1 to at + 4 are read below.
  if (hasKeyword(count, words, "RANGE", 4)) {
    const int32_t at = TV_FindArg(count, words, "RANGE");
    // The corners are stored in the order they were given, without sorting, and reach is not
    // applied.
    box = {VLM_AtoHC(words[at + 1], nullptr, nullptr), VLM_AtoVC(words[at + 2], nullptr, nullptr),
           VLM_AtoHC(words[at + 3], nullptr, nullptr), VLM_AtoVC(words[at + 4], nullptr, nullptr)};
    return true;
  }
  if (!hasKeyword(count, words, "AT", 2)) return false;
  const int32_t at = TV_FindArg(count, words, "AT");
  const COORD x = VLM_AtoHC(words[at + 1], nullptr, nullptr), y = VLM_AtoVC(words[at + 2], nullptr, nullptr);
  // The point becomes the centre of a square: 100, 200 with a reach of 10 gives 90, 190, 110, 210.
  box = {x - reach, y - reach, x + reach, y + reach};
  return true;
}
