/* TalvenorApp.h: types and constants of the application framework.
 *
 * Every TV_ function is declared in TalvenorApp_protos.h, one a line, in the
 * form the include-maker reads; this header defines what those lines need.
 * Each area keeps its types in its own section below.
 */
#ifndef TALVENOR_APP_H
#define TALVENOR_APP_H

#include "TalvenorOS.h"

#define TVAPPAPI TVOS_EXTERN __attribute__((visibility("default")))
#define TVAPPAPIV TVAPPAPI
#define TVAPPAPIS TVAPPAPI
#define TVAPPPARAM
#define TVAPPPARAMVOID void

/* ------------------------------------------------- application record */

struct AppRecord;
typedef struct AppRecord *apphandle;

/* Attribute tags of TV_SetAppAttrA and TV_GetAppAttr. */
#define APPATTR_Name (TAG_USER + 0x01)          /* node name; NULL sets "Untitled" */
#define APPATTR_Author (TAG_USER + 0x02)        /* text, APPTEXT_AUTHOR */
#define APPATTR_Version (TAG_USER + 0x03)       /* text, APPTEXT_VERSION */
#define APPATTR_Copyright (TAG_USER + 0x04)     /* text, APPTEXT_COPYRIGHT */
#define APPATTR_Date (TAG_USER + 0x05)          /* text, APPTEXT_DATE */
#define APPATTR_ScreenWidth (TAG_USER + 0x06)   /* read only */
#define APPATTR_ScreenHeight (TAG_USER + 0x07)  /* read only */
#define APPATTR_ScreenDepth (TAG_USER + 0x08)   /* read only */
#define APPATTR_ScreenValue (TAG_USER + 0x09)   /* read only, 2 */
#define APPATTR_ScreenText (TAG_USER + 0x0A)    /* read only, empty */
#define APPATTR_ScreenFlag (TAG_USER + 0x0B)    /* read only, 1 */
#define APPATTR_UserData (TAG_USER + 0x0C)      /* node user data */
#define APPATTR_ResolutionX (TAG_USER + 0x0D)   /* dots per inch */
#define APPATTR_ResolutionY (TAG_USER + 0x0E)
#define APPATTR_RecordMacro (TAG_USER + 0x0F)   /* reads 1 while recording */
#define APPATTR_Quit (TAG_USER + 0x10)          /* reads APPFLAG_QUIT while set */
#define APPATTR_ArgKeywords (TAG_USER + 0x12)   /* NULL-ended array of upper-case keys; write only */
#define APPATTR_ArgDefaults (TAG_USER + 0x13)   /* const struct AppArgDefault *; read by start-up only */
#define APPATTR_MacroTable (TAG_USER + 0x14)    /* struct MacroCommand array, sorted when set */
#define APPATTR_Callback (TAG_USER + 0x15)      /* TV_AppFunc */
#define APPATTR_Const16 (TAG_USER + 0x16)       /* read only, 16 */
#define APPATTR_Const17 (TAG_USER + 0x17)       /* read only, 16 */
#define APPATTR_ErrorNumber (TAG_USER + 0x18)
#define APPATTR_ErrorDetail (TAG_USER + 0x19)
#define APPATTR_ErrorText (TAG_USER + 0x1A)     /* the pointer is kept, not the text */
#define APPATTR_Const1B (TAG_USER + 0x1B)       /* read only, 1 */
#define APPATTR_Const1C (TAG_USER + 0x1C)       /* read only, 1 */
#define APPATTR_Number1D (TAG_USER + 0x1D)
#define APPATTR_Number1E (TAG_USER + 0x1E)
#define APPATTR_HelpFolder (TAG_USER + 0x1F)    /* set: a folder; read: the path below the resources */
#define APPATTR_AboutCommand (TAG_USER + 0x20)  /* first of APP_MENUCOMMANDS menu command ids */
#define APPATTR_MenuBar (TAG_USER + 0x27)       /* menu bar resource id; APP_NONE16 none */
#define APPATTR_ProgramFolder (TAG_USER + 0x28) /* set: a folder; read: its path */
#define APPATTR_FontSubmenuItem (TAG_USER + 0x2D)
#define APPATTR_Flag2E (TAG_USER + 0x2E)        /* reading sets it to 1 */
#define APPATTR_MsgUserData (TAG_USER + 0x2F)   /* user data of every AppMsg */
#define APPATTR_CursorFlashOn (TAG_USER + 0x30)
#define APPATTR_CursorFlashOff (TAG_USER + 0x31)
#define APPATTR_Creator (TAG_USER + 0x32)
#define APPATTR_FileType (TAG_USER + 0x33)
#define APPATTR_FontMenu (TAG_USER + 0x36)
#define APPATTR_FontNames (TAG_USER + 0x37)     /* set: a list copied {name, user data}; read: the copy */
#define APPATTR_Number38 (TAG_USER + 0x38)
#define APPATTR_CanPlayExternal (TAG_USER + 0x3F) /* read only */
#define APPATTR_Locale (TAG_USER + 0x40)        /* language code; kept as the RSRCLOCALE argument */
#define APPATTR_PortName (TAG_USER + 0x42)      /* text, APPTEXT_PORTNAME */
#define APPATTR_PrefsCommand (TAG_USER + 0x43)
#define APPATTR_AppMacroTable (TAG_USER + 0x47) /* struct AppMacroCommand array, sorted when set */
#define APPATTR_DefaultTheme (TAG_USER + 0x48)  /* kept as the RSRCDEFAULTTHEME argument; write only */

/* Sizes of the record's texts, terminator included; longer texts are cut. */
#define APPTEXT_SCREEN 64
#define APPTEXT_PORTNAME 64
#define APPTEXT_AUTHOR 256
#define APPTEXT_COPYRIGHT 256
#define APPTEXT_VERSION 64
#define APPTEXT_DATE 32
#define APPTEXT_FOLDER 256 /* a longer path is refused, never cut */

#define APP_MENUCOMMANDS 7
#define APP_NONE16 0xFFFF /* "none" of the 16-bit menu and font-menu ids */

/* Bits of AppRecord.flags. */
#define APPFLAG_RECORDING 0x01
#define APPFLAG_QUIT 0x02
#define APPFLAG_RESULTS 0x08
#define APPFLAG_LOOPRUNNING 0x10
#define APPFLAG_HOST 0x20 /* start-up started the host layer; clean-up stops it */

/* Mouse pointer ids of TV_SetAppPointer and of window pointers. */
#define POINTER_SYSTEM 0
#define POINTER_ARROW 1
#define POINTER_BUSY 2
#define POINTER_MAGNIFY 3
#define POINTER_REDUCE 4
#define POINTER_EYEDROP 5
#define POINTER_CROSS 6
#define POINTER_OPENHAND 7
#define POINTER_IBEAM 8
#define POINTER_PASTE 9
#define POINTER_RESIZEVERT 10
#define POINTER_RESIZEHORZ 11
#define POINTER_RESIZE13 12
#define POINTER_RESIZE24 13
#define POINTER_HIDDEN 14
#define POINTER_DISTORT 15
#define POINTER_EMPTYLINK 16
#define POINTER_FULLLINK 17
#define POINTER_CROP 18
#define POINTER_CLOSEDHAND 19
#define POINTER_RESHAPE 20
#define POINTER_ROTATE 21
#define POINTER_ROTATE1 22
#define POINTER_ROTATE2 23
#define POINTER_ROTATE3 24
#define POINTER_ROTATE4 25
#define POINTER_FULLEYEDROP 26
#define POINTER_COUNT 27

/* The message the application callback receives; the record holds the one
 * under delivery. */
struct AppMsg {
  apphandle app;
  uint32_t userdata; /* APPATTR_MsgUserData */
  uintptr_t value;   /* meaning per type; pointer-wide, since open-file messages carry a path */
  uint16_t type;
};
typedef int32_t (*TV_AppFunc)(struct AppMsg *msg);

/* Command tables: {name, handler} pairs ended by a NULL name. Handlers of
 * the second table also get the application record. */
typedef int32_t (*TV_MacroFunc)(int32_t count, char **words);
typedef int32_t (*TV_AppMacroFunc)(apphandle app, int32_t count, char **words);
struct MacroCommand {
  const char *name;
  TV_MacroFunc func;
};
struct AppMacroCommand {
  const char *name;
  TV_AppMacroFunc func;
};

/* The application record: the user bytes of a node whose name is the
 * application's name and whose user data is APPATTR_UserData. Plug-in module
 * instances get records of the same layout. Every field not set when the
 * record is made is zero. Fields typed void * hold records of areas that
 * keep their own types; the comment names what lives there. */
struct AppRecord {
  char *resourcesfolder;        /* the program's resources, from its own path or TALVENOR_RESOURCES; owned, NULL when unknown */
  uint32_t osversion;           /* host system code; 1003 and above take the host's current paths */
  uint16_t outsidecommands;     /* 1 when the host can take outside commands; only then is the command port opened */
  uint16_t documentmenus;       /* 1 while plain-key menu equivalents of document windows are on */
  struct List *children;        /* module-instance records made from this one */
  struct List *tempsettings;    /* temporary settings, or NULL */
  struct List *arguments;       /* program arguments and settings (preference items) */
  struct List *recordedmacro;   /* command lines recorded while recording is on */
  struct List *postedmessages;  /* the posted-message queue */
  struct List *windows;         /* the application's windows */
  struct List *modallist;       /* requesters running modally, innermost last */
  struct List *toolbars;
  struct List *timerrequests;
  struct List *modulefamilies;  /* one entry per module type opened */
  struct List *filewatches;
  struct List *resultvariables; /* named results of the running script command */
  struct List *parkedmessages;  /* application messages held back while waiting */
  struct List *fontnames;       /* APPATTR_FontNames; made on first use */
  void *streammodules;          /* ModuleList of the stream plug-ins, opened on first use */
  struct List *charactersets;
  struct List *windowpositions; /* bounds remembered for windows when they close */
  void *viewclasses;            /* the toolkit's view classes and the control parking window (ViewClasses) */
  struct List *semaphores;      /* AppSemaphore nodes; made on first use */
  void *currentcharset;         /* character set that conversions of set 0 use */
  void *rsrc;                   /* RsrcHandle of the application's resource file */
  void *libraryrsrc;            /* RsrcHandle of the framework's own resource file */
  struct FileHandle *debugfile; /* APP_DEBUGFILE when DEBUGFILE is given, else NULL */
  apphandle parent;             /* NULL for the application itself */
  void *activewindow;           /* WindowHandle last activated */
  void *documentwindow;         /* WindowHandle of the last active document window */
  void *focuswindow;            /* WindowHandle that last received the focus */
  void *clipboard;              /* the host layer's clipboard (GTK, or in-process without a display) */
  void *defaultfont;            /* the default font, opened at the end of start-up */
  void *tickproc;               /* the loop-timer procedure */
  void *looptimer;              /* the host layer's event-loop timer */
  uint32_t qualifiers;          /* current keyboard qualifier bits */
  void *commandport;            /* the host layer's outside-command listener (per-user Unix socket) */
  uint32_t randomstate;         /* state of TV_RandomNumber; 0 in a new record */
  uint32_t number38;            /* APPATTR_Number38 */
  struct MacroCommand *macrotable;       /* APPATTR_MacroTable */
  struct AppMacroCommand *appmacrotable; /* APPATTR_AppMacroTable */
  TV_AppFunc callback;          /* APPATTR_Callback */
  const char **argkeywords;     /* APPATTR_ArgKeywords */
  const char *errortext;        /* APPATTR_ErrorText */
  uintptr_t cmdresult;          /* value of the running command's result */
  uint32_t flags;               /* APPFLAG_ */
  uint32_t msguserdata;         /* APPATTR_MsgUserData */
  uint32_t creator;             /* APPATTR_Creator */
  uint32_t filetype;            /* APPATTR_FileType */
  uint32_t macrocount;          /* entries of macrotable */
  uint32_t appmacrocount;       /* entries of appmacrotable */
  uint32_t errornumber;         /* APPATTR_ErrorNumber */
  uint32_t errordetail;         /* APPATTR_ErrorDetail */
  uint16_t requestedpointer;    /* pointer id asked for by TV_SetAppPointer */
  uint32_t busycount;           /* depth of TV_AppWaitState; nonzero while waiting */
  uint16_t debugready;          /* 1 once the command port is set up; before, debug output goes to standard output only */
  uint16_t screenflag;          /* APPATTR_ScreenFlag */
  uint32_t screenwidth, screenheight;   /* pixels of the main display */
  uint32_t desktopright, desktopbottom; /* extent of all active displays */
  uint32_t screenvalue;         /* APPATTR_ScreenValue */
  uint32_t screendepth;         /* APPATTR_ScreenDepth */
  uint32_t number1d, number1e;  /* APPATTR_Number1D, APPATTR_Number1E */
  struct AppMsg appmsg;         /* the application message under delivery */
  void *menubar;                /* the built menu bar */
  uint16_t menubarid;           /* its resource id; APP_NONE16 none */
  uint16_t fontmenuid;          /* APPATTR_FontMenu */
  uint16_t fontsubmenuitem;     /* APPATTR_FontSubmenuItem */
  int32_t pickedfontitem;       /* font item last picked; -1 none */
  int32_t checkedfontitem;      /* font item carrying the check mark; -1 none */
  uint16_t menucommands[APP_MENUCOMMANDS]; /* APPATTR_AboutCommand onward */
  uint16_t prefscommand;        /* APPATTR_PrefsCommand */
  uint16_t shownpointer;        /* pointer id on screen now */
  uint16_t resultkind;          /* kind of the running command's result */
  uint16_t resolutionx, resolutiony; /* dots per inch */
  uint16_t flag2e;              /* APPATTR_Flag2E */
  uint16_t cursorflashon, cursorflashoff;
  char screentext[APPTEXT_SCREEN];
  char portname[APPTEXT_PORTNAME];
  char author[APPTEXT_AUTHOR];
  char copyright[APPTEXT_COPYRIGHT];
  char version[APPTEXT_VERSION];
  char date[APPTEXT_DATE];
  char programfolder[APPTEXT_FOLDER]; /* the folder holding the program file */
  char helpfolder[APPTEXT_FOLDER];    /* below the resources folder */
  void *pointerimages[POINTER_COUNT]; /* host pointer made from each built-in image, or NULL */
  void *scripting;              /* the scripting bridge's state */
};

