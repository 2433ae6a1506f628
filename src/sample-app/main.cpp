#include "sampleapp.h"
// sample-app: start, run until the window closes or the quit message comes,
// end; the status is 1 however the run went.

int main(int argc, char **argv) {
  SampleWindow run;
  if (sample_start(argc, argv, &run)) sample_loop(&run);
  return sample_end(&run);
}
