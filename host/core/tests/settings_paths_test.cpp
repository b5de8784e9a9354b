/*
 * Checks how path_roots_for picks the resource and config folders from the executable path and the
 * working folder. It also checks that this test binary counts as unpackaged. A bin folder next to
 * a share/korvane folder makes a packaged layout, and anything else uses the working folder.
 */
#include "settings_paths.h"

#include <gtest/gtest.h>

#include "temp_folder.h"

namespace korvane {
namespace {

namespace fs = std::filesystem;

TEST(PathRoots, PackagedBuildKeepsConfigBesideTheExecutable) {
  testing_support::TempFolder prefix;
  fs::create_directories(prefix.path() / "bin");
  fs::create_directories(prefix.path() / "share" / "korvane");  // resources need not exist
  // A made-up working folder, used only as a value to compare against.
  const fs::path cwd = "/somewhere/else";

  const PathRoots roots = path_roots_for(prefix.path() / "bin" / "korvane-workbench", cwd);
  EXPECT_EQ(roots.resource_dir, prefix.path() / "share" / "korvane");
  // Config sits in bin, beside the executable, not in the resource folder.
  EXPECT_EQ(roots.config_dir, prefix.path() / "bin");
}

TEST(PathRoots, AnyOtherRunUsesTheWorkingFolder) {
  testing_support::TempFolder build;
  fs::create_directories(build.path() / "host" / "platform");
  // A file, not a folder, named like the resource folder does not make a package.
  fs::create_directories(build.path() / "host" / "share");
  testing_support::write_text((build.path() / "host" / "share" / "korvane").string(), "");
  const fs::path cwd = "/work/run";

  const PathRoots roots = path_roots_for(build.path() / "host" / "platform" / "korvane-workbench", cwd);
  // Both roots fall back to the working folder when share/korvane is not a directory.
  EXPECT_EQ(roots.resource_dir, cwd);
  EXPECT_EQ(roots.config_dir, cwd);
}

TEST(SettingsPaths, ThisTestRunIsUnpackaged) {
  const fs::path cwd = fs::current_path();
  EXPECT_EQ(resource_path("msg.wav"), (cwd / "msg.wav").string());
  EXPECT_EQ(get_config_file_path(), (cwd / "config.json").string());
  // The config path is absolute because it is built from the current working folder.
  EXPECT_TRUE(fs::path(get_config_file_path()).is_absolute());
}

}  // namespace
}  // namespace korvane
