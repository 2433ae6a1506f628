// Vellumet5: the program entry.
#include "TalvenorOS.h"

int main(int argc, char **argv) {
  if (!OS_SystemInit()) return 1;
  OS_SystemCleanup();
  return 0;
}