/* The record made by the last TV_AppInitA; the scripting bridge finds the
 * application through it. */
TVAPPAPI apphandle globalah;

/* A named semaphore record. The system has one thread: locking does nothing. */
struct AppSemaphore {
  apphandle app;
};

/* ------------------------------------------------------------ event loop */

/* Application messages (AppMsg.type) and what their value holds. A path is
 * valid only during the call. */
#define APPMSG_OPENFILE 1        /* path of a file to open */
#define APPMSG_TIMER 2           /* user data of the timer request that fired */
#define APPMSG_FILENOTIFY 3      /* the struct FileWatch whose file changed */
#define APPMSG_PRINTFILE 4       /* path of a file to print */
#define APPMSG_QUIT 5            /* 0: the user or the system asked to quit */
#define APPMSG_MENU 6            /* item id << 16 | qualifiers */
#define APPMSG_TOOLBAR 7         /* a message of the WinMsg layout: type 16, id, qualifiers */
#define APPMSG_OPENSETTINGS 10   /* path of a settings file */
#define APPMSG_OPENSCRIPT 11     /* path of a script file */
#define APPMSG_SCREENCHANGING 12 /* 0; also delivered while the application waits */
#define APPMSG_SCREENCHANGED 13  /* 0; likewise */

/* Keyboard qualifier bits of messages, kept in AppRecord.qualifiers. */
#define QUAL_OPTION 0x01
#define QUAL_SHIFT 0x02
#define QUAL_CONTROL 0x04
#define QUAL_COMMAND 0x10
#define QUAL_FUNCTION 0x20

/* Kinds of PostedMessage. */
#define POSTED_WINMSG 1
#define POSTED_APPMSG 2

/* A message waiting in AppRecord.postedmessages (or, held back while the
 * application waits, in AppRecord.parkedmessages). An application message
 * that carries a path keeps a copy of it as the node's name, and value
 * points to that copy. */
struct PostedMessage {
  uint16_t kind;               /* POSTED_ */
  uint16_t type;               /* WINMSG_ or APPMSG_ code */
  uint16_t id;                 /* window messages: the control id */
  uint16_t wvalue;             /* window messages: the value */
  struct WindowHandle *window; /* window messages */
  uintptr_t data;              /* window messages: the data */
  uintptr_t value;             /* application messages: the value */
};

/* Flags of TV_StartNewTimerRequest. */
#define TIMERREQ_RELATIVE 0x01 /* an interval from now, repeated */
#define TIMERREQ_REPEAT 0x02

/* Times are whole seconds of the absolute time: seconds since
 * 1 January 2001 00:00 GMT. */
#define TIMERREQ_EPOCH 978307200 /* that moment in seconds since 1970 */

/* A timer request: the user bytes of a node of AppRecord.timerrequests,
 * whose node user data is the request's user data too. */
struct TimerRequest {
  apphandle app;
  uint32_t flags;    /* TIMERREQ_ */
  uint32_t userdata;
  uint32_t due;      /* absolute time at which it fires (once it has passed) */
  uint32_t interval; /* seconds; 0 for absolute requests */
};

/* The loop timer ticks every this many milliseconds. */
#define EVENTLOOP_TICK 140

/* An outside open or print request hands each path over in a field of this
 * size; a longer path is skipped, never cut. */
#define EVENTLOOP_PATHSIZE 512

/* ------------------------------------------------------- plug-in modules */

/* Plug-in modules are shared objects loaded at run time from the folder of
 * their family. TalvenorModule.h gives the frame every plug-in is written in;
 * the loader and the module calls are declared with the other functions. */

/* The interface value the loader hands newinit; a module returns NULL for
 * any other, so that a module built for another interface is never called. */
#define TVMODULE_INTERFACE 0x54564D31u /* "TVM1" */

/* Module types (families); each has its folder and its file extensions. */
#define MODTYPE_FILTER 1   /* Filters: .dfl .tfl .gfl */
#define MODTYPE_EFFECT 2   /* Effects: .eff */
#define MODTYPE_PRINTER 4  /* Printers: .prt */
#define MODTYPE_ENGINE 8   /* Engines: .lan .ext .cod */
#define MODTYPE_SPECIAL 16 /* Special: .spl .str */

/* Subtype bits, by type. */
#define MODSUB_FILTER_BITMAP 1
#define MODSUB_FILTER_VECTOR 2
#define MODSUB_FILTER_TEXT 4
#define MODSUB_FILTER_EPS 8
#define MODSUB_FILTER_DOCUMENT 32
#define MODSUB_FILTER_ANIMATION 64
#define MODSUB_EFFECT_BITMAP 1
#define MODSUB_PRINTER_RASTER 1
#define MODSUB_PRINTER_POSTSCRIPT 4
#define MODSUB_ENGINE_LANGUAGE 2
#define MODSUB_ENGINE_CODEC 4
#define MODSUB_ENGINE_EXTENSION 8
#define MODSUB_ENGINE_3DTOOL 32
#define MODSUB_SPECIAL_CLIPBOARD 7
#define MODSUB_SPECIAL_STREAM 64

/* Module-info tags: the module's `mi` list. */
#define MODINFO_Functions (TAG_USER + 0x01)        /* const struct ModuleFunction *: main list */
#define MODINFO_CheckFunctions (TAG_USER + 0x02)   /* check list */
#define MODINFO_OptionsFunctions (TAG_USER + 0x03) /* options (GUI) list */
#define MODINFO_Name (TAG_USER + 0x04)             /* internal name, unique within the family */
#define MODINFO_Type (TAG_USER + 0x06)             /* MODTYPE_ */
#define MODINFO_SubTypes (TAG_USER + 0x07)         /* MODSUB_ mask; 0 when absent */
#define MODINFO_DisplayName (TAG_USER + 0x20)      /* shown to users; the internal name when empty */
#define MODINFO_Author (TAG_USER + 0x2B)
#define MODINFO_Copyright (TAG_USER + 0x2C)
#define MODINFO_ColorModels (TAG_USER + 0x79)      /* colour models a bitmap filter handles */
#define MODINFO_Creator (TAG_USER + 0xA6)          /* four-character code of files the filter writes */
#define MODINFO_FileType (TAG_USER + 0xA7)
#define MODINFO_Extension (TAG_USER + 0xA9)        /* default file extension, without '.' */
#define MODINFO_Extensions (TAG_USER + 0xC6)       /* const char *const *, NULL-ended */
#define MODINFO_MimeTypes (TAG_USER + 0xD9)        /* const char *const *, NULL-ended */
#define MODINFO_FlagDC (TAG_USER + 0xDC)
#define MODINFO_FileTypes (TAG_USER + 0xE6)        /* further four-character codes */

/* Plug-in commands, one numbering for every kind of module: the tag of
 * command id n is TAG_USER + n, in function lists and in TV_DoModuleA. */
#define MODCMD(id) (TAG_USER + (id))
#define MODCMD_Load MODCMD(0x01)
#define MODCMD_Save MODCMD(0x02)    /* language engines: SaveEdits */
#define MODCMD_Perform MODCMD(0x03)
#define MODCMD_Check MODCMD(0x04)   /* marks a check call; no module function */
#define MODCMD_Cleanup MODCMD(0x05) /* void cleanup(void), before the library is unloaded */
#define MODCMD_ShowGUI MODCMD(0x06) /* printer drivers */
#define MODCMD_Query MODCMD(0x08)   /* the module-info value of MODTAG_Mode; the loader answers */
#define MODCMD_InitInstance MODCMD(0x24)
#define MODCMD_CleanupInstance MODCMD(0x25)
/* language engines */
#define MODCMD_CancelEdits MODCMD(0x14)
#define MODCMD_FormatDate MODCMD(0x15)
#define MODCMD_FormatTime MODCMD(0x16)
#define MODCMD_FormatNumber MODCMD(0x17)
#define MODCMD_FormatRevision MODCMD(0x18)
#define MODCMD_HyphenateWord MODCMD(0x19)
#define MODCMD_FindHyphenation MODCMD(0x1A)
#define MODCMD_AddHyphenation MODCMD(0x1B)
#define MODCMD_LocalizeGlyph MODCMD(0x1D)
#define MODCMD_SuggestSpelling MODCMD(0x20)
#define MODCMD_AddSpelling MODCMD(0x21)
#define MODCMD_DeleteSpelling MODCMD(0x22)
#define MODCMD_GetIndexTopicArray MODCMD(0x23)
#define MODCMD_ExportSpelling MODCMD(0x26)
#define MODCMD_DeleteHyphenation MODCMD(0x27)
#define MODCMD_ExportHyphenation MODCMD(0x28)
#define MODCMD_LocalizeString MODCMD(0x54)
/* printer drivers: 0x29 to 0x46 and 0x4B to 0x4E, named with the drivers */
#define MODCMD_PrinterFirst MODCMD(0x29)
#define MODCMD_PrinterLast MODCMD(0x4E)
/* streams */
#define MODCMD_StreamOpen MODCMD(0x47)
#define MODCMD_StreamRead MODCMD(0x48)
#define MODCMD_StreamWrite MODCMD(0x49)
#define MODCMD_StreamClose MODCMD(0x4A)
#define MODCMD_StreamSeek MODCMD(0x4F)
#define MODCMD_StreamFlush MODCMD(0x50)
#define MODCMD_StreamGetPos MODCMD(0x51)
#define MODCMD_StreamGetSize MODCMD(0x52)
/* object extensions */
#define MODCMD_ExtensionEvent MODCMD(0x65)
#define MODCMD_ToolboxEvent MODCMD(0x66)
#define MODCMD_ObjectEvent MODCMD(0x68)
#define MODCMD_ScriptEvent MODCMD(0x69)

/* Tags of module calls: what the module receives ahead of the caller's tags,
 * and the caller's tags TV_DoModuleA reads itself. */
