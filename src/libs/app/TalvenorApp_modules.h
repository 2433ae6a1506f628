/* TalvenorApp_modules.h: the framework's plug-in modules: types and constants.
 * Include TalvenorApp.h rather than this file. */
#ifndef TALVENOR_APP_MODULES_H
#define TALVENOR_APP_MODULES_H

#include "TalvenorApp_base.h"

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
#define MODINFO_ColorModels (TAG_USER + 0x79) /* colour models a bitmap filter handles */
#define MODINFO_Creator (TAG_USER + 0xA6)     /* four-character code of files the filter writes */
#define MODINFO_FileType (TAG_USER + 0xA7)
#define MODINFO_Extension (TAG_USER + 0xA9)  /* default file extension, without '.' */
#define MODINFO_Extensions (TAG_USER + 0xC6) /* const char *const *, NULL-ended */
#define MODINFO_MimeTypes (TAG_USER + 0xD9)  /* const char *const *, NULL-ended */
#define MODINFO_FlagDC (TAG_USER + 0xDC)
#define MODINFO_FileTypes (TAG_USER + 0xE6) /* further four-character codes */
/* Nonzero: the module's instance for a module list opened without tags may
 * be made at the list's first call to it rather than when the list opens;
 * its initinstance then neither refuses nor does anything else the caller
 * could see. Lets a start leave such a module's library unloaded. */
#define MODINFO_DeferredInstance (TAG_USER + 0x7F01)

/* Plug-in commands, one numbering for every kind of module: the tag of
 * command id n is TAG_USER + n, in function lists and in TV_DoModuleA. */
#define MODCMD(id) (TAG_USER + (id))
#define MODCMD_Load MODCMD(0x01)
#define MODCMD_Save MODCMD(0x02) /* language engines: SaveEdits */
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
/* The objects (MODTAG_Object) of MODCMD_FormatDate and MODCMD_LocalizeString.
 * Texts are Unicode, one VNUM per character; the caller's output buffer
 * holds outputlength bytes, and the engine sets outputlength (and may set
 * output) to its answer. */
struct DateRequest {
  int16_t year;
  uint8_t month; /* 1 to 12 */
  uint8_t day;   /* 1 to 31 */
  const uint8_t *format;
  uint32_t formatlength;
  uint8_t *output;
  uint32_t outputlength;
};
struct StringRequest {
  uint32_t id; /* a month, weekday or moon-phase name, else 0: the text is handed back */
  const uint8_t *text;
  uint32_t textlength;
  uint8_t *output;
  uint32_t outputlength;
};
/* The objects of the language engines' number, time and revision
 * formatting, as the date's (DateRequest): the style is a number style in
 * its low 16 bits; a time's low byte is the packed time's. */
