#include "areas/area_selector.h"

#include "areas/area_help.h"
#include "areas/area_status.h"
#include "areas/sort_all_areas.h"
#include "platform/terminal/colours.h"
#include "platform/terminal/console.h"
#include "platform/terminal/keyboard.h"
#include "platform/runtime_stop.h"
#include "records/area_reach.h"
#include "records/area_table.h"
#include "screen/keys.h"
#include "screen/list_view.h"
#include "screen/primitives.h"
#include "screen/status_row.h"
#include "screen/stored_screens.h"
#include "text/format.h"

bool EndRequested = false;
std::vector<AreaSkip> AreasPassedOverByF2;
int16_t RememberedArea = 0;
Text FirstArgument;

namespace {

Text ListLine(int index) {
  int number = index + 1;
  Text line = Text("File Area #") + (number < 10 ? " " : "") + NumberText(number) + ":  " +
              AreaNameTable[index];
  // Area 1000 and up with a 60-character name would reach the window's last
  // column, and writing it would scroll the list.
  return PadRight(line.Copy(1, 77), 77, ' ');
}

void DrawLine(int index, int row, bool highlighted) {
  if (highlighted) {
    TextColor(kLightCyan);
    TextBackground(kBlue);
  } else {
    TextColor(kCyan);
    TextBackground(kBlack);
  }
  GotoXY(1, row);
  Write(ListLine(index));
}

int LastArea() { return LastAreaIndex; }

// The areas by index, 0..LastAreaIndex.
constexpr ListItems kAreaItems = {0, LastArea, DrawLine};

// What stops a key before its command runs.
enum class Needs : uint8_t {
  kNothing,
  kNotFirst,  // the first area under the bar: refused
  kNotLast,   // the last area under the bar: refused
  kWorkOn,    // choosing a move's target: refused
};

// What the selector answers after the key; kNone keeps the choice going.
enum class Answer : uint8_t { kNone, kChosen, kEnd, kAborted };

struct KeyCommand {
  int code;
  Needs needs;
  Answer answer;
  void (*run)(ListView& view);  // nullptr: the key only answers
};

constexpr KeyCommand kKeyTable[] = {
    {key::kEnter, Needs::kNothing, Answer::kChosen, nullptr},
    {key::kAltX, Needs::kNothing, Answer::kEnd, nullptr},
    {key::kEsc, Needs::kNothing, Answer::kAborted, nullptr},
    {key::kUp, Needs::kNotFirst, Answer::kNone, StepUp},
    {key::kDown, Needs::kNotLast, Answer::kNone, StepDown},
    {key::kPgUp, Needs::kNotFirst, Answer::kNone, PageUp},
    {key::kPgDn, Needs::kNotLast, Answer::kNone, PageDown},
    {key::kAltH, Needs::kNothing, Answer::kNone, [](ListView& v) { AreaHelp(v.current); }},
    {key::kAltS, Needs::kNothing, Answer::kNone,
     [](ListView& v) { SortPreferenceDialog(v.current); }},
    // The batch sort loads and frees listings of its own. Each F2 tries every
    // area again: the last one's areas passed over are those still to name.
    {key::kF2, Needs::kWorkOn, Answer::kNone,
     [](ListView&) { AreasPassedOverByF2 = SortAllAreas("F2"); }},
};

const KeyCommand* FindCommand(int code) {
  for (const KeyCommand& command : kKeyTable)
    if (command.code == code) return &command;
  return nullptr;
}

// Runs the key's command, or beeps its refusal; what the selector answers.
Answer Dispatch(ListView& view, AreaPurpose purpose, const KeyCommand& command) {
  bool allowed = true;
  switch (command.needs) {
    case Needs::kNothing:
      break;
    case Needs::kNotFirst:
      allowed = !AtFirst(view);
      break;
    case Needs::kNotLast:
      allowed = !AtLast(view);
      break;
    case Needs::kWorkOn:
      allowed = purpose == AreaPurpose::kWorkOn;
      break;
  }
  if (!allowed) {
    Beep();
    return Answer::kNone;
  }
  if (command.run != nullptr) command.run(view);
  return command.answer;
}

void WriteTitleBand(const Text& text) {
  ConsoleState saved = SaveConsoleState();
  Window(1, 1, 80, 25);
  GotoXY(1, 4);
  TextColor(kWhite);
  TextBackground(kBlue);
  Write(text);
  RestoreConsoleState(saved);
}

[[noreturn]] void RunBatchSortAndEnd() {
  // A board seen through no drive is not sorted and called done: mostly a
  // drive mapping missing from cron's environment.
  const bool reachable = AnyAreaReachable();
  std::vector<AreaSkip> skipped;
  if (reachable) skipped = SortAllAreas("/S");
  Window(1, 1, 80, 25);
  TextBackground(kBlack);
  ClrScr();
  ShowCursor();
  ShowExitScreen();
  if (!reachable) EndProgram(2, NothingReachableReport(PathsShown::kAsTheyAre));
  // Whoever runs it unattended learns which areas it could not sort.
  if (!skipped.empty()) EndProgram(1, SkippedAreasReport(skipped));
  EndProgram(0);
}

}  // namespace

bool IsSortAllArgument(const Text& argument) { return argument == "/S" || argument == "/s"; }

int SelectArea(const Text& title, AreaPurpose purpose) {
  const bool move_target = purpose == AreaPurpose::kMoveTarget;
  WriteTitleBand(CentreText(title, 80, ' '));
  uint8_t colours = TextAttr();
  TextBackground(kBlack);
  ClrScr();
  SetTextAttr(colours);

  LoadAreaTable();
  // The host may have removed areas since the last choice.
  if (RememberedArea > LastAreaIndex) RememberedArea = LastAreaIndex;

  if (!move_target && IsSortAllArgument(FirstArgument)) RunBatchSortAndEnd();

  ListView view{&kAreaItems, RememberedArea};
  PageFromCurrent(view);
  Answer answer = Answer::kNone;
  while (answer == Answer::kNone) {
    GotoXY(1, view.bar_row);
    do AreaStatusLine(view.current);
    while (!KeyOrClickPressed());
    int code = ReadKeyOrClickCode();
    // A click moves the bar; on the bar's row again at once it is ENTER.
    if (code == key::kClick && ClickOnList(view, ClickPlace()) == ListClick::kTwice)
      code = key::kEnter;
    // Any other key is ignored without a sound.
    if (const KeyCommand* command = FindCommand(code)) answer = Dispatch(view, purpose, *command);
  }

  if (answer != Answer::kAborted) RememberedArea = static_cast<int16_t>(view.current);
  if (answer == Answer::kEnd) EndRequested = true;
  const int result = answer == Answer::kChosen ? view.current
                     : answer == Answer::kEnd  ? kAreaEnd
                                               : kAreaAborted;
  WriteTitleBand(Text(80, ' '));
  return result;
}
