// The menu-command tables: the menu commands and the built-in tools that
// can be put on the tool bar, named by the keywords of the tool bar
// preference.
#include <utility>

#include "Vellumet_testing.h"
#include "shell/shell.h"

// The buttons' icons and labels come with the tool bar itself; the rows
// carry the ids and keywords the preferences store.
// clang-format off
const ToolbarMenuRow _toolbarmenu[] = {
    {101, 0, 0, 0, "NEW"}, {102, 0, 0, 0, "OPEN"}, {103, 0, 0, 0, "APPEND"}, {110, 0, 0, 0, "CLOSEVIEW"},
    {10110, 0, 0, 0, "CLOSE"}, {111, 0, 0, 0, "SAVEDOC"}, {112, 0, 0, 0, "SAVEAS"}, {113, 0, 0, 0, "SAVETEMP"},
    {114, 0, 0, 0, "REVERT"}, {125, 0, 0, 0, "IMPORT"}, {126, 0, 0, 0, "EXPORT"}, {115, 0, 0, 0, "SAVEPDF"},
    {116, 0, 0, 0, "COLLECT"}, {130, 0, 0, 0, "PREFERENCES"}, {1310, 0, 0, 0, "PRINTSETUP"}, {140, 0, 0, 0, "PRINT"},
    {160, 0, 0, 0, "QUIT"}, {201, 0, 0, 0, "UNDO"}, {202, 0, 0, 0, "REDO"}, {210, 0, 0, 0, "CUT"},
    {211, 0, 0, 0, "COPY"}, {212, 0, 0, 0, "PASTE"}, {10212, 0, 0, 0, "PASTEASIS"}, {213, 0, 0, 0, "DELETE"},
    {214, 0, 0, 0, "SELECTALL"}, {220, 0, 0, 0, "FINDREPLACE"}, {221, 0, 0, 0, "FINDAGAIN"},
    {223, 0, 0, 0, "FRATTRIBUTES"}, {222, 0, 0, 0, "REPLACEAGAIN"}, {230, 0, 0, 0, "SPELL"}, {231, 0, 0, 0, "LOOKUP"},
    {240, 0, 0, 0, "INFORMATION"}, {241, 0, 0, 0, "SENDTOEDITOR"}, {2500, 0, 0, 0, "DEFINETEXTSTYLES"},
    {2501, 0, 0, 0, "DEFINEOBJECTSTYLES"}, {2502, 0, 0, 0, "DEFINECOLORS"}, {2504, 0, 0, 0, "DEFINEHYPHENATION"},
    {2505, 0, 0, 0, "DEFINEFONTSUB"}, {2507, 0, 0, 0, "DEFINEVARIABLES"}, {2509, 0, 0, 0, "DEFINEINDEXTOPICS"},
    {2508, 0, 0, 0, "DEFINEFIGURETYPES"}, {2503, 0, 0, 0, "DEFINEKERNING"}, {2506, 0, 0, 0, "DEFINETRACKING"},
    {2700, 0, 0, 0, "GENERATEINDEX"}, {2701, 0, 0, 0, "GENERATETOC"}, {2702, 0, 0, 0, "GENERATETOF"},
    {2510, 0, 0, 0, "DEFINELIGATURES"}, {301, 0, 0, 0, "MPSETUP"}, {304, 0, 0, 0, "PAGESETUP"},
    {302, 0, 0, 0, "DOCSETUP"}, {303, 0, 0, 0, "CHAPSETUP"}, {310, 0, 0, 0, "INSERTPAGE"},
    {311, 0, 0, 0, "DELETEPAGE"}, {312, 0, 0, 0, "MOVEPAGE"}, {320, 0, 0, 0, "REPORTS"}, {330, 0, 0, 0, "SETGRID"},
    {331, 0, 1, 0, "SHOWGRID"}, {332, 0, 1, 0, "SNAPTOGRID"}, {333, 0, 0, 0, "SETGUIDES"},
    {334, 0, 1, 0, "SHOWGUIDES"}, {335, 0, 1, 0, "SNAPTOGUIDES"}, {340, 0, 0, 0, "SETRULERS"},
    {341, 0, 1, 0, "SHOWRULERS"}, {350, 0, 0, 0, "CREATECOLUMN"}, {351, 0, 0, 0, "LINKTEXT"},
    {352, 0, 0, 0, "BREAKTEXTROUTING"}, {10352, 0, 0, 0, "BREAKTEXTLINK"}, {4009, 0, 0, 0, "FONT"},
    {4100, 0, 0, 0, "SETSTYLE"}, {4101, 0, 1, 0, "NORMAL"}, {4102, 0, 1, 0, "BOLD"}, {4103, 0, 1, 0, "ITALIC"},
    {14103, 0, 0, 0, "SETITALIC"}, {4104, 0, 1, 0, "UNDERLINE"}, {14104, 0, 0, 0, "SETUNDERLINE"},
    {4105, 0, 1, 0, "OUTLINE"}, {14105, 0, 0, 0, "SETOUTLINE"}, {4106, 0, 1, 0, "REVERSE"},
    {14106, 0, 0, 0, "SETREVERSE"}, {4107, 0, 1, 0, "SHADOW"}, {14107, 0, 0, 0, "SETSHADOW"},
    {4108, 0, 1, 0, "SMALLCAPS"}, {14108, 0, 0, 0, "SETSMALLCAPS"}, {4109, 0, 1, 0, "SUPERSCRIPT"},
    {14109, 0, 0, 0, "SETSUPERSCRIPT"}, {4110, 0, 1, 0, "SUBSCRIPT"}, {14110, 0, 0, 0, "SETSUBSCRIPT"},
    {412, 0, 0, 0, "ATTRIBUTE"}, {414, 0, 0, 0, "TRACKING"}, {415, 0, 0, 0, "LEADING"}, {420, 0, 0, 0, "TABS"},
    {421, 0, 0, 0, "PARAGRAPH"}, {425, 0, 0, 0, "RULES"}, {497, 0, 0, 0, "INDENTLEFT"}, {498, 0, 0, 0, "INDENTRIGHT"},
    {499, 0, 0, 0, "HANGINGINDENT"}, {4220, 0, 1, 0, "LEFT"}, {4221, 0, 1, 0, "CENTER"}, {4222, 0, 1, 0, "RIGHT"},
    {4223, 0, 1, 0, "JUSTIFY"}, {4230, 0, 0, 0, "HYPHENATION"}, {4231, 0, 1, 0, "AUTOHYPHENATION"},
    {4232, 0, 0, 0, "MANUALHYPHENATION"}, {4233, 0, 0, 0, "REMOVEHYPHENATION"}, {4240, 0, 0, 0, "KERNING"},
    {4241, 0, 1, 0, "AUTOKERNING"}, {4242, 0, 0, 0, "MANUALKERNING"}, {4243, 0, 0, 0, "REMOVEKERNING"},
    {4300, 0, 0, 0, "MAKEUPPER"}, {4301, 0, 0, 0, "MAKELOWER"}, {4302, 0, 0, 0, "MAKECAPITALIZED"},
    {4310, 0, 0, 0, "INSERTCHARACTER"}, {4311, 0, 0, 0, "INSERTPAGENUM"}, {14311, 0, 0, 0, "INSERTPAGENUMDEF"},
    {4312, 0, 0, 0, "INSERTPREVPAGENUM"}, {14312, 0, 0, 0, "INSERTPREVPAGENUMDEF"},
    {4313, 0, 0, 0, "INSERTNEXTPAGENUM"}, {14313, 0, 0, 0, "INSERTNEXTPAGENUMDEF"}, {4314, 0, 0, 0, "INSERTPAGECNT"},
    {14314, 0, 0, 0, "INSERTPAGECNTDEF"}, {4315, 0, 0, 0, "INSERTCHAPNUM"}, {14315, 0, 0, 0, "INSERTCHAPNUMDEF"},
    {4316, 0, 0, 0, "INSERTCHAPCNT"}, {14316, 0, 0, 0, "INSERTCHAPCNTDEF"}, {4317, 0, 0, 0, "INSERTDOCNAME"},
    {4318, 0, 0, 0, "INSERTCHAPNAME"}, {4326, 0, 0, 0, "INSERTMPAME"}, {4327, 0, 0, 0, "INSERTPAGENAME"},
    {4319, 0, 0, 0, "INSERTDATE"}, {4320, 0, 0, 0, "INSERTTIME"}, {4321, 0, 0, 0, "INSERTREVNUM"},
    {4322, 0, 0, 0, "INSERTTEXTMARK"}, {4323, 0, 0, 0, "INSERTTEXTMARKPAGE"}, {4324, 0, 0, 0, "INSERTTEXTMARKNAME"},
    {4328, 0, 0, 0, "INSERTFIGURE"}, {4329, 0, 0, 0, "INSERTFIGURENUM"}, {4330, 0, 0, 0, "INSERTFIGUREPAGE"},
    {4331, 0, 0, 0, "INSERTFIGURENAME"}, {4325, 0, 0, 0, "INSERTVARIABLE"}, {4332, 0, 0, 0, "INSERTINDEXMARK"},
    {4340, 0, 0, 0, "COLUMNBREAK"}, {4341, 0, 0, 0, "PAGEBREAK"}, {299, 0, 0, 0, "LINEFILL"},
    {502, 0, 0, 0, "TEXTWRAP"}, {510, 0, 0, 0, "DUPLICATE"}, {511, 0, 0, 0, "TRANSFORM"}, {512, 0, 0, 0, "ROTATE"},
    {513, 0, 0, 0, "ALIGN"}, {514, 0, 0, 0, "DISTRIBUTE"}, {515, 0, 0, 0, "MOVE"}, {516, 0, 0, 0, "MOVETOPAGE"},
    {531, 0, 0, 0, "GROUP"}, {532, 0, 0, 0, "UNGROUP"}, {520, 0, 0, 0, "JOINCOMPOUND"}, {5240, 0, 0, 0, "MERGEPATH"},
    {5241, 0, 0, 0, "SPLITOBJECT"}, {5242, 0, 0, 0, "CONVERTTOPATH"}, {5243, 0, 0, 0, "FLATTENPATH"},
    {5244, 0, 0, 0, "SMOOTHPATH"}, {5245, 0, 0, 0, "REVERSEPATH"}, {5246, 0, 0, 0, "ORPATH"},
    {5247, 0, 0, 0, "ANDPATH"}, {5248, 0, 0, 0, "XORPATH"}, {5249, 0, 0, 0, "SUBTRACTPATH"},
    {5300, 0, 0, 0, "CREATEDRAWING"}, {5301, 0, 0, 0, "DISSOLVEDRAWING"}, {5302, 0, 0, 0, "ADDTODRAWING"},
    {533, 0, 0, 0, "LOCK"}, {534, 0, 0, 0, "UNLOCK"}, {5350, 0, 0, 0, "BRINGTOFRONT"},
    {5351, 0, 0, 0, "BRINGFORWARD"}, {5352, 0, 0, 0, "SENDTOBACK"}, {5353, 0, 0, 0, "SENDBACKWARD"},
    {5400, 0, 0, 0, "NOFRAME"}, {5401, 0, 0, 0, "TEXTFRAME"}, {5402, 0, 0, 0, "EDITTEXTFRAME"},
    {5410, 0, 0, 0, "MAKEMASK"}, {5411, 0, 0, 0, "RELEASEMASK"}, {5412, 0, 0, 0, "CLEARMASK"},
    {5413, 0, 0, 0, "GENERATEMASK"}, {5414, 0, 0, 0, "MASKOPTIONS"}, {601, 0, 0, 0, "EXECUTE"},
    {602, 0, 0, 0, "START"}, {603, 0, 0, 0, "STOP"}, {7010, 0, 1, 0, "ACTUAL"}, {7011, 0, 1, 0, "FULLPAGE"},
    {7012, 0, 1, 0, "FULLPASTEBOARD"}, {7013, 0, 1, 0, "FULLWIDTH"}, {7014, 0, 1, 0, "FULLHEIGHT"},
    {7015, 0, 1, 0, "V25"}, {7016, 0, 1, 0, "V50"}, {7017, 0, 1, 0, "V75"}, {7018, 0, 1, 0, "V150"},
    {7019, 0, 1, 0, "V200"}, {7020, 0, 1, 0, "V400"}, {7021, 0, 1, 0, "VOTHER"}, {17021, 0, 1, 0, "LASTSCALE"},
    {7025, 0, 1, 0, "ZOOMIN"}, {7026, 0, 1, 0, "ZOOMOUT"}, {7030, 0, 1, 0, "VIEWPICTURES"},
    {7031, 0, 1, 0, "VIEWDRAWINGS"}, {7032, 0, 1, 0, "VIEWOUTLINE"}, {7033, 0, 1, 0, "VIEWTEXTLINKS"},
    {7034, 0, 1, 0, "VIEWINVISIBLES"}, {7035, 0, 1, 0, "VIEWWIREFRAME"}, {705, 0, 0, 0, "BOOKMARKS"},
    {710, 0, 1, 0, "TOOLBOX"}, {718, 0, 1, 0, "TOOLBAR"}, {711, 0, 1, 0, "EDITPALETTE"},
    {712, 0, 1, 0, "COLORPALETTE"}, {713, 0, 1, 0, "TAGPALETTE"}, {714, 0, 1, 0, "SCRIPTPALETTE"},
    {715, 0, 1, 0, "PAGEPALETTE"}, {716, 0, 1, 0, "DOCUMENTPALETTE"}, {719, 0, 1, 0, "LAYERPALETTE"},
    {717, 0, 0, 0, "SAVESNAPSHOT"}, {730, 0, 0, 0, "NEWVIEW"}, {7310, 0, 0, 0, "HIDECURRENT"},
    {7311, 0, 0, 0, "HIDEOTHERS"}, {7312, 0, 0, 0, "HIDEALL"}, {7320, 0, 0, 0, "REVEALALL"},
    {0, 0, 0, 0, nullptr},
};

