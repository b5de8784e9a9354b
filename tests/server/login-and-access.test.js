'use strict';
// Login, token rules and CORS of the demo server.
const { test, before, after } = require('node:test');
const assert = require('node:assert/strict');
const { startServer, login, call, getJson, postJson, rawRequest, sleep } = require('./server-harness');

function formWithPlayer(id) {
  const form = new FormData();
  form.append('player_id', id);
  form.append('file', new Blob([Buffer.from('GIF89a')]), 'x.gif');
  return form;
}

let server;
before(async () => { server = await startServer(); });
after(async () => { await server?.stop(); });

test('login answers token, confirmed username and the demo flag', { timeout: 20000 }, async () => {
  for (const [username, password, demo] of [['demo', 'demo123', true], ['agent', 'agent123', false]]) {
    const res = await postJson(server, '/api/cs/login', { username, password });
    assert.equal(res.status, 200, username);
    assert.equal(res.body.code, 200, username);
    assert.match(res.body.token, /^[0-9a-f]{64}$/, `${username}: 256-bit token`);
    assert.equal(res.body.username, username);
    assert.equal(res.body.demo, demo, `${username}: demo is the JSON boolean ${demo}`);
  }
  const again = await postJson(server, '/api/cs/login', { username: 'agent', password: 'agent123' });
  await sleep(1100);
  const second = await postJson(server, '/api/cs/login', { username: 'agent', password: 'agent123' });
  assert.notEqual(second.body.token, again.body.token ?? '', 'each login gets a fresh token');
});

test('refused logins are JSON envelopes with a reason, never redirects', { timeout: 20000 }, async () => {
  const cases = [
    { name: 'wrong password', body: { username: 'agent', password: 'nope' }, status: 401 },
    { name: 'unknown account', body: { username: 'nobody', password: 'agent123' }, status: 401 },
    { name: 'password of another account', body: { username: 'demo', password: 'agent123' }, status: 401 },
    { name: 'probe credential', body: { username: '__link_ping__', password: '__link_ping__' }, status: 401 },
    { name: 'password not text', body: { username: 'agent', password: 123 }, status: 400 },
    { name: 'missing username', body: { password: 'x' }, status: 400 },
  ];
  // One attempt a second per account: wait only when a case reuses an account.
  const lastTry = new Map([['agent', Date.now()], ['demo', Date.now()]]);
  for (const c of cases) {
    const since = Date.now() - (lastTry.get(c.body.username) ?? 0);
    if (since < 1100) await sleep(1100 - since);
    lastTry.set(c.body.username, Date.now());
    const res = await postJson(server, '/api/cs/login', c.body);
    assert.equal(res.status, c.status, c.name);
    assert.match(res.headers.get('content-type'), /^application\/json/, c.name);
    assert.equal(res.body.code, c.status, c.name);
    assert.ok(res.body.msg, `${c.name}: has a msg`);
    assert.equal(res.body.token, undefined, c.name);
  }
});

test('more than one login attempt a second for one account is refused with 429', { timeout: 20000 }, async () => {
  await sleep(1100);
  const first = await postJson(server, '/api/cs/login', { username: 'demo', password: 'wrong' });
  assert.equal(first.status, 401);
  const fast = await postJson(server, '/api/cs/login', { username: 'demo', password: 'demo123' });
  assert.equal(fast.status, 429, 'even the right password is refused while too fast');
  assert.equal(fast.body.code, 429);
  assert.ok(fast.body.msg);
  const other = await postJson(server, '/api/cs/login', { username: 'agent', password: 'agent123' });
  assert.equal(other.status, 200, 'other accounts are not held back');
  await sleep(1100);
  const later = await postJson(server, '/api/cs/login', { username: 'demo', password: 'demo123' });
  assert.equal(later.status, 200, 'a second later the account may log in');
});

test('agent calls need a valid X-Auth-Token; emoji_list does not', { timeout: 20000 }, async () => {
  const token = await login(server, 'agent', 'agent123');
  const calls = [
    ['GET', '/api/cs/session_list'],
    ['GET', '/api/cs/msg_list?player_id=1000001&limit=5'],
    ['GET', '/api/cs/kefu_nick'],
    ['POST', '/api/cs/kefu_nick', { nick: 'x' }],
    ['POST', '/api/cs/reply', { player_id: '1000002', content: 'hi' }],
    ['POST', '/api/cs/mark_read', { player_id: '1000002' }],
    ['POST', '/api/cs/del_session', { player_id: '1000002' }],
    ['POST', '/api/cs/clear_msg', { player_id: '1000002' }],
    ['POST', '/api/cs/block_player', { player_id: '1000002' }],
    ['POST', '/api/cs/unblock_player', { player_id: '1000002' }],
    ['POST', '/api/cs/agent_avatar', { clear: true }],
    ['POST', '/api/cs/upload_image', formWithPlayer('1000002')],
  ];
  for (const [method, path, body] of calls) {
    for (const [label, bad] of [['missing', undefined], ['unknown', 'f'.repeat(64)], ['empty', '']]) {
      const headers = bad === '' ? { 'X-Auth-Token': '' } : {};
      const res = await call(server, path, { method, body, token: bad || undefined, headers });
      assert.equal(res.status, 401, `${method} ${path} with ${label} token`);
      assert.equal(res.body?.code, 401, `${method} ${path} with ${label} token`);
    }
  }
  const before = await call(server, '/api/cs/msg_list?player_id=1000002&limit=100', { token });
  assert.equal(before.body.data.length > 0, true, 'refused calls changed nothing');

  const ok = await getJson(server, '/api/cs/session_list', token);
  assert.equal(ok.status, 200);
  const emoji = await getJson(server, '/api/game/emoji_list');
  assert.equal(emoji.body.code, 200, 'emoji_list works without a token');
});

