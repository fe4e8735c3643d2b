/*
 * Gives each editor test a mapped drive C, a Listing holding just kOldEntry, and a status painter
 * that records its calls. Edit hands RecordPaint to the editor, and the tests then read what it
 * stored.
 */
#include "support/editor_harness.h"

#include "editor/description_editor.h"
#include "records/node_record.h"

int EditorHarness::paints = 0;
int16_t EditorHarness::painted_entry = 0;
std::string EditorHarness::painted_title;

void EditorHarness::RecordPaint(int16_t entry, const Text& title) {
  ++paints;
  painted_entry = entry;
  painted_title = title.str();
}

void EditorHarness::SetUp() {
  ScreenHarness::SetUp();
  host.MapDrive('C');
  host.MakeDir("C:\\SF\\");
  host.Enter();
  SystemDirectory = "C:\\SF\\";
  Listing.Clear();
  Listing.Append(kOldEntry);
  ListingEmpty = false;
  // These fields are static and outlive a test, so counts from the previous one must be wiped.
  paints = 0;
  painted_entry = 0;
  painted_title.clear();
}

void EditorHarness::TearDown() {
  Listing.Clear();
  SystemDirectory = "";
  ScreenHarness::TearDown();
}

void EditorHarness::WriteSystem(uint8_t lines, uint8_t capitalise, uint8_t uploader,
                                const std::string& sysop) {
  host.WriteSystem("C:\\SF\\", {lines, sysop, capitalise, uploader});
}

Text EditorHarness::Edit(const Text& text, bool no_redraw) {
  return EditDescription(text, 1, no_redraw, RecordPaint);
}
