/* print_internal.h: print settings, the program's defaults (gd) and every
 * document's own copy. */
#ifndef VELLUMET_PRINT_INTERNAL_H
#define VELLUMET_PRINT_INTERNAL_H

#include <stdint.h>

extern "C" {

/* The program's defaults (all but the drawings and mail-merge switches,
 * which keep theirs); a copy that owns its merge file (0 when memory ran
 * out: the copy has none); the release of what a record owns. */
void VLM_DefaultPrintSettings(struct PrintSettings *settings);
int32_t VLM_CopyPrintSettings(struct PrintSettings *to, const struct PrintSettings *from);
void VLM_FreePrintSettings(struct PrintSettings *settings);

/* Frees what a document's print settings own, its printer setup and its
 * print job; before it is deleted. */
void VLM_DeletePrintPrefs(struct Document *document);

/* After a document is loaded on its own: its variables bound to the mail-
 * merge columns the loaded print data named (every other binding
 * cleared), and that data freed. */
void VLM_AdjustPrintPrefs(struct Document *document);

/* A new document's PDF export settings. */
void VLM_DefaultPDFSettings(struct PDFSettings *settings);

/* The print data a document file keeps (host functions 87 and 86): the
 * document's print and PDF settings and its printer setup as a command
 * string. The getter resizes the handle to the data and writes its length
 * (0 when it could not be built); the setter takes the values of whole
 * data and leaves the document as it was when the data is damaged. Both
 * answer 1 for a document, 0 without one. */
int32_t Mget_printprefs(struct Document *document, MHandle handle, uint32_t *length);
int32_t Mset_printprefs(struct Document *document, const uint8_t *data, uint32_t length);

/* Applies a SetPrintDefaults line: to the program's defaults when loading
 * (the PRINTDEFAULTS preference) or with DEFAULT (then kept as a
 * preference), else to the document the words name. */
int32_t Pset_printdefaults(int32_t argc, char **argv, int32_t loading);
int32_t Cset_printdefaults(int32_t argc, char **argv);

}  // extern "C"

#endif
