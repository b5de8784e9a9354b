'use strict';
// Picture uploads, thumbnails, serving of /uploads/, emoji and the agent avatar.
const { test, before, after } = require('node:test');
const assert = require('node:assert/strict');
const fs = require('node:fs');
const path = require('node:path');
const { startServer, login, getJson, postJson, call, rawRequest, makePicture, jpegSize, pixelColour } = require('./server-harness');

let server;
let token;
let pics; // name -> bytes
before(async () => {
  server = await startServer({ settings: { upload_max_bytes: 200 * 1024 } });
  token = await login(server, 'agent', 'agent123');
  const dir = fs.mkdtempSync(path.join(server.dataDir, 'fixtures-'));
  pics = {
    wide: makePicture(dir, 'wide.png', ['-size', '1000x500', 'gradient:red-blue']),
    tall: makePicture(dir, 'tall.jpg', ['-size', '300x900', 'gradient:white-green']),
    small: makePicture(dir, 'small.webp', ['-size', '120x80', 'xc:orange']),
    bitmap: makePicture(dir, 'b.bmp', ['-size', '200x150', 'xc:purple']),
    // A red frame, then a blue one: the thumbnail must show the first.
    animated: makePicture(dir, 'anim.gif', ['-delay', '20', '-size', '800x200', 'xc:red', '-size', '800x200', 'xc:blue']),
    huge: makePicture(dir, 'noise.png', ['-size', '400x400', 'plasma:', '-depth', '16']),
  };
});
after(async () => { await server?.stop(); });

// Only a PNG header announcing 30000 x 30000 pixels: refused before anything that size is allocated.
function pngHeaderOnly(width, height) {
  const { crc32 } = require('node:zlib');
  const chunk = (type, data) => {
    const length = Buffer.alloc(4);
    length.writeUInt32BE(data.length);
    const crc = Buffer.alloc(4);
    crc.writeUInt32BE(crc32(Buffer.concat([Buffer.from(type), data])));
    return Buffer.concat([length, Buffer.from(type), data, crc]);
  };
  const ihdr = Buffer.alloc(13);
  ihdr.writeUInt32BE(width, 0);
  ihdr.writeUInt32BE(height, 4);
  ihdr.set([8, 2, 0, 0, 0], 8); // 8-bit RGB
  return Buffer.concat([Buffer.from([0x89, 0x50, 0x4e, 0x47, 0x0d, 0x0a, 0x1a, 0x0a]), chunk('IHDR', ihdr),
    chunk('IDAT', require('node:zlib').deflateSync(Buffer.alloc(1000))), chunk('IEND', Buffer.alloc(0))]);
}

// A GIF whose screen and only frame announce 30000 x 30000 pixels, with almost no data.
function gifHeaderOnly(size) {
  const b = Buffer.alloc(40);
  let at = b.write('GIF89a');
  at = b.writeUInt16LE(size, at); at = b.writeUInt16LE(size, at);
  b.set([0x80, 0, 0, 0, 0, 0, 0xff, 0xff, 0xff], at); at += 9; // global colour table of two entries
  at = b.writeUInt8(0x2c, at);
  at = b.writeUInt16LE(0, at); at = b.writeUInt16LE(0, at);
  at = b.writeUInt16LE(size, at); at = b.writeUInt16LE(size, at);
  b.set([0, 2, 2, 0x44, 0x01, 0, 0x3b], at);
  return b.subarray(0, at + 7);
}

function form(fields) {
  const f = new FormData();
  for (const [key, value] of Object.entries(fields)) {
    if (Buffer.isBuffer(value.bytes)) f.append(key, new Blob([value.bytes], { type: value.type }), value.name);
    else f.append(key, value);
  }
  return f;
}
const upload = (fields) => call(server, '/api/cs/upload_image', { method: 'POST', body: form(fields), token });
const lastMessage = async (player) =>
  (await getJson(server, `/api/cs/msg_list?player_id=${player}&limit=1`, token)).body.data[0];
const uploadFiles = () => fs.readdirSync(path.join(server.dataDir, 'uploads', 'chat')).sort();
const fetchUpload = (url) => rawRequest(server, new URL(url).pathname);

