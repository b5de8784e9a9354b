'use strict';
// Session records, message paging, replies and the session actions of the demo server.
const { test, before, after } = require('node:test');
const assert = require('node:assert/strict');
const { startServer, login, call, getJson, postJson } = require('./server-harness');

const LONG = '1000001'; // the seeded conversation of 150 messages
const TIME_TEXT = /^\d{4}-\d{2}-\d{2} \d{2}:\d{2}:\d{2}$/;

let server;
let token;
before(async () => {
  // Small limits so that the 413 and 429 paths are reachable with small requests.
  server = await startServer({ settings: { reply_max_chars: 20, reply_per_second: 0.2, reply_burst: 3 } });
  token = await login(server, 'agent', 'agent123');
});
after(async () => { await server?.stop(); });

const sessions = async () => (await getJson(server, '/api/cs/session_list', token)).body.data;
const page = async (query) => (await getJson(server, `/api/cs/msg_list?${query}`, token)).body;
const ids = (msgs) => msgs.map((m) => m.id);

test('session records carry every field the page reads, with varied seeded values', async () => {
  const list = await sessions();
  assert.ok(list.length >= 25 && list.length <= 40, `${list.length} sessions`);
  for (const s of list) {
    const where = `player ${s.player_id}`;
    assert.equal(typeof s.player_id, 'string', where);
    assert.equal(typeof s.unread_num, 'number', where);
    assert.equal(typeof s.status, 'number', where);
    assert.equal(typeof s.online, 'boolean', where);
    for (const key of ['last_time', 'last_seen', 'ip', 'ip_area', 'server']) assert.equal(typeof s[key], 'string', `${where} ${key}`);
    for (const key of ['level', 'pay']) assert.ok(key in s, `${where} ${key}`);
    if (s.last_time) assert.match(s.last_time, TIME_TEXT, where);
    if (s.last_seen) assert.match(s.last_seen, TIME_TEXT, where);
  }
  assert.ok(list.some((s) => s.status === 0), 'some players are blocked');
  assert.ok(list.some((s) => !s.online && s.last_seen), 'some are offline with a last-seen time');
  assert.ok(list.some((s) => !s.online && !s.last_seen), 'some were never seen');
  assert.ok(list.some((s) => s.ip === ''), 'some have no IP');
  assert.ok(list.some((s) => s.ip && s.ip_area === ''), 'some have an IP but no area');
  assert.ok(list.some((s) => s.unread_num > 0 && s.status !== 0), 'some hold unread messages');
  const times = list.map((s) => s.last_time).filter(Boolean);
  assert.deepEqual(times, [...times].sort().reverse(), 'latest conversation first');
});

test('msg_list pages through the 150-message conversation', async () => {
  const first = await page(`player_id=${LONG}&limit=60`);
  assert.equal(first.code, 200);
  assert.equal(first.data.length, 60);
  assert.equal(first.has_more, true);
  const all = (await page(`player_id=${LONG}&limit=200`)).data;
  assert.equal(all.length, 150, 'the whole conversation');
  assert.deepEqual(ids(first.data), ids(all.slice(-60)), 'first page: the newest 60, ids ascending');

  const second = await page(`player_id=${LONG}&before_id=${first.data[0].id}&limit=60`);
  assert.deepEqual(ids(second.data), ids(all.slice(30, 90)));
  assert.equal(second.has_more, true);
  const third = await page(`player_id=${LONG}&before_id=${second.data[0].id}&limit=60`);
  assert.deepEqual(ids(third.data), ids(all.slice(0, 30)), 'the remaining 30');
  assert.equal(third.has_more, false, 'nothing older at the start');
  const beyond = await page(`player_id=${LONG}&before_id=${all[0].id}&limit=60`);
  assert.deepEqual(beyond.data, []);
  assert.equal(beyond.has_more, false);

  const after = await page(`player_id=${LONG}&after_id=${all[139].id}&limit=100`);
  assert.deepEqual(ids(after.data), ids(all.slice(140)), 'after_id: the later ones, oldest first');
  const capped = await page(`player_id=${LONG}&after_id=${all[0].id}&limit=5`);
  assert.deepEqual(ids(capped.data), ids(all.slice(1, 6)), 'after_id with a limit continues forward');

  for (const m of all) {
    assert.equal(typeof m.content, 'string');
    assert.match(m.create_time, TIME_TEXT);
    assert.ok(m.sender_type === 0 || m.sender_type === 1);
  }
  assert.ok(all.some((m) => m.content.startsWith('[img]http://127.0.0.1:')), 'pictures among the messages');
  const times = all.map((m) => m.create_time);
  assert.deepEqual(times, [...times].sort(), 'times follow the ids');
  for (const anchor of ['after_id=9223372036854775807', 'before_id=9223372036854775807', 'after_id=0', 'before_id=0']) {
    const edge = await page(`player_id=${LONG}&${anchor}&limit=60`);
    assert.equal(edge.code, 200, anchor);
  }
  assert.equal((await page(`player_id=${LONG}&after_id=0&limit=60`)).data[0].id, all[0].id, 'after_id=0: from the start');
  const empty = await page('player_id=nobody-here&limit=60');
  assert.deepEqual([empty.code, empty.data, empty.has_more], [200, [], false]);
});

test('reply stores an agent message that the next after_id poll returns', async () => {
  const before = (await page('player_id=1000002&limit=60')).data;
  const res = await postJson(server, '/api/cs/reply', { player_id: '1000002', content: '<b>你好</b> & bye' }, token);
  assert.equal(res.body.code, 200);
  const polled = (await page(`player_id=1000002&after_id=${before.at(-1).id}&limit=100`)).data;
  assert.equal(polled.length, 1);
  assert.deepEqual([polled[0].content, polled[0].sender_type], ['<b>你好</b> & bye', 1], 'stored as sent');
  const s = (await sessions()).find((x) => x.player_id === '1000002');
  assert.equal(s.last_time, polled[0].create_time, 'the reply moves the session up');
});

