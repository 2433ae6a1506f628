/* TalvenorApp_file.h: the framework's file handles: types and constants.
 * Include TalvenorApp.h rather than this file. */
#ifndef TALVENOR_APP_FILE_H
#define TALVENOR_APP_FILE_H

#include "TalvenorApp_base.h"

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

/* A disk file opened for writing gathers what is written in a buffer of
 * the handle's own and hands it to the file in one go: when the buffer is
 * full, before a read, a seek that leaves the buffered bytes, a flush and
 * the close. Positions and sizes answer as if every byte were already in the
 * file. A write the file refuses is reported by the call that hands it over;
 * from then on TV_FlushFile answers 0 as well.
 * Small reads take the file's next bytes into the same buffer at once
 * (reading 1) and are served from there, as are seeks within them; a write,
 * or a seek elsewhere, puts the file back at the handle's position first. */
struct FileHandleDisk {
  uint8_t *buffer;   /* NULL when unbuffered (nothing read or written yet, or no memory) */
  uint32_t start;    /* the file position of buffer[0] */
  uint32_t used;     /* bytes gathered or read ahead; 0 when nothing waits */
  uint32_t offset;   /* the position within the buffer */
  uint32_t filesize; /* the file's size when the bytes began to gather */
  uint16_t failed;   /* a write was refused */
  uint16_t reading;  /* the buffer holds bytes read ahead, not written */
};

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
 * the flavour to them), unless a write to it failed: a flavour short of its
 * data leaves the clipboard as it was. */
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
    struct FileHandleDisk disk;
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

#endif
