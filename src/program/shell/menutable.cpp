// The menu-command tables: the menu commands and the built-in tools that
// can be put on the tool bar, named by the keywords of the tool bar
// preference.
#include <iterator>
#include <utility>

#include "Vellumet_testing.h"
#include "common/common.h"
#include "common/global.h"
#include "compose/compose.h"
#include "files/files.h"
#include "kinds/kinds.h"
#include "objects/objects.h"
#include "pages/pages.h"
#include "paint/paint.h"
#include "prefs/prefs.h"
#include "pdf/pdf.h"
#include "print/print.h"
#include "shell/shell.h"
#include "styles/styles.h"
#include "text/text.h"
#include "windows/windows.h"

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

// toolbarToolRow() walks this list until it meets a null keyword, so the closing row must stay
// last and a new tool goes above it. Lookup compares the toolmode field and not the position: the
// rows do not run in numeric order and the numbering has gaps, so a mode must not be used as an
// index.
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

// Every menu item's handler; an id 10000 above another's is its shifted
// variant.
// clang-format off
const MenuFunc _menu_func[] = {
    {101, Rnew_document_default},
    {10101, Rnew_document},
    {102, Ropen_document},
    {103, Rappend_document},
    {110, [] { Rclose_view(CurDWindow); }},
    {10110, Rclose_document},
    {111, [] { Rsave_document(); }},
    {10111, [] { Rsave_as_document(); }},
    {112, [] { Rsave_as_document(); }},
    {113, Rsave_template_document},
    {114, Rrevert_document},
    {115, Rsave_pdf},
    {116, Rcollect_output},
    {125, Rimport},
    {126, Rexport},
    {120, Rinsert_text},
    {121, Rplace_graphic},
    {122, Rexport_text},
    {123, Rexport_graphic},
    {130, Rpreferences},
    {1312, Rfont_prefs},
    {1314, Rset_screen_mode},
    {1310, Rprint_prefs},
    {10140, Rprint_prefs},
    {140, Rprint_document},
    {160, Rquit_vellumet},
    {201, Rundo},
    {10201, Rredo},
    {202, Rredo},
    {210, Rcut},
    {211, Rcopy},
    {212, Rpaste},
    {10212, Rpaste_asis},
    {213, Rdelete},
    {214, Rselect_all},
    {10214, Rdeselect_all},
    {220, Rfindreplace},
    {221, Rfind_next},
    {10221, Rfind_previous},
    {222, Rreplace_next},
    {10222, Rreplace_previous},
    {223, Rreplace_attributes},
    {230, Rspell_check},
    {231, Rlookup_spelling},
    {240, Rinformation},
    {241, Rsend_to_editor},
    {2500, Rdefine_textstyles},
    {2501, Rdefine_objectstyles},
    {2502, Rdefine_colors},
    {2504, Rdefine_hyphenation},
    {2505, Rdefine_fontsubstitution},
    {2507, Rdefine_variables},
    {2509, Rdefine_indextopics},
    {2508, Rdefine_figuretypes},
    {2503, Rdefine_kerning},
    {2506, Rdefine_tracking},
    {2700, Rgenerate_index},
    {2701, Rgenerate_toc},
    {2702, Rgenerate_tof},
    {2510, Rdefine_ligatures},
    {299, Rlinefill},
    {301, Redit_masterpage},
    {302, Redit_document},
    {303, Redit_chapter},
    {304, Redit_page},
    {310, Rinsert_page},
    {311, Rdelete_page},
    {312, Rmove_page},
    {320, Rreports},
    {321, Rrevision_history},
    {330, Rset_grid},
    {331, Rshow_grid},
    {332, Rsnap_to_grid},
    {333, Rset_guides},
    {334, Rshow_guides},
    {335, Rsnap_to_guides},
    {340, Rset_rulers},
    {341, Rshow_rulers},
    {350, Rcreate_columns},
    {351, Rlink_textframes},
    {352, Rbreak_textrouting},
    {10352, Rbreak_textframe_link},
    {401, Rfont},
    {4009, Rfont_chooser},
    {4020, Rsize_other},
    {4021, Rsize_set7},
    {4022, Rsize_set8},
    {4023, Rsize_set9},
    {4024, Rsize_set10},
    {4025, Rsize_set11},
    {4026, Rsize_set12},
    {4027, Rsize_set13},
    {4028, Rsize_set14},
    {4029, Rsize_set15},
    {4030, Rsize_set16},
    {4031, Rsize_set18},
    {4032, Rsize_set20},
    {4033, Rsize_set24},
    {4034, Rsize_set30},
    {4035, Rsize_set36},
    {4036, Rsize_set42},
    {4037, Rsize_set48},
    {4038, Rsize_set56},
    {4039, Rsize_set64},
    {4040, Rsize_set72},
    {4041, Rsize_set108},
    {4042, Rsize_set144},
    {4050, Rwidth_other},
    {4051, Rwidth_set50},
    {4052, Rwidth_set75},
    {4053, Rwidth_set80},
    {4054, Rwidth_set85},
    {4055, Rwidth_set90},
    {4056, Rwidth_set95},
    {4057, Rwidth_set100},
    {4058, Rwidth_set105},
    {4059, Rwidth_set110},
    {4060, Rwidth_set115},
    {4061, Rwidth_set120},
    {4062, Rwidth_set125},
    {4063, Rwidth_set150},
    {4064, Rwidth_set200},
    {4100, Rstyle_set},
    {4101, Rstyle_normal},
    {4102, Rbold},
    {4103, Ritalic},
    {14103, Ritalic_style},
    {4104, Runderline},
    {14104, Runderline_style},
    {4105, Routline},
    {14105, Routline_style},
    {4106, Rreverse},
    {14106, Rreverse_style},
    {4107, Rshadow},
    {14107, Rshadow_style},
    {4108, Rsmallcaps},
    {14108, Rsmallcaps_style},
    {4109, Rsuperscript},
    {14109, Rsuperscript_style},
    {4110, Rsubscript},
    {14110, Rsubscript_style},
    {412, Rattributes},
    {413, Rtype_linefill},
    {414, Rtracking},
    {415, Rleading},
    {420, Rset_tabruler},
    {421, Rparagraph_format},
    {425, Rparagraph_rules},
    {4220, Ralign_text_left},
    {4221, Ralign_text_center},
    {4222, Ralign_text_right},
    {4223, Ralign_text_justify},
    {4230, Rhyphenation_set},
    {4231, Rhyphenation},
    {4233, Rremove_hyphenation},
    {4232, Rinsert_soft_hyphen},
    {4240, Rkerning_set},
    {4241, Rkerning},
    {4242, Rset_pairkern},
    {4243, Rremove_pairkern},
    {4300, Rmake_uppercase},
    {4301, Rmake_lowercase},
    {4302, Rmake_capitalized},
    {4310, Rinsert_special},
    {4311, Rinsert_page_number},
    {14311, Rinsert_page_number_define},
    {4314, Rinsert_page_count},
    {14314, Rinsert_page_count_define},
    {4312, Rinsert_prevpage_number},
    {14312, Rinsert_prevpage_number_define},
    {4313, Rinsert_nextpage_number},
    {14313, Rinsert_nextpage_number_define},
    {4315, Rinsert_chapter_number},
    {14315, Rinsert_chapter_number_define},
    {4316, Rinsert_chapter_count},
    {14316, Rinsert_chapter_count_define},
    {4317, Rinsert_document_name},
    {4318, Rinsert_chapter_name},
    {4326, Rinsert_masterpage_name},
    {4327, Rinsert_page_name},
    {4334, Rinsert_article_name},
    {4319, Rinsert_date},
    {4320, Rinsert_time},
    {4321, Rinsert_revision_number},
    {4322, Rinsert_textmark},
    {4323, Rinsert_textmarkpage},
    {4324, Rinsert_textmarkname},
    {4328, Rinsert_figure},
    {4329, Rinsert_figurenumber},
    {4330, Rinsert_figurepage},
    {4331, Rinsert_figurename},
    {4325, Rinsert_variable},
    {4332, Rinsert_indexmark},
    {4333, Rinsert_formula},
    {4340, Rinsert_column_break},
    {4341, Rinsert_page_break},
    {497, Rindent_left},
    {498, Rindent_right},
    {499, Rhanging_indent},
    {501, Robject_linefill},
    {502, Rtext_wrap},
    {510, Rduplicate},
    {10510, Rduplicate_nooffset},
    {511, Rtransform},
    {10511, Rtransform_defaults},
    {512, Rrotate},
    {513, Ralign_object},
    {514, Rdistribute},
    {515, Rmove_object},
    {516, Rmove_to_page},
    {531, Rgroup},
    {532, Rungroup},
    {520, Rcreate_compound},
    {5240, Rmerge_paths},
    {5241, Rdissolve_object},
    {5242, Rconvert_to_path},
    {5243, Rflatten_path},
    {5244, Rsmooth_path},
    {5245, Rreverse_path},
    {5246, Rpathmath_or},
    {5247, Rpathmath_and},
    {5248, Rpathmath_xor},
    {5249, Rpathmath_sub},
    {5300, Rcreate_drawing},
    {5301, Rdissolve_drawing},
    {5302, Radd_to_drawing},
    {533, Rlock_object},
    {534, Runlock_object},
    {5350, Rbring_to_front},
    {15350, Rbring_forward},
    {5351, Rbring_forward},
    {5352, Rsend_to_back},
    {15352, Rsend_backward},
    {5353, Rsend_backward},
    {5410, Rmake_mask},
    {5411, Rrelease_mask},
    {5412, Rclear_mask},
    {5413, Rgenerate_mask},
    {5414, Rmask_options},
    {5400, Rmake_noframe},
    {5401, Rmake_textframe},
    {5402, Redit_textframe},
    {601, Rexecute_arexx},
    {602, Rstart_learning},
    {603, Rstop_learning},
    {7010, Ractual_size},
    {7011, Rfull_page},
    {7012, Rfull_pasteboard},
    {7013, Rfull_pagewidth},
    {7014, Rfull_pageheight},
    {7015, Rtwentyfive},
    {7016, Rfifty},
    {7017, Rseventyfive},
    {7018, Ronehundredfifty},
    {7019, Rtwohundered},
    {7020, Rfourhundered},
    {7021, Ruser_scale},
    {17021, Rlastused_scale},
    {7035, Rviewwireframe_toggle},
    {7025, [] { if (CurDWindow) Rzoom_in(CurDWindow); }},
    {7026, [] { if (CurDWindow) Rzoom_out(CurDWindow); }},
    {705, Rbookmarks},
    {7030, Rviewpictures_toggle},
    {7031, Rviewdrawings_toggle},
    {7032, Rviewoutline_toggle},
    {7033, Rviewtextlinks_toggle},
    {7034, Rviewinvisibles_toggle},
    {718, Rtoolbar},
    {710, Rmain_toolbox},
    {711, Redit_palette},
    {712, Rcolor_palette},
    {713, Rtag_palette},
    {714, Rscript_palette},
    {719, Rlayer_palette},
    {715, Rpage_palette},
    {716, Rdocument_palette},
    {717, Rsave_snapshot},
    {730, Rnew_view},
    {7310, Rhide_current},
    {7311, Rhide_others},
    {7312, Rhide_all},
    {7320, Rreveal_all},
    {801, [] { Rhelp(); }},
    {802, Rhelp_index},
    {810, Rhelp_tutorials},
    {811, Rhelp_scripting},
    {812, Rhelp_ontheweb},
    {813, Rhelp_quickref},
    {814, Rhelp_howtouse},
    {820, Rabout_vellumet},
    {0, nullptr},
};
// clang-format on

