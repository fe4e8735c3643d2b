#include "editor/description_editor.h"

#include <algorithm>
#include <array>

#include "editor/edit_help.h"
#include "listing/entry_line.h"
#include "listing/listing.h"
#include "platform/terminal/colours.h"
#include "platform/terminal/console.h"
#include "platform/terminal/keyboard.h"
#include "platform/terminal/pc_keys.h"
#include "records/system_record.h"
#include "screen/keys.h"
#include "screen/primitives.h"
#include "text/format.h"

namespace {

// The editor's window, screen rows 5-20 across the whole width.
constexpr int kTopRow = 5, kBottomRow = 20;
constexpr int kMaxLines = 5;
// The fixed part of an entry: name, size, date and the two spaces after it.
constexpr std::size_t kPrefixWidth = kDescriptionColumn - 1;
constexpr int kRulerColumn = 33, kLabelColumn = 11, kPromptColumn = 31;
// A line before the last wraps when a character comes after its 43rd; the
// last line refuses everything but BACKSPACE once it holds 42.
constexpr std::size_t kWrapAfter = 43, kFullLastLine = 42;
constexpr std::size_t kRowWidth = 77;  // of the list row repainted at the end
constexpr uint8_t kCursorAttr = Attr(kWhite, kBlack) | kBlink;

// Places the cursor at a screen position inside the editor's window.
void At(int column, int row) { GotoXY(column, row - kTopRow + 1); }

void PutChar(int column, int row, uint8_t ch, uint8_t attr) {
  At(column, row);
  SetTextAttr(attr);
  WriteChar(ch);
}

// Writes the old entry from row 5: the name, size and date columns in three
// colours, then the description with every separator starting a row of its
// own at column 34. Stops before the output would pass last_row, so the
// ruler and the typed lines always fit below; an entry cut there ends its
// last row in "...", so that the operator sees more was there. Returns the
// row the output ends on.
int ShowOldEntry(const Text& text, int last_row) {
  At(1, kTopRow);
  TextColor(kWhite);
  Write(text.Copy(kNameColumn, kNameWidth));
  TextColor(kYellow);
  // The size with the blank after it, the date with the blanks around it.
  Write(text.Copy(kSizeColumn, kDateColumn - 1 - kSizeColumn));
  TextColor(kLightGreen);
  Write(text.Copy(kDateColumn - 1, kDescriptionColumn - kDateColumn));
  TextColor(kLightCyan);
  // From column 33, normally the space before the description.
  bool cut = false;
  for (std::size_t i = kPrefixWidth - 1; i < text.size(); ++i) {
    if (text[i] == kDescriptionSeparator) {
      // The character after a separator is shown whatever it is, a second
      // separator included.
      if (CursorRow() + 1 > last_row) {
        cut = i + 1 < text.size();
        break;
      }
      At(kDescriptionColumn, CursorRow() + 1);
      if (++i == text.size()) break;
    }
    if (CursorRow() > last_row) {
      cut = true;
      break;
    }
    WriteChar(text.Byte(i));
  }
  if (cut) {
    // After the text where the row has room, else over its last three.
    constexpr int kMarkWidth = 3;
    const bool full = CursorRow() > last_row;
    const int column = full ? kScreenColumns - kMarkWidth + 1
                            : std::min(CursorColumn(), kScreenColumns - kMarkWidth + 1);
    At(column, last_row);
    Write("...");
  }
  return CursorRow() < last_row ? CursorRow() : last_row;
}

class Editor {
 public:
  Editor(const Text& saved, int line_count) : saved_(saved), line_count_(line_count) {}

  // Runs the key loop until the edit is finished; the result, before the
  // system record's capitalising and uploader line.
  Text Run(int16_t entry, StatusPainter paint);
  bool abandoned() const { return abandoned_; }

 private:
  Text& Line() { return lines_[current_ - 1]; }
  int Row(int line) const { return first_row_ + line - 1; }
  int InputColumn() { return kDescriptionColumn + static_cast<int>(Line().size()); }

  void OpenScreen();
  void DrawCursor() {
    PutChar(InputColumn(), Row(current_), '_', kCursorAttr);
    At(InputColumn(), Row(current_));
  }
  void EraseCursor() { PutChar(InputColumn(), Row(current_), ' ', Attr(kWhite, kBlack)); }
  void WritePrompt(int line) {
    At(kPromptColumn, Row(line));
    TextColor(kLightCyan);
    Write(NumberText(line) + "> ");
  }
  void DeleteLastChar() {
    if (Line().empty()) return;
    Line().Truncate(Line().size() - 1);
    PutChar(InputColumn(), Row(current_), ' ', Attr(kWhite, kBlack));
  }

  void HandleKey(uint8_t k);
  void Backspace();
  void Enter();
  void Type(uint8_t k);
  void Wrap(uint8_t k);
  void Abandon() {
    result_ = saved_;
    abandoned_ = finished_ = true;
  }