test('upload_image stores the picture, a thumbnail of at most 400 px and a picture message', async () => {
  const cases = [
    { name: 'wide.png', key: 'wide', type: 'image/png', size: [1000, 500], thumb: [400, 200] },
    { name: 'tall.jpg', key: 'tall', type: 'image/jpeg', size: [300, 900], thumb: [133, 400] },
    { name: 'small.webp', key: 'small', type: 'image/webp', size: [120, 80], thumb: [120, 80] },
    { name: 'b.bmp', key: 'bitmap', type: 'image/bmp', size: [200, 150], thumb: [200, 150] },
    { name: 'anim.gif', key: 'animated', type: 'image/gif', size: [800, 200], thumb: [400, 100] },
    // A wrong name and declared type change nothing: the bytes decide.
    { name: 'photo.txt', key: 'wide', declared: 'text/plain', type: 'image/png', size: [1000, 500], thumb: [400, 200] },
  ];
  for (const c of cases) {
    const res = await upload({ player_id: '1000002', file: { bytes: pics[c.key], name: c.name, type: c.declared ?? c.type } });
    assert.equal(res.body?.code, 200, `${c.name}: ${res.text}`);
    const msg = await lastMessage('1000002');
    assert.equal(msg.sender_type, 1, c.name);
    assert.equal(msg.content, '[img]' + res.body.url, `${c.name}: message is [img] and the address`);
    assert.ok(res.body.url.startsWith(server.base + '/uploads/'), `${c.name}: absolute address on this server`);

    const full = await fetchUpload(res.body.url);
    assert.equal(full.status, 200, c.name);
    assert.equal(full.headers['content-type'], c.type, c.name);
    assert.ok(full.bytes.equals(pics[c.key]), `${c.name}: served unchanged`);

    const thumbUrl = res.body.url.replace(/\.[a-z0-9]+$/, '_t.jpg');
    const thumb = await fetchUpload(thumbUrl);
    assert.equal(thumb.status, 200, `${c.name}: thumbnail beside it`);
    assert.equal(thumb.headers['content-type'], 'image/jpeg', c.name);
    const { width, height } = jpegSize(thumb.bytes);
    assert.ok(Math.abs(width - c.thumb[0]) <= 1 && Math.abs(height - c.thumb[1]) <= 1,
      `${c.name}: thumbnail ${width}x${height}, expected ${c.thumb.join('x')}`);
    if (c.key === 'animated') {
      const [r, , b] = pixelColour(thumb.bytes, 10, 10);
      assert.ok(r > 200 && b < 60, `GIF thumbnail from the first (red) frame, got rgb ${r},${b}`);
    }
  }
});

test('uploads that are no picture, too large or for nobody are refused and store nothing', async () => {
  const filesBefore = uploadFiles();
  const msgBefore = await lastMessage('1000002');
  const cases = [
    { label: 'text named x.png', fields: { player_id: '1000002', file: { bytes: Buffer.from('hello, not a picture'), name: 'x.png', type: 'image/png' } }, status: 400 },
    { label: 'PNG signature only', fields: { player_id: '1000002', file: { bytes: pics.wide.subarray(0, 40), name: 'cut.png', type: 'image/png' } }, status: 400 },
    { label: 'SVG', fields: { player_id: '1000002', file: { bytes: Buffer.from('<svg xmlns="http://www.w3.org/2000/svg" width="9" height="9"/>'), name: 'a.svg', type: 'image/svg+xml' } }, status: 400 },
    { label: 'empty file', fields: { player_id: '1000002', file: { bytes: Buffer.alloc(0), name: 'e.png', type: 'image/png' } }, status: 400 },
    { label: 'above the size limit', fields: { player_id: '1000002', file: { bytes: pics.huge, name: 'big.png', type: 'image/png' } }, status: 413 },
    { label: 'too many pixels (PNG)', fields: { player_id: '1000002', file: { bytes: pngHeaderOnly(30000, 30000), name: 'bomb.png', type: 'image/png' } }, status: 413 },
    { label: 'too many pixels (GIF)', fields: { player_id: '1000002', file: { bytes: gifHeaderOnly(30000), name: 'bomb.gif', type: 'image/gif' } }, status: 413 },
    { label: 'missing file', fields: { player_id: '1000002' }, status: 400 },
    { label: 'missing player_id', fields: { file: { bytes: pics.small, name: 's.webp', type: 'image/webp' } }, status: 400 },
    { label: 'unknown player', fields: { player_id: 'nobody', file: { bytes: pics.small, name: 's.webp', type: 'image/webp' } }, status: 404 },
  ];
  assert.ok(pics.huge.length > 200 * 1024, `the big fixture is ${pics.huge.length} bytes`);
  for (const c of cases) {
    const res = await upload(c.fields);
    assert.equal(res.status, c.status, `${c.label}: ${res.text}`);
    assert.equal(res.body?.code, c.status, c.label);
    assert.ok(res.body.msg, `${c.label}: has a msg`);
  }
  assert.deepEqual(uploadFiles(), filesBefore, 'no file left behind');
  assert.deepEqual(await lastMessage('1000002'), msgBefore, 'no message added');
});

