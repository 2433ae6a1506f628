/* TalvenorDisp_driver.h: the printer-driver protocol: its module commands, the
 * tags of calls, brackets and painting commands, and what painting commands
 * point to. Programs and plug-ins include TalvenorDisp.h rather than this
 * file. */
#ifndef TALVENOR_DISP_DRIVER_H
#define TALVENOR_DISP_DRIVER_H

#include "TalvenorDisp_base.h"

/* Module commands of the printer-driver protocol. */
#define TVD_CMD_OUTPUTQ (TAG_USER + 0x29)
#define TVD_CMD_OPENOUTPUT (TAG_USER + 0x2A)
#define TVD_CMD_CLOSEOUTPUT (TAG_USER + 0x2B)
#define TVD_CMD_BEGINDOCUMENT (TAG_USER + 0x2C) /* optional, as are the brackets up to ENDSUBOBJECT */
#define TVD_CMD_ENDDOCUMENT (TAG_USER + 0x2D)
#define TVD_CMD_BEGINTILE (TAG_USER + 0x2E)
#define TVD_CMD_ENDTILE (TAG_USER + 0x2F)
#define TVD_CMD_BEGINTHUMBNAIL (TAG_USER + 0x30)
#define TVD_CMD_ENDTHUMBNAIL (TAG_USER + 0x31)
#define TVD_CMD_BEGINPAGE (TAG_USER + 0x32)
#define TVD_CMD_ENDPAGE (TAG_USER + 0x33)
#define TVD_CMD_0x34 (TAG_USER + 0x34) /* only asked for at open */
#define TVD_CMD_ENDSTRIP (TAG_USER + 0x35)
#define TVD_CMD_BEGINOBJECT (TAG_USER + 0x36)
#define TVD_CMD_ENDOBJECT (TAG_USER + 0x37)
#define TVD_CMD_BEGINSUBOBJECT (TAG_USER + 0x55)
#define TVD_CMD_ENDSUBOBJECT (TAG_USER + 0x56)
#define TVD_CMD_ROTATETM (TAG_USER + 0x43) /* vector outputs: the transform changes */
#define TVD_CMD_SCALETM (TAG_USER + 0x44)
#define TVD_CMD_TRANSLATETM (TAG_USER + 0x45)
#define TVD_CMD_BEGINCLIP (TAG_USER + 0x38) /* painting: every vector output takes these */
#define TVD_CMD_FILLPATH (TAG_USER + 0x39)
#define TVD_CMD_STROKEPATH (TAG_USER + 0x3A)
#define TVD_CMD_ENDCLIP (TAG_USER + 0x46)
#define TVD_CMD_SENDEPS (TAG_USER + 0x3C) /* vector outputs: EPS data placed on the page */

/* Tags of the printer-driver protocol: the call tags of outputq, OpenOutput
 * and CloseOutput, and the query tags of outputq. The module loader reads
 * the driver name, which routes the call, the window and the no-choice flag,
 * which keeps the call free of requesters and alerts. Query answers are
 * 16-bit except where marked 32-bit. */
#define DRVTAG_Name MODINFO_Name             /* the driver module's name */
#define DRVTAG_Output (TAG_USER + 0x01)      /* the output (raster) */
#define DRVTAG_File (TAG_USER + 0x0A)        /* the spool or EPS file */
#define DRVTAG_Table (TAG_USER + 0x0D)       /* the raster callback table */
#define DRVTAG_Settings (TAG_USER + 0x17)    /* the driver's settings record */
#define DRVTAG_NoChoice MODTAG_NoInteraction /* 1 */
#define DRVTAG_ArgCount (TAG_USER + 0x1E)    /* the caller's argument count */
#define DRVTAG_ArgWords (TAG_USER + 0x1F)    /* and words */
#define DRVTAG_Title (TAG_USER + 0x29)       /* job title; query: printer name */
#define DRVTAG_Landscape (TAG_USER + 0x3C)
#define DRVTAG_ColorSpace (TAG_USER + 0x79)
#define DRVTAG_XRes (TAG_USER + 0x7A) /* dots per inch */
#define DRVTAG_YRes (TAG_USER + 0x7B)
#define DRVTAG_PixelWidth (TAG_USER + 0x7C)
#define DRVTAG_PixelHeight (TAG_USER + 0x7D) /* query: the strip granularity in rows */
#define DRVTAG_Depth (TAG_USER + 0x7E)       /* bits per pixel */
#define DRVTAG_Window MODTAG_Window
#define DRVTAG_Copies (TAG_USER + 0x192)
#define DRVTAG_OwnFile (TAG_USER + 0x193)     /* the driver writes its own file */
#define DRVTAG_PaperWidth (TAG_USER + 0x194)  /* 32-bit, COORD */
#define DRVTAG_PaperHeight (TAG_USER + 0x195) /* 32-bit, COORD */
#define DRVTAG_Left (TAG_USER + 0x19E)        /* the page box */
#define DRVTAG_Top (TAG_USER + 0x19F)
#define DRVTAG_Right (TAG_USER + 0x1A0)
#define DRVTAG_Bottom (TAG_USER + 0x1A1)
#define DRVTAG_Dither (TAG_USER + 0x1AB)
#define DRVTAG_Gamma (TAG_USER + 0x1AD)       /* four, percent */
#define DRVTAG_UCR (TAG_USER + 0x1AE)         /* 0 to 10,000 */
#define DRVTAG_GCR (TAG_USER + 0x1AF)         /* 0 to 10,000 */
#define DRVTAG_Values (TAG_USER + 0x1B0)      /* 32-bit, six, up to DRVTAG_DeviceY */
#define DRVTAG_DeviceX (TAG_USER + 0x1B4)     /* 32-bit, the device offset */
#define DRVTAG_DeviceY (TAG_USER + 0x1B5)     /* 32-bit */
#define DRVTAG_Frequencies (TAG_USER + 0x1B6) /* four plates, 16-bit each */
#define DRVTAG_Angles (TAG_USER + 0x1B7)      /* four plates, 32-bit each */
#define DRVTAG_Spots (TAG_USER + 0x1B8)       /* four spot-function names */
#define DRVTAG_FileName (TAG_USER + 0x1BA)    /* the suggested output file name */