const uint16_t _viewmodemenu[12] = {7010, 7011, 7012, 7013, 7014, 7015, 7016, 7017, 7018, 7019, 7020, 7021};

// clang-format off
const ToolbarScriptRow _toolbarscript[] = {
    {173, "Go to Master Page"}, {510, "Automatic Text Frame"}, {274, "Find Overset Text"},
    {514, "Insert Signature Block"}, {515, "Open Template..."}, {526, "Print Font Specimens..."},
    {508, "Print Page"}, {507, "Replace Graphic..."}, {588, "Create Border..."}, {589, "Create Calendar..."},
    {590, "Cuneiform..."}, {591, "Print Borders..."}, {512, ""}, {307, ""}, {506, ""}, {513, ""}, {511, ""},
    {516, ""}, {517, ""}, {518, ""}, {519, ""}, {520, ""}, {521, ""}, {522, ""}, {523, ""}, {524, ""}, {525, ""},
    {0, nullptr},
};

// A list without a closing row: its length is the 25 in the declaration, and a change in the
// number of entries has to change that too. Six of the entries are spaces, which leaves 19
// buttons. Each menu id here has a row in _toolbarmenu and a handler in _menu_func; an id without
// a handler would give a button that does nothing when pressed.
const ToolbarItem _defaulttoolbaritems[25] = {
    {TOOLBAR_MENU, 101, {}}, {TOOLBAR_MENU, 102, {}}, {TOOLBAR_MENU, 111, {}}, {TOOLBAR_MENU, 140, {}},
    {TOOLBAR_SPACE, 0, {}}, {TOOLBAR_MENU, 210, {}}, {TOOLBAR_MENU, 211, {}}, {TOOLBAR_MENU, 212, {}},
    {TOOLBAR_MENU, 213, {}}, {TOOLBAR_SPACE, 0, {}}, {TOOLBAR_MENU, 201, {}}, {TOOLBAR_MENU, 202, {}},
    {TOOLBAR_SPACE, 0, {}}, {TOOLBAR_MENU, 351, {}}, {TOOLBAR_MENU, 352, {}}, {TOOLBAR_SPACE, 0, {}},
    {TOOLBAR_MENU, 497, {}}, {TOOLBAR_MENU, 498, {}}, {TOOLBAR_MENU, 499, {}}, {TOOLBAR_SPACE, 0, {}},
    {TOOLBAR_MENU, 601, {}}, {TOOLBAR_MENU, 130, {}}, {TOOLBAR_SPACE, 0, {}}, {TOOLBAR_MENU, 299, {}},
    {TOOLBAR_MENU, 240, {}},
};
// clang-format on

