// The description editor in a real (emulated) terminal: accented letters
// and box drawing typed as UTF-8 reach the listing as their CP437 bytes.
#include <gtest/gtest.h>

#include <algorithm>

#include "support/host_builder.h"
#include "support/pty_terminal.h"

namespace {

TEST(EditorInTerminal, TypedUtf8IsStoredAsCp437) {
  HostBuilder host;
  const std::string drive = host.MapDrive('C');
  host.MakeDir("C:\\UP\\");
  host.MakeDir("C:\\SF\\");
  host.WriteAreas({{"Uploads", "C:\\UP\\"}});
  host.WriteNode("C:\\SF\\", "");
  host.WriteSystem("C:\\SF\\", {4, "Sysop", 0, 1});
  const std::string entry = EntryLine("GAME.ZIP", 512, "05-17-96", "Old words");
  host.WriteListing("C:\\UP\\SFFILES.BBS", {"Banner"}, {entry});

  PtyTerminal term;
  ASSERT_TRUE(term.Start(ORVANTO_BINARY, {}, host.root(), {"ORVANTO_DRIVE_C=" + drive}));
  ASSERT_TRUE(term.WaitForText("- Select An Area To Work On -", 26, 4)) << term.Dump();
  term.Send("\r");
  ASSERT_TRUE(term.WaitForText("- Select A File To Work On -", 27, 4)) << term.Dump();
  term.Send("e");
  ASSERT_TRUE(term.WaitForText("Enter new description: ", 11, 8)) << term.Dump();
  ASSERT_TRUE(term.WaitForText("Old words", 34, 5)) << term.Dump();

  // One paste: the 44th character wraps "voilà" onto line 2; the euro sign
  // has no CP437 form and is refused with the bell.
  term.Send("Crème brûlée à la carte ╔═╗ très bien, voilà tout€");
  ASSERT_TRUE(term.WaitForText("voilà tout_", 34, 9)) << term.Dump();
  EXPECT_EQ(term.TextAt(34, 8, 39), "Crème brûlée à la carte ╔═╗ très bien, ");
  EXPECT_EQ(term.TextAt(31, 9, 3), "2> ");
  EXPECT_EQ(std::count(term.output().begin(), term.output().end(), '\a'), 1);
  // Only the input mark blinks: not the spaces typed, nor any blank
  // (a blinking blank shows as a bright block on urxvt and the console).
  std::string blinking;
  for (int row = 1; row <= 25; ++row)
    for (int column = 1; column <= 80; ++column)
      if (term.CellAt(column, row).blink)
        blinking += "(" + std::to_string(column) + "," + std::to_string(row) + ")" +
                    term.CellAt(column, row).Utf8() + " ";
  EXPECT_EQ(blinking, "(44,9)_ ");

  term.Send("\r\r\r");
  ASSERT_TRUE(term.WaitForText("- Select A File To Work On -", 27, 4)) << term.Dump();
  ASSERT_TRUE(term.WaitForText("Crème", 35, 6)) << term.Dump();
  term.Send("\x1b");  // ESC, alone
  ASSERT_TRUE(term.WaitForTextAnywhere("Has Been Changed. Save?")) << term.Dump();
  term.Send("y");
  ASSERT_TRUE(term.WaitForText("- Select An Area To Work On -", 26, 4)) << term.Dump();

  const std::string line1 =
      "Cr\x8A" "me br\x96" "l\x82" "e \x85 la carte \xC9\xCD\xBB tr\x8A" "s bien, ";
  const std::string line2 = "voil\x85 tout";
  EXPECT_EQ(host.ReadFile("C:\\UP\\SFFILES.BBS"),
            "Banner\r\n" + entry.substr(0, 33) + line1 + "\x02" + line2 + "\x02" +
                "Uploaded By: Sysop\r\n");

  term.Send("\x1bx");
  ASSERT_TRUE(term.WaitForExit()) << term.Dump();
  EXPECT_EQ(term.exit_code(), 0);
}

}  // namespace