#define MODTAG_CalledName (TAG_USER + 0x05)     /* const char **: receives the module's name when it holds NULL */
#define MODTAG_SubTypes (TAG_USER + 0x07)       /* the subtype mask of the call, or asked of an instance */
#define MODTAG_Folder (TAG_USER + 0x08)         /* folder of MODTAG_FileName; 0 for a full path */
#define MODTAG_FileName (TAG_USER + 0x09)       /* the filter's file; a stream's text after ':' */
#define MODTAG_File (TAG_USER + 0x0A)           /* FileHandle of a filter load or save */
#define MODTAG_Header (TAG_USER + 0x0B)         /* first bytes of a loaded file; a stream's buffer */
#define MODTAG_HeaderLength (TAG_USER + 0x0C)   /* their number, at most MOD_HEADERSIZE; a stream's length */
#define MODTAG_HostFunctions (TAG_USER + 0x0D)  /* the host function table */
#define MODTAG_Object (TAG_USER + 0x0E)         /* the object of the call */
#define MODTAG_Progress (TAG_USER + 0x0F)       /* nonzero: show progress; the module finds the requester here */
#define MODTAG_RequesterTitle (TAG_USER + 0x10) /* title of the file requester */
#define MODTAG_ChoiceTitle (TAG_USER + 0x12)
#define MODTAG_ChoiceButton1 (TAG_USER + 0x13)
#define MODTAG_ChoiceButton2 (TAG_USER + 0x14)
#define MODTAG_Mode (TAG_USER + 0x16)           /* an open mode; with MODCMD_Query the module-info tag asked */
#define MODTAG_Options (TAG_USER + 0x17)        /* what the options function answered on confirmation */
#define MODTAG_NoInteraction (TAG_USER + 0x1A)  /* nonzero: first candidate, no requester, no alerts */
#define MODTAG_OptionsCallback (TAG_USER + 0x1B) /* TV_ModuleOptionsCallback of the caller */
#define MODTAG_Backup (TAG_USER + 0x21)         /* 1: back an existing save file up first */
#define MODTAG_Instance (TAG_USER + 0x26)       /* the module's instance for this module list */
#define MODTAG_UseRequester (TAG_USER + 0x27)   /* nonzero: choose the file with the file requester */
#define MODTAG_Selected (TAG_USER + 0x28)       /* module selected first in the choice requester */
#define MODTAG_OpenTag3 (TAG_USER + 0xA8)       /* handed to the file layer as its tag 0x80000003 */
#define MODTAG_BackupFolder (TAG_USER + 0xAA)   /* a folder: special folder id or path */
#define MODTAG_BackupCount (TAG_USER + 0xAB)    /* backups kept, 5 when absent */
#define MODTAG_SeekMode (TAG_USER + 0xDA)       /* streams: OSFILE_SEEK_ */
#define MODTAG_SeekOffset (TAG_USER + 0xDB)     /* streams: signed */
#define MODTAG_OpenTag9 (TAG_USER + 0xE5)       /* handed to the file layer as its tag 0x80000009 */
#define MODTAG_Window (TAG_USER + 0xE8)         /* window the requesters appear on */
#define MODTAG_HideExtension (TAG_USER + 0xE9)  /* uint16_t *: written on load, read on save */
#define MODTAG_Count (TAG_USER + 0xEB)          /* uint32_t *: bytes a stream read */
#define MODTAG_ReadOnly (TAG_USER + 0xEF)       /* uint16_t *: receives 1 when the loaded file is not writable */
/* MODINFO_Name, MODINFO_Creator, MODINFO_FileType and MODINFO_Extension name
 * the module to call and override the module's own values. */

/* Check calls: MODTAG_Instance, MODCHECK_Command = MODCMD_Check, then the
 * call tags. A check function answers one of these. */
#define MODCHECK_Command (TAG_USER + 0x22)
#define MODCHECK_NO 0
#define MODCHECK_MAYBE 1
#define MODCHECK_YES 2

/* Options calls: MODOPT_Action, MODOPT_Data, MODTAG_Instance, MODINFO_Name,
 * then the call tags. */
#define MODOPT_Action (TAG_USER + 0x18)
#define MODOPT_Data (TAG_USER + 0x19)
#define MODOPT_CREATE (TAG_USER + 0x01)  /* answer a panel for the choice requester, or NULL */
#define MODOPT_DESTROY (TAG_USER + 0x02) /* data: the panel */
#define MODOPT_READ (TAG_USER + 0x03)    /* data: the panel; the answer reaches the command as MODTAG_Options */
#define MODOPT_DISCARD (TAG_USER + 0x06) /* forget the answer of MODOPT_READ */

#define MOD_HEADERSIZE 2048  /* bytes of a loaded file the filters' checks see */
#define MOD_BACKUPS 5        /* backups kept when MODTAG_BackupCount is absent */

/* A function list: {MODCMD_ tag, function} pairs ended by tag 0. Host
 * function tables have the same form with their own ids; an id of
 * MODFUNC_CONTINUE goes on in the table its pointer points to. */
struct ModuleFunction {
  uint32_t mf_ID;
  const void *mf_Func;
};
#define MODFUNC_CONTINUE 0xFFFFFFFFu

/* The shapes of module functions; every result is one machine word. */
typedef const struct TagItem *(*TV_ModuleNewInitFunc)(apphandle app, uint32_t interface);
typedef const struct TagItem *(*TV_ModuleInitFunc)(uint32_t interface);
typedef uintptr_t (*TV_ModuleCommandFunc)(apphandle app, const struct TagItem *tags);
typedef uintptr_t (*TV_ModuleCheckFunc)(apphandle app, const struct TagItem *tags);   /* MODCHECK_ */
typedef uintptr_t (*TV_ModuleOptionsFunc)(apphandle app, const struct TagItem *tags);
typedef void (*TV_ModuleCleanupFunc)(void);
typedef void *(*TV_ModuleInitInstanceFunc)(apphandle app, const struct TagItem *tags);
typedef void (*TV_ModuleCleanupInstanceFunc)(apphandle app, void *instance);
typedef uintptr_t (*TV_ModuleOptionsCallback)(apphandle app, uint32_t type, uint32_t subtypes, uint32_t command, const struct TagItem *tags);

/* One loaded module file: the user bytes of a node of its family's record
 * list, named by the module's internal name. */
#define MODULE_FILENAMESIZE 256
struct ModuleRecord {
  apphandle app;                /* the record that loaded it */
  void *library;                /* from mod_OpenLibrary */
  const struct TagItem *mi;     /* what newinit returned */
  TV_ModuleCleanupFunc cleanup; /* MODCMD_Cleanup of the main list; cleared once called */
  int32_t usecount;             /* 1 for the family, plus one per module-list entry */
  uint32_t subtypes;            /* MODINFO_SubTypes */
  char filename[MODULE_FILENAMESIZE]; /* the library's name in its folder */
};

/* A family: a node of the application record's module families whose user
 * data is the module type. */
struct ModuleFamily {
  struct List *records; /* ModuleRecord nodes in the order their files were found */
};

/* What TV_OpenModuleA answers is a List whose user data points to this. */
struct ModuleListData {
  apphandle app;
  uint32_t type;
};

/* One entry of a module list, named by the module's internal name. */
struct ModuleNode {
  struct ModuleRecord *module;
  void *optionsfunc;      /* set while a choice requester runs */
  uint32_t type;
  uint32_t subtypes;      /* the module's */
  void *instance;         /* what initinstance answered; NULL without one */
  uintptr_t optionsresult;
};

/* Flags of mod_OpenLibrary. Modules keep their symbols to themselves; a
 * library whose symbols later libraries must see (the scripting library)
 * is loaded with MODLIB_GLOBAL. */
#define MODLIB_GLOBAL 0
#define MODLIB_LOCAL 1

/* ------------------------------------------ program arguments and settings */

/* A built-in default of a program argument: the value is the rest of a
 * settings line after the key, so it may hold several words and quotes.
 * Arrays of them end with a NULL key. */
struct AppArgDefault {
  const char *key;
  const char *value;
};

/* The settings file of an application: its name with this extension, in
 * the preferences folder $XDG_CONFIG_HOME/<application name>/ (by default
 * ~/.config/<application name>/), else read from the program folder. */
#define APP_SETTINGS_EXTENSION ".prefs"

/* The debug file that the argument DEBUGFILE asks for, made anew in the
 * preferences folder at each start-up. */
#define APP_DEBUGFILE "AppDebug.txt"

/* ------------------------------------------------ command and macro engine */

/* Bit of AppRecord.flags set while TV_PlayMacro runs a macro. */
#define APPFLAG_PLAYING 0x04

/* A command object: one command line being built or run, and a node of a
 * macro list. Each node of words carries one word as its name, in order;
 * word 0 is the command name. */
struct MacroCmd {
  struct List *words;
  apphandle app;  /* whose command tables run it */
  uint32_t flags; /* CMDFLAG_ */
};
#define CMDFLAG_COMPLETE 0x01
#define CMDFLAG_HELD 0x02 /* a member of a macro list, which alone frees it */

/* Words a command passes to its handler without a heap array. */
#define CMD_INPLACEWORDS 64

/* Kinds of AppRecord.resultkind. AppRecord.cmdresult holds an owned copy of
 * the text, the integer itself (sign-extended) or an owned List of MacroVar
 * entries. */
#define CMDRESULT_NONE 0
#define CMDRESULT_TEXT 1
#define CMDRESULT_INT 2
#define CMDRESULT_ARRAY 3

/* One typed value: a variable of AppRecord.resultvariables, or an entry of
 * a result array or of a nested array. Only the field of its kind means
 * anything; the others stay zero. */
#define MACROVAR_NAMESIZE 64 /* a name of at most 63 characters; longer names are refused */
struct MacroVar {
  char *text;            /* MACROVAR_TEXT: an owned copy */
  float decimal;         /* MACROVAR_DEC */
  int32_t integer;       /* MACROVAR_INT */
  struct List *entries;  /* MACROVAR_ARRAY: owned MacroVar entries */
  uint16_t kind;         /* MACROVAR_ */
  uint16_t numbered;     /* 1 when added without a name: the name is its position */
  char name[MACROVAR_NAMESIZE];
};
#define MACROVAR_TEXT 1
#define MACROVAR_INT 2
#define MACROVAR_DEC 3
#define MACROVAR_ARRAY 4

/* A result array being built by a handler; the calls that store it move
 * its entries out, and the handler frees it with TV_FreeMacroArray. */
struct MacroArray {
  struct List *entries;
};

/* Folds the next recorded command into the kept one when it answers
 * nonzero (read as 16 bits); both are the commands' word lists. */
typedef int32_t (*TV_MacroMergeFunc)(struct List *kept, struct List *next);

/* The longest header line of a saved script, its line end included. */
#define MACRO_HEADERLINE 511

/* ------------------------------------------------------ lists and memory */

/* ------------------------------------------------ strings and formatting */

/* The framework's formatter (TV_vsprintf, and TV_sprintf, TV_StringPrintF
 * and the debug output built on it) is not the host's printf: it never
 * looks at the locale, and its rules are the system's own, on which stored
 * files and command lines depend.
 *
 * After '%' come a width ('#' or '*' takes it from the next argument, an
 * int; otherwise decimal digits, a leading 0 being just a digit), then
 * optionally '.' and a precision (the same forms; '.' alone is 0), then
 * optionally 'h', which is passed over, then the conversion. Each
 * conversion reads its argument with va_arg as the C type named here:
 *
 *   %d  int                  signed decimal; '-' does not count in the width
 *   %u  unsigned int         decimal
 *   %v  int64_t              its 64-bit unsigned value in decimal
 *   %o  unsigned int         octal
 *   %x  unsigned int         hexadecimal, digits 0-9a-f (%X: 0-9A-F)
 *   %f  double               fixed point, below
 *   %c  int                  its low byte; no width
 *   %s  const char *         the text; no width or precision; NULL "<NULL>"
 *   %y  int, then const void *   that many bytes, each as %x with the
 *                            width (%Y: as %X); a NULL address "<NODATA>"
 *
 * A width is a minimum number of digits, filled with zeros (0 and 1 fill
 * nothing). Any other character after '%', '%' itself included, is written
 * as it is and takes no argument: %ld writes "ld".
 *
 * %f rounds half away from zero: precision 1 to 4 gives exactly that many
 * decimals; any other nonzero precision exactly five; none (or 0) at most
 * five, trailing zeros and a bare point dropped. The width applies to the
 * integer part. A value too large for that form (more than about 1.8e14
 * at five decimals) or infinite writes "inf", NaN "nan".
 *
 * The output holds at most size - 1 characters and a terminator; a size of
 * 0 or less means at most TV_FORMAT_MAXCHARS characters, so that buffer
 * must hold TV_FORMAT_MAXCHARS + 1 bytes. */
