// Text variables: named values of documents and chapters that name fields
// show, their script commands and the host functions plug-ins make and
// read them with.
#include <cstring>
#include <string>
#include <vector>

#include "VellumetHost.h"
#include "common/common.h"
#include "common/global.h"
#include "documents/documents.h"
#include "objects/objects.h"
#include "styles/styles.h"
#include "text/text.h"

using namespace talvenor::vlm;

namespace {

constexpr uint32_t kLengthWord = sizeof(uint32_t);
// The most native text GetVariableValue answers, terminator included.
constexpr int32_t kNativeSize = 1024;
// Name fields show variables through this field kind.
constexpr uint32_t kVariableField = 8;

VStr *asVStr(VStr64 &name) { return reinterpret_cast<VStr *>(&name); }
const VStr *asVStr(const VStr64 &name) { return reinterpret_cast<const VStr *>(&name); }

LayoutElement *elementOf(const Variable *variable) { return static_cast<LayoutElement *>(variable->node.parent); }

Variable *ownVariable(LayoutElement *element, const Variable *skip, const VStr *name) {
  for (void *node = TV_FirstNode(element->variables); node; node = TV_NextNode(node)) {
    auto *variable = static_cast<Variable *>(node);
    if (variable != skip && VStrsEqual(asVStr(variable->name), name)) return variable;
  }
  return nullptr;
}

// Numbering starts again from the first variable after every change, so
// that a number taken by an earlier variable is never given twice.
void makeUnique(LayoutElement *element, const Variable *variable, VStr64 &name) {
  while (ownVariable(element, variable, asVStr(name))) XK_VStrUnique2(asVStr(name), VARIABLE_NAMESIZE);
}

void freeVariable(Variable *variable) {
  TV_MHFree(variable->value);
  TV_FreeNode(variable);
}

// The name fields that show the name recompose.
int32_t damageFields(LayoutElement *element, const VStr64 &name) {
  const TagItem tags[] = {{DAMAGETAG_Code, TEXT_NAME},
                          {DAMAGETAG_Kind, kVariableField},
                          {DAMAGETAG_Name, reinterpret_cast<uintptr_t>(asVStr(name))},
                          {TAG_END, 0}};
  return VLM_DamageTextCmdA(element, tags);
}

// ------------------------------------------------------------ undo records

struct VariableRecord {
  Variable *variable;
};

int32_t undo_createvariable(void *data, int32_t mode, UndoCapture *redo);

// A removed variable stays with the record that can put it back.
int32_t undo_deletevariable(void *data, int32_t mode, UndoCapture *redo) {
  auto &record = *static_cast<VariableRecord *>(data);
  if (!record.variable) return 1;
  if (mode == UNDO_TAKEBACK) {
    captureRecord(redo, undo_createvariable, VariableRecord{record.variable});
    damageFields(elementOf(record.variable), record.variable->name);
  } else {
    freeVariable(record.variable);
  }
  record.variable = nullptr;
  return 1;
}

int32_t undo_createvariable(void *data, int32_t mode, UndoCapture *redo) {
  Variable *variable = static_cast<VariableRecord *>(data)->variable;
  if (mode != UNDO_TAKEBACK || !variable) return 1;
  damageFields(elementOf(variable), variable->name);
  return VLM_DeleteVar(variable, redo);
}

// What the commands change: the name and the value.
struct VariableState {
  Variable *variable;
  VStr64 name;
  MHandle value;
};

int32_t undo_variablestate(void *data, int32_t mode, UndoCapture *redo);

bool recordState(Variable *variable, UndoCapture *capture) {
  if (!capture) return true;
  uint32_t length = 0;
  const uint8_t *characters = variableValue(variable, &length);
  MHandle copy = countedHandle(characters, length);
  if (!copy) return false;
  if (captureRecord(capture, undo_variablestate, VariableState{variable, variable->name, copy})) return true;
  TV_MHFree(copy);
  return false;
}

int32_t undo_variablestate(void *data, int32_t mode, UndoCapture *redo) {
  auto &saved = *static_cast<VariableState *>(data);
  if (mode == UNDO_TAKEBACK && saved.variable) {
    Variable &variable = *saved.variable;
    recordState(&variable, redo);
    const VStr64 was = variable.name;
    variable.name = saved.name;
    std::swap(variable.value, saved.value);
    damageFields(elementOf(&variable), was);
    if (!VStrsEqual(asVStr(was), asVStr(variable.name))) damageFields(elementOf(&variable), variable.name);
    saved.variable = nullptr;
  }
  TV_MHFree(saved.value);
  saved.value = nullptr;
  return 1;
}

// Made with its creation recorded: undo deletes it again.
Variable *createVariable(LayoutElement *element, UndoCapture *capture) {
  if (!element || !element->variables) return nullptr;
  auto *variable = static_cast<Variable *>(TV_CreateNode(vlmApp, sizeof(Variable), TAG_END));
  if (!variable) return nullptr;
  variable->node.nodetype = NODETYPE_VARIABLE;
  variable->node.parent = element;
  variable->value = countedHandle(nullptr, 0);
  if (!variable->value || !captureRecord(capture, undo_createvariable, VariableRecord{variable})) {
    freeVariable(variable);
    return nullptr;
  }
  if (!VLM_AddHNodeTail(element, element->variables, variable, capture)) {
    // The creation record stays in the capture with nothing to delete.
    if (capture) static_cast<VariableRecord *>(TV_FirstNode(capture->records))->variable = nullptr;
    freeVariable(variable);
    return nullptr;
  }
  VLM_SetVarName(element, variable, programText(STR_DOCUMENTNAME));
  return variable;
}

}  // namespace