struct NumberRequest {
  int32_t number;
  uint32_t style;
  uint8_t *output;
  uint32_t outputlength;
};
struct TimeRequest {
  uint8_t hour, minute, second, low;
  const uint8_t *format;
  uint32_t formatlength;
  uint8_t *output;
  uint32_t outputlength;
};
struct RevisionRequest {
  uint32_t major, minor;
  const uint8_t *format;
  uint32_t formatlength;
  uint8_t *output;
  uint32_t outputlength;
};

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
#define MODTAG_Mode (TAG_USER + 0x16)            /* an open mode; with MODCMD_Query the module-info tag asked */
#define MODTAG_Options (TAG_USER + 0x17)         /* what the options function answered on confirmation */
#define MODTAG_NoInteraction (TAG_USER + 0x1A)   /* nonzero: first candidate, no requester, no alerts */
#define MODTAG_OptionsCallback (TAG_USER + 0x1B) /* TV_ModuleOptionsCallback of the caller */
#define MODTAG_Backup (TAG_USER + 0x21)          /* 1: back an existing save file up first */
#define MODTAG_Instance (TAG_USER + 0x26)        /* the module's instance for this module list */
#define MODTAG_UseRequester (TAG_USER + 0x27)    /* nonzero: choose the file with the file requester */
#define MODTAG_Selected (TAG_USER + 0x28)        /* module selected first in the choice requester */
#define MODTAG_OpenTag3 (TAG_USER + 0xA8)        /* handed to the file layer as its tag 0x80000003 */
#define MODTAG_BackupFolder (TAG_USER + 0xAA)    /* a folder: special folder id or path */
#define MODTAG_BackupCount (TAG_USER + 0xAB)     /* backups kept, 5 when absent */
#define MODTAG_SeekMode (TAG_USER + 0xDA)        /* streams: OSFILE_SEEK_ */
#define MODTAG_SeekOffset (TAG_USER + 0xDB)      /* streams: signed */
#define MODTAG_OpenTag9 (TAG_USER + 0xE5)        /* handed to the file layer as its tag 0x80000009 */
#define MODTAG_Window (TAG_USER + 0xE8)          /* window the requesters appear on */
#define MODTAG_HideExtension (TAG_USER + 0xE9)   /* uint16_t *: written on load, read on save */
#define MODTAG_Count (TAG_USER + 0xEB)           /* uint32_t *: bytes a stream read */
#define MODTAG_StreamKey (TAG_USER + 0xEC)       /* const uint8_t *: the key of a cipher stream */
#define MODTAG_StreamKeyLength (TAG_USER + 0xED) /* its length in bytes */
#define MODTAG_ReadOnly (TAG_USER + 0xEF)        /* uint16_t *: receives 1 when the loaded file is not writable */
#define MODTAG_FolderSize (TAG_USER + 0xF1)      /* bytes of the MODTAG_Folder buffer the file requester may write */
#define MODTAG_FileNameSize (TAG_USER + 0xF2)    /* bytes of the MODTAG_FileName buffer the file requester may write */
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

#define MOD_HEADERSIZE 2048 /* bytes of a loaded file the filters' checks see */
#define MOD_BACKUPS 5       /* backups kept when MODTAG_BackupCount is absent */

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
typedef uintptr_t (*TV_ModuleCheckFunc)(apphandle app, const struct TagItem *tags); /* MODCHECK_ */
typedef uintptr_t (*TV_ModuleOptionsFunc)(apphandle app, const struct TagItem *tags);
typedef void (*TV_ModuleCleanupFunc)(void);
typedef void *(*TV_ModuleInitInstanceFunc)(apphandle app, const struct TagItem *tags);
typedef void (*TV_ModuleCleanupInstanceFunc)(apphandle app, void *instance);
typedef uintptr_t (*TV_ModuleOptionsCallback)(apphandle app, uint32_t type, uint32_t subtypes, uint32_t command,
                                              const struct TagItem *tags);

/* One loaded module file: the user bytes of a node of its family's record
 * list, named by the module's internal name. */
#define MODULE_FILENAMESIZE 256
struct ModuleRecord {
  apphandle app;                      /* the record that loaded it */
  void *library;                      /* from mod_OpenLibrary */
  const struct TagItem *mi;           /* what newinit returned */
  TV_ModuleCleanupFunc cleanup;       /* MODCMD_Cleanup of the main list; cleared once called */
  int32_t usecount;                   /* 1 for the family, plus one per module-list entry */
  uint32_t subtypes;                  /* MODINFO_SubTypes */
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
  void *optionsfunc; /* set while a choice requester runs */
  uint32_t type;
  uint32_t subtypes; /* the module's */
  void *instance;    /* what initinstance answered; NULL without one */
  uintptr_t optionsresult;
};

/* Flags of mod_OpenLibrary. Modules keep their symbols to themselves; a
 * library whose symbols later libraries must see (the scripting library)
 * is loaded with MODLIB_GLOBAL. */
#define MODLIB_GLOBAL 0
#define MODLIB_LOCAL 1

#endif
