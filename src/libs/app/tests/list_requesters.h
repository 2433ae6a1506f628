// The requesters of the tests of list, pop-up and special controls, with and
// without a display, and the 24 x 24 icons their fly-out shows.
#ifndef TALVENOR_APP_TESTS_LIST_REQUESTERS_H
#define TALVENOR_APP_TESTS_LIST_REQUESTERS_H

#include <string>

// A 24 x 24 icon of one colour, in resource-file form.
inline std::string iconText(int id, const char *rgb) {
  std::string text = "ICON #" + std::to_string(id) + "\nICONPART 24 24 24\n";
  for (int row = 0; row < 24; ++row) {
    for (int column = 0; column < 24; ++column) text += rgb;
    text += '\n';
  }
  return text;
}

// Requesters of the list, pop-up and special controls; ids of controls are
// their numbers after #.
inline std::string listRequesters() {
  return iconText(301, "FF0000") + iconText(302, "00FF00") + iconText(303, "0000FF") + iconText(304, "808080") +
         R"(
REQUESTER #200 L:Lists NOCENTER
VBOX #1
 LISTVIEW #2 W#20 H#5
 LIST
  LISTITEM #1 :Alpha
  LISTITEM #2 :Beta
  LISTITEM #3 :Gamma
 ENDLIST
 POPUP #3 L:Kind
 LIST
  LISTITEM #1 :One
  LISTITEM #2 :-
  LISTITEM #3 :Two
 ENDLIST
 MINIMENU #4
 LIST
  LISTITEM #1 :A
  LISTITEM #2 :B
  LISTITEM #3 :C
 ENDLIST
 FONTPOPUP #5 L:Font
 FONTLIST #6 W#10 H#4
END

REQUESTER #201 L:Special NOCENTER
VBOX #1
 DRAWING #2 W#100 H#60 VSCROLL
 FLYOUT #3
 LIST
  LISTITEM #1 I#301
  LISTITEM #2 I#302
  LISTITEM #3 I#303
  LISTITEM #4 I#304
 ENDLIST
END
)";
}

#endif
