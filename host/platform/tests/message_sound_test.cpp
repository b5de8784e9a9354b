#include "message_sound.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>

namespace korvane {
namespace {

namespace fs = std::filesystem;

class MessageSoundTest : public ::testing::Test {
protected:
  void SetUp() override {
    folder_ = fs::temp_directory_path() / ("korvane-sound-" + std::to_string(::getpid()));
    fs::create_directories(folder_);
  }
  void TearDown() override { fs::remove_all(folder_); }

  fs::path write_file(const char* name, const std::string& bytes) {
    const fs::path path = folder_ / name;
    std::ofstream(path, std::ios::binary) << bytes;
    return path;
  }

  fs::path folder_;
};

TEST_F(MessageSoundTest, OnlyAReadableFilePlaysItself) {
  fs::create_directories(folder_ / "folder.wav");
  const struct {
    fs::path path;
    SoundSource expected;
  } cases[] = {
      {write_file("msg.wav", "RIFF"), SoundSource::File},
      {folder_ / "missing.wav", SoundSource::DefaultEvent},
      {write_file("empty.wav", ""), SoundSource::DefaultEvent},
      {folder_ / "folder.wav", SoundSource::DefaultEvent},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(choose_sound_source(c.path.string()), c.expected) << "path: " << c.path;
  }
}

// No sound device here: every failure must be swallowed and the call return at once.
TEST_F(MessageSoundTest, PlayingNeverFailsOutward) {
  const fs::path chime = write_file("msg.wav", "not a wav at all");
  EXPECT_NO_THROW(play_message_sound(chime.string()));
  EXPECT_NO_THROW(play_message_sound((folder_ / "missing.wav").string()));
  EXPECT_NO_THROW(play_message_sound(chime.string()));
}

} // namespace
} // namespace korvane
