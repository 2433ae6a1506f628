/* TalvenorApp_record.h: the framework's application record: types and constants.
 * Include TalvenorApp.h rather than this file. */
#ifndef TALVENOR_APP_RECORD_H
#define TALVENOR_APP_RECORD_H

#include "TalvenorApp_base.h"

/* Attribute tags of TV_SetAppAttrA and TV_GetAppAttr. */
#define APPATTR_Name (TAG_USER + 0x01)         /* node name; NULL sets "Untitled" */
#define APPATTR_Author (TAG_USER + 0x02)       /* text, APPTEXT_AUTHOR */
#define APPATTR_Version (TAG_USER + 0x03)      /* text, APPTEXT_VERSION */
#define APPATTR_Copyright (TAG_USER + 0x04)    /* text, APPTEXT_COPYRIGHT */
#define APPATTR_Date (TAG_USER + 0x05)         /* text, APPTEXT_DATE */
#define APPATTR_ScreenWidth (TAG_USER + 0x06)  /* read only */
#define APPATTR_ScreenHeight (TAG_USER + 0x07) /* read only */
#define APPATTR_ScreenDepth (TAG_USER + 0x08)  /* read only */
#define APPATTR_ScreenValue (TAG_USER + 0x09)  /* read only, 2 */
#define APPATTR_ScreenText (TAG_USER + 0x0A)   /* read only, empty */
#define APPATTR_ScreenFlag (TAG_USER + 0x0B)   /* read only, 1 */
#define APPATTR_UserData (TAG_USER + 0x0C)     /* node user data */
#define APPATTR_ResolutionX (TAG_USER + 0x0D)  /* dots per inch */
#define APPATTR_ResolutionY (TAG_USER + 0x0E)
#define APPATTR_RecordMacro (TAG_USER + 0x0F) /* reads 1 while recording */
#define APPATTR_Quit (TAG_USER + 0x10)        /* reads APPFLAG_QUIT while set */
#define APPATTR_ArgKeywords (TAG_USER + 0x12) /* NULL-ended array of upper-case keys; write only */
#define APPATTR_ArgDefaults (TAG_USER + 0x13) /* const struct AppArgDefault *; read by start-up only */
#define APPATTR_MacroTable (TAG_USER + 0x14)  /* struct MacroCommand array, sorted when set */
#define APPATTR_Callback (TAG_USER + 0x15)    /* TV_AppFunc */
#define APPATTR_Const16 (TAG_USER + 0x16)     /* read only, 16 */
#define APPATTR_Const17 (TAG_USER + 0x17)     /* read only, 16 */
#define APPATTR_ErrorNumber (TAG_USER + 0x18)
#define APPATTR_ErrorDetail (TAG_USER + 0x19)
#define APPATTR_ErrorText (TAG_USER + 0x1A) /* the pointer is kept, not the text */
#define APPATTR_Const1B (TAG_USER + 0x1B)   /* read only, 1 */
#define APPATTR_Const1C (TAG_USER + 0x1C)   /* read only, 1 */
#define APPATTR_Number1D (TAG_USER + 0x1D)
#define APPATTR_Number1E (TAG_USER + 0x1E)
#define APPATTR_HelpFolder (TAG_USER + 0x1F)    /* set: a folder; read: the path below the resources */
#define APPATTR_AboutCommand (TAG_USER + 0x20)  /* first of APP_MENUCOMMANDS menu command ids */
#define APPATTR_MenuBar (TAG_USER + 0x27)       /* menu bar resource id; APP_NONE16 none */
#define APPATTR_ProgramFolder (TAG_USER + 0x28) /* set: a folder; read: its path */
#define APPATTR_FontSubmenuItem (TAG_USER + 0x2D)
#define APPATTR_Flag2E (TAG_USER + 0x2E)      /* reading sets it to 1 */
#define APPATTR_MsgUserData (TAG_USER + 0x2F) /* user data of every AppMsg */
#define APPATTR_CursorFlashOn (TAG_USER + 0x30)
#define APPATTR_CursorFlashOff (TAG_USER + 0x31)
#define APPATTR_Creator (TAG_USER + 0x32)
#define APPATTR_FileType (TAG_USER + 0x33)
#define APPATTR_FontMenu (TAG_USER + 0x36)
#define APPATTR_FontNames (TAG_USER + 0x37) /* set: a list copied {name, user data}; read: the copy */
#define APPATTR_Number38 (TAG_USER + 0x38)
#define APPATTR_CanPlayExternal (TAG_USER + 0x3F) /* read only */
#define APPATTR_Locale (TAG_USER + 0x40)          /* language code; kept as the RSRCLOCALE argument */
#define APPATTR_PortName (TAG_USER + 0x42)        /* text, APPTEXT_PORTNAME */
#define APPATTR_PrefsCommand (TAG_USER + 0x43)
#define APPATTR_AppMacroTable (TAG_USER + 0x47) /* struct AppMacroCommand array, sorted when set */
#define APPATTR_DefaultTheme (TAG_USER + 0x48)  /* kept as the RSRCDEFAULTTHEME argument; write only */
#define APPATTR_LateStartup (TAG_USER + 0x49)   /* nonzero: the STARTUP script waits for the event loop */
#define APPATTR_NoDisplay (TAG_USER + 0x4B)     /* read only: 1 when the program runs without a display */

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
#define APPFLAG_RECORDING 0x01u
#define APPFLAG_QUIT 0x02u
#define APPFLAG_RESULTS 0x08u
#define APPFLAG_LOOPRUNNING 0x10u
#define APPFLAG_HOST 0x20u        /* start-up started the host layer; clean-up stops it */
#define APPFLAG_LATESTARTUP 0x40u /* the STARTUP script runs when the event loop first starts */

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
  char
      *resourcesfolder; /* the program's resources, from its own path or TALVENOR_RESOURCES; owned, NULL when unknown */
  uint32_t osversion;   /* host system code; 1003 and above take the host's current paths */
  uint16_t outsidecommands;    /* 1 when the host can take outside commands; only then is the command port opened */
  uint16_t documentmenus;      /* 1 while plain-key menu equivalents of document windows are on */
  struct List *children;       /* module-instance records made from this one */
  struct List *tempsettings;   /* temporary settings, or NULL */
  struct List *arguments;      /* program arguments and settings (preference items) */
  struct List *recordedmacro;  /* command lines recorded while recording is on */
  struct List *postedmessages; /* the posted-message queue */
  struct List *windows;        /* the application's windows */
  struct List *modallist;      /* requesters running modally, innermost last */
  struct List *toolbars;
  struct List *timerrequests;
  struct List *modulefamilies; /* one entry per module type opened */
  struct List *filewatches;
  struct List *resultvariables; /* named results of the running script command */
  struct List *parkedmessages;  /* application messages held back while waiting */
  struct List *fontnames;       /* APPATTR_FontNames; made on first use */
  void *streammodules;          /* ModuleList of the stream plug-ins, opened on first use */
  struct List *charactersets;
  struct List *windowpositions;          /* bounds remembered for windows when they close */
  void *viewclasses;                     /* the toolkit's view classes and the control parking window (ViewClasses) */
  struct List *semaphores;               /* AppSemaphore nodes; made on first use */
  void *currentcharset;                  /* character set that conversions of set 0 use */
  void *rsrc;                            /* RsrcHandle of the application's resource file */
  void *libraryrsrc;                     /* RsrcHandle of the framework's own resource file */
  struct FileHandle *debugfile;          /* APP_DEBUGFILE when DEBUGFILE is given, else NULL */
  apphandle parent;                      /* NULL for the application itself */
  void *activewindow;                    /* WindowHandle last activated */
  void *documentwindow;                  /* WindowHandle of the last active document window */
  void *focuswindow;                     /* WindowHandle that last received the focus */
  void *clipboard;                       /* the host layer's clipboard (GTK, or in-process without a display) */
  void *defaultfont;                     /* the default font, opened at the end of start-up */
  void *tickproc;                        /* the loop-timer procedure */
  void *looptimer;                       /* the host layer's event-loop timer */
  uint32_t qualifiers;                   /* current keyboard qualifier bits */
  void *commandport;                     /* the host layer's outside-command listener (per-user Unix socket) */
  uint32_t randomstate;                  /* state of TV_RandomNumber; 0 in a new record */
  uint32_t number38;                     /* APPATTR_Number38 */
  struct MacroCommand *macrotable;       /* APPATTR_MacroTable */
  struct AppMacroCommand *appmacrotable; /* APPATTR_AppMacroTable */
  TV_AppFunc callback;                   /* APPATTR_Callback */
  const char **argkeywords;              /* APPATTR_ArgKeywords */
  const char *errortext;                 /* APPATTR_ErrorText */
  uintptr_t cmdresult;                   /* value of the running command's result */
  uint32_t flags;                        /* APPFLAG_ */
  uint32_t msguserdata;                  /* APPATTR_MsgUserData */
  uint32_t creator;                      /* APPATTR_Creator */
  uint32_t filetype;                     /* APPATTR_FileType */
  uint32_t macrocount;                   /* entries of macrotable */
  uint32_t appmacrocount;                /* entries of appmacrotable */
  uint32_t errornumber;                  /* APPATTR_ErrorNumber */
  uint32_t errordetail;                  /* APPATTR_ErrorDetail */
  uint16_t requestedpointer;             /* pointer id asked for by TV_SetAppPointer */
  uint32_t busycount;                    /* depth of TV_AppWaitState; nonzero while waiting */
  uint16_t debugready; /* 1 once the command port is set up; before, debug output goes to standard output only */
  uint16_t screenflag; /* APPATTR_ScreenFlag */
  uint32_t screenwidth, screenheight;      /* pixels of the main display */
  uint32_t desktopright, desktopbottom;    /* extent of all active displays */
  uint32_t screenvalue;                    /* APPATTR_ScreenValue */
  uint32_t screendepth;                    /* APPATTR_ScreenDepth */
  uint32_t number1d, number1e;             /* APPATTR_Number1D, APPATTR_Number1E */
  struct AppMsg appmsg;                    /* the application message under delivery */
  void *menubar;                           /* the built menu bar */
  uint16_t menubarid;                      /* its resource id; APP_NONE16 none */
  uint16_t fontmenuid;                     /* APPATTR_FontMenu */
  uint16_t fontsubmenuitem;                /* APPATTR_FontSubmenuItem */
  int32_t pickedfontitem;                  /* font item last picked; -1 none */
  int32_t checkedfontitem;                 /* font item carrying the check mark; -1 none */
  uint16_t menucommands[APP_MENUCOMMANDS]; /* APPATTR_AboutCommand onward */
  uint16_t prefscommand;                   /* APPATTR_PrefsCommand */
  uint16_t shownpointer;                   /* pointer id on screen now */
  uint16_t resultkind;                     /* kind of the running command's result */
  uint16_t resolutionx, resolutiony;       /* dots per inch */
  uint16_t flag2e;                         /* APPATTR_Flag2E */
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
  void *scripting;                    /* the scripting bridge's state */
  uint32_t debugcheckedat;            /* arguments generation of debugwanted; 0 not yet looked up */
  uint16_t debugwanted;               /* DEBUG or DEBUGALERT was among the arguments then */
  void *helddebug;                    /* debug text of a start-up before its settings are read; NULL outside one */
};

/* The record made by the last TV_AppInitA; the scripting bridge finds the
 * application through it. */
TVAPPAPI apphandle globalah;

/* A named semaphore record. The system has one thread: locking does nothing. */
struct AppSemaphore {
  apphandle app;
};

#endif
