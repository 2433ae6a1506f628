/* pages/appending.h: what appending pages to a layout element keeps of
 * its pages between appends, so that a file read back page by page does
 * not walk every page made before each one.
 */
#ifndef VELLUMET_PAGES_APPENDING_H
#define VELLUMET_PAGES_APPENDING_H

#include <cstdint>

#include "common/common.h"
#include "documents/documents.h"
#include "pages/pages.h"

struct LayoutElement;
struct MasterPage;
struct Page;
struct VStr64;

namespace talvenor::vlm::pages {
// The page edits since `before` changed nothing but the attributes of
// `edited` (NULL: nothing at all): what appending to the element keeps of
// its pages still stands if `edited` is its last page.
void keepTail(LayoutElement *element, const Page *edited, uint64_t before);
// The master page a page shows that holds no objects, its number's last
// assignment naming `name` (NULL: none).
MasterPage *unoccupiedMasterPage(LayoutElement *element, const VStr64 *name);
}  // namespace talvenor::vlm::pages

#endif