test('tokens expire', { timeout: 30000 }, async () => {
  const shortLived = await startServer({ settings: { token_ttl_seconds: 2 } });
  try {
    const token = await login(shortLived, 'agent', 'agent123');
    assert.equal((await getJson(shortLived, '/api/cs/session_list', token)).status, 200);
    await sleep(3100);
    const expired = await getJson(shortLived, '/api/cs/session_list', token);
    assert.equal(expired.status, 401);
    assert.equal(expired.body.code, 401);
  } finally {
    await shortLived.stop();
  }
});

test('CORS: preflight and replies for the loopback page origins only', { timeout: 20000 }, async () => {
  const preflight = (origin) => rawRequest(server, '/api/cs/session_list', {
    method: 'OPTIONS',
    headers: { Origin: origin, 'Access-Control-Request-Method': 'GET',
      'Access-Control-Request-Headers': 'content-type,x-auth-token' },
  });
  for (const origin of ['http://127.0.0.1:43123', 'http://localhost:8080']) {
    const res = await preflight(origin);
    assert.ok(res.status === 204 || res.status === 200, origin);
    assert.equal(res.headers['access-control-allow-origin'], origin);
    const allowed = res.headers['access-control-allow-headers'].toLowerCase();
    assert.match(allowed, /content-type/, origin);
    assert.match(allowed, /x-auth-token/, origin);
    assert.match(res.headers['access-control-allow-methods'], /POST/, origin);
  }
  for (const origin of ['http://evil.example', 'https://127.0.0.1:8080', 'http://127.0.0.1.evil.example:80',
    'http://localhost', 'null']) {
    const res = await preflight(origin);
    assert.equal(res.headers['access-control-allow-origin'], undefined, origin);
    assert.equal(res.headers['access-control-allow-headers'], undefined, origin);
    const get = await rawRequest(server, '/api/game/emoji_list', { headers: { Origin: origin } });
    assert.equal(get.headers['access-control-allow-origin'], undefined, `${origin} on a GET`);
  }
  // Refusals carry the header too, or the page could not read their JSON.
  const refused = await rawRequest(server, '/api/cs/session_list', { headers: { Origin: 'http://127.0.0.1:5000' } });
  assert.equal(refused.status, 401);
  assert.equal(refused.headers['access-control-allow-origin'], 'http://127.0.0.1:5000');
});

test('JSON replies are compressed when the client accepts it', { timeout: 20000 }, async () => {
  const token = await login(server, 'agent', 'agent123');
  const plain = await rawRequest(server, '/api/cs/session_list', { headers: { 'X-Auth-Token': token } });
  const gzip = await rawRequest(server, '/api/cs/session_list',
    { headers: { 'X-Auth-Token': token, 'Accept-Encoding': 'gzip' } });
  assert.equal(plain.headers['content-encoding'], undefined);
  assert.equal(gzip.headers['content-encoding'], 'gzip');
  // Browsers offer br as well; the reply must still come quickly, as gzip.
  const browser = await rawRequest(server, '/api/cs/session_list',
    { headers: { 'X-Auth-Token': token, 'Accept-Encoding': 'gzip, deflate, br' } });
  assert.equal(browser.headers['content-encoding'], 'gzip');
  const refused = await rawRequest(server, '/api/cs/session_list',
    { headers: { 'X-Auth-Token': token, 'Accept-Encoding': 'gzip;q=0, br' } });
  assert.equal(refused.headers['content-encoding'], undefined, 'no gzip when refused, and never br');
  assert.ok(gzip.bytes.length < plain.bytes.length / 3, `${gzip.bytes.length} vs ${plain.bytes.length} bytes`);
  const unzipped = require('node:zlib').gunzipSync(gzip.bytes);
  assert.deepEqual(JSON.parse(unzipped).data.map((s) => s.player_id),
    JSON.parse(plain.bytes).data.map((s) => s.player_id));
});
