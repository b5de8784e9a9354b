'use strict';
// Bad input everywhere gets a clear envelope, stores nothing and never brings the server down.
const { test, before, after } = require('node:test');
const assert = require('node:assert/strict');
const { startServer, login, call, getJson, rawRequest } = require('./server-harness');

let server;
let token;
before(async () => {
  server = await startServer();
  token = await login(server, 'agent', 'agent123');
});
after(async () => { await server?.stop(); });

test('malformed, ill-typed, incomplete and oversized requests get 400, 404 or 413 envelopes', async () => {
  const gameKey = server.settings().game_key;
  const post = (path, body, headers) => ({ method: 'POST', path, body, headers });
  const get = (path) => ({ method: 'GET', path });
  const cases = [
    ['reply: not JSON', post('/api/cs/reply', '{"player_id": "1000002", '), 400],
    ['reply: a JSON array', post('/api/cs/reply', '[1,2]'), 400],
    ['reply: a JSON text', post('/api/cs/reply', '"hello"'), 400],
    ['reply: empty body', post('/api/cs/reply', ''), 400],
    ['reply: player_id a number', post('/api/cs/reply', { player_id: 1000002, content: 'x' }), 400],
    ['reply: content a number', post('/api/cs/reply', { player_id: '1000002', content: 5 }), 400],
    ['reply: content null', post('/api/cs/reply', { player_id: '1000002', content: null }), 400],
    ['reply: content blank', post('/api/cs/reply', { player_id: '1000002', content: ' \n ' }), 400],
    ['reply: content missing', post('/api/cs/reply', { player_id: '1000002' }), 400],
    ['reply: player_id missing', post('/api/cs/reply', { content: 'x' }), 400],
    ['reply: player_id too long', post('/api/cs/reply', { player_id: 'p'.repeat(65), content: 'x' }), 400],
    ['reply: body above the JSON limit', post('/api/cs/reply', { player_id: '1000002', content: 'x'.repeat(70000) }), 413],
    ['mark_read: player_id an object', post('/api/cs/mark_read', { player_id: { id: 1 } }), 400],
    ['block_player: no body', post('/api/cs/block_player', undefined), 400],
    ['kefu_nick: nick a list', post('/api/cs/kefu_nick', { nick: ['a'] }), 400],
    ['agent_avatar: neither file nor clear', post('/api/cs/agent_avatar', {}), 400],
    ['msg_list: no player_id', get('/api/cs/msg_list?limit=60'), 400],
    ['msg_list: limit not a number', get('/api/cs/msg_list?player_id=1000002&limit=abc'), 400],
    ['msg_list: limit with junk', get('/api/cs/msg_list?player_id=1000002&limit=60x'), 400],
    ['msg_list: limit 0', get('/api/cs/msg_list?player_id=1000002&limit=0'), 400],
    ['msg_list: both anchors', get('/api/cs/msg_list?player_id=1000002&limit=5&after_id=1&before_id=9'), 400],
    ['msg_list: negative anchor', get('/api/cs/msg_list?player_id=1000002&limit=5&after_id=-1'), 400],
    ['msg_list: anchor beyond 64 bits', get('/api/cs/msg_list?player_id=1000002&before_id=99999999999999999999'), 400],
    ['player_send: not JSON', post('/api/game/player_send', '{', { 'X-Game-Key': gameKey }), 400],
    ['player_send: content missing', post('/api/game/player_send', { player_id: 'p1' }, { 'X-Game-Key': gameKey }), 400],
    ['upload_image: JSON instead of a form', post('/api/cs/upload_image', { player_id: '1000002' }), 400],
    ['unknown path', get('/api/cs/nothing_here'), 404],
    ['unknown top-level path', get('/index.html'), 404],
    ['unknown POST', post('/api/cs/nothing_here', {}), 404],
    ['wrong method', get('/api/cs/reply'), 404],
  ];
  const countBefore = (await getJson(server, '/api/cs/msg_list?player_id=1000002&limit=200', token)).body.data.length;
  for (const [label, req, status] of cases) {
    const res = await call(server, req.path, { method: req.method, body: req.body, token, headers: req.headers });
    assert.equal(res.status, status, `${label}: ${res.text}`);
    assert.equal(res.body?.code, status, `${label}: envelope code`);
    assert.equal(typeof res.body.msg, 'string', `${label}: msg`);
  }
  const countAfter = (await getJson(server, '/api/cs/msg_list?player_id=1000002&limit=200', token)).body.data.length;
  assert.equal(countAfter, countBefore, 'nothing was stored');
});

test('a body announced larger than any limit is refused at once with a JSON 413', async () => {
  const res = await rawRequest(server, '/api/cs/reply', {
    method: 'POST',
    headers: { 'Content-Type': 'application/json', 'Content-Length': String(500 * 1024 * 1024), 'X-Auth-Token': token },
    body: '{"player_id":',
  });
  assert.equal(res.status, 413);
  assert.equal(JSON.parse(res.bytes).code, 413);
});

test('the server is still up and answering after all of the above', async () => {
  assert.equal(server.child.exitCode, null);
  const res = await getJson(server, '/api/cs/session_list', token);
  assert.equal(res.body.code, 200);
});