namespace {

// The last pick, which tests read back.
struct Pick {
  // The id and qualifiers exactly as menupick() received them. When Shift leads to the handler of
  // id + 10000, the plain id is still what is kept here.
  uint16_t id, qualifiers;
  // Tells a real pick from none at all, because an id of 0 with no qualifiers could also have been
  // passed to menupick().
  bool made;
} lastPick{};

// Finds the handler of exactly this id; the Shift rule belongs to menupick(). The parameter is 32
// bits wide because menupick() adds 10000 to a 16-bit id: 57000 becomes 67000, which 16 bits would
// wrap round to 1464, the id of a different item.
void (*rowHandler(uint32_t id))(void) {
  // The row with id 0 ends the scan, so an id of 0 finds nothing. If an id were listed twice, the
  // earlier row would win.
  for (const MenuFunc *row = _menu_func; row->id; ++row)
    if (row->id == id) return row->function;
  // Null is an ordinary answer here: menupick() takes it as the sign to try the plain id next, and
  // then the run-time ranges.
  return nullptr;
}

// The items menus build while the program runs, in the order they are
// tested: the first range holding the id owns it.
struct MenuRange {
  // The range runs from first up to, but not including, first + count: 53000 with a count of 100
  // holds 53000 to 53099.
  uint16_t first, count;
  // Called with the full id, not the offset from first, and with the qualifiers. Owners that take
  // just an id are wrapped in a lambda below to fit this signature.
  talvenor::vlm::MenuOwner owner;
};
// The ranges do not overlap, so their order makes no difference at present; it starts to matter
// once one is widened into another. They also lie clear of the ids in _menu_func, the highest of
// which is 17021. That has to stay so, because menupick() searches those rows first and a row
// inside a range would hide the menu item with the same id.
constexpr MenuRange kRanges[] = {
    {53000, 100, execute_scriptmenu},
    {54000, 100, hide_windowmenu},
    {55000, 100, reveal_windowmenu},
    {56000, 100, [](uint16_t id, uint16_t) { open_recentmenu(id); }},
    {50000, 1000, execute_paragraphstylesmenu},
    {51000, 1000, execute_characterstylesmenu},
    {57000, 1000, [](uint16_t id, uint16_t) { execute_languagelistmenu(id); }},
    {52000, 1000, execute_objectstylesmenu},
};

// The tool selected by a control or a tool-bar item: by SETTOOLMODE with
// the toolbox item's name, so that it is recorded.
void selectTool(uint16_t toolmode) {
  // Without a current document window the request is dropped, and no SETTOOLMODE is issued.
  if (!CurDWindow) return;
  for (const MainToolItem &item : gd->maintoolitems) {
    // The list is closed by a marker item, and whatever the array holds after it must not be
    // looked at.
    if (item.kind == TOOLITEM_END) break;
    // The kind is tested as well as the number, so that an item which is not a tool cannot match
    // by its toolid alone. The cast brings toolid to the width of toolmode before they are
    // compared.
    if (item.kind != TOOLITEM_TOOL || static_cast<uint16_t>(item.toolid) != toolmode) continue;
    // The words are laid out like a command line, with the command's own name first and one
    // argument after it, hence the count of 2. The name is copied into a local array because a
    // string literal cannot be passed as a plain char pointer. Both the array and the word list
    // end with this block, so they serve for the length of the call.
    char command[] = "SETTOOLMODE";
    char *words[] = {command, const_cast<char *>(item.toolmodename)};
    set_toolmode(2, words);
    // The first matching item ends the search, so the command is issued at most once. A mode that
    // no item carries runs off the end of the loop and changes nothing.
    return;
  }
}

// Carries out a tool-bar item according to its kind. The qualifiers matter to menu items alone;
// scripts and tools run the same way with or without Shift.
void runToolbarItem(const ToolbarItem &item, uint16_t qualifiers) {
  switch (item.kind) {
    // Going through menupick() gives the button the same Shift variants as the menu item, and
    // records the pick in the same way.
    case TOOLBAR_MENU: menupick(item.id, qualifiers); break;
    case TOOLBAR_SCRIPT: {
      // The item holds the script's name and not a pointer to its record, so the script is looked
      // up afresh at each press. If the conversion gives null or no script has that name, nothing
      // is run.
      VStr *name = NativeToVStr(item.name);
      if (ScriptRecord *script = name ? VLM_FindScript(name) : nullptr) VLM_ExecuteScript(script);
      // The converted name belongs to this block and is released after the script has finished,
      // whether or not one was found.
      VStrFree(name);
      break;
    }
    case TOOLBAR_TOOL: selectTool(item.id); break;
    // Spaces end up here. toolbarButton() skips them when it numbers the buttons, so a click does
    // not normally bring one this far.
    default: break;
  }
}

// A control of a document window's bar.
void windowBarControl(WinMsg *message) {
  // May be null. The page and zoom cases need a window to pass on and test for it; the other cases
  // pass none and are called regardless.
  DWindow *window = CurDWindow;
  switch (message->id) {
    // The same two handlers as menu ids 7021 and 17021, but called directly, so this control
    // leaves lastPick as it was.
    case 50: message->qualifiers &QUAL_SHIFT ? Rlastused_scale() : Ruser_scale(); break;
    case 52:
      // The data is the position chosen in the list of view modes and indexes _viewmodemenu, so 12
      // and above are ignored. Position 3 gives 7013, the full page width. With Shift, position 11
      // gives 7021 and menupick() moves on to 17021, the last used scale; the other positions have
      // no shifted row and act as they do without Shift.
      if (message->data < std::size(_viewmodemenu)) menupick(_viewmodemenu[message->data], message->qualifiers);
      break;
    case 53: Rview_quickicon(); break;
    case 60:
      if (window) Rprevious_page(window, message->qualifiers);
      break;
    case 61:
      if (window) Rnext_page(window, message->qualifiers);
      break;
    case 62:
      if (window) Rgoto_page(window, message->qualifiers);
      break;
    case 63:
      if (window) Rzoom_out(window);
      break;
    case 64:
      if (window) Rzoom_in(window);
      break;
    case 70: Rproofmode_toggle(); break;
    // Any other number, such as 51 or 65, is left to the top bar. toolbar_event() does not
    // reactivate the document window after these.
    default: topbar_event(message); break;
  }
}

}  // namespace