#define TV_FORMAT_MAXCHARS 10000

/* Working buffer of TV_StringPrintF and TV_StringVPrintF: longer results
 * are cut to its size - 1 characters. */
#define TV_STRINGPRINTF_SIZE 512

/* ----------------------------------------------------- measurement units */

/* Measurement units. A unit argument is 16 bits: the unit number in bits 0
 * to 13 and two flags for TV_CtoA above it. A unit number outside 1 to 11
 * counts as inches, written with three decimals and no suffix. */
#define TV_UNIT_INCHES 1
#define TV_UNIT_CENTIMETERS 2
#define TV_UNIT_MILLIMETERS 3
#define TV_UNIT_PICAS 4
#define TV_UNIT_POINTS 5
#define TV_UNIT_PRINTERPICAS 6
#define TV_UNIT_PRINTERPOINTS 7
#define TV_UNIT_CICEROS 8
#define TV_UNIT_DIDOTPOINTS 9
#define TV_UNIT_FEET 10
#define TV_UNIT_METERS 11

#define TV_UNIT_NUMBERMASK 0x3FFF
/* the number alone: no suffix and no compound form such as 1p6 */
#define TV_UNIT_NUMBERONLY 0x4000
/* the command-line suffixes: letters instead of quote marks (1i, 1f) */
#define TV_UNIT_COMMANDFORM 0x8000

/* The names under which scripts and preferences give the units. */
#define TV_UNITWORD_INCHES "INCHES"
#define TV_UNITWORD_CENTIMETERS "CENTIMETERS"
#define TV_UNITWORD_MILLIMETERS "MILLIMETERS"
#define TV_UNITWORD_PICAS "PICAS"
#define TV_UNITWORD_POINTS "POINTS"
#define TV_UNITWORD_PRINTERPICAS "PRINTERPICAS"
#define TV_UNITWORD_PRINTERPOINTS "PRINTERPOINTS"
#define TV_UNITWORD_CICEROS "CICEROS"
#define TV_UNITWORD_DIDOTPOINTS "DIDOTPOINTS"
#define TV_UNITWORD_FEET "FEET"
#define TV_UNITWORD_METERS "METERS"

/* TV_CtoA writes at most a sign, two numbers of at most TV_NUMBER_MAXCHARS
 * characters each and a two-letter suffix between them, or one number and
 * a suffix of at most three letters: a buffer of TV_CTOA_SIZE bytes always
 * holds its text and the terminator. TV_DtoA writes one such number, then
 * the caller's suffix. */
#define TV_NUMBER_MAXCHARS 31
#define TV_CTOA_SIZE (1 + TV_NUMBER_MAXCHARS + 2 + TV_NUMBER_MAXCHARS + 1)

/* TV_ItoA writes at most a sign and ten digits: a buffer of TV_ITOA_SIZE
 * bytes holds its text and the terminator. */
#define TV_ITOA_SIZE 12

/* The reader record that TV_AtoD and TV_AtoF hand the evaluator with
 * eef_atod: the caller's word callback (may be NULL) and its data. */
struct TV_NumberReader {
  OS_ExpressionWordFunc callback;
  void *userdata;
};

/* ------------------------------------------------------------- matrices */

/* An affine 2D transformation: a point (x, y) maps to
 * x' = a*x + c*y + tx, y' = b*x + d*y + ty. Where the six values travel as an
 * array they stand in the order a, b, c, d, tx, ty. Integer results are
 * rounded as floor(v + 0.5). */
struct TM2D {
  apphandle app; /* whose memory holds the matrix; clones come from it too */
  double a, b, c, d;
  double tx, ty;
};
typedef struct TM2D TM2D;

/* ---------------------------------------------------- support functions */

/* A document coordinate: 1,828,800 units per inch (25,400 per point,
 * 72,000 per millimetre). */
typedef int32_t COORD;

#define COORD_MAX INT32_MAX
#define COORD_MIN INT32_MIN

/* Angles are thousandths of a degree; sines and cosines are 2.14 fixed
 * point. */
#define ANGLE_FULLTURN 360000
#define ANGLE_QUARTERTURN 90000
#define SINCOS_ONE 16384

/* Items of the framework's wider tag lists: a get list's items carry four
 * data words (value, buffer size, length out, buffer), a set list's three.
 * The last data word holds the control data of TAG_MORE and TAG_SKIP. */
struct GetTagItem {
  uint32_t gti_Tag;
  uintptr_t gti_Data[4];
};
struct SetTagItem {
  uint32_t sti_Tag;
  uintptr_t sti_Data[3];
};

/* ------------------------------------------------------ command strings */

/* A command string is a run of items: a character is a nonzero VNUM; a
 * command is the byte 0, VNUM code, VNUM value, VNUM payload length and the
 * payload. VNUMs take 1 to 5 bytes (VNUM_MAXBYTES), SVNUMs likewise. */
#define VNUM_MAXBYTES 5
#define CMDSTRING_LEVELS 20 /* the top level and at most 19 nested ones */
#define CMDSTRING_GROWTH 256 /* first size of a level's buffer, and its least growth */

/* One open level of a command-string builder. A level's buffer always has
 * at least one free byte. */
struct CommandLevel {
  uint8_t *buffer;
  uint32_t used;
  uint32_t free;
  uint32_t code;  /* of the command the level will close into */
  uint32_t value;
};

/* The builder behind TV_BeginCommandString: levels[0] is the top level,
 * whose buffer becomes the result; depth counts the levels open above it. */
struct CommandStringBuilder {
  struct CommandLevel *current;
  struct CommandLevel levels[CMDSTRING_LEVELS];
  int16_t depth;
};

/* ------------------------------------------------------- character sets */

/* A character set maps the 256 codes of a native 8-bit text to Unicode, or,
 * for the Unicode encodings, converts through its routines. The sets of an
 * application are the nodes of its character-set list; the node's name is
 * the set's name.
 *
 * Functions that take a set by name (const char *) or a set (struct
 * CharacterSetTable *) also take a character-set number in its place, cast
 * to the pointer type with CSET_NAMENUMBER or CSET_SETNUMBER. Values below
 * CSET_NUMBERLIMIT are never addresses; of them, 8 and above name no set. */
#define CSET_CURRENT 0   /* the application's current set */
#define CSET_AMIGA 1
#define CSET_MACINTOSH 2
#define CSET_WINDOWS 3
#define CSET_UTF8 4      /* and 5 */
#define CSET_UTF16 6     /* and 7 */
#define CSET_NUMBERS 8
#define CSET_NUMBERLIMIT 0x1000
#define CSET_NAMENUMBER(n) ((const char *)(uintptr_t)(n))
#define CSET_SETNUMBER(n) ((struct CharacterSetTable *)(uintptr_t)(n))

#define CSET_NAMESIZE 64   /* name and user-interface name: 63 bytes and the zero */
#define CSET_ALIASES 5
#define CSET_BUILTINS 9    /* the sets every application has, first in its list */

/* Newline kinds. */
#define CSET_NEWLINE_CR 1
#define CSET_NEWLINE_LF 2
#define CSET_NEWLINE_CRLF 3

/* Tags of TV_GetCharacterSetAttr. */
#define CSETATTR_LibID (TAG_USER + 1)   /* int32_t library id */
#define CSETATTR_Name (TAG_USER + 2)    /* const char * */
#define CSETATTR_GUIName (TAG_USER + 3) /* const char * */
#define CSETATTR_NewLine (TAG_USER + 4) /* CSET_NEWLINE_ */
#define CSETATTR_MIBEnum (TAG_USER + 5) /* IANA character-set number, 0 none */

/* Tag of TV_SetCSetConvAttr: nonzero makes a character the set cannot hold
 * fail TV_UnicodeToNativeConv instead of being replaced. */
#define CSETCONV_Strict (TAG_USER + 1)

/* Character-set files of the CSets folder begin with this text. Their
 * values are cut to CSETFILE_VALUESIZE - 1 bytes; files larger than
 * CSETFILE_MAXSIZE bytes are passed over. */
#define CSETFILE_HEADER "APP LIBRARY CHARACTER SET"
#define CSETFILE_VALUESIZE 256
#define CSETFILE_MAXSIZE (1024 * 1024)

/* Native escapes: a code point a native set cannot hold is written as a
 * backslash and five decimal digits. */
#define CSET_ESCAPESIZE 6
#define CSET_ESCAPEMAX 99999
#define CSET_REPLACEMENT 0xFFFD /* stands for a character that cannot be carried */

/* One entry of a set's reverse table. */
struct CharacterSetNative {
  uint32_t unicode;
  uint16_t native;
};

struct CharacterSetTable;

/* A streaming conversion. The state belongs to the set's routines: the
 * byte-order mark still to write, or the byte order being read. */
struct CSetConversion {
  apphandle app;
  struct CharacterSetTable *set;
  uint16_t state;
  uint16_t strict;
};

/* The routines of the Unicode sets. A writer puts one code point into the
 * buffer and returns the bytes written; a reader takes one code point from
 * the bytes available and returns the bytes consumed; both return 0 on
 * failure. The conversion may be NULL (no marks, big-endian reading). */
typedef struct CSetConversion *(*CSetStartFunc)(apphandle app, struct CharacterSetTable *set);
typedef int32_t (*CSetEndFunc)(struct CSetConversion *conv);
typedef int32_t (*CSetToNativeFunc)(struct CSetConversion *conv, uint8_t *buffer, int32_t length, uint32_t code);
typedef int32_t (*CSetToUnicodeFunc)(struct CSetConversion *conv, const uint8_t *buffer, int32_t length, uint32_t *code);

/* The user bytes of a character-set node. */
struct CharacterSetTable {
  apphandle app;                /* the application that loaded the set */
  int32_t libid;                /* library id; 1 for the Unicode sets */
  int32_t mibenum;              /* IANA character-set number, 0 when not given */
  char name[CSET_NAMESIZE];     /* also the node's name */
  char guiname[CSET_NAMESIZE];  /* the name shown in lists */
  char *aliases[CSET_ALIASES];  /* owned texts or NULL */
  uint16_t asciicompatible;     /* 1 when codes 32 to 127 map to themselves */
  uint32_t newline;             /* CSET_NEWLINE_ */
  uint32_t table[256];          /* code point of each native code; 0 unmapped */
  uint16_t nativecount;         /* entries of natives */
  struct CharacterSetNative *natives; /* one per mapped code, by code point ascending; owned */
  CSetStartFunc starttonative;  /* routines of the Unicode sets; NULL for table sets */
  CSetToNativeFunc tonative;
  CSetEndFunc endtonative;
  CSetStartFunc starttounicode;
  CSetToUnicodeFunc tounicode;
  CSetEndFunc endtounicode;
};

/* --------------------------------------------------------- file handles */

/* Kinds of FileHandle. A handle's kind decides how its operations are done;
 * a caller never needs to know it. */
#define FH_DISK 0      /* a disk file; object is its OSFile */
#define FH_VIEW 1      /* a view into another handle; object is that parent */
#define FH_STREAM 2    /* a stream served by a stream plug-in; object is the stream */
#define FH_MHANDLE 3   /* a memory handle of the caller's */
#define FH_MEMORY 4    /* a memory block of the caller's */
#define FH_CLIPBOARD 5 /* one data flavour of the clipboard */
#define FH_KINDS 6

/* Open modes and seek modes are those of OS_OpenFileA and OS_SeekFile
 * (OSFILE_MODE_ and OSFILE_SEEK_). */

/* Tags of TV_OpenMHandleFileA and TV_OpenMemoryFileA. */
#define FHOPEN_Length (TAG_USER + 0x07)   /* the data length; 0 when absent */
#define FHOPEN_Capacity (TAG_USER + 0x08) /* memory blocks: the bytes that may be written; 0 (none) when absent */

/* Attributes of TV_GetFileHandleAttr and TV_SetFileHandleAttrA. */
#define FHATTR_App (TAG_USER + 0x01)
#define FHATTR_UserData (TAG_USER + 0x02)

/* A memory handle written past its end grows to the next multiple of this. */
#define FH_MHANDLEGROWTH 4096

/* A stream module's name: 31 bytes and the zero; longer names are refused. */
#define FH_STREAMNAMESIZE 32

struct FileHandleView {
  uint32_t start; /* the parent's position when the view was opened */
};

struct FileHandleStream {
  char module[FH_STREAMNAMESIZE];
};

