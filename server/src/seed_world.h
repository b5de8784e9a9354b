#pragma once
// The world a first start creates: accounts from the seed file, ~30 players,
// one long conversation for paging, a few pictures, and the bundled emoji.

#include "database.h"
#include "upload_files.h"

#include <filesystem>
#include <string>
#include <vector>

namespace korvane::server {

struct SeedSources {
  // Folder holding seed/accounts.json and emoji/.
  std::filesystem::path resources;
  std::string public_base;
  std::int64_t picture_max_pixels = 0;
};

// Does nothing when the database was seeded before. Accounts, players and
// messages go in as one transaction. Throws when the seed file is unusable.
void seed_first_start(Database &db, const UploadsFolder &uploads, const SeedSources &sources);

// Copies the bundled emoji into uploads/biaoqing when that folder does not exist yet,
// so an operator's own changes to it survive restarts.
void install_bundled_emoji(const std::filesystem::path &resources, const UploadsFolder &uploads);

// Seeded players who write now and then under --simulate.
std::vector<std::string> seeded_player_ids();

// The player whose conversation holds the long history.
inline constexpr const char *kLongConversationPlayer = "1000001";
inline constexpr int kLongConversationLength = 150;

}  // namespace korvane::server
