// The program's two tables as plug-ins and scripts see them: every command
// and host function registered is one the program is known by, and the
// host functions of the table's own (the program's texts, the tree walk,
// installing tools, kinds and commands).
#include <cstring>
#include <set>
#include <string>
#include <utility>

#include "VellumetHost.h"
#include "common/common.h"
#include "common/global.h"
#include "compose/compose.h"
#include "documents/documents.h"
#include "files/files.h"
#include "kinds/kinds.h"
#include "objects/objects.h"
#include "pages/pages.h"
#include "print/print.h"
#include "shell/hostentry.h"
#include "shell/shell.h"
#include "tests/plugins/objectlog.h"
#include "tests/program_fixture.h"
#include "text/text.h"

namespace {

// Every command name the program answers to, as scripts spell it.
const char *const kCommandNames[] = {
    "PickUpAttribute",
    "ApplyAttribute",
    "Extension",
    "GetVersion",
    "StartRecording",
    "StopRecording",
    "AddGuides",
    "Align",
    "BreakTextRouting",
    "CheckLock",
    "CloseBusyRequester",
    "GetStyleTag",
    "GetStyleTagData",
    "GetStyleTags",
    "GetColors",
    "AppendStyleTags",
    "BeginCommandCapture",
    "BeginStyleTag",
    "GetDocuments",
    "SetDocumentName",
    "GetDocumentName",
    "SetDocumentDesc",
    "GetDocumentDesc",
    "SetDocumentAuthor",
    "GetDocumentAuthor",
    "SetDocumentCopyright",
    "GetDocumentCopyright",
    "SetDocumentStatus",
    "GetDocumentStatus",
    "CollectOutput",
    "CloseDocument",
    "CloseWindow",
    "SetToolMode",
    "GetToolMode",
    "ColorPalette",
    "LayerPalette",
    "EditPalette",
    "EditText",
    "CutText",
    "CopyText",
    "FindText",
    "ReplaceText",
    "ReplaceAttr",
    "DropText",
    "SetParagraphLeading",
    "SetNormal",
    "SetAlignment",
    "SetBaseline",
    "GetBaseline",
    "SetBaselineLeading",
    "SetBold",
    "SetDirection",
    "SetDropCap",
    "SetBullet",
    "SetNumbered",
    "SetRuleAbove",
    "SetRuleBelow",
    "SetCase",
    "SetCharacterStyle",
    "GetCharacterStyle",
    "SetFirstLine",
    "SetFont",
    "GetFont",
    "SetHanging",
    "SetHyphenation",
    "SetHyphenLanguage",
    "SetIndent",
    "SetItalic",
    "SetKerning",
    "SetLanguage",
    "SetLastLineFlush",
    "SetLeading",
    "SetLigature",
    "SetMinLineLength",
    "SetOptical",
    "SetOutline",
    "SetParagraphStyle",
    "GetParagraphStyle",
    "SetReverse",
    "SetShadow",
    "SetSmallCaps",
    "SetScript",
    "SetSubScript",
    "SetSuperScript",
    "SetTabRuler",
    "SetDefaultTabStop",
    "SetTracking",
    "SetTrackRange",
    "SetTrackStretch",
    "SetTrackTable",
    "SetTypeAngle",
    "SetTypeSize",
    "GetTypeSize",
    "SetTypeWidth",
    "GetTypeWidth",
    "SetUnderline",
    "GetFontList",
    "DeleteStyleTag",
    "DeleteText",
    "GetVariables",
    "NewVariable",
    "SetVariableName",
    "SetVariableValue",
    "GetVariableValue",
    "DeleteVariable",
    "BeginLockCapture",
    "EndLockCapture",
    "DeleteObject",
    "DissolveObject",
    "CopyObject",
    "EditObject",
    "GetObject",
    "GetObjectLock",
    "BringForward",
    "BringToFront",
    "Distribute",
    "Duplicate",
    "MakeMask",
    "ReleaseMask",
    "ClearMask",
    "GenerateMask",
    "CreateDrawing",
    "DissolveDrawing",
    "EditDrawing",
    "SetDrawing",
    "GetDrawing",
    "AddToDrawing",
    "RemoveFromDrawing",
    "MakeDrawingMask",
    "ReleaseDrawingMask",
    "ClearDrawingMask",
    "AddDrawingMaskPoint",
    "Group",
    "CreateGroup",
    "DissolveGroup",
    "EditGroup",
    "GetGroup",
    "CreateCompound",
    "DissolveCompound",
    "EditCompound",
    "DrawBox",
    "EditBox",
    "GetBox",
    "DrawLine",
    "EditLine",
    "GetLine",
    "DrawEllipse",
    "EditEllipse",
    "GetEllipse",
    "DrawGrid",
    "EditGrid",
    "GetGrid",
    "DrawPolygon",
    "EditPolygon",
    "GetPolygon",
    "DrawColumn",
    "CreateColumns",
    "EditColumn",
    "CreatePath",
    "DrawSpiral",
    "EditPath",
    "SetPath",
    "GetPath",
    "AddPoint",
    "ClosePath",
    "MergeSubPaths",
    "ConvertToPath",
    "MergePaths",
    "SmoothPath",
    "NormalizePath",
    "FlattenPath",
    "ReversePath",
    "PathMath",
    "OrPaths",
    "AndPaths",
    "XorPaths",
    "SubPaths",
    "SplitPaths",
    "GetPathPoints",
    "GetPathPoint",
    "DeletePoint",
    "EditPoint",
    "CreatePoint",
    "SplitPoint",
    "DrawPicture",
    "EditPicture",
    "SetPicture",
    "GetPicture",
    "MakePictureMask",
    "ReleasePictureMask",
    "GeneratePictureMask",
    "ClearPictureMask",
    "AddPictureMaskPoint",
    "DoPictureFX",
    "DrawEPS",
    "DissolveEPS",
    "EditEPS",
    "SetEPS",
    "GetEPS",
    "MakeEPSMask",
    "ReleaseEPSMask",
    "ClearEPSMask",
    "AddEPSMaskPoint",
    "DrawTextObj",
    "EditTextObj",
    "GetTextObj",
    "MakeTextMorphPath",
    "ReleaseTextMorphPath",
    "ClearTextMorphPath",
    "AddTextMorphPoint",
    "DrawTable",
    "EditTable",
    "SetTable",
    "GetTable",
    "SelectCell",
    "SetCell",
    "GetCell",
    "InsertCellRow",
    "InsertCellColumn",
    "ClearCell",
    "DeleteCellRow",
    "DeleteCellColumn",
    "JoinCell",
    "BreakCell",
    "CurrentChapter",
    "CurrentChapterPath",
    "CurrentDocument",
    "CurrentMasterPage",
    "CurrentMasterPagePath",
    "CurrentPage",
    "CurrentPagePath",
    "CurrentWindow",
    "CurrentWindowPath",
    "CutObject",
    "DeleteChapter",
    "DeleteGuides",
    "DeleteMasterPage",
    "DeletePage",
    "Display",
    "DisplayGrid",
    "DisplayGuides",
    "DisplayRuler",
    "SelectActiveLayer",
    "SetPrintDefaults",
    "PrintDocument",
    "BeginPrefCapture",
    "EndPrefCapture",
    "LoadFontPrefs",
    "LoadPrintPrefs",
    "LoadSettings",
    "LoadSnapshot",
    "SaveFontPrefs",
    "SavePrintPrefs",
    "SaveSettings",
    "SaveSnapshot",
    "EndCommandCapture",
    "EndStyleTag",
    "ExportGraphic",
    "ExportText",
    "ExportPDF",
    "CheckExternalLinks",
    "Filled",
    "GetArticle",
    "GetArticleDesc",
    "GetArticleIDs",
    "GetArticleID",
    "GetArticleName",
    "GetArticleOverset",
    "GetArticleWordCount",
    "GetBleed",
    "GetBusyRequester",
    "GetChapterDesc",
    "GetChapterNumber",
    "GetChapterNumbering",
    "GetChapters",
    "GetChoice",
    "GetColumn",
    "GetColumnGuides",
    "GetCompound",
    "GetCoord",
    "GetCursor",
    "GetCursorCount",
    "GetDimensions",
    "GetDisplay",
    "GetDisplayTime",
    "GetGridDisplay",
    "GetGridObject",
    "GetGridSnap",
    "GetGuide",
    "GetGuideDisplay",
    "GetGuides",
    "GetGuideSnap",
    "GetMarginGuides",
    "GetMasterPageDesc",
    "GetMasterPages",
    "GetPageDesc",
    "GetPageMasterPage",
    "GetPageName",
    "GetPageNumber",
    "GetPageNumbering",
    "GetRefreshMode",
    "GetRegion",
    "GetRotation",
    "GetRulerDisplay",
    "GetSelectedObjects",
    "GetString",
    "GetTextFrame",
    "GetTextWrap",
    "GetWindowPos",
    "GetWindows",
    "HideWindow",
    "Undo",
    "GetUndo",
    "Redo",
    "GetRedo",
    "BeginUndoGroup",
    "EndUndoGroup",
    "Insert",
    "InsertNonBreaking",
    "InsertBreak",
    "InsertChar",
    "InsertControl",
    "InsertDash",
    "InsertDate",
    "InsertName",
    "InsertNumber",
    "InsertPage",
    "InsertRevision",
    "InsertSoft",
    "InsertSpace",
    "InsertText",
    "InsertTime",
    "InsertInlineObject",
    "InsertMark",
    "InsertBookmark",
    "EditBookmark",
    "DeleteBookmark",
    "InsertIndexMark",
    "DeleteIndexMark",
    "GenerateIndex",
    "SetIndex",
    "NewIndexTopic",
    "EditIndexTopic",
    "DeleteIndexTopic",
    "NewIndexXRef",
    "EditIndexXRef",
    "DeleteIndexXRef",
    "GenerateTOC",
    "SetTOC",
    "GenerateTOF",
    "SetTOF",
    "InsertFigure",
    "InsertFigureMark",
    "DeleteFigure",
    "DeleteFigureMark",
    "NewFigureType",
    "EditFigureType",
    "DeleteFigureType",
    "GetFigureMark",
    "Lock",
    "LockInterface",
    "Beep",
    "LogRevision",
    "GetRevisions",
    "SetRevision",
    "GetRevision",
    "DeleteRevision",
    "ScriptPalette",
    "Toolbar",
    "SetToolbar",
    "MainToolbox",
    "MakeCapitalized",
    "MakeLowerCase",
    "MakePageSpread",
    "MakeUppercase",
    "Move",
    "MoveChapter",
    "MoveMasterPage",
    "MovePage",
    "MovePoint",
    "MoveToPage",
    "NewChapter",
    "NewDocument",
    "NewMasterPage",
    "NewStyleTag",
    "Nudge",
    "NudgePoint",
    "Open",
    "OpenBusyRequester",
    "OpenDocument",
    "OpenWindow",
    "PagePalette",
    "DocumentPalette",
    "PasteObject",
    "PasteText",
    "PlaceGraphic",
    "SetPagePlate",
    "Quit",
    "Refresh",
    "RefreshWindow",
    "RemovePairKern",
    "RemoveSoft",
    "RevealWindow",
    "RevertDocument",
    "Rotate",
    "RX",
    "Play",
    "Execute",
    "SaveDocument",
    "SaveStyleTags",
    "ScaleObject",
    "SelectMasterPage",
    "SelectObject",
    "GetObjects",
    "SelectPoint",
    "SelectText",
    "SendBackward",
    "SendToBack",
    "SetArcDefaults",
    "SetArticle",
    "SetArticleDesc",
    "SetArticleName",
    "SetBitmapEditor",
    "SetBleed",
    "SetBoxDefaults",
    "SetBusyRequester",
    "SetChapterDesc",
    "SetChapterName",
    "SetChapterNumbering",
    "SetColor",
    "SetColorCount",
    "SetColorStyle",
    "SetColorBlend",
    "SetColorTint",
    "SetColumnDefaults",
    "SetColumnGuides",
    "SetCursorFlash",
    "SetDimensions",
    "SetDoubleClick",
    "SetDrawingEditor",
    "SetDuplicateDefaults",
    "SetFill",
    "SetFPattern",
    "SetFPatternStyle",
    "SetTrapping",
    "SetMask",
    "SetMaskBlend",
    "SetGrid",
    "SetGridDefaults",
    "SetGuide",
    "SetGuides",
    "SetLiveUpdate",
    "SetMagnifyIncrement",
    "SetMarginGuides",
    "SetMasterPageDesc",
    "SetMasterPageName",
    "SetMeasurements",
    "GetMeasurements",
    "SetMoveDefaults",
    "SetAlignDefaults",
    "RecentFiles",
    "SetNudgeDefaults",
    "SetRotateDefaults",
    "SetObjectLock",
    "SetObjectStyle",
    "SetPageDesc",
    "SetPageName",
    "SetPageNumbering",
    "SetPairKern",
    "SetPolygonDefaults",
    "SetRevisionTracking",
    "SetScreen",
    "SetStroke",
    "SetStrokeBegin",
    "SetStrokeCap",
    "SetStrokeCount",
    "SetStrokeEnd",
    "SetStrokeJoin",
    "SetStrokeOffset",
    "SetStrokeStyle",
    "SetStrokeWeight",
    "SetStyleTag",
    "SetStyleTagName",
    "SetTextEditor",
    "SetTextFrame",
    "SetTextRouting",
    "SetTextWrap",
    "SetUndoLevels",
    "SetViewDefaults",
    "SetWindowDefaults",
    "SetNavigatorDefaults",
    "SetWindowName",
    "SetWindowPos",
    "Skew",
    "SnapToGrid",
    "SnapToGuides",
    "Stroked",
    "StylePalette",
    "TextCursor",
    "Transform",
    "UnGroup",
    "UnLock",
    "GetFile",
    "GetFilePath",
    "SetSmart",
    "CharacterSet",
    "UseTopBarInterface",
    "ShowCtrlKBE",
    "UseSystemPrinting",
    "AutoRememberWindowPosition",
    "PythonLibrary",
    "FileFilter",
    "SetDocumentPath",
    "GetDocumentPath",
    "SetTextPath",
    "GetTextPath",
    "SetGraphicPath",
    "GetGraphicPath",
    "SetScriptPath",
    "GetScriptPath",
    "SetScratchPath",
    "GetScratchPath",
    "UseScratch",
    "GetUseScratch",
    "SetPDFPath",
    "GetPDFPath",
    "SetMailMergePath",
    "GetMailMergePath",
    "SetPrintPath",
    "GetPrintPath",
    "SetAutoColumns",
    "GetAutoColumns",
    "SetPasteInCenter",
    "GetPasteInCenter",
    "SetLeaveExternalDefaults",
    "GetLeaveExternalDefaults",
    "SelectOnPaste",
    "GetSelectOnPaste",
    "SetBackup",
    "GetDefaultPageSizes",
    "SetWidowOrphan",
    "SetJobNumbering",
};

// Every id of the host function table.
const uint32_t kHostIds[] = {
    10,  11,  12,  13,  14,  15,  16,  17,  18,  19,  20,  21,  22,  23,  24,  25,  26,  27,  28,  29,
    30,  31,  32,  33,  34,  35,  36,  37,  38,  39,  40,  41,  42,  43,  44,  45,  46,  47,  48,  49,
    50,  51,  52,  53,  54,  55,  56,  57,  58,  59,  60,  61,  62,  63,  66,  67,  68,  69,  70,  71,
    72,  73,  74,  75,  76,  77,  78,  79,  80,  81,  82,  83,  84,  85,  86,  87,  88,  89,  90,  92,
    300, 301, 302, 303, 304, 305, 306, 307, 308, 309, 310, 311, 312, 313, 314, 315, 316, 317, 318, 319,
    320, 321, 322, 323, 324, 325, 326, 327, 328, 329, 330, 331, 332, 333, 334, 335,
};

// Takes its argument by value, so the caller's string stays as it was and the changed copy is
// returned. The command test uses it to compare names without regard to case.
std::string lower(std::string text) {
  // The step through unsigned char matters: tolower is defined only for EOF and values an unsigned
  // char can hold, and a plain char above 127 may be negative.
  for (char &c : text) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return text;
}

// Shared base of the tests below. They reach the program's functions by id through the module
// table, the way a plug-in does, so a row that is missing or holds the wrong entry shows up here
// even when the function behind it works.
class Tables : public ProgramTest {
 protected:
  // F has to be the exact function pointer type of the row with this id. The cast checks nothing,
  // so a wrong pairing compiles and then calls with the wrong signature.
  template <typename F>
  static F host(uint32_t id) {
    // An id that is not in the table gives a null pointer here, which is why most callers assert
    // on the result before the first call.
    return reinterpret_cast<F>(TV_FindModuleFunc(modfunctbl, id));
  }
};

// Walks the registered commands and checks each against the list above. The check runs one way: a
// row with an unlisted name fails, while a listed name that has no row does not.
TEST_F(Tables, EveryCommandIsOneOfTheProgramsNamesSpelledAsScriptsKnowIt) {
  // Pins the length of the list itself, so a name dropped or added by accident fails here first. A
  // deliberate change to the list has to change this number and the row limit at the end of the
  // test.
  ASSERT_EQ(std::size(kCommandNames), 542u);
  std::set<std::string> known(std::begin(kCommandNames), std::end(kCommandNames));
  // The program's own additions: the line the File menu's Append records,
  // and the file-extension switch the preferences dialog issues.
  known.insert("AppendDocument");
  // With these two additions the set can hold 542 + 2 = 544 names.
  known.insert("UseFileExtensions");
  // Holds the names already met, folded to lower case, while the known set keeps the exact
  // spelling. The two sets therefore answer different questions: is it spelled right, and is it
  // there twice.
  std::set<std::string> seen;
  int rows = 0;
  // The command table has no stored length; a row with a null name closes it.
  for (const MacroCommand *row = _script_func; row->name; ++row, ++rows) {
    EXPECT_TRUE(known.count(row->name)) << row->name << " is not a command of the program";
    // The second member of insert's result is false when the key was already there. Rows named
    // SetFont and SETFONT would both fold to "setfont", and the later one would fail.
    EXPECT_TRUE(seen.insert(lower(row->name)).second) << row->name << " twice";
  }
  // An upper bound and not an exact count: 542 listed names plus the two additions, with fewer
  // rows allowed.
  EXPECT_LE(rows, 544);
}

// Follows the host function table row by row and checks that its ids are known, appear once and
// carry a function. Like the command test it does not demand a row for every listed id.
TEST_F(Tables, EveryHostFunctionIsOneOfTheTablesIdsOnce) {
  // The ids run 10 to 63 (54), 66 to 90 (25), 92 alone, and 300 to 335 (36), which makes 54 + 25 +
  // 1 + 36 = 116. The numbers 64, 65 and 91 are left out.
  ASSERT_EQ(std::size(kHostIds), 116u);
  std::set<uint32_t> known(std::begin(kHostIds), std::end(kHostIds));
  // The program's own addition: the live object of an id, without an
  // error or a lock question, for a plug-in's drag to check at each step.
  known.insert(VLMHOST_LiveObject);
  // Declared outside the loop so that it covers all chained tables together: an id in the first
  // table and again in a continued one counts as a repeat.
  std::set<uint32_t> seen;
  // A continuation row goes on in the table it points to.
  const ModuleFunction *row = modfunctbl;
  // Two things end the walk: a row with id 0, which closes a table, or a continuation that points
  // nowhere and leaves row null.
  while (row && row->mf_ID) {
    // This has to come before the checks below, because a continuation row carries a marker in
    // place of an id and the address of another table in place of a function.
    if (row->mf_ID == MODFUNC_CONTINUE) {
      row = static_cast<const ModuleFunction *>(row->mf_Func);
      // Skips the increment at the foot of the loop. The row pointer already stands on the first
      // row of the next table, and stepping on would leave that row unchecked.
      continue;
    }
    EXPECT_TRUE(known.count(row->mf_ID)) << row->mf_ID;
    EXPECT_TRUE(seen.insert(row->mf_ID).second) << row->mf_ID << " twice";
    EXPECT_NE(row->mf_Func, nullptr) << row->mf_ID;
    ++row;
  }
  // 64 lies in the gap between 63 and 66, so it shows what the lookup answers for an id without a
  // row. The next two lines show that ids with a row are found by the same lookup.
  EXPECT_EQ(TV_FindModuleFunc(modfunctbl, 64), nullptr);
  EXPECT_NE(TV_FindModuleFunc(modfunctbl, VLMHOST_GetAppAttr), nullptr);
  EXPECT_NE(TV_FindModuleFunc(modfunctbl, VLMHOST_Install), nullptr);
}

// Plug-ins call every row through a type that knows the program's records
// as void *: a function that takes or answers one is entered as a thunk of
// that type, any other as itself.
TEST_F(Tables, HostFunctionsAreEnteredAsPlugInsCallThem) {
  namespace entries = talvenor::vlm::host;
  // These are checked while compiling: if a function's parameters or result change so that its
  // thunk no longer has the type plug-ins call it through, the build stops here instead of a call
  // going wrong at run time.
  static_assert(std::is_same_v<decltype(&entries::Thunk<Mnew_spread>::call), VLMHost_NewSpreadFunc>);
  static_assert(std::is_same_v<decltype(&entries::Thunk<Mnew_page>::call), VLMHost_NewPageFunc>);
  static_assert(std::is_same_v<decltype(&entries::Thunk<Mnew_mpg>::call), VLMHost_NewMPGFunc>);
  static_assert(std::is_same_v<decltype(&entries::Thunk<Mset_objectattr>::call), VLMHost_AttrFunc>);
  // The type is written out in full here: the record becomes void *, while the byte pointer and
  // the length keep their own types.
  static_assert(
      std::is_same_v<decltype(&entries::Thunk<Mset_printprefs>::call), int32_t (*)(void *, const uint8_t *, uint32_t)>);
  // One expected table row: entered is the address the table should hold, function the address of
  // the program's own function, and thunk whether those two should differ.
  struct Row {
    uint32_t id;
    const void *entered, *function;
    bool thunk;
  };
  // Three functions that are entered through a thunk and one that is entered directly, so both
  // outcomes of hostEntry are covered.
  const Row rows[] = {
      {VLMHOST_NewSpread, hostEntry<Mnew_spread>(), reinterpret_cast<const void *>(Mnew_spread), true},
      {VLMHOST_SetPrintPrefs, hostEntry<Mset_printprefs>(), reinterpret_cast<const void *>(Mset_printprefs), true},
      {VLMHOST_NewBox, hostEntry<Mnew_box>(), reinterpret_cast<const void *>(Mnew_box), true},
      {VLMHOST_NewResolveData, hostEntry<Mnewresolve_data>(), reinterpret_cast<const void *>(Mnewresolve_data), false},
  };
  for (const Row &row : rows) {
    // Looks the row up by id and compares addresses only; nothing is called in this loop.
    EXPECT_EQ(TV_FindModuleFunc(modfunctbl, row.id), row.entered) << row.id;
    // Compares two truth values: the addresses must differ when a thunk is expected and be the
    // same when it is not. For Mnewresolve_data, entered equals function, so false is compared
    // with false.
    EXPECT_EQ(row.entered != row.function, row.thunk) << row.id;
  }

  // The rest of the test makes a real call through one of the thunks, since equal addresses alone
  // do not show that the arguments and the result come through intact.
  Document *document = VLM_TestCreateDocument(1, 0);
  ASSERT_NE(document, nullptr);
  auto newPage = host<VLMHost_NewPageFunc>(VLMHOST_NewPage);
  ASSERT_NE(newPage, nullptr);
  // The call sees only void *, so the document's element goes in without its type and the result
  // has to be cast back to Page here.
  auto *page = static_cast<Page *>(newPage(&document->le, 3, nullptr));
  ASSERT_NE(page, nullptr);
  EXPECT_EQ(page->number, 3);
  // Finding the same page under number 3 shows that it was linked into the document and not merely
  // created and returned.
  EXPECT_EQ(VLM_FindPage(&document->le, 3), page);
}

// Each tag pairs an id with the address of a variable, and the function stores the matching text
// pointer there. The list mixes tags it must answer with tags it must pass over.
TEST_F(Tables, TheProgramsTextsGoWhereTheirTagsPoint) {
  auto getAppAttr = host<VLMHost_TagFunc>(VLMHOST_GetAppAttr);
  ASSERT_NE(getAppAttr, nullptr);
  // All three start as null, so a text that was never stored fails its comparison below and is not
  // mistaken for an answer.
  const char *version = nullptr, *name = nullptr, *major = nullptr;
  // A marker value: the two tags that ask for no text both point at it, so a store made for either
  // of them changes the 77.
  uintptr_t untouched = 77;
  const TagItem tags[] = {
      {VLMAPP_Version, reinterpret_cast<uintptr_t>(&version)},
      {VLMAPP_Name, reinterpret_cast<uintptr_t>(&name)},
      {VLMAPP_Major, reinterpret_cast<uintptr_t>(&major)},
      {0x80000014u, reinterpret_cast<uintptr_t>(&untouched)},  // in the program's list, but not a text
      {0x80000099u, reinterpret_cast<uintptr_t>(&untouched)},  // in no list
      {VLMAPP_Date, 0},                                        // nowhere to store it
      {TAG_END, 0},
  };
  // The answer is 1 although the list holds an unknown tag, a tag that is no text and a tag with a
  // null address; none of these makes the whole call fail.
  EXPECT_EQ(getAppAttr(tags), 1);
  EXPECT_STREQ(version, "5.0.6.4");
  EXPECT_STREQ(name, "Vellumet5");
  EXPECT_STREQ(major, "5");
  // Still 77, so neither of the two tags was written through.
  EXPECT_EQ(untouched, 77u);
}

// Asks one function for the first child of a node, where the answer depends on both the child kind
// asked for and the type of the node. A kind the node does not hold gives null.
TEST_F(Tables, ChildrenAreFoundByKindAndNodeType) {
  auto child = host<VLMHost_ChildFunc>(VLMHOST_GetChild);
  ASSERT_NE(child, nullptr);
  Document *document = VLM_TestCreateDocument(2, 0);
  ASSERT_NE(document, nullptr);
  auto *masterpage = static_cast<MasterPage *>(TV_FirstNode(document->le.masterpages));
  // The expected values are read straight from the document's own lists, so the host function is
  // compared with the tree and not with itself.
  EXPECT_EQ(child(document, VLMCHILD_MASTERPAGES), masterpage);
  EXPECT_EQ(child(document, VLMCHILD_PAGES), TV_FirstNode(document->le.pages));
  EXPECT_EQ(child(document, VLMCHILD_MPGS), nullptr) << "a document holds no master-page pages of its own";
  // Asserted before the comparison that follows, which would otherwise also pass if both calls
  // answered null.
  ASSERT_NE(child(masterpage, VLMCHILD_MPGS), nullptr);
  // On a master page both child kinds lead to the same node, unlike on the document above, where
  // asking for pages finds one and asking for master-page pages finds none.
  EXPECT_EQ(child(masterpage, VLMCHILD_MPGS), child(masterpage, VLMCHILD_PAGES));
  EXPECT_EQ(child(masterpage, VLMCHILD_OBJECTS), nullptr);
  // A null node is allowed and has no children.
  EXPECT_EQ(child(nullptr, VLMCHILD_PAGES), nullptr);
}

// The generic attribute entries reach each node kind's own tags: a name set
// through one is read back through the other for documents, chapters,
// master pages, pages and articles (an article's text range standing for
// it); a master-page page answers its side and a spread its range; a text
// range of another kind answers 0.
TEST_F(Tables, TheAttributeEntriesReachEachNodeKindsOwnTags) {
  // Setting and getting share one function type. What differs is the tag data: for setting it is
  // the value itself, for getting the address of a variable that receives the value.
  auto setAttr = host<VLMHost_AttrFunc>(VLMHOST_SetAttr);
  auto getAttr = host<VLMHost_AttrFunc>(VLMHOST_GetAttr);
  ASSERT_TRUE(setAttr && getAttr);
  Document *document = VLM_TestCreateDocument(3, 1);
  ASSERT_NE(document, nullptr);
  Chapter *chapter = VLM_CreateChapter(&document->le, nullptr);
  auto *masterpage = static_cast<MasterPage *>(TV_FirstNode(document->le.masterpages));
  Article *article = Mnew_article(&document->le, nullptr);
  ASSERT_TRUE(chapter && masterpage && article);
  const auto text = [](const VStr *name) {
    return name ? std::string(reinterpret_cast<const char *>(name->text), name->length) : std::string("<none>");
  };
  // The nodes are kept as void * so that five different types pass through the same two entries.
  // The entries have to tell them apart by what the node itself records.
  const std::pair<void *, const char *> named[] = {{document, "Book"},
                                                   {chapter, "Part"},
                                                   {masterpage, "Plain"},
                                                   {VLM_FindPage(&document->le, 1), "Title"},
                                                   {article, "Story"}};
  for (const auto &[node, wanted] : named) {
    VStr *name = NativeToVStr(wanted);
    const TagItem naming[] = {{LEATTR_Name, reinterpret_cast<uintptr_t>(name)}, {TAG_END, 0}};
    EXPECT_EQ(setAttr(node, naming), 1) << wanted;
    // Freed before the name is read back, so the text compared below cannot be borrowed from the
    // caller's string.
    VStrFree(name);
    VStr *read = nullptr;
    // The same LEATTR_Name tag is used for all five node kinds. The pointer starts as null, so an
    // answer of 1 without a stored name would still fail the text comparison.
    const TagItem asking[] = {{LEATTR_Name, reinterpret_cast<uintptr_t>(&read)}, {TAG_END, 0}};
    EXPECT_EQ(getAttr(node, asking), 1) << wanted;
    EXPECT_EQ(text(read), wanted);
  }

  // Built by hand on the stack and zeroed first; only the node type, element, kind and owner are
  // filled in. These are enough for the entry to find the article.
  TextRange range{};
  range.nodetype = NODETYPE_TEXTRANGE;
  range.element = &document->le;
  range.kind = TEXTKIND_ARTICLE;
  range.owner = article;
  VStr *read = nullptr;
  // The name is asked for with the article's own tag here, while the loop above used the general
  // one. Both read back the name "Story" that was set in that loop.
  const TagItem asking[] = {{ARTATTR_Name, reinterpret_cast<uintptr_t>(&read)}, {TAG_END, 0}};
  EXPECT_EQ(getAttr(&range, asking), 1);
  EXPECT_EQ(text(read), "Story") << "the range stands for its article";
  // The owner is still the article, so the refusal that follows comes from the kind alone.
  range.kind = 3;
  EXPECT_EQ(getAttr(&range, asking), 0) << "a range of no kind of text";
  EXPECT_EQ(setAttr(&range, asking), 0);

  uint16_t side = 0;
  const TagItem sideOf[] = {{MPGATTR_Side, reinterpret_cast<uintptr_t>(&side)}, {TAG_END, 0}};
  // Goes through the master page's own pages and compares each answer with the field in the
  // record, so no particular side is assumed for any of them.
  for (void *mpg = TV_FirstNode(masterpage->mpgs); mpg; mpg = TV_NextNode(mpg)) {
    EXPECT_EQ(getAttr(mpg, sideOf), 1);
    EXPECT_EQ(side, static_cast<MPG *>(mpg)->side);
  }

  void *spread = nullptr;
  // Asks for the spread that page 2 belongs to. The last two results are not needed, and null is
  // passed for them.
  VLM_GetPageSpread(&document->le, 2, &spread, nullptr, nullptr);
  ASSERT_NE(spread, nullptr);
  // The spread comes back as void *. Its node type is checked before it is used, since the
  // attribute entries below depend on it.
  ASSERT_EQ(static_cast<TreeNode *>(spread)->nodetype, NODETYPE_SPREAD);
  uint32_t first = 0, last = 0;
  // Starts at 9 so that the 1 expected later must have been stored by the call and cannot be left
  // over from the start.
  uint16_t arrangement = 9;
  // Here the 1 is the new arrangement itself, not an address, as this list is for setting.
  const TagItem arranging[] = {{SPREADATTR_Arrangement, 1}, {TAG_END, 0}};
  EXPECT_EQ(setAttr(spread, arranging), 1);
  const TagItem rangeOf[] = {{SPREADATTR_First, reinterpret_cast<uintptr_t>(&first)},
                             {SPREADATTR_Last, reinterpret_cast<uintptr_t>(&last)},
                             {SPREADATTR_Arrangement, reinterpret_cast<uintptr_t>(&arrangement)},
                             {TAG_END, 0}};
  EXPECT_EQ(getAttr(spread, rangeOf), 1);
  // Page 2 was asked for and the spread answers 2 to 3, so it takes in the facing page as well and
  // page 1 stays outside it.
  EXPECT_EQ(first, 2u);
  EXPECT_EQ(last, 3u);
  EXPECT_EQ(arrangement, 1);
}

// Checks where an installed tool lands in the toolbox list, which id and texts it gets, and what
// happens when the list is full. The numbers depend on the Borders extension having been loaded
// before the test begins.
TEST_F(Tables, PlugInToolsFollowTheToolboxAndNameTheirPlace) {
  auto install = host<VLMHost_TagFunc>(VLMHOST_Install);
  ASSERT_NE(install, nullptr);
  // The run tree's Borders extension installs its tool at start-up, right
  // after the built-in ones.
  ASSERT_EQ(gd->maintoolcount, 33) << "the built-in tools and the border tool";
  const MainToolItem &borders = gd->maintoolitems[32];
  EXPECT_EQ(borders.kind, TOOLITEM_TOOL);
  // The cast keeps the comparison unsigned: 0x8020 is 32800, above the 32767 that a signed 16-bit
  // number can hold. The low part, 0x20, is 32, the tool's index in the list.
  EXPECT_EQ(static_cast<uint16_t>(borders.toolid), 0x8020);
  EXPECT_EQ(borders.group, 20);
  EXPECT_STREQ(borders.moduletoolname, "Borders");
  EXPECT_STREQ(borders.toolmodename, "Borders");
  EXPECT_STREQ(borders.hint, "Border tool");
  EXPECT_NE(borders.icon, nullptr);
  // Gives a kind and a name but no hint and no icon, to show what the installer fills in by
  // itself.
  const TagItem tool[] = {
      {VLMINSTALL_Kind, VLMITEM_TOOL}, {VLMINSTALL_Name, reinterpret_cast<uintptr_t>("Frames")}, {TAG_END, 0}};
  ASSERT_EQ(install(tool), 1);
  // The next free index after the border tool. Its id follows the same pattern: index 33 is 0x21,
  // which gives 0x8021.
  const MainToolItem &item = gd->maintoolitems[33];
  EXPECT_EQ(item.kind, TOOLITEM_TOOL);
  EXPECT_EQ(static_cast<uint16_t>(item.toolid), 0x8021);
  EXPECT_EQ(item.group, 20);
  EXPECT_STREQ(item.moduletoolname, "Frames");
  EXPECT_STREQ(item.toolmodename, "Frames");
  EXPECT_STREQ(item.hint, "Frames") << "the name stands in for a missing hint";
  // The closing record moves along with each installed tool, so code that walks the list up to
  // TOOLITEM_END still stops in the right place.
  EXPECT_EQ(gd->maintoolitems[34].kind, TOOLITEM_END);

  // The list of 40 keeps a closing record: five more fit, the sixth is refused.
  for (int i = 0; i < 5; ++i) EXPECT_EQ(install(tool), 1);
  // The count went from 34 to 39 in the loop above, and a further tool would need index 39, which
  // belongs to the closing record. The same name was accepted each time, so it is the room that
  // decides and not the name.
  EXPECT_EQ(install(tool), 0);
  // The refused call must leave both the count and the closing record as they were.
  EXPECT_EQ(gd->maintoolcount, 39);
  EXPECT_EQ(gd->maintoolitems[39].kind, TOOLITEM_END);
}

// Goes through the sorts of things that can be installed: each lands in a list of its own, and the
// same tags mean slightly different things for each. The incomplete requests come first.
TEST_F(Tables, InstallingNeedsAKindAndANameAndKeepsWhatItWasGiven) {
  auto install = host<VLMHost_TagFunc>(VLMHOST_Install);
  // One list lacks the name and the other lacks the kind, so each refusal has a single cause.
  const TagItem noName[] = {{VLMINSTALL_Kind, VLMITEM_NONE}, {TAG_END, 0}};
  const TagItem noKind[] = {{VLMINSTALL_Name, reinterpret_cast<uintptr_t>("X")}, {TAG_END, 0}};
  EXPECT_EQ(install(noName), 0);
  EXPECT_EQ(error(), 2u);
  // Without this the error of the first refusal would still be standing, and the next check could
  // pass on it even if the second call reported nothing.
  clearError();
  EXPECT_EQ(install(noKind), 0);
  EXPECT_EQ(errorText(), "Invalid Parameter");

  // For a command the name tag gives the module that handles it, and the data tag gives the
  // command as scripts write it.
  const TagItem command[] = {{VLMINSTALL_Kind, VLMITEM_COMMAND},
                             {VLMINSTALL_Name, reinterpret_cast<uintptr_t>("Borders")},
                             {VLMINSTALL_Data, reinterpret_cast<uintptr_t>("DrawBorder")},
                             {TAG_END, 0}};
  ASSERT_EQ(install(command), 1);
  // Installed as "DrawBorder" but looked up in lower case, so the handler must be found whatever
  // the case of the letters in the script.
  auto *handler = static_cast<ScriptHandler *>(TV_FindNodeName(gd->scripthandlers, "drawborder", 0, nullptr));
  ASSERT_NE(handler, nullptr);
  EXPECT_STREQ(handler->modulename, "Borders");

  // The run tree's text-effect extension installed items of that name as
  // the program started: only the one made here is to be found.
  VLM_FreeInstalledItems();
  // A kind that is none of the named ones used above: such an item is kept in the general list of
  // installed items with its kind and subkind unchanged.
  const TagItem item[] = {{VLMINSTALL_Kind, 0x80000070u},
                          {VLMINSTALL_Name, reinterpret_cast<uintptr_t>("TextMorph")},
                          {VLMINSTALL_SubKind, 14},
                          {TAG_END, 0}};
  ASSERT_EQ(install(item), 1);
  auto *installed = static_cast<InstalledItem *>(TV_FindNodeName(gd->installeditems, "TextMorph", 1, nullptr));
  ASSERT_NE(installed, nullptr);
  EXPECT_EQ(installed->kind, 0x80000070u);
  EXPECT_EQ(installed->subkind, 14);

  // Taken before installing, because kinds may be registered already. The old count is then the
  // index at which the new record must appear.
  const uint16_t kinds = gd->objectkindcount;
  const TagItem kind[] = {{VLMINSTALL_Kind, VLMITEM_OBJECTKIND},
                          {VLMINSTALL_Name, reinterpret_cast<uintptr_t>("Borders")},
                          {VLMINSTALL_SubKind, 20},
                          {TAG_END, 0}};
  ASSERT_EQ(install(kind), 1);
  // Asserted, as the next two lines read the record at that index and it exists only if the count
  // has grown.
  ASSERT_EQ(gd->objectkindcount, kinds + 1);
  EXPECT_EQ(gd->objectkinds[kinds].kind, 20);
  EXPECT_STREQ(gd->objectkinds[kinds].name, "Borders");
}

// Installed items are found by their type and kind: the first item of a
// type answers, and only for its own kind; its display name is that of the
// extension of its name.
TEST_F(Tables, InstalledItemsAreFoundByTypeAndKind) {
  // The program again, with the test plug-ins' extensions.
  VLM_TestEndProgram();
  // Has to be set before start(), so that the program coming up finds the test plug-ins'
  // directory. It lasts until the end of the test.
  const ScopedEnv engines("TALVENOR_RESOURCES", resources("Engines"));
  ASSERT_NE(start(), nullptr);
  // Checks that the test extension really was loaded. The shown name expected further down comes
  // from it, so without it that failure would be hard to explain.
  ASSERT_NE(TV_FindNodeName(gd->extensionmodules, OBJECTLOG_NAME, 0, nullptr), nullptr);
  auto install = host<VLMHost_TagFunc>(VLMHOST_Install);
  constexpr uint32_t kEffects = 0x80000070u, kOther = 0x80000071u;
  // Installs one item of the given type and kind. The tag list lives only for the length of the
  // call, while the items are looked up again after it has gone.
  const auto item = [&](uint32_t type, const char *name, uint16_t kind) {
    const TagItem tags[] = {{VLMINSTALL_Kind, type},
                            {VLMINSTALL_Name, reinterpret_cast<uintptr_t>(name)},
                            {VLMINSTALL_SubKind, kind},
                            {TAG_END, 0}};
    return install(tags);
  };
  // Also shows that starting with the test plug-ins leaves no item of this type behind, so the
  // first one installed below really is the first.
  EXPECT_EQ(VLM_FindInstalledName(kEffects, 14), nullptr) << "nothing installed";
  // The order of these calls matters: this item has to be the first of its type, since the lookups
  // below expect it to answer and the "Later" item to stay hidden behind it.
  ASSERT_EQ(item(kEffects, OBJECTLOG_NAME, 14), 1);
  ASSERT_EQ(item(kEffects, "Later", 15), 1);
  ASSERT_EQ(item(kOther, "Nobody", 3), 1);

  EXPECT_STREQ(VLM_FindInstalledName(kEffects, 14), OBJECTLOG_NAME);
  // Two different texts for one item: the plain lookup gives the name it was installed under, and
  // this one gives the name the extension of that name shows to the user.
  EXPECT_STREQ(VLM_FindInstalledGUIName(kEffects, 14), OBJECTLOG_SHOWN);
  EXPECT_EQ(VLM_FindInstalledName(kEffects, 15), nullptr) << "later items of the type are not looked at";
  EXPECT_EQ(VLM_FindInstalledGUIName(kEffects, 15), nullptr);
  // The first item of another type is found although items of kEffects stand before it in the
  // order of installing, so "first" is counted within a type.
  EXPECT_STREQ(VLM_FindInstalledName(kOther, 3), "Nobody");
  EXPECT_EQ(VLM_FindInstalledGUIName(kOther, 3), nullptr) << "no extension has that name";
  // A type of which nothing was installed gives null, just as a wrong kind does.
  EXPECT_EQ(VLM_FindInstalledName(0x80000072u, 0), nullptr);
  // Ends the program while the environment setting is still in force, as engines is destroyed only
  // when the test body is left.
  VLM_TestEndProgram();
}

}  // namespace