/* Memory handles and memory blocks. */
struct FileHandleMemory {
  union {
    MHandle handle;   /* FH_MHANDLE */
    uint8_t *address; /* FH_MEMORY */
  };
  uint32_t capacity; /* handle: the size it was last grown to, 0 until then; block: the bytes that may be written */
  uint32_t length;   /* of the data */
  uint32_t position;
};

/* Clipboard flavours of TV_OpenClipboard. Each names a MIME type of the
 * clipboard; another type on the clipboard serves a reader when it conforms
 * (the same type in any letter case, or one of the aliases listed). The
 * program's own IFF forms have types of their own. Any other id, 17 and 18
 * among them, names no flavour. */
#define CLIPFLAVOUR_TEXT 10    /* "text/plain;charset=utf-8"; also UTF8_STRING, text/plain;charset=UTF-8 */
#define CLIPFLAVOUR_CTXT 11    /* "application/x-vellumet-ctxt": IFF FORM CTXT, the program's text */
#define CLIPFLAVOUR_TIFF 12    /* "image/tiff" */
#define CLIPFLAVOUR_ILBM 13    /* "application/x-vellumet-ilbm": IFF FORM ILBM pictures */
#define CLIPFLAVOUR_EPS 14     /* "image/x-eps"; also application/eps, image/eps */
#define CLIPFLAVOUR_ILUS 15    /* "application/x-vellumet-ilus": IFF FORM ILUS, the program's drawings */
#define CLIPFLAVOUR_RTF 16     /* "text/rtf"; also application/rtf */
#define CLIPFLAVOUR_JPEG 19    /* "image/jpeg" */
#define CLIPFLAVOUR_PNG 20     /* "image/png" */
#define CLIPFLAVOUR_PICT 21    /* "image/x-pict" */
#define CLIPFLAVOUR_HTML 22    /* "text/html" */
#define CLIPFLAVOUR_BMP 23     /* "image/bmp"; also image/x-bmp */
#define CLIPFLAVOUR_PDF 24     /* "application/pdf" */
#define CLIPFLAVOUR_MACTEXT 25 /* "text/plain;charset=macintosh": Mac Roman text */
#define CLIPFLAVOUR_UTF8 26    /* the same as CLIPFLAVOUR_TEXT */

/* A clipboard flavour: its data live in a memory handle of the handle's own,
 * written and read as FH_MHANDLE handles are; the clipboard is read when the
 * handle opens (mode OSFILE_MODE_READ) and written when it closes (any other
 * mode: OSFILE_MODE_CREATE replaces the clipboard's contents, the others add
 * the flavour to them). */
struct FileHandleClipboard {
  uint16_t flavour;
  const char *type;             /* the flavour's MIME type */
  struct FileHandleMemory data; /* the data, owned by the handle */
};

/* An open file handle: allocated by the opening function, freed by
 * TV_CloseFile. A disk handle owns its OSFile and a stream handle its
 * stream; a view owns nothing (its parent stays open while it is used);
 * memory handles and blocks stay the caller's; a clipboard handle owns its
 * data. */
struct FileHandle {
  uint16_t kind;     /* FH_ */
  uint16_t mode;     /* the open mode */
  apphandle app;     /* FHATTR_App: whose services the handle uses */
  uint32_t userdata; /* FHATTR_UserData */
  void *object;      /* the OSFile, the parent FileHandle or the stream; NULL for the other kinds */
  union {
    struct FileHandleView view;
    struct FileHandleStream stream;
    struct FileHandleMemory memory;
    struct FileHandleClipboard clipboard;
  };
};

/* Special folders: wherever a function takes a folder, it takes a path text
 * or one of these ids, negative numbers passed in place of the text. Any
 * id not listed here names no folder. A path text that begins with '~'
 * stands for the user's home folder followed by the rest of the text. */
#define TV_FOLDER(id) ((const char *)(intptr_t)(id))
#define FOLDER_NONE TV_FOLDER(0)            /* the empty path */
#define FOLDER_FILTERS TV_FOLDER(-1)        /* <resources>/Filters */
#define FOLDER_ENGINES TV_FOLDER(-2)        /* <resources>/Engines */
#define FOLDER_EFFECTS TV_FOLDER(-3)        /* <resources>/Effects */
#define FOLDER_PRINTERS TV_FOLDER(-4)       /* <resources>/Printers */
#define FOLDER_SPECIAL TV_FOLDER(-5)        /* <resources>/Special */
#define FOLDER_COLORS TV_FOLDER(-6)         /* <resources>/Colors */
#define FOLDER_CSETS TV_FOLDER(-7)          /* <resources>/CSets */
#define FOLDER_LIBRARIES TV_FOLDER(-8)      /* the application's program folder; "./" without an application */
#define FOLDER_PROFILES TV_FOLDER(-9)       /* <resources>/Profiles */
#define FOLDER_FILEICONS TV_FOLDER(-10)     /* <resources>/FileIcons */
#define FOLDER_RESOURCES TV_FOLDER(-20)     /* the resources folder itself */
#define FOLDER_APPLICATION TV_FOLDER(-21)   /* the application's program folder; "./" without an application */
#define FOLDER_MODULE TV_FOLDER(-22)        /* the program folder of the record given itself; "./" without one */
#define FOLDER_HOME TV_FOLDER(-23)          /* $HOME */
#define FOLDER_PREFERENCES TV_FOLDER(-24)   /* $XDG_CONFIG_HOME/<AppName>, by default ~/.config/<AppName> */
#define FOLDER_TEMPORARY TV_FOLDER(-25)     /* a private folder of the process (mode 0700), removed at exit */
#define FOLDER_HELP TV_FOLDER(-26)          /* <resources>/Help */
#define FOLDER_DICTIONARIES TV_FOLDER(-27)  /* <preferences>/Dictionaries */
#define FOLDER_BORDERS TV_FOLDER(-28)       /* <preferences>/Borders */
#define FOLDER_ENGINEBORDERS TV_FOLDER(-29) /* <resources>/Engines/Borders */
#define FOLDER_DEFAULTS TV_FOLDER(-30)      /* <resources>/Defaults */
#define FOLDER_USERCOLORS TV_FOLDER(-31)    /* <preferences>/Colors */
#define FOLDER_SHAREDSUPPORT TV_FOLDER(-32) /* <resources>/SharedSupport */

/* A folder resolves into a field of this size; a longer one is refused,
 * never cut (a cut path names another folder). */
#define FOLDER_PATHSIZE 512

/* The field of TV_CreatePath, TV_CreateFileName and TV_CreateFilePath; a
 * longer result is refused. */
#define TV_PATHSIZE 1024

/* Attributes of TV_GetFileNotifyAttr and TV_SetFileNotifyAttrA. */
#define FNATTR_UserData (TAG_USER + 0x01)
#define FNATTR_Path (TAG_USER + 0x02) /* read only */

/* A file watch: the user bytes of a node of the application's watch list,
 * named by the watched path, whose node user data is FNATTR_UserData. */
struct FileWatch {
  apphandle app;
  struct FileInfo info; /* as last seen */
};

/* -------------------------------------------------------------- windows */

/* Every window is a WindowHandle: a reference-counted record around one
 * host window, a node of the application's window list. Bounds (left, top,
 * width, height) are the outer frame in global screen pixels with an
 * inclusive right and bottom edge: the frame is {left, top, left + width - 1,
 * top + height - 1}. Minimum and maximum sizes and the drawing area are
 * content sizes. Host handles (windows, views, graphics contexts, regions)
 * are typed void * here: only the framework looks into them. */

struct WindowHandle;
struct DrawHandle;

/* Window kinds. */
#define WINKIND_DOCUMENT 1
#define WINKIND_REQUESTER 2
#define WINKIND_FLOATING 3
#define WINKIND_PALETTE 4
#define WINKIND_SUBREQUESTER 5

/* An inclusive rectangle: {0, 0, 9, 9} covers 10 x 10 pixels. Refresh
 * messages point to one, and so does WINATTR_ClipBounds. */
struct WinRect {
  int16_t left, top, right, bottom;
};

/* The message a window callback receives; each window holds the one under
 * delivery, refilled for every message. */
struct WinMsg {
  struct WindowHandle *window;
  uintptr_t data;      /* per type: character, key code, scroll value, click count - 1, or the address of a WinRect */
  uint16_t type;       /* WINMSG_ */
  uint16_t value;      /* per type, 0 unless the sender gives one */
  uint16_t id;         /* the control of a control event */
  int16_t x, y;        /* the mouse in the window's drawing area when the message was sent */
  uint16_t qualifiers; /* keyboard qualifier bits when the message was sent */
  uintptr_t userdata;  /* WINATTR_UserData */
};
/* A window callback answers 0 to go on, 1 or -1 to end the window's modal
 * loop; any other value is handed back to the sender. */
typedef int32_t (*TV_WinFunc)(struct WinMsg *msg);

/* Window message types. */
#define WINMSG_CLOSE 1
#define WINMSG_SIZE 2
#define WINMSG_REFRESH 3       /* data: const struct WinRect * to redraw */
#define WINMSG_ACTIVE 4
#define WINMSG_INACTIVE 5
#define WINMSG_BUTTONDOWN 6    /* data: click count - 1 */
#define WINMSG_BUTTONUP 7
#define WINMSG_BUTTON3DOWN 8
#define WINMSG_BUTTON3UP 9
#define WINMSG_BUTTON2UP 11
#define WINMSG_KEY 12
#define WINMSG_SYSKEY 13
#define WINMSG_MOUSEMOVE 14
#define WINMSG_MENU 15
#define WINMSG_CONTROL 16
#define WINMSG_DRAGABORT 17
#define WINMSG_VSCROLLTRACK 18
#define WINMSG_HSCROLLTRACK 19
#define WINMSG_VSCROLL 20
#define WINMSG_HSCROLL 21
#define WINMSG_SCROLLUP 22
#define WINMSG_SCROLLDOWN 23
#define WINMSG_SCROLLLEFT 24
#define WINMSG_SCROLLRIGHT 25
#define WINMSG_OPEN 28         /* data as for WINMSG_REFRESH, or 0 when nothing was drawn */
#define WINMSG_QUALUP 29
#define WINMSG_QUALDOWN 30
#define WINMSG_TICK 31
#define WINMSG_FOCUSIN 32
#define WINMSG_FOCUSOUT 33
#define WINMSG_DRAWCONTROL 34
#define WINMSG_DRAGOVER 35
#define WINMSG_DROP 36
#define WINMSG_BUTTON2DOWN 37
#define WINMSG_WHEELLEFT 38
#define WINMSG_WHEELRIGHT 39
#define WINMSG_WHEELUP 40
#define WINMSG_WHEELDOWN 41
#define WINMSG_RAWKEYUP 42
#define WINMSG_RAWKEYDOWN 43

/* Window attributes of TV_CreateWindowA, createwhA, TV_SetWindowAttrA and
 * TV_GetWindowAttr. Create: read from the creation tags only. */