// ================================================================ records

const uint8_t *talvenor::vlm::variableValue(const Variable *variable, uint32_t *length) {
  return countedBytes(variable ? variable->value : nullptr, length);
}

Variable *VLM_CreateVar(LayoutElement *element) { return createVariable(element, nullptr); }

int32_t VLM_SetVarName(LayoutElement *element, Variable *variable, const char *name) {
  if (!variable) return 0;
  setName(variable->name, name ? name : "");
  return VLM_UniqueVarName(element, variable);
}

int32_t VLM_SetVarNameV(LayoutElement *element, Variable *variable, const VStr *name) {
  if (!variable) return 0;
  VStrCopy2(asVStr(variable->name), name, VARIABLE_NAMESIZE);
  return VLM_UniqueVarName(element, variable);
}

int32_t VLM_UniqueVarName(LayoutElement *element, Variable *variable) {
  if (!element || !variable) return 0;
  makeUnique(element, variable, variable->name);
  return 1;
}

int32_t VLM_SetVarData(Variable *variable, const uint8_t *characters, uint32_t length) {
  if (!variable || (!characters && length)) return 0;
  MHandle value = countedHandle(characters, length);
  if (!value) return 0;
  TV_MHFree(variable->value);
  variable->value = value;
  return damageFields(elementOf(variable), variable->name);
}

// A variable deleted in a capture stays, unlinked, until the capture lets go.
int32_t VLM_DeleteVar(Variable *variable, UndoCapture *capture) {
  if (!variable) return 1;
  if (capture) return captureRecord(capture, undo_deletevariable, VariableRecord{variable});
  freeVariable(variable);
  return 1;
}

Variable *VLM_SearchVar(LayoutElement *element, const VStr *name) {
  for (LayoutElement *level = element; level; level = level->node.parent ? VLM_ParentLE(level->node.parent) : nullptr)
    if (Variable *found = ownVariable(level, nullptr, name)) return found;
  return static_cast<Variable *>(SetErrorLP(vlmApp, ERR_NOVARIABLE, 0, ERRSTR_NOVARIABLE));
}

// ========================================================= host functions

namespace {

bool sameDefinition(const Variable *variable, uint16_t kind, uint32_t flags, const uint8_t *value, uint32_t length) {
  uint32_t held = 0;
  const uint8_t *bytes = variableValue(variable, &held);
  return variable->kind == kind && (variable->flags & 0xFFFFu) == (flags & 0xFFFFu) && held == length &&
         (length == 0 || std::memcmp(bytes, value, length) == 0);
}

}  // namespace

