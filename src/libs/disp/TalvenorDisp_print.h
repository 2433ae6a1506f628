/* TalvenorDisp_print.h: printing: printer choices, page formats, print
 * records, the print requesters' tags and the output defaults. Programs and
 * plug-ins include TalvenorDisp.h rather than this file. */
#ifndef TALVENOR_DISP_PRINT_H
#define TALVENOR_DISP_PRINT_H

#include "TalvenorDisp_base.h"
#include "TalvenorDisp_output.h"

/* Printer-driver types of the print setup. */
#define TVD_DRIVER_NONE 0
#define TVD_DRIVER_POSTSCRIPT 4
#define TVD_DRIVER_RASTER 5
#define TVD_DRIVER_OTHER 7

#define TVD_DESCRIPTION_SIZE 66

/* The printer that printer outputs use, chosen by the print setup. */
struct TVD_PrinterChoice {
  struct List *printers;                  /* TVD_PrinterEntry nodes */
  uint16_t drivertype;                    /* TVD_DRIVER_ */
  char drivername[TVD_PRINTERNAME_SIZE];  /* the driver module */
  char destination[TVD_PRINTERNAME_SIZE]; /* the CUPS queue, or the driver's own name */
  char description[TVD_DESCRIPTION_SIZE]; /* the queue's instance; empty when none */
  void *settings;                         /* the driver's settings record, or NULL */
};

/* One printer of the print setup's list, a node named by the text the
 * printer list shows. The node's user data (NODEATTR_UserData) holds
 * settings read from the setup requester and not yet accepted. */
struct TVD_PrinterEntry {
  uint16_t drivertype;
  char drivername[TVD_PRINTERNAME_SIZE];
  char destination[TVD_PRINTERNAME_SIZE];
  char description[TVD_DESCRIPTION_SIZE];
  uint16_t hasdescription; /* a choice without one matches only an empty one */
  void *settings;          /* the driver's settings record, or NULL */
  int32_t optioncount;     /* the queue's CUPS options, the entry's own */
  void *options;           /* cups_option_t * */
};

/* A page format: the record documents keep with their print settings, in
 * the text form of TVD_SavePrintSetup. Sizes in points, of the paper
 * upright; orientation 1 is portrait, 2 landscape. */
#define TVD_PAPERNAME_SIZE 64
#define TVD_PORTRAIT 1
#define TVD_LANDSCAPE 2
struct TVD_PageFormat {
  char paper[TVD_PAPERNAME_SIZE];
  double width, height;
  uint16_t orientation;
  double left, top, right, bottom; /* margins */
};

struct TVD_PrintSetup {
  struct TVD_Display *display;
  struct TVD_PageFormat *pageformat; /* the record's own, or NULL */
};

/* What the print dialog chose. Pages 0 to 0 print every page. */
#define TVD_JOBNAME_SIZE 256
struct TVD_PrintSettings {
  char jobname[TVD_JOBNAME_SIZE];
  uint16_t copies; /* 0 when not known */
  int32_t firstpage, lastpage;
  uint16_t collate, duplex;
};

struct TVD_Print {
  struct TVD_Display *display;
  struct TVD_PageFormat *pageformat; /* the print setup's, or the record's own */
  struct TVD_PrintSettings settings;
  uint16_t ownformat; /* the page format is freed with the record */
};

/* Tags of the print requesters. */
#define PRTTAG_HUnit (TAG_USER + 0x29) /* 16: measurement units of the driver's options */
#define PRTTAG_VUnit (TAG_USER + 0x2A)
#define PRTTAG_JobName (TAG_USER + 0x2B)    /* UTF-8 text */
#define PRTTAG_Parent (TAG_USER + 0x5A)     /* WindowHandle * */
#define PRTTAG_PrintSetup (TAG_USER + 0x5B) /* TVD_PrintSetup * */
#define PRTTAG_FirstPage (TAG_USER + 0x5D)
#define PRTTAG_LastPage (TAG_USER + 0x5E) /* nonzero: the pages offered end here */

/* Print attributes (TVD_GetPrintAttrA): 16-bit values but for the pages. */
#define PRINTATTR_Color (TAG_USER + 0x02)
#define PRINTATTR_Copies (TAG_USER + 0x30)
#define PRINTATTR_FirstPage (TAG_USER + 0x5D) /* 32: 0 for every page */
#define PRINTATTR_LastPage (TAG_USER + 0x5E)  /* 32: 0 for every page */
#define PRINTATTR_Collate (TAG_USER + 0x5F)
#define PRINTATTR_Duplex (TAG_USER + 0x60)
#define TVD_ALLPAGES_ABOVE 1000000 /* a last page beyond this prints every page */

/* Tags of TVD_GetDefaultOutputAttrA. Each value points to the caller's
 * variable, except the kind and the print setup, which are values. */
#define DEFATTR_Kind OUTATTR_Kind /* value 0: the screen's defaults */
#define DEFATTR_HUnit (TAG_USER + 0x29)
#define DEFATTR_VUnit (TAG_USER + 0x2A)
#define DEFATTR_Printer (TAG_USER + 0x2B)    /* text, TVD_PRINTERNAME_SIZE bytes at most */
#define DEFATTR_Setting (TAG_USER + 0x2F)    /* 16 */
#define DEFATTR_Copies (TAG_USER + 0x30)     /* 16 */
#define DEFATTR_ToFile (TAG_USER + 0x31)     /* 16: the driver writes a file of its own */
#define DEFATTR_PageWidth (TAG_USER + 0x32)  /* 32, COORD */
#define DEFATTR_PageHeight (TAG_USER + 0x33) /* 32, COORD */
#define DEFATTR_Screens (TAG_USER + 0x35)    /* TVD_ScreenRequest[TVD_DEFAULTSCREENS] */
#define DEFATTR_FileName (TAG_USER + 0x54)
#define DEFATTR_PrintSetup (TAG_USER + 0x5B) /* value: a TVD_PrintSetup * */
#define DEFATTR_Profile (TAG_USER + 0x61)    /* TVD_ColorProfile **: a use of "*srgb", the caller's */
#define TVD_DEFAULTSCREENS 5

/* Output defaults before any output opens; nothing fills them yet. */
struct TVD_PaperDefaults {
  uint16_t copies, papersource;
  uint16_t xresolution, yresolution;
  uint16_t width, height;
  uint16_t landscape;
};

#endif
