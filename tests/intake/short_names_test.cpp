#include "intake/short_names.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/dos/dos_name.h"

TEST(ShortNames, WhichNamesAreLong) {
  struct Case {
    const char* name;
    bool long_name;
  } cases[] = {
      {"FILE.ZIP", false},      {"file.zip", false},       {"README", false},
      {"12345678.123", false},  {"123456789.ZIP", true},   {"FILE.ZIPX", true},
      {"my file.zip", true},    {"a.tar.gz", true},        {"a+b.zip", true},
      {"a,b.zip", true},        {"a;b", true},             {"a=b", true},
      {"[x].zip", true},        {".profile", true},        {"name.", true},
      {"", true},
  };
  for (const Case& c : cases) EXPECT_EQ(IsLongName(c.name), c.long_name) << c.name;
}

TEST(ShortNames, AsDosGivesALongNameItsShortForm) {
  struct Case {
    const char* long_name;
    const char* short_name;
  } cases[] = {
      {"Long File Name.txt", "LONGFI~1.TXT"},
      {"archive.tar.gz", "ARCHIV~1.GZ"},
      {"page.html", "PAGE~1.HTM"},
      {"a+b,c;d=e[f]g.zip", "A_B_C_~1.ZIP"},
      {".profile", "PROFIL~1"},
      {"...", "_~1"},
      {"name.", "NAME~1"},
      {"caf\xC3\xA9 cr\xC3\xA8me.doc", "CAF_CR~1.DOC"},
      {"  blank start.txt", "BLANKS~1.TXT"},
      {"x.a b c", "X~1.ABC"},
      {"verylongname", "VERYLO~1"},
  };
  for (const Case& c : cases) {
    TakenNames taken;
    std::optional<std::string> short_name = ShortNameFor(c.long_name, taken);
    ASSERT_TRUE(short_name) << c.long_name;
    EXPECT_EQ(*short_name, c.short_name) << c.long_name;
    EXPECT_TRUE(IsDosName(*short_name)) << *short_name;
    EXPECT_TRUE(taken.Holds(*short_name)) << *short_name;
  }
}

TEST(ShortNames, NeverCollideInAnyLetterCase) {
  struct Case {
    const char* what;
    std::vector<std::string> directory;
    std::vector<std::string> given;  // long name, short name, ...
  } cases[] = {
      {"~1 taken", {"LONGFI~1.TXT", "Long File Name.txt"}, {"Long File Name.txt", "LONGFI~2.TXT"}},
      {"~1 taken in lower case", {"longfi~1.txt", "Long File Name.txt"},
       {"Long File Name.txt", "LONGFI~2.TXT"}},
      {"~1 and ~2 taken", {"longfi~2.TXT", "Long File Name.txt", "LONGFI~1.txt"},
       {"Long File Name.txt", "LONGFI~3.TXT"}},
      {"names equal but for case", {"Read Me.txt", "READ ME.TXT", "read me.txt"},
       {"Read Me.txt", "README~1.TXT", "READ ME.TXT", "README~2.TXT", "read me.txt", "README~3.TXT"}},
      {"the same first six characters", {"document one.doc", "document two.doc", "documentation.doc"},
       {"document one.doc", "DOCUME~1.DOC", "document two.doc", "DOCUME~2.DOC", "documentation.doc",
        "DOCUME~3.DOC"}},
      {"same start, other extensions", {"picture one.jpg", "picture two.png"},
       {"picture one.jpg", "PICTUR~1.JPG", "picture two.png", "PICTUR~1.PNG"}},
      {"8.3 names are left as they are", {"file.zip", "FILE2.ZIP", "long name.zip"},
       {"long name.zip", "LONGNA~1.ZIP"}},
  };
  for (const Case& c : cases) {
    std::vector<std::string> given;
    for (const ShortNameGiven& name : ShortNamesFor(c.directory)) {
      given.push_back(name.long_name);
      given.push_back(name.short_name);
    }
    EXPECT_EQ(given, c.given) << c.what;
  }
}

TEST(ShortNames, TheNumberGrowsIntoTheName) {
  std::vector<std::string> directory;
  for (int i = 0; i < 120; ++i) directory.push_back("photograph " + std::to_string(i) + ".jpeg");
  directory.push_back("PHOTO~10.JPE");  // taken: the tenth goes on to ~11
  const std::vector<ShortNameGiven> given = ShortNamesFor(directory);
  ASSERT_EQ(given.size(), 120u);
  EXPECT_EQ(given[0].short_name, "PHOTOG~1.JPE");
  EXPECT_EQ(given[8].short_name, "PHOTOG~9.JPE");
  EXPECT_EQ(given[9].short_name, "PHOTO~11.JPE");
  EXPECT_EQ(given[97].short_name, "PHOTO~99.JPE");
  EXPECT_EQ(given[98].short_name, "PHOT~100.JPE");
  std::vector<std::string> seen;
  for (const ShortNameGiven& name : given) {
    EXPECT_TRUE(IsDosName(name.short_name)) << name.short_name;
    EXPECT_EQ(name.short_name.size() <= 12, true);
    for (const std::string& other : seen) EXPECT_FALSE(SameNameIgnoringCase(other, name.short_name));
    seen.push_back(name.short_name);
  }
}

TEST(ShortNames, NoneWhenEveryNumberIsTaken) {
  TakenNames taken;
  for (int i = 1; i <= 999999; ++i) {
    const std::string digits = std::to_string(i);
    taken.Add(std::string("AB").substr(0, 7 - digits.size()) + "~" + digits);
  }
  EXPECT_EQ(ShortNameFor("a b", taken), std::nullopt);
  EXPECT_EQ(ShortNameFor("a b", taken), std::nullopt);
  EXPECT_EQ(ShortNameFor("x y", taken), "XY~1");
}