Variable *Mnew_variable(void *node, uint16_t kind, uint32_t flags, const VStr *name, const uint8_t *value,
                        uint32_t length) {
  LayoutElement *element = VLM_ParentLE(node);
  if (!element || !name || (!value && length)) return static_cast<Variable *>(invalidParameterLP());
  VStr64 candidate{};
  VStrCopy2(asVStr(candidate), name, VARIABLE_NAMESIZE);
  while (Variable *found = VLM_SearchVar(element, asVStr(candidate))) {
    if (sameDefinition(found, kind, flags, value, length)) return found;
    XK_VStrUnique2(asVStr(candidate), VARIABLE_NAMESIZE);
  }
  Variable *variable = VLM_CreateVar(element);
  if (!variable) return nullptr;
  variable->kind = kind;
  variable->flags = flags & 0xFFFFu;
  variable->name = candidate;
  VLM_UniqueVarName(element, variable);
  if (VLM_SetVarData(variable, value, length)) return variable;
  // A damage walk that failed after the value went in leaves the variable.
  uint32_t held = 0;
  variableValue(variable, &held);
  if (held == length) return variable;
  VLM_RemoveHNode(element->variables, variable, nullptr);
  VLM_DeleteVar(variable, nullptr);
  return nullptr;
}

int32_t Mget_variable(void *node, uint16_t *kind, uint16_t *flags, VStr **name, MHandle value, uint32_t *length) {
  if (node && static_cast<TreeNode *>(node)->nodetype == VLMHOST_VARREF)
    node = static_cast<VariableRef *>(node)->variable;
  auto *variable = static_cast<Variable *>(node);
  if (!variable || variable->node.nodetype != NODETYPE_VARIABLE) return 0;
  if (kind) *kind = variable->kind;
  // The merge binding is the program's own, set from the print settings.
  if (flags) *flags = static_cast<uint16_t>(variable->flags & 0xFFFFu & ~VARIABLEFLAG_MERGE);
  if (name) handOutNames(variable->name, name, VStr64{}, nullptr);
  if (value) {
    uint32_t size = 0;
    const uint8_t *bytes = variableValue(variable, &size);
    if (!TV_MHRealloc(value, size)) return 0;
    if (size) std::memcpy(value->data, bytes, size);
    if (length) *length = size;
  }
  return 1;
}

// A variable has no attributes beyond those host functions 70 and 71 carry:
// a plug-in's tags change and answer nothing. Anything but a variable (or
// a reference standing for one) is refused.
namespace {

bool isVariable(void *node) {
  if (node && static_cast<TreeNode *>(node)->nodetype == VLMHOST_VARREF)
    node = static_cast<VariableRef *>(node)->variable;
  return node && static_cast<TreeNode *>(node)->nodetype == NODETYPE_VARIABLE;
}

}  // namespace

int32_t Mset_variableattr(void *variable, const TagItem *) { return isVariable(variable) ? 1 : 0; }

int32_t Mget_variableattr(void *variable, const TagItem *) { return isVariable(variable) ? 1 : 0; }

// ============================================================== commands

namespace {

Document *documentOf(const Variable *variable) { return VLM_ParentDOC(elementOf(variable)); }

void makeCurrent(Variable *variable) {
  if (Document *document = documentOf(variable)) document->currentvariable = variable;
}

// A command word as a value: its characters, cut at a whole character to
// what a command may set. False when the word does not convert.
bool valueOf(const char *word, std::vector<uint8_t> &characters) {
  VStr *text = NativeToVStr(word);
  if (!text) return false;
  std::vector<uint8_t> cut(kLengthWord + VARIABLE_VALUESIZE);
  auto *bounded = reinterpret_cast<VStr *>(cut.data());
  VStrCopy2(bounded, text, VARIABLE_VALUESIZE);
  VStrFree(text);
  characters.assign(bounded->text, bounded->text + bounded->length);
  return true;
}

int32_t setValue(Variable *variable, const char *word) {
  std::vector<uint8_t> characters;
  return valueOf(word, characters) &&
         VLM_SetVarData(variable, characters.data(), static_cast<uint32_t>(characters.size()));
}

// The value as native text, as many whole characters as fit the buffer.
std::string nativeValue(const Variable *variable) {
  uint32_t length = 0;
  const uint8_t *cursor = variableValue(variable, &length);
  auto remaining = static_cast<int32_t>(length);
  std::string out;
  while (remaining > 0) {
    const uint8_t *start = cursor;
    const int32_t taken = TV_SkipVNum(&cursor, &remaining);
    if (taken <= 0) break;
    char one[16];
    if (!TV_UnicodeToNativeBuffer(vlmApp, one, sizeof one, start, taken, 0)) continue;
    if (out.size() + std::strlen(one) >= static_cast<size_t>(kNativeSize)) break;
    out += one;
  }
  return out;
}

// An undo step that can give the variable back its name and value.
UndoCapture *openEdit(Variable *variable) {
  UndoCapture *capture = VLM_BeginUndoCapture(documentOf(variable), programText(STR_UNDO_VARIABLE));
  if (!capture) return nullptr;
  if (recordState(variable, capture)) return capture;
  VLM_AbortUndoCapture(capture);
  return nullptr;
}

}  // namespace