/* The driver's options and settings (TVD_CMD_SHOWGUI): its own tag list. */
#define TVD_CMD_SHOWGUI MODCMD_ShowGUI
#define DRVTAG_PrinterFile MODTAG_FileName /* the queue's printer description, a path */
#define DRVTAG_Action (TAG_USER + 0x18)    /* TVD_SHOWGUI_ */
#define DRVTAG_SubRequester (TAG_USER + 0x19)
#define DRVTAG_Destination (TAG_USER + 0x29)
#define DRVTAG_Description (TAG_USER + 0x2A)
#define TVD_SHOWGUI_CREATE 1  /* the options sub-requester for DRVTAG_Settings */
#define TVD_SHOWGUI_FREEGUI 2 /* frees DRVTAG_SubRequester */
#define TVD_SHOWGUI_READ 3    /* new settings read from DRVTAG_SubRequester */
#define TVD_SHOWGUI_NEW 4     /* new settings for a destination, saved or default */
#define TVD_SHOWGUI_SAVE 5    /* stores DRVTAG_Settings in the application's settings */
#define TVD_SHOWGUI_FREE 6    /* frees DRVTAG_Settings */

/* Tags of the bracket and transform commands. The brackets pass their
 * callers' tags on under the driver's names (BRKTAG_ below gives each
 * caller's tag its driver's name); values go unchanged. */
#define DRVTAG_HUnit (TAG_USER + 0x12D) /* measurement units */
#define DRVTAG_VUnit (TAG_USER + 0x12E)
#define DRVTAG_For (TAG_USER + 0x2B) /* whom the job is for */
#define DRVTAG_Copyright (TAG_USER + 0x2C)
#define DRVTAG_Setting (TAG_USER + 0x191) /* 16-bit */
#define DRVTAG_Screens (TAG_USER + 0x196) /* TVD_ScreenRequest[TVD_SCREENS] */
#define DRVTAG_PageX (TAG_USER + 0x19A)   /* the page's offsets on the tile */
#define DRVTAG_PageY (TAG_USER + 0x19B)
#define DRVTAG_PageFarX (TAG_USER + 0x19C)
#define DRVTAG_PageFarY (TAG_USER + 0x19D)
#define DRVTAG_ScaleX (TAG_USER + 0x1A2) /* thousandths */
#define DRVTAG_ScaleY (TAG_USER + 0x1A3)
#define DRVTAG_Marks (TAG_USER + 0x1A4)
#define DRVTAG_Mirror (TAG_USER + 0x1A5)
#define DRVTAG_Negative (TAG_USER + 0x1A6)
#define DRVTAG_ColorMode (TAG_USER + 0x1A7) /* TVD_COLORMODE_ */
#define DRVTAG_Knockout (TAG_USER + 0x1A8)
#define DRVTAG_PlateName (TAG_USER + 0x1A9)
#define DRVTAG_Separation (TAG_USER + 0x1AA)
#define DRVTAG_MarkOffset (TAG_USER + 0x1BB)
#define DRVTAG_MarkLength (TAG_USER + 0x1BC)
#define DRVTAG_PageList (TAG_USER + 0x1CF) /* BeginDocument: a List with a node per tile */
#define DRVTAG_Target (TAG_USER + 0x4A)    /* int32_t[2]: where ScaleTM carries its centre */
#define DRVTAG_Scale (TAG_USER + 0x5A)     /* int16_t[2], thousandths */
#define DRVTAG_Position (TAG_USER + 0x5B)  /* int32_t[2]: a centre or an offset */
#define DRVTAG_Rotation (TAG_USER + 0x5C)  /* int32_t[2], thousandths of a degree */
#define DRVTAG_LScale (TAG_USER + 0xC8)    /* int32_t[2], millionths */

