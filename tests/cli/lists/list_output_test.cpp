// --list --output FILE as root's cron runs it: never written through
// another user's link or into a folder others may swap names in, and what
// a killed run left beside FILE removed by the next.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "support/host_builder.h"
#include "support/run_binary.h"
#include "support/temp_leftovers.h"

namespace {

// Stands for the other user, as owner and as group. lchown takes a plain number, so no account
// with this id need exist.
constexpr uid_t kNobody = 65534;

// The board holds one area with one file, so A.ZIP in an output proves that the list reached it.
// The file victim is what the links lead to: while it keeps its first text, nothing was written
// through them.
class ListOutput : public ::testing::Test {
 protected:
  void SetUp() override {
    host.MapDrive('C');
    host.MakeDir("C:\\ONE\\");
    host.WriteAreas({{"Uploads", "C:\\ONE\\"}});
    host.WriteNode("C:\\SF\\", "C:\\CD\\");
    host.WriteListing("C:\\ONE\\SFFILES.BBS", {}, {EntryLine("A.ZIP", 512, "05-17-96", "A file")});
    host.WriteFile("victim", "root's own file");
  }
  // LC_ALL=C keeps the machine's locale out of the messages, which are compared whole.
  BinaryOutcome List(const std::string& output) {
    return RunBinary(ORVANTO_BINARY, host.root(), {"--list", "--output", output}, {"LC_ALL=C"});
  }
  // directory_iterator gives names in no fixed order, hence the sort. It includes names that begin
  // with a dot, so temporary files are seen too.
  std::vector<std::string> Names(const std::string& folder) {
    std::vector<std::string> names;
    for (const auto& e : std::filesystem::directory_iterator(host.HostPath(folder)))
      names.push_back(e.path().filename().string());
    std::sort(names.begin(), names.end());
    return names;
  }
  // lchown changes the link itself; chown would follow it and give away the file it points to.
  void Theirs(const std::string& path) {
    ASSERT_EQ(lchown(host.HostPath(path).c_str(), kNobody, kNobody), 0) << path;
  }
  // The mode is set by chmod after the folder is made, because a umask cuts the mode given at
  // creation: 0777 under 022 would end as 0755.
  void MakeFolder(const std::string& path, mode_t mode) {
    host.MakeDir(path);
    ASSERT_EQ(chmod(host.HostPath(path).c_str(), mode), 0) << path;
  }

  HostBuilder host;
};

}  // namespace

// In a folder of mode 0777 anyone may rename or delete any entry; the sticky bit in 01777 reserves
// that to the owner of the entry or of the folder, and to root. The refusal has to leave the
// folder empty, without even a temporary file.
TEST_F(ListOutput, AFolderOthersMayWriteInIsRefusedUnlessItIsSticky) {
  MakeFolder("www", 0777);
  BinaryOutcome o = List("www/ALLFILES.TXT");
  EXPECT_EQ(o.status, 5);
  EXPECT_EQ(o.err, "orvanto: cannot write www/ALLFILES.TXT: others may write in www/ and it is "
                   "not sticky\n");
  EXPECT_EQ(Names("www"), std::vector<std::string>{});
  MakeFolder("tmp", 01777);
  o = List("tmp/ALLFILES.TXT");
  EXPECT_EQ(o.status, 0) << o.err;
  EXPECT_NE(host.ReadFile("tmp/ALLFILES.TXT").find("A.ZIP"), std::string::npos);
}

TEST_F(ListOutput, AnotherUsersLinkOrFileIsNeverWrittenThrough) {
  if (geteuid() != 0) GTEST_SKIP() << "needs root, to give links and files to another user";
  const std::string victim = host.HostPath("victim");
  // set_up runs just before its own row, and the rows share one host: what a row makes stays, and
  // the checks after the loop still use the tmp folder of the last.
  struct Case {
    const char* what;
    std::function<void()> set_up;
    std::string output;
    std::string err;
  } const cases[] = {
      // The folder is theirs too: the rule for listings would follow it.
      {"their link at the name",
       [&] {
         MakeFolder("www", 0755);
         ASSERT_EQ(symlink(victim.c_str(), host.HostPath("www/ALLFILES.TXT").c_str()), 0);
         Theirs("www/ALLFILES.TXT");
         Theirs("www");
       },
       "www/ALLFILES.TXT",
       "orvanto: cannot write www/ALLFILES.TXT: www/ALLFILES.TXT is a symbolic link of another "
       "user\n"},
      {"their link on the way",
       [&] {
         // A link to the folder itself makes here/victim the victim, so the foreign link stands in
         // the middle of the path, not at its end.
         ASSERT_EQ(symlink(".", host.HostPath("here").c_str()), 0);
         Theirs("here");
       },
       "here/victim", "orvanto: cannot write here/victim: here is a symbolic link of another user\n"},
      {"their file in a sticky folder",
       [&] {
         MakeFolder("tmp", 01777);
         host.WriteFile("tmp/ALLFILES.TXT", "theirs");
         Theirs("tmp/ALLFILES.TXT");
       },
       "tmp/ALLFILES.TXT",
       "orvanto: cannot write tmp/ALLFILES.TXT: it belongs to another user, in a folder others "
       "may write in\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    c.set_up();
    BinaryOutcome o = List(c.output);
    EXPECT_EQ(o.status, 5);
    EXPECT_EQ(o.err, c.err);
    EXPECT_EQ(host.ReadFile("victim"), "root's own file");
  }
  EXPECT_EQ(host.ReadFile("tmp/ALLFILES.TXT"), "theirs");
  // Their link is refused in a sticky folder as anywhere.
  ASSERT_EQ(symlink(victim.c_str(), host.HostPath("tmp/NEWFILES.TXT").c_str()), 0);
  Theirs("tmp/NEWFILES.TXT");
  EXPECT_EQ(List("tmp/NEWFILES.TXT").status, 5);
  EXPECT_EQ(host.ReadFile("victim"), "root's own file");
  // The running user's own link is followed, as before.
  ASSERT_EQ(symlink("../victim", host.HostPath("tmp/MINE.TXT").c_str()), 0);
  // This run has to come last: it writes through the link, and the victim then holds the list
  // instead of its first text.
  EXPECT_EQ(List("tmp/MINE.TXT").status, 0);
  EXPECT_NE(host.ReadFile("victim").find("A.ZIP"), std::string::npos);
}

TEST_F(ListOutput, WhatAKilledRunLeftBesideTheFileGoesWithTheNextList) {
  host.MakeDir("www");
  const std::string stale = LeaveStaleTemp(host.HostPath("www/"), "list");
  const std::string other_kind = LeaveStaleTemp(host.HostPath("www/"), "new");
  // Of the three files beside the target, the run may remove just the leftover of its own kind.
  // This one is of that kind too, and what spares it is being held, so the test stops if it is
  // not.
  LiveTemp live(host.HostPath("www/"), "list");
  ASSERT_TRUE(live.held());
  BinaryOutcome o = List("www/ALLFILES.TXT");
  EXPECT_EQ(o.status, 0) << o.err;
  EXPECT_FALSE(host.Exists(stale));
  EXPECT_TRUE(host.Exists(live.path())) << "a run under way keeps its file";
  EXPECT_TRUE(host.Exists(other_kind)) << "not the list's to remove";
  EXPECT_EQ(Names("www"), (std::vector<std::string>{".orvanto-list-999998-1",
                                                    ".orvanto-new-999999-1", "ALLFILES.TXT"}));
}
