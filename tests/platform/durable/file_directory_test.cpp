#include "platform/durable/file_directory.h"

#include <gtest/gtest.h>

#include <cerrno>

#include "support/scratch_dir_test.h"

class FileDirectory : public ScratchDirTest {};

TEST_F(FileDirectory, RenameNoReplaceKeepsAnExistingName) {
  host.WriteFile(dir + "A", "a");
  host.WriteFile(dir + "B", "b");
  EXPECT_NE(RenameNoReplace((dir + "A").c_str(), (dir + "B").c_str()), 0);
  EXPECT_EQ(errno, EEXIST);
  EXPECT_EQ(host.ReadFile(dir + "B"), "b");
  EXPECT_EQ(RenameNoReplace((dir + "A").c_str(), (dir + "C").c_str()), 0);
  EXPECT_EQ(host.ReadFile(dir + "C"), "a");
  EXPECT_FALSE(host.Exists(dir + "A"));
}