/* Tags of the painting commands. Boxes, corners and the centre are device
 * units; the paths are the document path in the 32-bit layout. What a
 * receiver keeps it copies: the records live for the command only. */
#define DRVTAG_PathPaint (TAG_USER + 0x01) /* FillPath, StrokePath: TVD_PathPaint * */
#define DRVTAG_Data \
  (TAG_USER + 0x198) /* BeginClip: the path's first element; SendEps: the EPS text; SendBitmap: the paint */
#define DRVTAG_DataLength (TAG_USER + 0x199)      /* its byte length */
#define DRVTAG_PathBox (TAG_USER + 0x1C9)         /* LBBox *: the device path's box */
#define DRVTAG_GradientAngle (TAG_USER + 0x1CA)   /* linear: thousandths of a degree, 0 to 359,999 */
#define DRVTAG_GradientCorners (TAG_USER + 0x1CB) /* linear: int32_t[8], the box in the gradient's frame */
#define DRVTAG_GradientExtent (TAG_USER + 0x1CC)  /* linear: along the gradient */
#define DRVTAG_GradientRadius (TAG_USER + 0x1CD)  /* radial */
#define DRVTAG_GradientCentre (TAG_USER + 0x1CE)  /* radial: int32_t[2] */

/* What FillPath and StrokePath point to: the path in the 32-bit layout and
 * its paint, a command string of fill (or stroke) and screens. */
struct TVD_PathPaint {
  uint32_t pathlength;
  const void *path;
  uint32_t paintlength;
  const uint8_t *paint;
};

/* Tags of SendEps beside DRVTAG_Data and DRVTAG_DataLength: a pointer to
 * the EPS file's bounding box {left, top, right, bottom}; with them go the
 * scale in both forms, the device point and the rotation angles. */
#define DRVTAG_EPSBox (TAG_USER + 0x88)

/* Tags of the output brackets. Texts: the document's title, person and
 * copyright are counted strings (a 32-bit byte length, then the text in the
 * framework's Unicode form); a page name and a thumbnail label are native
 * text. The tile's and the thumbnail's box tags share their numbers: the
 * thumbnail's are its cell (BRKTAG_Left, BRKTAG_Top the page's offset in
 * the cell, minus BRKTAG_Right, BRKTAG_Bottom its size). */
#define BRKTAG_Gathering (TAG_USER + 0x19) /* tile: nonzero for a pass that sends nothing */
#define BRKTAG_HUnit (TAG_USER + 0x29)
#define BRKTAG_VUnit (TAG_USER + 0x2A)
#define BRKTAG_Title (TAG_USER + 0x2B) /* document title, page name, thumbnail label */
#define BRKTAG_For (TAG_USER + 0x2D)
#define BRKTAG_Copyright (TAG_USER + 0x2E)
#define BRKTAG_Setting (TAG_USER + 0x2F)
#define BRKTAG_Copies (TAG_USER + 0x30) /* 16-bit */
#define BRKTAG_ToFile (TAG_USER + 0x31)
#define BRKTAG_Screens (TAG_USER + 0x35) /* TVD_ScreenRequest[TVD_SCREENS] */
#define BRKTAG_Left (TAG_USER + 0x3D)    /* COORD */
#define BRKTAG_Top (TAG_USER + 0x3E)
#define BRKTAG_Right (TAG_USER + 0x3F)
#define BRKTAG_Bottom (TAG_USER + 0x40)
#define BRKTAG_PageX (TAG_USER + 0x41) /* page: its offset on the tile */
#define BRKTAG_PageY (TAG_USER + 0x42)
#define BRKTAG_PageFarX (TAG_USER + 0x43) /* page: its far corner, for the driver */
#define BRKTAG_PageFarY (TAG_USER + 0x44)
#define BRKTAG_ScaleX (TAG_USER + 0x45) /* thousandths */
#define BRKTAG_ScaleY (TAG_USER + 0x46)
#define BRKTAG_Marks (TAG_USER + 0x47)
#define BRKTAG_Mirror (TAG_USER + 0x48)
#define BRKTAG_Negative (TAG_USER + 0x49)
#define BRKTAG_ColorMode (TAG_USER + 0x4A) /* TVD_COLORMODE_ */
#define BRKTAG_Knockout (TAG_USER + 0x4B)
#define BRKTAG_PlateName (TAG_USER + 0x4C)  /* native text; at most TVD_PLATENAME_SIZE - 1 bytes kept */
#define BRKTAG_Separation (TAG_USER + 0x4D) /* TVD_SEPARATION_ */
#define BRKTAG_FileName (TAG_USER + 0x54)
#define BRKTAG_MarkOffset (TAG_USER + 0x55) /* COORD */
#define BRKTAG_MarkLength (TAG_USER + 0x56)

/* One plate's screen as a tile asks for it; a value counts only when its
 * flag is nonzero. */
struct TVD_ScreenRequest {
  uint16_t frequencygiven, anglegiven;
  int32_t frequency; /* hundredths of a line per inch */
  int32_t angle;     /* thousandths of a degree */
};

#endif
