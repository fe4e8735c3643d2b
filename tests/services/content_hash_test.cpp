// A file's content hash is read to the size the file had when it was
// opened: one that grows or is cut while it is read has no hash.
#include "services/content_hash.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <fstream>
#include <string>

#include "support/scratch_dir_test.h"

namespace {

std::string g_path;

void Grow() { std::ofstream(g_path, std::ios::app) << "more"; }
void Cut() { ASSERT_EQ(truncate(g_path.c_str(), 100), 0); }

class ContentHashTest : public ScratchDirTest {};

}  // namespace

TEST_F(ContentHashTest, AFileChangedInSizeWhileItIsReadHasNoHash) {
  struct Case {
    const char* what;
    void (*during_read)();
    int err;
  } const cases[] = {
      {"unchanged", nullptr, 0},
      {"grown", Grow, EAGAIN},
      {"cut", Cut, EAGAIN},
  };
  const std::string bytes(300 * 1024, 'x');
  std::string unchanged_hash;
  for (const Case& c : cases) {
    g_path = dir + "FILE.ZIP";
    host.WriteFile(g_path, bytes);
    // Operation 1 opens the file, 2 is its first read.
    if (c.during_read) file_faults::HookNth(2, c.during_read);
    ContentHashResult hashed = HashFileContent(g_path, nullptr, nullptr);
    file_faults::Reset();
    EXPECT_EQ(hashed.err, c.err) << c.what;
    EXPECT_EQ(hashed.size, static_cast<off_t>(bytes.size())) << c.what;
    if (c.err == 0) {
      EXPECT_EQ(hashed.hash.size(), 32u) << c.what;
      unchanged_hash = hashed.hash;
    } else {
      EXPECT_EQ(hashed.hash, "") << c.what;
    }
  }
  EXPECT_FALSE(unchanged_hash.empty());
}