#define WINATTR_Title (TAG_USER + 0x01)          /* UTF-8, at most WIN_TITLEMAX bytes kept */
#define WINATTR_HScroll (TAG_USER + 0x02)        /* create */
#define WINATTR_VScroll (TAG_USER + 0x03)        /* create */
#define WINATTR_CloseBox (TAG_USER + 0x04)       /* create */
#define WINATTR_SizeBox (TAG_USER + 0x05)        /* create */
#define WINATTR_MinWidth (TAG_USER + 0x06)       /* set as an outer size, kept as a content size */
#define WINATTR_MinHeight (TAG_USER + 0x07)
#define WINATTR_MaxWidth (TAG_USER + 0x08)       /* -1 no limit */
#define WINATTR_MaxHeight (TAG_USER + 0x09)
#define WINATTR_Callback (TAG_USER + 0x0A)       /* TV_WinFunc */
#define WINATTR_ShowModified (TAG_USER + 0x0C)   /* create */
#define WINATTR_Center (TAG_USER + 0x0D)
#define WINATTR_HScrollValue (TAG_USER + 0x0F)
#define WINATTR_VScrollValue (TAG_USER + 0x10)
#define WINATTR_HScrollTotal (TAG_USER + 0x11)
#define WINATTR_VScrollTotal (TAG_USER + 0x12)
#define WINATTR_HScrollVisible (TAG_USER + 0x13)
#define WINATTR_VScrollVisible (TAG_USER + 0x14)
#define WINATTR_Left (TAG_USER + 0x15)           /* placement codes WINPLACE_ */
#define WINATTR_Top (TAG_USER + 0x16)            /* below WIN_MINTOP becomes WIN_MINTOP */
#define WINATTR_Width (TAG_USER + 0x17)          /* placement codes; 0 is ignored */
#define WINATTR_Height (TAG_USER + 0x18)
#define WINATTR_Modified (TAG_USER + 0x19)
#define WINATTR_Flag100 (TAG_USER + 0x1A)
#define WINATTR_InnerWidth (TAG_USER + 0x1B)     /* the drawing area's width */
#define WINATTR_InnerHeight (TAG_USER + 0x1C)
#define WINATTR_UserPointer (TAG_USER + 0x1D)
#define WINATTR_Dragging (TAG_USER + 0x1E)
#define WINATTR_DPIX (TAG_USER + 0x1F)           /* get */
#define WINATTR_DPIY (TAG_USER + 0x20)           /* get */
#define WINATTR_Flags (TAG_USER + 0x24)          /* create: replaces the flags word; get */
#define WINATTR_Flag800 (TAG_USER + 0x25)        /* create */
#define WINATTR_Flag1000 (TAG_USER + 0x26)       /* create */
#define WINATTR_SideTitle (TAG_USER + 0x27)      /* create */
#define WINATTR_Shaded (TAG_USER + 0x28)
#define WINATTR_Pointer (TAG_USER + 0x29)        /* POINTER_ id */
#define WINATTR_ClipBounds (TAG_USER + 0x2A)     /* get while drawing: const struct WinRect * */
#define WINATTR_Focus (TAG_USER + 0x2B)
#define WINATTR_Open (TAG_USER + 0x2C)           /* set: after all other tags */
#define WINATTR_SystemWindow (TAG_USER + 0x2D)   /* get: the host window */
#define WINATTR_BottomPanel (TAG_USER + 0x2E)    /* create: requester id */
#define WINATTR_SidePanel (TAG_USER + 0x2F)      /* create: requester id */
#define WINATTR_UserData (TAG_USER + 0x30)       /* copied into every WinMsg */
#define WINATTR_App (TAG_USER + 0x31)            /* get */
#define WINATTR_DrawHandle (TAG_USER + 0x33)     /* get */
#define WINATTR_DragSource (TAG_USER + 0x34)     /* set: stored */
#define WINATTR_DragSource2 (TAG_USER + 0x35)
#define WINATTR_DropTarget (TAG_USER + 0x36)
#define WINATTR_DropTarget2 (TAG_USER + 0x37)
#define WINATTR_ControlTree (TAG_USER + 0x38)    /* create, set: the main control tree */
#define WINATTR_HelpRef (TAG_USER + 0x39)        /* text, copied */
#define WINATTR_InnerMinWidth (TAG_USER + 0x3A)  /* set: content sizes, stored as given */
#define WINATTR_InnerMinHeight (TAG_USER + 0x3B)
#define WINATTR_InnerMaxWidth (TAG_USER + 0x3C)
#define WINATTR_InnerMaxHeight (TAG_USER + 0x3D)
#define WINATTR_RequesterId (TAG_USER + 0x3E)
#define WINATTR_SheetParent (TAG_USER + 0x44)    /* struct WindowHandle * a requester opens on as a sheet */
#define WINATTR_FocusControl (TAG_USER + 0x45)
#define WINATTR_TopBar (TAG_USER + 0x46)         /* create, set: requester id of the top bar */

/* Bits of WindowHandle.flags. */
#define WINFLAG_HSCROLL 0x0002
#define WINFLAG_VSCROLL 0x0004
#define WINFLAG_CLOSEBOX 0x0008
#define WINFLAG_SIZEBOX 0x0010
#define WINFLAG_SHOWMODIFIED 0x0020
#define WINFLAG_CENTER 0x0040
#define WINFLAG_MODIFIED 0x0080
#define WINFLAG_FLAG100 0x0100
#define WINFLAG_DRAGGING 0x0200
#define WINFLAG_FLAG800 0x0800
#define WINFLAG_FLAG1000 0x1000
#define WINFLAG_SIDETITLE 0x2000
#define WINFLAG_SHADED 0x4000

/* Bits of WindowHandle.state. */
#define WINSTATE_BUSY 0x001        /* a callback runs or the window is being adjusted: host notifications are not reported */
#define WINSTATE_REFRESHING 0x004  /* a refresh message is being delivered */
#define WINSTATE_DOREQUESTER 0x010 /* TV_DoRequester runs its modal loop for the window */
#define WINSTATE_CLOSED 0x020      /* not shown; set at creation */
#define WINSTATE_OPENPENDING 0x040 /* the next draw, or the end of opening, sends WINMSG_OPEN */
#define WINSTATE_SHOWING 0x400     /* the host is showing the window */

/* Placement codes of WINATTR_Left, WINATTR_Width and WINATTR_Height; any
 * other negative value is an offset from the right or bottom edge. */
#define WINPLACE_DEFAULT (-1)
#define WINPLACE_RIGHT (-2)        /* WINATTR_Left only */
#define WINPLACE_FREE (-3)         /* the free area beside docked windows */

#define WIN_MINTOP 22              /* no window's top goes above the menu bar */
#define WIN_TITLEMAX 254           /* bytes of a title; a longer one is cut after its last whole UTF-8 character */
#define WIN_TITLESIZE 258
#define WIN_SCROLLBARSIZE 16

/* Draw modes of TV_SetDrawMode. */
#define DRAWMODE_NORMAL 1
#define DRAWMODE_MULTIPLY 2
#define DRAWMODE_INVERT 3

/* The symbolic pens begin-draw sets, and the value of a mode or pen field
 * not yet applied to the context. */
#define DRAWPEN_BACKGROUND 0x1000000u /* white */
#define DRAWPEN_FOREGROUND 0x2000000u /* black */
#define DRAW_UNAPPLIED 0xFFFFFFFFu

/* Attributes of TV_GetDrawAttr. */
#define DRAWATTR_Width (TAG_USER + 0x03)
#define DRAWATTR_Height (TAG_USER + 0x04)

/* The drawing state of one drawing area: a window's own or a drawing
 * control's. Drawing happens only inside the area's draw cycle, which the
 * host runs after the area was damaged: the context is present only then.
 * The clip area is a host region in the area's coordinates, NULL for no
 * clipping; the clip stack holds one saved region (or NULL) per open
 * bracket. */
struct DrawHandle {
  apphandle app;
  void *font;                  /* current font */
  struct WindowHandle *window; /* the window the area belongs to */
  void *ownercontrol;          /* the drawing control whose area this is; NULL for a window's own */
  uint16_t drawing;            /* 1 between the first begin and the last end of a draw cycle */
  int16_t drawmode;            /* DRAWMODE_; -1 not yet applied */
  int16_t penx, peny;          /* pen position */
  struct Stack *clipstack;     /* saved clip areas, made on first use */
  int32_t nesting;             /* open brackets */
  void *view;                  /* the host view of the drawing area */
  void *cliparea;              /* the clip region; NULL none */
  void *context;               /* the host graphics context (cairo), during a draw cycle only */
  int16_t originx, originy;    /* where coordinate 0, 0 lies in the view; 0, 0 for windows */
  int16_t width, height;       /* of the drawing area */
  uint32_t forepen;            /* DRAW_UNAPPLIED until set */
  uint32_t backpen;
  uint16_t hasfocus;           /* 1 while the area has keyboard focus */
  float forecolor[4];          /* red, green, blue, alpha of the fore pen */
  void *fillpattern;           /* the host fill pattern, or NULL */
  int32_t contextsaves;        /* graphics states saved by open brackets, restored by their ends */
};

/* A remembered window position: the user bytes of a node of the
 * application's window positions, found by the requester description. */
struct WindowPosition {
  const void *requester;
  int32_t left, top, width, height;
};

/* A requester running modally: the user bytes of a node of the root
 * application's modal list, innermost last. */
struct ModalRecord {
  uint16_t active;             /* 1 for the last record of the list */
  void *hostwindow;
  struct WindowHandle *window;
  struct WindowHandle *sheetparent;
};

struct WindowHandle {
  apphandle app;
  void *resources;                  /* RsrcHandle the window's panels are read from */
  struct WindowHandle *sheetparent; /* WINATTR_SheetParent */
  uint16_t references;              /* 1 at creation */
  uint16_t topbarid, bottompanelid, sidepanelid; /* requester ids of the panels, 0 none */
  uint16_t requesterid;             /* WINATTR_RequesterId */
  void *hostwindow;                 /* the host window */
  void *hscroll, *vscroll;          /* host scroll bars at the bottom and right edges, or NULL */
  struct WindowHandle *sheetbelow;  /* the window this sheet is stacked on */
  struct WindowHandle *sheetabove;  /* the sheet stacked on this window */
  void *rootview;                   /* what holds the window's controls: the host window */
  uint16_t inmodalloop;             /* nonzero once a modal event loop ran for the window */
  struct DrawHandle draw;           /* the drawing state of the window's drawing area; draw.view is its host view */
  uint16_t spacingtable;            /* the layout groups' spacing table: 0 the requesters' one, 1 the one after it */
  const void *requesterdesc;        /* requester description the window was built from; key of its remembered position */
  void *maintree;                   /* control trees (CtrlHandle) */
  void *lenttree;                   /* a sub-requester's tree lent to a parent or tab control */
  void *topbartree, *bottompaneltree, *sidepaneltree;
  TV_WinFunc callback;
  struct WinMsg message;            /* the message under delivery */
  uint32_t flags;                   /* WINFLAG_ */
  uint32_t state;                   /* WINSTATE_ */
  uint32_t dragsource[2];
  uint32_t droptarget[2];
  uint32_t waitcount;               /* nesting of the wait state: only refresh messages get through */
  uintptr_t userpointer;            /* WINATTR_UserPointer */
  uintptr_t userdata;               /* WINATTR_UserData */
  int32_t requesterx, requestery;
  uint16_t mousebuttons;            /* button held during the current press, 0 none */
  int16_t mousex, mousey;           /* the last mouse position */
  int32_t htotal, hvisible, hvalue; /* horizontal scroll range: document size, visible part, position */
  int32_t vtotal, vvisible, vvalue;
  int32_t left, top, width, height; /* requested or last known outer bounds, placement codes included */
  int32_t lastwidth, lastheight;    /* last outer size the host reported */
  int32_t minwidth, minheight;      /* content minimum, 60 at creation */
  int32_t maxwidth, maxheight;      /* content maximum, -1 no limit */
  uint16_t pointer;                 /* POINTER_ id shown over the window */
  uint16_t kind;                    /* WINKIND_ */
  struct WinRect clipbounds;        /* what WINATTR_ClipBounds answers */
  char title[WIN_TITLESIZE];
  char *helpref;                    /* WINATTR_HelpRef, owned */
};

/* ------------------------------------------------- view classes and screens */

/* The toolkit's own view classes. */
#define VIEWCLASS_LAYOUT 0
#define VIEWCLASS_DRAWING 1
#define VIEWCLASS_LISTVIEW 2
#define VIEWCLASS_COUNT 3
#define VIEWCLASS_IDSIZE 256 /* a class identifier: 255 bytes and the zero */

/* The registered classes and the parking window of an application
 * (AppRecord.viewclasses). Host views are made in the hidden parking window
 * and moved into their window when they are attached. */
struct ViewClasses {
  char identifiers[VIEWCLASS_COUNT][VIEWCLASS_IDSIZE];
  uint16_t registered[VIEWCLASS_COUNT];
  void *parkingwindow;
};

/* Data of a drawing view (setdrawingviewdata, getdrawingviewdata). */
#define VIEWDATA_DRAWHANDLE 0x44727748u /* "DrwH": struct DrawHandle *, pointer-sized */
#define VIEWDATA_FRAMESTYLE 0x44727742u /* "DrwB": uint16_t, VIEWFRAME_ */

/* Frame styles of a drawing view. */
#define VIEWFRAME_NONE 1
#define VIEWFRAME_BEVEL 2          /* and 8: drawn active, content inset 2 */
#define VIEWFRAME_BEVELINACTIVE 3  /* and 7: drawn inactive, content inset 2 */
#define VIEWFRAME_LIST 4           /* and 5, 6: list-box frame, content inset 1 */