// Finds who handles an item of a menu built at run time; null means that the id lies in none of
// the ranges. The test against first has to come before the subtraction, which is done in signed
// int: for id 101 and first 53000 the difference is -52899, which is less than the count and would
// pass as a match.
talvenor::vlm::MenuOwner talvenor::vlm::menuOwner(uint16_t id) {
  for (const MenuRange &range : kRanges)
    if (id >= range.first && id - range.first < range.count) return range.owner;
  return nullptr;
}

// Runs the command behind a menu id. With Shift it tries the row at id + 10000 first and falls
// back to the plain row: 101 with Shift finds 10101 and runs Rnew_document, while 102 with Shift
// finds no 10102 and runs Ropen_document just as it would without. If neither row exists, the id
// is offered to the run-time ranges.
int32_t menupick(uint16_t id, uint16_t qualifiers) {
  // Stored before anything runs, so an id that nobody handles is recorded too. If a handler makes
  // a pick of its own, that later pick is the one left here.
  lastPick = {id, qualifiers, true};
  // The id is widened before the addition so that a high id cannot wrap round onto a low row. An
  // id that is itself a shifted one, such as 10110 from the CLOSE button, looks for 20110, finds
  // nothing and falls back to its own row.
  void (*handler)(void) = qualifiers & QUAL_SHIFT ? rowHandler(uint32_t{id} + 10000) : nullptr;
  if (!handler) handler = rowHandler(id);
  if (handler) {
    handler();
  } else if (const talvenor::vlm::MenuOwner owner = talvenor::vlm::menuOwner(id)) {
    // The owner receives the id as it was picked along with the qualifiers, and has to deal with
    // Shift itself: the 10000 rule applies to the rows of _menu_func alone.
    owner(id, qualifiers);
  }
  // The result is 1 even when neither a row nor a range took the id, so a caller cannot learn from
  // it whether anything ran.
  return 1;
}