test('no path leaves the uploads folder', async () => {
  const settingsText = fs.readFileSync(path.join(server.dataDir, 'settings.json'));
  const paths = [
    '/uploads/../settings.json',
    '/uploads/%2e%2e/settings.json',
    '/uploads/%2E%2E%2Fsettings.json',
    '/uploads/..%2fsettings.json',
    '/uploads/..%5csettings.json',
    '/uploads/biaoqing/../../settings.json',
    '/uploads/%252e%252e/settings.json',
    '/uploads//etc/passwd',
    '/uploads/%2Fetc%2Fpasswd',
    '/uploads/../korvane.db',
    '/uploads/chat/..',
    '/uploads/.',
    '/uploads/',
    '/uploads/biaoqing/%00.png',
  ];
  for (const p of paths) {
    const res = await rawRequest(server, p);
    assert.ok(res.status === 404 || res.status === 400, `${p}: ${res.status}`);
    assert.ok(!res.bytes.includes(settingsText.subarray(0, 20)), `${p}: settings leaked`);
    assert.ok(!res.bytes.includes(Buffer.from('SQLite format')), `${p}: database leaked`);
  }
});

test('emoji_list names the bundled emoji, each served as a picture by its encoded name', async () => {
  const res = await getJson(server, '/api/game/emoji_list');
  assert.equal(res.body.code, 200);
  const names = res.body.data;
  assert.ok(names.length >= 5, names.join(','));
  assert.ok(names.some((n) => /[^\x00-\x7f]/.test(n)), 'includes names that need encoding');
  for (const name of names) {
    const pic = await rawRequest(server, '/uploads/biaoqing/' + encodeURIComponent(name));
    assert.equal(pic.status, 200, name);
    assert.match(pic.headers['content-type'], /^image\/(png|gif|jpeg|webp|bmp)$/, name);
  }
  // Pictures put into the folder by hand show up; other files do not.
  const folder = path.join(server.dataDir, 'uploads', 'biaoqing');
  fs.writeFileSync(path.join(folder, '新的.png'), pics.small);
  fs.writeFileSync(path.join(folder, 'readme.txt'), 'x');
  const again = (await getJson(server, '/api/game/emoji_list')).body.data;
  assert.ok(again.includes('新的.png'));
  assert.ok(!again.includes('readme.txt'));
});

test('agent_avatar: upload shows in kefu_nick, a new one replaces the old file, clear deletes it', async () => {
  const avatarFiles = () => {
    const dir = path.join(server.dataDir, 'uploads', 'avatar');
    return fs.existsSync(dir) ? fs.readdirSync(dir) : [];
  };
  const send = (bytes, name) => call(server, '/api/cs/agent_avatar',
    { method: 'POST', token, body: form({ file: { bytes, name, type: 'image/png' } }) });

  const first = await send(pics.small, 'me.webp');
  assert.equal(first.body.code, 200, first.text);
  assert.ok(first.body.avatar.startsWith(server.base + '/uploads/avatar/'));
  assert.equal((await getJson(server, '/api/cs/kefu_nick', token)).body.avatar, first.body.avatar);
  assert.equal((await fetchUpload(first.body.avatar)).status, 200);

  const second = await send(pics.tall, 'me2.jpg');
  assert.equal(second.body.code, 200);
  assert.equal((await fetchUpload(first.body.avatar)).status, 404, 'the replaced avatar is gone');

  const refused = await send(Buffer.from('not a picture'), 'x.png');
  assert.equal(refused.status, 400);
  assert.equal((await getJson(server, '/api/cs/kefu_nick', token)).body.avatar, second.body.avatar, 'kept');

  const badClear = await postJson(server, '/api/cs/agent_avatar', { clear: 'true' }, token);
  assert.equal(badClear.status, 400, 'clear must be the boolean true');
  const cleared = await postJson(server, '/api/cs/agent_avatar', { clear: true }, token);
  assert.equal(cleared.body.code, 200);
  assert.equal(cleared.body.avatar, '');
  assert.equal((await getJson(server, '/api/cs/kefu_nick', token)).body.avatar, '');
  assert.equal((await fetchUpload(second.body.avatar)).status, 404, 'clearing deletes the stored file');
  assert.deepEqual(avatarFiles(), []);
});