  const Text saved_;
  const int line_count_;
  std::array<Text, kMaxLines> lines_;
  int current_ = 1;
  int first_row_ = 0;  // screen row of line 1
  bool finished_ = false, abandoned_ = false;
  Text result_;
};

void Editor::OpenScreen() {
  Window(1, kTopRow, kScreenColumns, kBottomRow);
  TextBackground(kBlack);
  ClrScr();
  // Below the old entry: a blank row, the ruler, then one row per line.
  const int end_row = ShowOldEntry(saved_, kBottomRow - 2 - line_count_);
  At(kRulerColumn, end_row + 2);
  TextColor(kWhite);
  Write("[" + Text(44, '-') + "]");
  first_row_ = end_row + 3;
  At(kLabelColumn, first_row_);
  Write("Enter new description: ");
}

Text Editor::Run(int16_t entry, StatusPainter paint) {
  OpenScreen();
  while (!finished_) {
    // The status area's clock keeps running while the operator thinks.
    if (paint) paint(entry, kEditDescriptionTitle);
    DrawCursor();
    if (KeyPressed()) HandleKey(ReadKey());
  }
  return result_;
}

void Editor::HandleKey(uint8_t k) {
  if (current_ >= line_count_ && Line().size() >= kFullLastLine && k != key::kBackspace) {
    // A full last line must be shortened before the edit can end; an
    // extended key is refused code by code.
    Beep();
    if (k == 0) {
      ReadKey();
      Beep();
    }
    return;
  }
  switch (k) {
    case key::kEsc:
      Abandon();
      return;
    case 0:
      if (ReadKey() == scan::kAltH) ShowEditHelp();
      return;
    case key::kBackspace:
      Backspace();
      return;
    case key::kEnter:
      Enter();
      return;
    default:
      Type(k);
  }
}

void Editor::Backspace() {
  if (current_ >= 2 && Line().empty()) {
    EraseCursor();
    --current_;
    DeleteLastChar();
  } else if (!Line().empty()) {
    EraseCursor();
    DeleteLastChar();
  } else {
    Beep();
  }
}

void Editor::Enter() {
  if (current_ == 1 && Line().empty()) {
    Abandon();
  } else if (current_ >= line_count_) {
    // The fixed columns, padded where a hand-made line is shorter, so the
    // description starts in column 34 where the host reads it.
    result_ = PadRight(saved_.Copy(1, kPrefixWidth), kPrefixWidth, ' ') + lines_[0];
    for (int i = 1; i < line_count_; ++i)
      if (!lines_[i].empty()) result_ = result_ + kDescriptionSeparator + lines_[i];
    finished_ = true;
  } else {
    EraseCursor();
    ++current_;
    WritePrompt(current_);
  }
}

void Editor::Type(uint8_t k) {
  if (Line().size() >= kWrapAfter) {
    Wrap(k);
    return;
  }
  PutChar(InputColumn(), Row(current_), k, Attr(kWhite, kBlack));
  Line() += static_cast<char>(k);
}

// Moves the unfinished last word of the full line, with k behind it, to
// the next line. The space before the word stays on the line; a line with
// no space at all keeps everything and the next line starts with k.
void Editor::Wrap(uint8_t k) {
  EraseCursor();
  Text word;
  if (Line().view().find(' ') != std::string_view::npos) {
    while (Line()[Line().size() - 1] != ' ') {
      word = Text(1, Line()[Line().size() - 1]) + word;
      DeleteLastChar();
    }
  }
  ++current_;
  WritePrompt(current_);
  Line() = word + static_cast<char>(k);
  At(kDescriptionColumn, Row(current_));
  TextColor(kWhite);
  Write(Line());
}

// The row the file selector's bar stands on, written again with the new
// text in the colours of the bar for the entry's tag.
void RepaintRow(const Text& text, int16_t entry) {
  const ConsoleState before = SaveConsoleState();
  const bool tagged = entry >= 1 && entry <= Listing.count() && Listing[entry].tagged != 0;
  TextColor(tagged ? kYellow : kLightCyan);
  Write(PadRight(text.Copy(1, kRowWidth), kRowWidth, ' '));
  RestoreConsoleState(before);
}

}  // namespace

Text EditDescription(const Text& entry_text, int16_t entry, bool no_redraw, StatusPainter paint) {
  if (ListingEmpty) {
    Beep();
    return entry_text;
  }
  Text result;
  {
    WholeScreenSave screen;
    Editor editor(entry_text, DescriptionLines());
    result = editor.Run(entry, paint);
    // Both flags are read whichever way the edit ended; an abandoned edit
    // gives the entry back untouched.
    const bool capitalise = CapitaliseDescriptions();
    const bool uploader = AddUploaderLine();
    if (!editor.abandoned()) {
      if (capitalise) result = CapitaliseWords(result);
      if (uploader) result = result + "\x02" "Uploaded By: " + SysopName();
    }
  }
  if (!no_redraw) RepaintRow(result, entry);
  return result;
}