const ToolbarToolRow _toolbartool[] = {
    {1, 42, 211, "OBJECTTOOL"}, {2, 102, 212, "RESHAPETOOL"}, {3, 383, 213, "CROPTOOL"}, {7, 541, 214, "ROTATETOOL"},
    {8, 552, 215, "LASSOTOOL"}, {4, 421, 216, "TEXTTOOL"}, {5, 43, 217, "MAGNIFYTOOL"},
    {6, 382, 218, "EYEDROPPERTOOL"}, {9, 537, 219, "COLUMN1TOOL"}, {10, 44, 220, "COLUMN2TOOL"},
    {11, 538, 221, "COLUMN3TOOL"}, {13, 548, 222, "NOTE"}, {14, 45, 224, "LINETOOL"}, {15, 46, 225, "BOXTOOL"},
    {16, 47, 226, "RBOXTOOL"}, {17, 530, 227, "SBOXTOOL"}, {18, 531, 228, "BBOXTOOL"}, {19, 532, 229, "IBOXTOOL"},
    {20, 48, 230, "ELLIPSETOOL"}, {21, 49, 231, "ARCTOOL"}, {22, 542, 232, "PIETOOL"}, {23, 100, 233, "POLYGONTOOL"},
    {24, 533, 234, "STARTOOL"}, {25, 534, 235, "SCALLOPTOOL"}, {26, 535, 236, "PUFFYTOOL"},
    {27, 536, 237, "WAVYTOOL"}, {29, 93, 238, "PENTOOL"}, {30, 94, 239, "FREEHANDTOOL"}, {32, 567, 245, "TABLETOOL"},
    {31, 509, 240, "GRIDTOOL"}, {33, 598, 246, "ROUTETEXT"},
    {0, 0, 0, nullptr},
};
// clang-format on

namespace {

// The last pick, kept until the menus' handlers exist to act on it.
struct Pick {
  uint16_t id, qualifiers;
  bool made;
} lastPick{};

}  // namespace

// Runs a menu item with the qualifier keys of the pick; meanwhile the pick
// is only kept.
// STAND-IN: menu picks
int32_t menupick(uint16_t id, uint16_t qualifiers) {
  lastPick = {id, qualifiers, true};
  return 1;
}

// Turns a message of the tool bar or a window bar into a pick, a script, a
// tool or a view command.
// STAND-IN: menu picks
void toolbar_event(WinMsg *) {}

// ============================================================== testing

int32_t VLM_TestTakeMenuPick(uint16_t *id, uint16_t *qualifiers) {
  const Pick pick = std::exchange(lastPick, Pick{});
  if (id) *id = pick.id;
  if (qualifiers) *qualifiers = pick.qualifiers;
  return pick.made ? 1 : 0;
}