test('reply refuses long texts (413) and an agent sending too fast (429), storing nothing', async () => {
  const other = await login(server, 'demo', 'demo123');
  const before = (await page(`player_id=1000003&limit=200`)).data.length;
  const long = await postJson(server, '/api/cs/reply', { player_id: '1000003', content: '长'.repeat(21) }, other);
  assert.equal(long.status, 413);
  assert.equal(long.body.code, 413);
  assert.ok(long.body.msg);
  const statuses = [];
  for (let i = 0; i < 5; i++) {
    statuses.push((await postJson(server, '/api/cs/reply', { player_id: '1000003', content: `第${i}条` }, other)).status);
  }
  assert.deepEqual(statuses, [200, 200, 200, 429, 429], 'a burst of 3, then refused');
  const refused = await postJson(server, '/api/cs/reply', { player_id: '1000003', content: 'x' }, other);
  assert.ok(refused.body.msg, '429 carries a msg');
  assert.equal((await page(`player_id=1000003&limit=200`)).data.length, before + 3);
  const unknown = await postJson(server, '/api/cs/reply', { player_id: 'no-such-player', content: 'x' }, token);
  assert.equal(unknown.status, 404);
});

test('session actions change what session_list and msg_list show', async () => {
  const find = async (id) => (await sessions()).find((s) => s.player_id === id);
  const act = async (path, id) => (await postJson(server, `/api/cs/${path}`, { player_id: id }, token)).body.code;
  const unread = (await sessions()).find((s) => s.unread_num > 0 && s.status !== 0);

  assert.equal(await act('mark_read', unread.player_id), 200);
  assert.equal((await find(unread.player_id)).unread_num, 0);

  assert.equal(await act('block_player', unread.player_id), 200);
  assert.equal((await find(unread.player_id)).status, 0);
  assert.equal(await act('unblock_player', unread.player_id), 200);
  assert.notEqual((await find(unread.player_id)).status, 0);

  assert.equal(await act('clear_msg', '1000005'), 200);
  assert.deepEqual((await page('player_id=1000005&limit=60')).data, []);
  assert.ok(await find('1000005'), 'clearing keeps the session');

  assert.equal(await act('del_session', '1000006'), 200);
  assert.equal(await find('1000006'), undefined, 'deleted sessions leave the list');

  for (const path of ['mark_read', 'del_session', 'clear_msg', 'block_player', 'unblock_player']) {
    assert.equal(await act(path, 'no-such-player'), 404, path);
  }
});

test('player_send: the game door needs X-Game-Key and raises the session', async () => {
  const gameKey = server.settings().game_key;
  assert.match(gameKey, /^[0-9a-f]{64}$/, 'a random key was written on first start');
  const send = (body, key) => call(server, '/api/game/player_send',
    { method: 'POST', body, headers: key === undefined ? {} : { 'X-Game-Key': key } });

  for (const [label, key] of [['no key', undefined], ['wrong key', 'f'.repeat(64)], ['empty key', '']]) {
    const res = await send({ player_id: 'new-player-1', content: 'hi' }, key);
    assert.equal(res.status, 403, label);
    assert.equal(res.body.code, 403, label);
  }
  assert.equal((await sessions()).find((s) => s.player_id === 'new-player-1'), undefined, 'refused: nothing stored');

  assert.equal((await send({ player_id: 'new-player-1', content: '你好' }, gameKey)).body.code, 200);
  assert.equal((await send({ player_id: 'new-player-1', content: '在吗' }, gameKey)).body.code, 200);
  const s = (await sessions()).find((x) => x.player_id === 'new-player-1');
  assert.equal(s.unread_num, 2);
  assert.equal(s.online, true);
  assert.match(s.last_time, TIME_TEXT);
  // Times have whole seconds: other sessions may share the newest one.
  assert.equal((await sessions())[0].last_time, s.last_time, 'the newest conversation is at the top');
  const msgs = (await page('player_id=new-player-1&limit=60')).data;
  assert.deepEqual(msgs.map((m) => [m.content, m.sender_type]), [['你好', 0], ['在吗', 0]]);

  // A deleted session comes back when the player writes again; a blocked player is refused.
  await postJson(server, '/api/cs/del_session', { player_id: 'new-player-1' }, token);
  await send({ player_id: 'new-player-1', content: '还在吗' }, gameKey);
  assert.equal((await sessions()).find((x) => x.player_id === 'new-player-1').unread_num, 1);
  await postJson(server, '/api/cs/block_player', { player_id: 'new-player-1' }, token);
  assert.equal((await send({ player_id: 'new-player-1', content: 'spam' }, gameKey)).status, 403);
  assert.equal((await page('player_id=new-player-1&limit=60')).data.length, 3);
});

test('kefu_nick reads and stores the trimmed nickname', async () => {
  const get = async () => (await getJson(server, '/api/cs/kefu_nick', token)).body;
  const first = await get();
  assert.equal(first.code, 200);
  assert.equal(typeof first.nick, 'string');
  assert.equal(first.avatar, '');
  assert.equal((await postJson(server, '/api/cs/kefu_nick', { nick: '  小美  ' }, token)).body.code, 200);
  assert.equal((await get()).nick, '小美');
  for (const bad of [{ nick: '   ' }, { nick: 5 }, {}, { nick: '长'.repeat(33) }]) {
    assert.equal((await postJson(server, '/api/cs/kefu_nick', bad, token)).status, 400, JSON.stringify(bad));
  }
  assert.equal((await get()).nick, '小美', 'refused changes store nothing');
});