// Turns the number of a tool-bar control back into its item. Buttons are numbered from 100 in list
// order and spaces take no number. With the default items, 100 to 103 are ids 101, 102, 111 and
// 140; the space after them is skipped, so 104 is id 210, the sixth entry. The result points into
// gd->toolbaritems and is not a copy.
const ToolbarItem *talvenor::vlm::toolbarButton(uint32_t control) {
  uint32_t number = 100;
  for (uint16_t i = 0; i < gd->toolbarcount; ++i) {
    const ToolbarItem &item = gd->toolbaritems[i];
    // Skipped before the number is advanced. Counting spaces would shift every button after the
    // first gap by one and run the wrong command.
    if (item.kind == TOOLBAR_SPACE) continue;
    // The number moves on for each button, matching or not, and must stay in step with the numbers
    // given to the controls.
    if (number++ == control) return &item;
  }
  // Reached for a number below 100 or past the last button, and for an empty tool bar.
  return nullptr;
}

// Finds the keyword row of a menu id. Shifted ids have rows of their own and are matched
// literally: 10110 gives CLOSE, 110 gives CLOSEVIEW. The null keyword ends the scan before the
// closing row is compared, so an id of 0 gives null and not that row.
const ToolbarMenuRow *talvenor::vlm::toolbarMenuRow(uint16_t id) {
  for (const ToolbarMenuRow *row = _toolbarmenu; row->keyword; ++row)
    if (row->id == id) return row;
  return nullptr;
}

