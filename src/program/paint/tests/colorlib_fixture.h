// What the colour-library tests share: the program started with a list of
// colour libraries of the test's own in place of the loaded ones, so that
// only what a test reads is searched.
#ifndef VELLUMET_TESTS_COLORLIB_FIXTURE_H
#define VELLUMET_TESTS_COLORLIB_FIXTURE_H

#include "common/global.h"
#include "paint/paint.h"
#include "tests/program_fixture.h"

class OwnColorLibraries : public ProgramTest {
 protected:
  void SetUp() override {
    ProgramTest::SetUp();
    saved_ = gd->colorlibraries;
    gd->colorlibraries = TV_CreateList(vlmApp, TAG_END);
    ASSERT_NE(gd->colorlibraries, nullptr);
  }
  void TearDown() override {
    if (gd) {
      VLM_ExitColors();
      gd->colorlibraries = saved_;
    }
    ProgramTest::TearDown();
  }

 private:
  List *saved_ = nullptr;
};

#endif
