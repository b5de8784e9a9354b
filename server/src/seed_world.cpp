/*
 * Fills a fresh database with demo data on first start. Accounts come from a JSON seed file, while
 * thirty players and their conversations are derived from each player's index, so
 * seeded_player_ids can recompute the same ids without reading the database. seed_first_start
 * checks the 'seeded' meta row under the database lock and does the slow hashing and picture
 * storing unlocked. It then inserts everything, with that row last, in one transaction. Pictures
 * go through the uploads folder like agent uploads and appear in message text as "[img]" plus
 * their URL.
 */
#include "seed_world.h"

#include "secrets.h"
#include "time_text.h"

#include <nlohmann/json.hpp>

#include <array>
#include <chrono>
#include <fstream>
#include <sstream>
#include <stdexcept>

namespace korvane::server {

namespace fs = std::filesystem;
using json = nlohmann::ordered_json;
using std::chrono::minutes;
using std::chrono::system_clock;

namespace {

// Player i gets id 1000001 + i, so ids run from 1000001 to 1000030, and the last index gets an
// empty history.
constexpr int kPlayerCount = 30;

struct SeedAccount {
  std::string username;
  std::string password;
  bool demo = false;
  std::string nick;
};

struct SeedPlayer {
  std::string id;
  int level = 0;
  std::string server;
  int pay = 0;
  std::string ip;
  std::string ip_area;
  bool online = false;
  std::string last_seen;
  bool blocked = false;
  int unread = 0;
};

struct SeedMessage {
  int sender = 0;  // 0 player, 1 agent
  std::string content;
  std::string time;
};

constexpr std::array kPlayerLines{
    "你好，在吗？",         "我充值了 648 没到账",      "订单号发你了，帮忙查一下",
    "副本进不去，一直卡加载", "怎么绑定手机号？",          "昨天的活动奖励没收到",
    "我的装备不见了",       "好的，谢谢客服",            "还要等多久？",
    "公会战的时间改了吗",   "被人恶意举报了，能申诉吗", "账号好像被别人登录过",
};
constexpr std::array kAgentLines{
    "您好，这里是在线客服，请问有什么可以帮您？",
    "请提供一下角色名和区服，我帮您查询。",
    "已经为您查到订单，补发会在 10 分钟内到账。",
    "建议您先清理一下缓存再重新登录试试。",
    "活动奖励会在维护后统一发放，请留意邮件。",
    "已为您提交工单，处理结果会通过邮件通知。",
    "为了账号安全，建议您尽快修改密码并绑定手机。",
    "不客气，祝您游戏愉快！",
};
constexpr std::array kServers{"S1 青龙", "S2 白虎", "S3 朱雀", "S5 玄武", "S12 天启", "S27 龙腾"};
constexpr std::array kAreas{"广东 深圳", "上海", "北京", "浙江 杭州", "四川 成都", "湖北 武汉", "江苏 南京", "福建 厦门"};
constexpr std::array kPays{0, 6, 30, 68, 128, 328, 648, 1998, 6480};

// Parsing does not throw; bad JSON, a missing accounts array or any entry without text username
// and password rejects the whole file. demo defaults to false and nick to a fixed default text.
std::vector<SeedAccount> read_accounts(const fs::path &file) {
  std::ifstream in(file, std::ios::binary);
  if (!in) throw std::runtime_error("cannot read seed file " + file.string());
  std::stringstream text;
  text << in.rdbuf();
  json doc = json::parse(text.str(), nullptr, false);
  if (doc.is_discarded() || !doc.contains("accounts") || !doc["accounts"].is_array())
    throw std::runtime_error(file.string() + ": expected {\"accounts\": [...]}");
  std::vector<SeedAccount> accounts;
  for (const auto &a : doc["accounts"]) {
    if (!a.is_object() || !a.value("username", json()).is_string() || !a.value("password", json()).is_string())
      throw std::runtime_error(file.string() + ": each account needs text username and password");
    accounts.push_back({a["username"].get<std::string>(), a["password"].get<std::string>(),
                        a.value("demo", false), a.value("nick", std::string("在线客服"))});
  }
  return accounts;
}

// Local time text for the moment how_long before now.
std::string ago(system_clock::time_point now, minutes how_long) { return local_time_text(now - how_long); }

// Every field except the times depends only on i. For example, i = 3 gives id 1000004, level 1 +
// 111 % 99 = 13, server kServers[3], pay kPays[15 % 9 = 6] = 648, blocked (3 % 10 == 3) and online
// (3 % 3 == 0).
SeedPlayer make_player(int i, system_clock::time_point now) {
  SeedPlayer p;
  p.id = std::to_string(1000001 + i);
  p.level = 1 + (i * 37) % 99;
  p.server = kServers[static_cast<size_t>(i) % kServers.size()];
  p.pay = kPays[static_cast<size_t>(i * 5) % kPays.size()];
  // Players with i % 7 == 5 have no IP, and of the rest, those with i % 11 == 8 have an IP but no
  // area.
  if (i % 7 != 5) {
    p.ip = "113." + std::to_string(80 + i) + "." + std::to_string((i * 41) % 250) + "." + std::to_string(10 + i);
    if (i % 11 != 8) p.ip_area = kAreas[static_cast<size_t>(i) % kAreas.size()];
  }
  p.blocked = i % 10 == 3;
  p.online = i % 3 == 0;
  // A few offline players were never seen at all.
  if (!p.online && i % 9 != 4) p.last_seen = ago(now, minutes(17 * i * i + 3));
  if (p.online) p.last_seen = ago(now, minutes(1));
  // Only multiples of 4 have unread messages: i = 4 gives 1 + 4 % 3 = 2, and i = 8 gives 3.
  p.unread = i % 4 == 0 ? 1 + i % 3 : 0;
  return p;
}

// Conversation of player `i`; player 0 has the long one used for paging.
std::vector<SeedMessage> make_conversation(int i, const SeedPlayer &p, system_clock::time_point now,
                                           const std::vector<std::string> &pictures) {
  std::vector<SeedMessage> out;
  if (i == kPlayerCount - 1) return out;  // a session whose history is empty
  // Player 0 gets kLongConversationLength messages 23 minutes apart, and the others get 2 to 6.
  // For example, i = 3 gets 5 messages 10 minutes apart, the newest 42 minutes old.
  int count = i == 0 ? kLongConversationLength : 2 + i % 5;
  int step = i == 0 ? 23 : 7 + i;  // minutes between messages
  int last_gap = 3 + i * 13;       // minutes since the last message
  for (int k = 0; k < count; ++k) {
    int from_end = count - 1 - k;
    SeedMessage m;
    // The last `unread` messages come from the player, so the count matches.
    bool player_turn = from_end < p.unread || (from_end >= p.unread && k % 2 == 0);
    // Outside the unread tail, turns alternate by k, with the player writing at even k.
    m.sender = player_turn ? 0 : 1;
    m.content = player_turn ? kPlayerLines[static_cast<size_t>(k + i) % kPlayerLines.size()]
                            : kAgentLines[static_cast<size_t>(k + i) % kAgentLines.size()];
    // Player 0 gets a picture wherever k % 37 == 11 (11, 48, 85 and 122 of 150), and players with
    // i % 6 == 2 open with one. No message gets a picture when none could be stored.
    bool with_picture = !pictures.empty() && (i == 0 ? k % 37 == 11 : (i % 6 == 2 && k == 0));
    if (with_picture) m.content = "[img]" + pictures[static_cast<size_t>(k + i) % pictures.size()];
    // Message 5 of player 0 carries markup, an ampersand and quotes that the page has to show
    // literally.
    if (i == 0 && k == 5) m.content = "<b>标签</b> & \"引号\" 要原样显示";
    // Message k is last_gap + from_end * step minutes old, so the list runs oldest first and ends
    // last_gap minutes ago.
    m.time = ago(now, minutes(last_gap + from_end * step));
    out.push_back(std::move(m));
  }
  return out;
}

// A few sample pictures of various shapes, stored like agent uploads.
std::vector<std::string> make_pictures(const UploadsFolder &uploads, const SeedSources &sources) {
  struct Shape {
    int w, h;
    std::uint32_t from, to;
  };
  constexpr std::array<Shape, 4> shapes{{{1200, 800, 0x2563eb, 0xf59e0b},
                                         {640, 960, 0x10b981, 0x1e293b},
                                         {320, 200, 0xef4444, 0xfde68a},
                                         {1600, 900, 0x7c3aed, 0x22d3ee}}};
  std::vector<std::string> urls;
  // Each shape is written to one scratch file, read back and passed through store_picture, so it
  // gets the same checks, random name and thumbnail as an upload. Shapes that fail to write or
  // pass the check are skipped, and the scratch file is removed at the end.
  fs::path scratch = uploads.root() / ".seed-picture.jpg";
  for (const auto &s : shapes) {
    if (!write_sample_jpeg(scratch, s.w, s.h, s.from, s.to)) continue;
    std::ifstream in(scratch, std::ios::binary);
    std::stringstream bytes;
    bytes << in.rdbuf();
    StoredPicture stored = uploads.store_picture("chat", bytes.str(), sources.picture_max_pixels);
    if (stored.verdict == PictureVerdict::ok) urls.push_back(upload_url(sources.public_base, stored.relative));
  }
  std::error_code ec;
  fs::remove(scratch, ec);
  return urls;
}

// True when the meta table already has a 'seeded' row.
bool already_seeded(Database &db) {
  auto st = db.prepare("SELECT 1 FROM meta WHERE key = 'seeded'");
  return st.step();
}

// A player with no messages gets unread 0 and an empty last_time, so the row agrees with its
// history. status stores 0 for blocked and 1 otherwise.
void insert_player(Database &db, const SeedPlayer &p, const std::vector<SeedMessage> &messages) {
  std::string last_time = messages.empty() ? std::string() : messages.back().time;
  db.prepare(
        "INSERT INTO players(player_id, level, server, pay, ip, ip_area, online, last_seen, status, unread_num, "
        "last_time) VALUES(?,?,?,?,?,?,?,?,?,?,?)")
      .bind(1, p.id)
      .bind(2, p.level)
      .bind(3, p.server)
      .bind(4, p.pay)
      .bind(5, p.ip)
      .bind(6, p.ip_area)
      .bind(7, p.online ? 1 : 0)
      .bind(8, p.last_seen)
      .bind(9, p.blocked ? 0 : 1)
      .bind(10, messages.empty() ? 0 : p.unread)
      .bind(11, last_time)
      .run();
  // Messages are inserted oldest first, one prepared statement each.
  for (const auto &m : messages) {
    auto st = db.prepare("INSERT INTO messages(player_id, sender_type, content, create_time) VALUES(?,?,?,?)");
    st.bind(1, p.id).bind(2, m.sender).bind(3, m.content).bind(4, m.time).run();
  }
}

}  // namespace

void seed_first_start(Database &db, const UploadsFolder &uploads, const SeedSources &sources) {
  {
    // The short-lived lock lets an already seeded database return before any file, hashing or
    // picture work.
    auto lock = db.lock();
    if (already_seeded(db)) return;
  }
  // The slow parts (password hashing, pictures) happen before the transaction.
  auto accounts = read_accounts(sources.resources / "seed" / "accounts.json");
  std::vector<std::string> hashes;
  // hashes[i] belongs to accounts[i], and the insert loop below relies on that shared order.
  for (const auto &a : accounts) hashes.push_back(hash_password(a.password));
  auto pictures = make_pictures(uploads, sources);
  auto now = system_clock::now();

  // The 'seeded' row is written last, inside the same transaction as accounts, players and
  // messages, and commit comes after it.
  auto lock = db.lock();
  Transaction tx(db);
  for (size_t i = 0; i < accounts.size(); ++i) {
    db.prepare("INSERT INTO accounts(username, password_hash, is_demo, nick) VALUES(?,?,?,?)")
        .bind(1, accounts[i].username)
        .bind(2, hashes[i])
        .bind(3, accounts[i].demo ? 1 : 0)
        .bind(4, accounts[i].nick)
        .run();
  }
  // Every player and conversation uses the same now, so all seeded times are relative to one
  // instant.
  for (int i = 0; i < kPlayerCount; ++i) {
    SeedPlayer p = make_player(i, now);
    insert_player(db, p, make_conversation(i, p, now, pictures));
  }
  db.prepare("INSERT INTO meta(key, value) VALUES('seeded', ?)").bind(1, now_text()).run();
  tx.commit();
}

// An existing biaoqing folder, even an empty one, means nothing is copied. Only regular files with
// a picture extension are copied, and a missing emoji folder sets ec and leaves the target empty.
void install_bundled_emoji(const fs::path &resources, const UploadsFolder &uploads) {
  fs::path target = uploads.root() / "biaoqing";
  if (fs::exists(target)) return;
  fs::create_directories(target);
  std::error_code ec;
  for (const auto &entry : fs::directory_iterator(resources / "emoji", ec)) {
    if (entry.is_regular_file() && !picture_content_type(entry.path()).empty())
      fs::copy_file(entry.path(), target / entry.path().filename(), fs::copy_options::skip_existing);
  }
}

// Recomputes players from their indices, which matches the seed because id and blocked do not
// depend on now. Blocked players (i = 3, 13, 23) are left out, giving 27 ids.
std::vector<std::string> seeded_player_ids() {
  std::vector<std::string> ids;
  auto now = system_clock::now();
  for (int i = 0; i < kPlayerCount; ++i) {
    SeedPlayer p = make_player(i, now);
    if (!p.blocked) ids.push_back(p.id);
  }
  return ids;
}

}  // namespace korvane::server