// The counterpart for tools, matched by tool mode. Null means that the mode has no row and
// therefore no keyword; callers have to allow for it.
const ToolbarToolRow *talvenor::vlm::toolbarToolRow(uint16_t mode) {
  for (const ToolbarToolRow *row = _toolbartool; row->keyword; ++row)
    if (row->toolmode == mode) return row;
  return nullptr;
}

// Gives the icon number for a script slot, counted from 0. The table is measured at each call by
// walking to the null name, so rows can be added without changing a size here. With 27 rows before
// the end, slot 0 gives 173, slot 26 gives 525, and 27 or more gives 0.
uint16_t talvenor::vlm::toolbarScriptIcon(uint16_t slot) {
  uint16_t count = 0;
  while (_toolbarscript[count].name) ++count;
  return slot < count ? static_cast<uint16_t>(_toolbarscript[slot].icon) : 0;
}

// Sends a window message to its handler and then decides who is active afterwards: a case that
// ends in break goes on to reactivate the current document window, while one that returns leaves
// the activation as it is. A new case has to choose between the two.
void toolbar_event(WinMsg *message) {
  if (!message) return;
  switch (message->type) {
    case WINMSG_KEY: keyevent(message); break;
    case WINMSG_SYSKEY: syskeyevent(message); break;
    case WINMSG_MENU: menupick(message->id, message->qualifiers); break;
    case WINMSG_TICK:
      // Buffered text is flushed before the interface is refreshed, so that the refresh comes
      // after the document has taken in what was typed.
      if (CurDWindow) VLM_FlushTextBuffer(CurDWindow);
      refresh_interface();
      break;
    case WINMSG_CONTROL:
      // Control numbers are split by range, and the order of the tests matters. 1 to 40 are tool
      // modes as they stand, the rest below 100 belong to the window's bar, and from 100 on they
      // are tool-bar buttons. The tools have to be picked out first, since they are below 100 as
      // well.
      if (message->id >= 1 && message->id <= 40) {
        selectTool(message->id);
        return;
      }
      if (message->id < 100) {
        windowBarControl(message);
        // These are the numbers that windowBarControl() handles itself. The rest went to
        // topbar_event() and return without reactivating the document window. A case added there
        // has to be added here too if the document is to become active again after it.
        if (message->id == 50 || message->id == 52 || message->id == 53 || (message->id >= 60 && message->id <= 64) ||
            message->id == 70)
          break;
        return;
      }
      // A number that matches no button runs nothing, yet the document window is still reactivated
      // below.
      if (const ToolbarItem *item = talvenor::vlm::toolbarButton(message->id))
        runToolbarItem(*item, message->qualifiers);
      break;
    default: return;
  }
  // Reached after keys, menu picks, ticks, tool-bar buttons and the window's own controls, once
  // their handlers are done. The current window may have changed by then, and it is the one
  // current now that is activated.
  VLM_ActivateCurDWindow(0);
}

// ============================================================== testing

int32_t VLM_TestTakeMenuPick(uint16_t *id, uint16_t *qualifiers) {
  // Reads the record and clears it in one step, so each pick is reported once: a second call with
  // no pick in between returns 0 and gives 0 for both values.
  const Pick pick = std::exchange(lastPick, Pick{});
  // Either pointer may be null when the caller has no use for that value. The record is cleared
  // all the same.
  if (id) *id = pick.id;
  if (qualifiers) *qualifiers = pick.qualifiers;
  return pick.made ? 1 : 0;
}
