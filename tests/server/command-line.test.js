'use strict';
// Options, restarts on the same data folder, settings.json handling and the player simulator.
const { test } = require('node:test');
const assert = require('node:assert/strict');
const { spawnSync } = require('node:child_process');
const fs = require('node:fs');
const os = require('node:os');
const path = require('node:path');
const { startServer, login, getJson, postJson, sleep } = require('./server-harness');

const binary = path.join(process.env.KORVANE_BUILD_DIR || path.join(__dirname, '..', '..', 'build-test'),
  'server', 'korvane-demo-server');

test('--help describes the options; a bad option is refused with the usage', () => {
  const help = spawnSync(binary, ['--help'], { encoding: 'utf8' });
  assert.equal(help.status, 0);
  for (const option of ['--host', '--port', '--data', '--simulate', '--help']) assert.match(help.stdout, new RegExp(option));
  for (const args of [['--bogus'], ['--port'], ['--port', '70000'], ['--port', '80x']]) {
    const bad = spawnSync(binary, args, { encoding: 'utf8' });
    assert.equal(bad.status, 2, args.join(' '));
    assert.match(bad.stderr, /Usage/, args.join(' '));
  }
});

test('an unreadable settings.json stops the start and is left as it was', () => {
  const dir = fs.mkdtempSync(path.join(os.tmpdir(), 'korvane-server-test-'));
  try {
    for (const text of ['{not json', '{"reply_max_chars": "many"}', '[]']) {
      fs.writeFileSync(path.join(dir, 'settings.json'), text);
      const r = spawnSync(binary, ['--port', '0', '--data', dir], { encoding: 'utf8', timeout: 20000 });
      assert.equal(r.status, 1, text);
      assert.match(r.stderr, /settings/, text);
      assert.equal(fs.readFileSync(path.join(dir, 'settings.json'), 'utf8'), text);
    }
  } finally {
    fs.rmSync(dir, { recursive: true, force: true });
  }
});

test('a restart on the same data folder keeps everything and seeds nothing twice', { timeout: 60000 }, async () => {
  const first = await startServer();
  try {
    const token = await login(first, 'agent', 'agent123');
    await postJson(first, '/api/cs/reply', { player_id: '1000002', content: '重启前' }, token);
    const sessionsBefore = (await getJson(first, '/api/cs/session_list', token)).body.data.length;
    const key = first.settings().game_key;
    const exitCode = await first.stop({ keepData: true });
    assert.equal(exitCode, 0, 'SIGTERM ends the server cleanly');

    const second = await startServer({ reuseDataDir: first.dataDir });
    try {
      assert.equal(second.settings().game_key, key, 'the game key stays');
      const token2 = await login(second, 'agent', 'agent123');
      assert.equal((await getJson(second, '/api/cs/session_list', token)).status, 200, 'tokens survive a restart');
      const list = (await getJson(second, '/api/cs/session_list', token2)).body.data;
      assert.equal(list.length, sessionsBefore, 'no second world');
      const msgs = (await getJson(second, '/api/cs/msg_list?player_id=1000002&limit=1', token2)).body.data;
      assert.equal(msgs[0].content, '重启前');
      const long = (await getJson(second, '/api/cs/msg_list?player_id=1000001&limit=200', token2)).body.data;
      assert.equal(long.length, 150);
    } finally {
      await second.stop();
    }
  } finally {
    await first.stop();
  }
});

test('--simulate makes seeded players write now and then', { timeout: 30000 }, async () => {
  const server = await startServer({ settings: { simulate_every_seconds: 0.2 }, args: ['--simulate'] });
  try {
    const token = await login(server, 'agent', 'agent123');
    const unread = async () => (await getJson(server, '/api/cs/session_list', token)).body.data
      .reduce((sum, s) => sum + s.unread_num, 0);
    const start = await unread();
    let now = start;
    for (let i = 0; i < 40 && now <= start; i++) {
      await sleep(250);
      now = await unread();
    }
    assert.ok(now > start, `unread went from ${start} to ${now}`);
  } finally {
    await server.stop();
  }
});
