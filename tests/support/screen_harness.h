// Test support for whole screens: a headless backend installed for the test,
// a fixed clock, a clean console, and program ends turned into exceptions.
#pragma once

#include <gtest/gtest.h>

#include <stdexcept>
#include <string>

#include "platform/terminal/headless_backend.h"
#include "platform/terminal/pc_keys.h"
#include "platform/terminal/text_screen.h"

// Thrown in place of exiting while a ScreenHarness is alive.
struct ProgramEnded : std::runtime_error {
  ProgramEnded(int code, const std::string& report)
      : std::runtime_error(report.empty() ? "program ended" : report), code(code), report(report) {}
  int code;
  std::string report;
};

class ScreenHarness : public ::testing::Test {
 protected:
  void SetUp() override;
  void TearDown() override;

  HeadlessBackend keys;
};

// What the harness does around each test, for a program outside GoogleTest
// (a benchmark): keys installed as the backend, a clean console, a fixed
// clock, and program ends turned into ProgramEnded; and all of it undone.
void StartHeadlessScreens(HeadlessBackend& keys);
void StopHeadlessScreens();

// The characters of screen row `row`, columns from..to (1-based, inclusive).
std::string ScreenText(int row, int from = 1, int to = kScreenColumns);
uint8_t AttrAt(int column, int row);
uint8_t CharAt(int column, int row);
// The characters of row `row`, columns from..to, of a kept frame.
std::string FrameText(const ScreenCells& cells, int row, int from, int to);
// Fills every cell with a different-looking character and attribute, so a
// box that restores too little or too much shows.
void FillWithPattern();
// Every screen row joined with newlines, for failure messages.
std::string ScreenDump();
// The cells where two screens differ, as "(column,row) 'c'/attr -> 'c'/attr"
// lines; empty when they are the same.
std::string ScreenDifferences(const ScreenCells& before, const ScreenCells& after);