/* The focus part of a drawing area. */
#define VIEW_FOCUSPART 173

/* Statuses of the view functions. */
#define VIEWSTATUS_OK 0
#define VIEWSTATUS_NOMEMORY (-108)
#define VIEWSTATUS_PARAMETER (-50)
#define VIEWSTATUS_NOTFOUND (-30585)      /* no DrawHandle, or no graphics context */
#define VIEWSTATUS_SIZEMISMATCH (-30618)  /* view data of the wrong size */
#define VIEWSTATUS_NOTSUPPORTED (-30583)  /* view data of another tag */

/* ------------------------------------------------------------ IFF writer */

/* Four-character codes with the first character in the top byte; a PUNK's
 * identifier has two. */
#define IFF_ID(a, b, c, d) \
  (((uint32_t)(uint8_t)(a) << 24) | ((uint32_t)(uint8_t)(b) << 16) | ((uint32_t)(uint8_t)(c) << 8) | (uint32_t)(uint8_t)(d))
#define IFF_PUNKID(a, b) ((uint16_t)(((uint8_t)(a) << 8) | (uint8_t)(b)))

/* Kinds of part. */
#define IFFPART_ROOT 0 /* the whole file */
#define IFFPART_FORM 1
#define IFFPART_LIST 2
#define IFFPART_CHUNK 5
#define IFFPART_PUNK 6 /* 2-byte identifier and 2-byte size */

/* The largest size a PUNK can record; a longer one is refused. */
#define IFF_PUNKMAXSIZE 0xFFFF

/* An open part: where its data begin in the file and how many bytes it
 * counts so far. */
struct IFFPart {
  uint16_t kind; /* IFFPART_ */
  uint32_t start;
  uint32_t size;
};

/* The writer works on the caller's handle from its position 0 on; a writer
 * nested inside another format is given a view. The handle must be
 * seekable: each size is written back when its part ends. */
struct IFFWriter {
  apphandle app;
  struct Stack *parts; /* IFFPart items, the root at the bottom */
  struct FileHandle *file;
};

/* ---------------------------------------------------------------- stacks */

/* A stack of fixed-size items copied in and out by value. Its buffer grows
 * by STACK_GROWTH items when full and may move then: pointers into the
 * stack are good only until the next push. */
#define STACK_GROWTH 64

struct Stack {
  apphandle app;
  uint8_t *buffer;
  uint8_t *next;       /* the next free place */
  uint8_t *current;    /* the top item; NULL when empty */
  uint32_t count;      /* items */
  uint32_t itemsize;
  uint32_t buffersize; /* bytes */
  uint32_t used;       /* bytes */
  uint32_t free;       /* places */
};

/* ------------------------------------------------------------ resources */

/* A resource file (".rsc") is read once into an RsrcHandle: menu bars,
 * requester descriptions, string tables per language and icons. Every
 * record is the user part of a framework list node, allocated zero-filled;
 * a record owns its children and the blocks it points to. The destroy_
 * functions free a record that is no longer in a list. */

/* Language codes: four characters, the first in the top byte; a two-letter
 * language has two zero bytes below its letters. */
#define RSRC_LANG_ENUS 0x656E5553u /* "enUS", every handle's default language */
#define RSRC_LANG_ENGB 0x656E4742u
#define RSRC_LANG_DE 0x64650000u
#define RSRC_LANG_FR 0x46520000u
#define RSRC_LANG_ES 0x53500000u
#define RSRC_LANG_IT 0x49540000u
#define RSRC_LANG_PL 0x504C0000u
#define RSRC_LANG_SR 0x73720000u
#define RSRC_LANG_SL 0x736C0000u
#define RSRC_LANGTEXTSIZE 6 /* a language text ("en_US") and its zero */

/* Kinds of RSRC_GetRsrc. */
#define RSRC_KIND_ICON 1        /* struct RsrcIcon */
#define RSRC_KIND_MENUBAR 2     /* struct RsrcMenuBar */
#define RSRC_KIND_REQUESTER 3   /* struct RsrcRequester */
#define RSRC_KIND_STRINGTABLE 4 /* struct RsrcStringCache of the handle's language */

/* String tables with a meaning of their own. */
#define RSRC_TABLE_AUTO 100     /* the texts of menu and requester lines, numbered as met */
#define RSRC_TABLE_FRAMEWORK 101 /* the framework's messages (TalvenorApp.rsc) */
#define RSRC_TABLE_LANGUAGES 110 /* "language text,name" entries (TalvenorApp.rsc) */

/* Sizes. Every write into the fixed buffers is bounded: a longer word is
 * cut and the rest of it passed over. */
#define RSRC_PATHSIZE 256       /* path of a handle: 255 bytes and the zero; longer paths are refused */
#define RSRC_KEYSIZE 1024       /* key part of a word: 1,023 bytes */
#define RSRC_VALUESIZE 4096     /* value part of a word: 4,095 bytes */
#define RSRC_LOCALISESIZE 1024  /* native copy of a string: 1,023 bytes, cut after a whole character */
#define RSRC_ICONMAXSIDE 1024   /* widest and tallest icon image, in pixels */
#define RSRC_MAXNESTING 64      /* layout groups inside one another; deeper ones are passed over */
#define RSRC_NAMEMAX 255        /* language display names (table 110) */
#define RSRC_FRAMEWORKFILE "TalvenorApp.rsc"

/* What the framework's own file holds besides its string tables 101 and
 * 110: the requesters 100 (progress), 101 (choosing a plug-in) and 103
 * (screen resolution), the alert icons 112 (error), 113 (warning), 114
 * (note) and 115 (question), and the built-in pointer images as icons
 * RSRC_POINTERICONS + the pointer id (POINTER_), 16 by 16. */
#define RSRC_POINTERICONS 1000

/* Platform words of menu and icon lines. A line is used here when its mask
 * is 0 or holds RSRC_PLATFORM_HERE. */
#define RSRC_PLATFORM_WIN 0x1
#define RSRC_PLATFORM_GTK 0x2
#define RSRC_PLATFORM_MUI 0x4
#define RSRC_PLATFORM_OSX 0x8
#define RSRC_PLATFORM_HERE RSRC_PLATFORM_GTK

/* String contexts of table 100: kind * 16 + type. */
#define RSRC_CONTEXT_MENU 1
#define RSRC_CONTEXT_REQUESTER 2
#define RSRC_CONTEXT_LABEL 1
#define RSRC_CONTEXT_STRING 2
#define RSRC_CONTEXT_HINT 3

/* Menu nodes. */
#define RSRCMENU_TITLE 1
#define RSRCMENU_ITEM 2
#define RSRCMENU_SUBMENU 3   /* an item with a list of sub-items */
#define RSRCMENU_CHECK 0x1   /* flags */
#define RSRCMENU_RADIO 0x2
#define RSRCKEY_ALT 0x1      /* modifiers */
#define RSRCKEY_SHIFT 0x2
#define RSRCKEY_CONTROL 0x4
#define RSRCKEY_MENU 0x20

/* Requester flags. */
#define RSRCREQ_CENTER 0x0001
#define RSRCREQ_SIZE 0x0002
#define RSRCREQ_CLOSE 0x0004
#define RSRCREQ_MODIFIED 0x0008
#define RSRCREQ_NOTITLE 0x0020
#define RSRCREQ_PALETTESTYLE 0x0080
#define RSRCREQ_MINIDRAGBAR 0x0100
#define RSRCREQ_PALETTE 0x0200
#define RSRCREQ_SMALL 0x0400
#define RSRCREQ_TIGHT 0x0800
#define RSRCREQ_TIGHTEST 0x1000

/* Control kinds of requester descriptions. */
#define RSRCCTRL_BUTTON 1
#define RSRCCTRL_TOGGLE 2
#define RSRCCTRL_STRING 3
#define RSRCCTRL_CHECKBOX 4
#define RSRCCTRL_POPUP 6
#define RSRCCTRL_LISTVIEW 8
#define RSRCCTRL_THERM 9
#define RSRCCTRL_SLIDER 11
#define RSRCCTRL_ARROW 12
#define RSRCCTRL_MULTILINE 13
#define RSRCCTRL_TAB 17
#define RSRCCTRL_DISPLAY 18
#define RSRCCTRL_DRAWING 19
#define RSRCCTRL_FONTPOPUP 20
#define RSRCCTRL_FONTLIST 21
#define RSRCCTRL_FLYOUT 22
#define RSRCCTRL_MINIMENU 23
#define RSRCCTRL_GROUP 25
#define RSRCCTRL_HBOX 26
#define RSRCCTRL_VBOX 27
#define RSRCCTRL_GRID 28
#define RSRCCTRL_BGROUP 29
#define RSRCCTRL_HELP 30
#define RSRCCTRL_SPACE 31

/* Control flags. */
#define RSRCCTRLF_READONLY 0x0004
#define RSRCCTRLF_ISCANCEL 0x0008
#define RSRCCTRLF_ISOK 0x0010
#define RSRCCTRLF_LEAVEROOM 0x0100
#define RSRCCTRLF_SIZEX 0x0400
#define RSRCCTRLF_SIZEY 0x0800
#define RSRCCTRLF_MULTISELECT 0x2000 /* list views; ROUND on buttons */
#define RSRCCTRLF_ROUND 0x2000
#define RSRCCTRLF_SMALL 0x4000
#define RSRCCTRLF_IGNORECONTENTSIZE 0x8000 /* list views; NOBORDER on buttons */
#define RSRCCTRLF_NOBORDER 0x8000

/* Label positions, 1 to 15, in the order of their words LABEL_LEFT,
 * LABEL_RIGHT, LABEL_ABOVE, LABEL_ABOVELEFT, LABEL_ABOVERIGHT, LABEL_BELOW,
 * LABEL_BELOWLEFT, LABEL_BELOWRIGHT, LABEL_CENTER, LABEL_CENTERLEFT,
 * LABEL_CENTERRIGHT, LABEL_LEFTABOVE, LABEL_LEFTBELOW, LABEL_RIGHTABOVE,
 * LABEL_RIGHTBELOW. */
#define RSRCLABEL_LEFT 1
#define RSRCLABEL_ABOVELEFT 4
#define RSRCLABEL_CENTER 9
#define RSRCLABEL_LEFTABOVE 12

/* Group flags (data of HBOX, VBOX, GRID, BGROUP) and frames. */
#define RSRCGROUP_NOMARGIN 0x0001
#define RSRCGROUP_HIGHLIGHT 0x8000
#define RSRCFRAME_NONE 1
#define RSRCFRAME_RAISED 2
#define RSRCFRAME_RECESSED 3

/* Tags of TV_GetIconItemAttr. */
#define ICONITEMATTR_Width (TAG_USER + 1)
#define ICONITEMATTR_Height (TAG_USER + 2)
#define ICONITEMATTR_Pixels (TAG_USER + 3)

/* Tags of TV_GetLocaleAttr. */
#define LOCALEATTR_LocalName (TAG_USER + 1)
#define LOCALEATTR_NativeName (TAG_USER + 2)
#define LOCALEATTR_Code (TAG_USER + 3)

/* Tags of TV_GetStringTableAH. */
#define STRTABLE_Name (TAG_USER + 0x01)   /* base name of the resource file, no extension */
#define STRTABLE_Folder (TAG_USER + 0x28) /* special folder id or folder path */

/* Init tag of initapprsrc (the tag list of TV_AppInitA and TV_ModuleInitA):
 * a value whose low 16 bits are 0 means the record reads no resource file
 * of its own. */
#define RSRCINIT_OwnFile (TAG_USER + 0x45)

/* Theme images are read and written by bitmap filters through a host
 * function table of the framework's (themeiconmodfunctbl), whose entries
 * have these ids and shapes. The object is the caller's bitmap, handed back
 * unchanged; rows are numbered from 0 at the top, columns from the left. */
