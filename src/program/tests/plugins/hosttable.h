// What the host-table plug-in and the tests share.
#ifndef VELLUMET_TESTS_HOSTTABLE_H
#define VELLUMET_TESTS_HOSTTABLE_H

#include <cstdint>

// The plug-in's subtype: none of the program's families asks for it.
#define HOSTTABLE_SUBTYPE 0x100

// The object of a perform call: the plug-in looks the host functions up in
// the call's table and asks them about the node.
struct HostTableCall {
  void *node;         // set by the test
  int32_t foundType;  // whether the table has the type function
  uint16_t type;      // what it answered
  void *parent;       // what the parent function answered
};

#endif