int32_t new_variable(int32_t count, char **words) {
  if (count < 3) return invalidParameter();
  LayoutElement *element = VLM_GetLayoutElement(count, words);
  if (!element) return 0;
  UndoCapture *capture = VLM_BeginUndoCapture(VLM_ParentDOC(element), programText(STR_UNDO_NEWVARIABLE));
  if (!capture) return 0;
  Variable *variable = createVariable(element, capture);
  if (!variable || !VLM_SetVarName(element, variable, words[1]) || !setValue(variable, words[2])) {
    VLM_AbortUndoCapture(capture);
    return 0;
  }
  VLM_EndUndoCapture(capture);
  makeCurrent(variable);
  VLM_LayoutElementChanged(element);
  return 1;
}

// Fields of the old name lose their variable and those of the new one may
// find it: both recompose.
int32_t set_variablename(int32_t count, char **words) {
  if (count < 2) return invalidParameter();
  Variable *variable = VLM_GetVar(count, words);
  if (!variable) return 0;
  UndoCapture *capture = openEdit(variable);
  if (!capture) return 0;
  LayoutElement *element = elementOf(variable);
  const VStr64 old = variable->name;
  VLM_SetVarName(element, variable, words[1]);
  damageFields(element, old);
  damageFields(element, variable->name);
  VLM_EndUndoCapture(capture);
  makeCurrent(variable);
  VLM_LayoutElementChanged(element);
  return 1;
}

int32_t set_variablevalue(int32_t count, char **words) {
  if (count < 2) return invalidParameter();
  Variable *variable = VLM_GetVar(count, words);
  if (!variable) return 0;
  UndoCapture *capture = openEdit(variable);
  if (!capture) return 0;
  if (!setValue(variable, words[1])) {
    VLM_AbortUndoCapture(capture);
    return 0;
  }
  VLM_EndUndoCapture(capture);
  makeCurrent(variable);
  VLM_LayoutElementChanged(elementOf(variable));
  return 1;
}

int32_t Cget_variablevalue(int32_t count, char **words) {
  Variable *variable = VLM_GetVar(count, words);
  if (!variable) return 0;
  return TV_SetCmdResultStr(vlmApp, nativeValue(variable).c_str());
}

// The deletion is recorded, so that undo brings the variable back; the
// fields that showed it recompose either way.
int32_t delete_variable(int32_t count, char **words) {
  if (count < 2) return invalidParameter();
  Variable *variable = VLM_GetVar(count, words);
  if (!variable) return 0;
  Document *document = documentOf(variable);
  UndoCapture *capture = VLM_BeginUndoCapture(document, programText(STR_UNDO_DELETEVARIABLE));
  if (!capture) return 0;
  LayoutElement *element = elementOf(variable);
  if (!VLM_RemoveHNode(element->variables, variable, capture) || !VLM_DeleteVar(variable, capture)) {
    VLM_AbortUndoCapture(capture);
    return 0;
  }
  if (document && document->currentvariable == variable) document->currentvariable = nullptr;
  damageFields(element, variable->name);
  VLM_EndUndoCapture(capture);
  VLM_LayoutElementChanged(element);
  return 1;
}

int32_t get_variables(int32_t count, char **words) {
  if (count < 2) return invalidParameter();
  LayoutElement *element = VLM_GetLayoutElement(count, words);
  if (!element) return 0;
  MacroArray *array = TV_BeginMacroArray(vlmApp);
  if (!array) return 0;
  int32_t listed = 0;
  for (void *node = TV_FirstNode(element->variables); node; node = TV_NextNode(node)) {
    char native[kNativeSize];
    const auto *variable = static_cast<Variable *>(node);
    if (!nativeName(variable->name, native, sizeof native) || !TV_AddMacroArrayStr(array, nullptr, native)) {
      TV_FreeMacroArray(array);
      return 0;
    }
    ++listed;
  }
  TV_EndMacroArray(array);
  TV_SetMacroVarArray(vlmApp, words[1], array);
  TV_FreeMacroArray(array);
  return TV_SetCmdResultInt(vlmApp, listed);
}
