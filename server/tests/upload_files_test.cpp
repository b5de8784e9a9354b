/*
 * Each test gets a throwaway tree under the system temp directory, named with the process id so
 * runs in parallel don't clash. The tests check that UploadsFolder resolves only existing pictures
 * reached by plain relative paths that stay inside the folder. They also check that upload_url
 * percent-encodes each path segment.
 */
#include "upload_files.h"

#include <gtest/gtest.h>

#include <fstream>

using namespace korvane::server;
namespace fs = std::filesystem;

class UploadsFolderTest : public ::testing::Test {
protected:
  void SetUp() override {
    base = fs::temp_directory_path() / ("korvane-uploads-" + std::to_string(::getpid()));
    // Clearing first removes leftovers from a run that stopped before TearDown; create_symlink
    // throws if the link is already there.
    fs::remove_all(base);
    fs::create_directories(base / "uploads" / "chat");
    fs::create_directories(base / "uploads" / "biaoqing");
    write(base / "settings.json", "{}");
    write(base / "uploads" / "chat" / "a.png", "x");
    write(base / "uploads" / "biaoqing" / "微笑.png", "x");
    write(base / "uploads" / "notes.txt", "x");
    // The link has a picture name and sits inside the folder but leads to settings.json outside
    // it, so only a check on its target can refuse it.
    fs::create_symlink(base / "settings.json", base / "uploads" / "chat" / "link.png");
  }
  void TearDown() override { fs::remove_all(base); }
  static void write(const fs::path &p, const std::string &text) { std::ofstream(p) << text; }

  fs::path base;
};

TEST_F(UploadsFolderTest, ResolvesOnlyPicturesInsideTheFolder) {
  UploadsFolder uploads(base / "uploads");
  struct {
    const char *path;
    bool found;
  } cases[] = {
      {"chat/a.png", true},
      {"biaoqing/微笑.png", true},
      {"../settings.json", false},
      {"chat/../../settings.json", false},
      {"chat/../chat/a.png", false},  // no dot segments at all
      {"./chat/a.png", false},
      {"chat//a.png", false},
      {"/etc/passwd", false},
      {"chat\\..\\a.png", false},
      {"notes.txt", false},      // exists, but is no picture
      {"chat/link.png", false},  // a link that leads out
      {"chat/missing.png", false},
      {"chat", false},
      {"", false},
  };
  // Only whether a path resolves is compared, not which file it yields.
  for (const auto &c : cases) EXPECT_EQ(uploads.resolve(c.path).has_value(), c.found) << "path: " << c.path;
}

TEST(UploadUrl, PercentEncodesEachSegment) {
  EXPECT_EQ(upload_url("http://h:1", "biaoqing/微笑.png"),
            "http://h:1/uploads/biaoqing/%E5%BE%AE%E7%AC%91.png");
  // A space becomes %20 and a hash %23, so the hash is not read as the start of a URL fragment.
  EXPECT_EQ(upload_url("http://h:1", "chat/a b#c.png"), "http://h:1/uploads/chat/a%20b%23c.png");
}