#define HOSTFUNC_SetBitmapAttr 15   /* void (object, tags) */
#define HOSTFUNC_GetBitmapAttr 16   /* void (object, tags): each tag's data is a uint16_t * */
#define HOSTFUNC_NewBitmap 53       /* object or NULL (object, width, height, depth, tags) */
#define HOSTFUNC_FreeBitmap 54      /* void (object) */
#define HOSTFUNC_WriteBitmapRow 57  /* int32_t (object, column, row, count, const uint32_t *words ARGB) */
#define HOSTFUNC_ReadBitmapRow 58   /* int32_t (object, column, row, count, uint32_t *words ARGB) */
#define HOSTFUNC_ReadBitmapRowA 89  /* int32_t (object, column, row, count, uint8_t *bytes A R G B) */
#define HOSTFUNC_WriteBitmapRowA 90 /* int32_t (object, column, row, count, const uint8_t *bytes) */
typedef void (*TV_HostBitmapAttrFunc)(void *object, const struct TagItem *tags);
typedef void *(*TV_HostNewBitmapFunc)(void *object, uint32_t width, uint32_t height, uint32_t depth, const struct TagItem *tags);
typedef void (*TV_HostFreeBitmapFunc)(void *object);
typedef int32_t (*TV_HostBitmapRowFunc)(void *object, uint32_t column, uint32_t row, uint32_t count, void *data);

/* The table itself, ended by id 0. */
TVAPPAPI const struct ModuleFunction themeiconmodfunctbl[];

/* Bitmap attribute tags of those functions. */
#define BMATTR_ColorModel (TAG_USER + 0x79)    /* BMCOLOR_RGB */
#define BMATTR_ResolutionX (TAG_USER + 0x7A)
#define BMATTR_ResolutionY (TAG_USER + 0x7B)
#define BMATTR_Width (TAG_USER + 0x7C)
#define BMATTR_Height (TAG_USER + 0x7D)
#define BMATTR_BitsPerPixel (TAG_USER + 0x7E)
#define BMATTR_BitsPerComponent (TAG_USER + 0xA4)
#define BMATTR_ColorSpace (TAG_USER + 0xA5)    /* BMCOLOR_RGB */
#define BMATTR_KeepAlpha (TAG_USER + 0xDC)     /* 1 when the alpha bytes count */
#define BMATTR_Components (TAG_USER + 0xDD)    /* per pixel */
#define BMCOLOR_RGB 3

/* One loaded resource file. */
struct RsrcHandle {
  apphandle app;               /* serves every allocation of the handle; may be NULL */
  uint32_t language;           /* of the overlay applied last; RSRC_LANG_ENUS before any */
  uint32_t defaultlanguage;    /* RSRC_LANG_ENUS: the file itself is parsed under it */
  struct List *requesters;     /* struct RsrcRequester */
  struct List *menubars;       /* struct RsrcMenuBar */
  struct List *stringtables;   /* struct RsrcStringTable */
  struct List *stringcaches;   /* struct RsrcStringCache, built by the look-up */
  struct List *icons;          /* struct RsrcIcon */
  char path[RSRC_PATHSIZE];
  char *text;                  /* the file being parsed, zero-ended; NULL outside parsing */
};

/* One MENU line. */
struct RsrcMenuBar {
  uint16_t id;
  struct List *nodes; /* struct RsrcMenuNode: titles, and items written before the first title */
};

/* One MTITLE, MITEM or MSUB line. */
struct RsrcMenuNode {
  uint16_t id;         /* 0 for a separator */
  uint16_t type;       /* RSRCMENU_TITLE, _ITEM, _SUBMENU */
  uint16_t label;      /* string id in table 100; 0 for a separator */
  uint16_t hint;       /* string id in table 100, or 0 */
  uint16_t flags;      /* RSRCMENU_CHECK, RSRCMENU_RADIO */
  uint16_t modifiers;  /* RSRCKEY_ */
  int16_t key;         /* the key character as a signed byte; 0 none */
  struct List *children; /* struct RsrcMenuNode, or NULL until the first child */
};

/* One STRINGTABLE line (table 100 is made by every parse). */
struct RsrcStringTable {
  uint16_t id;
  struct List *languages; /* struct RsrcStringLanguage */
};

struct RsrcStringLanguage {
  uint32_t language;
  uint32_t reserved;
  struct List *strings; /* struct RsrcString, ids unique */
};

struct RsrcString {
  uint16_t id;
  uint16_t context;     /* kind * 16 + type for the texts of table 100, else 0 */
  uint16_t numbers[4];  /* menu: bar, title, item, sub-item; requester: requester, control, list item, 0 */
  char *text;           /* UTF-8, escapes resolved */
  char *native;         /* in the application's character set, made by the look-up; or NULL */
};

/* A string table as seen in one language: the default-language strings,
 * each replaced by the overlay's string of the same id, sorted by id. The
 * entries point into the handle's strings. */
struct RsrcStringCache {
  uint16_t id;
  uint32_t language;
  uint16_t count;
  uint16_t localise;    /* 1 while the native copies still have to be made */
  struct RsrcString **entries;
};

/* One REQUESTER line and its control lines. */
struct RsrcRequester {
  uint16_t id;
  uint16_t flags;   /* RSRCREQ_ */
  uint16_t title;   /* string id in table 100 */
  uint16_t hint;    /* string id in table 100, or 0 */
  uint16_t width;
  uint16_t height;
  struct RsrcControl *root; /* or NULL */
};

/* One control line. The data block holds 16-bit values by kind:
 *   HBOX VBOX GRID BGROUP   group flags
 *   GROUP                   frame
 *   TAB POPUP FLYOUT MINIMENU  none, or after a LIST the item ids and a 0
 *   STRING MULTILINE        maximum characters, initial text id, width, height
 *   DRAWING                 scroll bars (0, 1 horizontal, 2 vertical), frame, width, height
 *   DISPLAY                 width, height, alignment (1 left .. 4 justified), frame, text
 *   LISTVIEW                width, height, item ids, 0
 *   FONTLIST SPACE          width, height
 *   SLIDER                  orientation (1 horizontal, 2 vertical), minimum, maximum
 *   ARROW                   style (5 up-down, 6 left-right, 7 angle, 8 reversed up-down)
 *   HELP                    label mode (1 LABEL, 2 NOLABEL), help text id
 *   BUTTON TOGGLE           width
 * A label, a DISPLAY text or an item id is a string id of table 100 when
 * positive and minus an icon id when negative. */
struct RsrcControl {
  uint16_t id;
  uint16_t kind;       /* RSRCCTRL_ */
  uint16_t flags;      /* RSRCCTRLF_ */
  int16_t left, top, right, bottom; /* grid cell */
  int16_t label;
  uint16_t labelpos;   /* 1 to 15 */
  uint16_t hint;       /* string id in table 100, or 0 */
  uint16_t *data;      /* owned, or NULL */
  uint16_t datacount;  /* 16-bit values in data */
  struct List *children; /* struct RsrcControl for layout groups, or NULL */
};

/* One ICON line. */
struct RsrcIcon {
  uint16_t id;
  struct List *images; /* struct RsrcIconImage */
};

/* One image of an icon: R, G, B, A bytes per pixel, rows from the top,
 * alpha 255 opaque. The pixels follow the record in the same node. */
struct RsrcIconImage {
  uint16_t kind;       /* 1 */
  uint16_t depth;      /* 1, 2, 4, 8, 12, 24, or 24 or 32 from a theme */
  uint16_t width, height;
  uint16_t xres, yres; /* 72 unless a theme image sets them */
  uint8_t *pixels;
};

/* The state of one parse pass over one file. */
struct RsrcParser {
  struct RsrcHandle *handle;
  uint32_t language;                       /* under which the texts are stored */
  struct RsrcStringLanguage *autostrings;  /* table 100 in that language */
  struct RsrcStringLanguage *stringlanguage; /* what STRINGITEM lines fill, or NULL */
  struct RsrcMenuBar *menubar;
  struct RsrcMenuNode *title, *item, *subitem;
  struct RsrcRequester *requester;
  struct RsrcControl *control;             /* the most recent control line's control */
  struct RsrcIcon *icon;
  uint8_t *mask;                           /* pending icon mask, maskwidth x maskheight bytes of 0 or 255 */
  uint16_t maskwidth, maskheight;
  uint16_t contextkind, contexttype;       /* STRING and CONTEXT lines */
  uint16_t contextnumbers[4];
  uint16_t nextstringid;                   /* next automatic id of table 100 */
  uint16_t nesting;                        /* layout groups open */
  uint16_t groupend;                       /* 1 when a LIST block ended its group with END */
  const char *linestart;
  const char *countedto;                   /* line numbers of the debug lines */
  uint32_t countedlines;
  struct RsrcStringIndex *stringindex;     /* the ids each language holds, kept by parsersrcfile; NULL: the lists are searched */
  char key[RSRC_KEYSIZE];
  char value[RSRC_VALUESIZE];
};

/* The bitmap object a bitmap filter reads a theme image into or writes one
 * from, through themeiconmodfunctbl. */
struct ThemeIconBitmap {
  struct RsrcHandle *handle;
  uint16_t iconid;
  uint16_t keepalpha;          /* 1 when the image's alpha bytes count */
  struct RsrcIconImage *image; /* or NULL */
};

#include "TalvenorApp_protos.h"

#ifdef __cplusplus
#define TV_CreateNode(app, size, ...) (TV_CreateNode)(app, size, TV_TAGWORDS(__VA_ARGS__))
#define TV_SetNodeAttr(node, ...) (TV_SetNodeAttr)(node, TV_TAGWORDS(__VA_ARGS__))
#define TV_CreateList(app, ...) (TV_CreateList)(app, TV_TAGWORDS(__VA_ARGS__))
#define TV_SetListAttr(list, ...) (TV_SetListAttr)(list, TV_TAGWORDS(__VA_ARGS__))
#define TV_SetAppAttr(app, ...) (TV_SetAppAttr)(app, TV_TAGWORDS(__VA_ARGS__))
#define TV_OpenModule(app, type, subtypes, ...) (TV_OpenModule)(app, type, subtypes, TV_TAGWORDS(__VA_ARGS__))
#define TV_DoModule(modules, command, subtypes, object, ...) (TV_DoModule)(modules, command, subtypes, object, TV_TAGWORDS(__VA_ARGS__))

#define TV_AppInit(argc, argv, ...) (TV_AppInit)(argc, argv, TV_TAGWORDS(__VA_ARGS__))
#define TV_ModuleInit(app, ...) (TV_ModuleInit)(app, TV_TAGWORDS(__VA_ARGS__))
#define TV_SetCSetConvAttr(conv, ...) (TV_SetCSetConvAttr)(conv, TV_TAGWORDS(__VA_ARGS__))
#define TV_GetStringTable(array, count, table, ...) (TV_GetStringTable)(array, count, table, TV_TAGWORDS(__VA_ARGS__))
#define TV_OpenFile(app, path, mode, ...) (TV_OpenFile)(app, path, mode, TV_TAGWORDS(__VA_ARGS__))
#define TV_OpenStream(app, name, mode, file, ...) (TV_OpenStream)(app, name, mode, file, TV_TAGWORDS(__VA_ARGS__))
#define TV_OpenMHandleFile(app, handle, mode, ...) (TV_OpenMHandleFile)(app, handle, mode, TV_TAGWORDS(__VA_ARGS__))
#define TV_OpenMemoryFile(app, address, mode, ...) (TV_OpenMemoryFile)(app, address, mode, TV_TAGWORDS(__VA_ARGS__))
#define TV_SetFileHandleAttr(file, ...) (TV_SetFileHandleAttr)(file, TV_TAGWORDS(__VA_ARGS__))
#define TV_StartFileNotify(app, path, userdata, ...) (TV_StartFileNotify)(app, path, userdata, TV_TAGWORDS(__VA_ARGS__))
#define TV_SetFileNotifyAttr(watch, ...) (TV_SetFileNotifyAttr)(watch, TV_TAGWORDS(__VA_ARGS__))
#define TV_CreateWindow(app, ...) (TV_CreateWindow)(app, TV_TAGWORDS(__VA_ARGS__))
#define createwh(app, resources, kind, ...) (createwh)(app, resources, kind, TV_TAGWORDS(__VA_ARGS__))
#define TV_SetWindowAttr(window, ...) (TV_SetWindowAttr)(window, TV_TAGWORDS(__VA_ARGS__))
#define TV_SetDrawAttr(draw, ...) (TV_SetDrawAttr)(draw, TV_TAGWORDS(__VA_ARGS__))
#define TV_OpenScreen(app, ...) (TV_OpenScreen)(app, TV_TAGWORDS(__VA_ARGS__))
#define TV_SetScreenAttr(screen, ...) (TV_SetScreenAttr)(screen, TV_TAGWORDS(__VA_ARGS__))
#endif

#endif
