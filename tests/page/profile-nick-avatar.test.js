'use strict';
// The agent's nickname and avatar: loading after login, changing the name, uploading and clearing the avatar.
const { test } = require('node:test');
const assert = require('node:assert/strict');
const h = require('./harness');

// A 1 by 1 PNG: far below the size at which pictures are shrunk.
const SMALL_PNG = Buffer.from(
  'iVBORw0KGgoAAAANSUhEUgAAAAEAAAABCAYAAAAfFcSJAAAADUlEQVR42mNk+M9QDwADhgGAWjR9awAAAABJRU5ErkJggg==', 'base64');

const suite = h.useWorkbenchSuite();
const { withPage } = suite;

// Logs in and waits until the profile loads are over (the quick replies load right after them).
async function logInAndLoad(s) {
  await h.logIn(s, suite.service);
  await s.host.waitForCall('getLocalConfig');
}

const avatarState = (page) => page.evaluate(() => ({
  box: document.getElementById('myAvatarBox').style.display,
  clear: document.getElementById('myAvatarClear').style.display,
  src: document.getElementById('myAvatar').getAttribute('src'),
}));
const shown = (src) => ({ box: 'block', clear: 'block', src });
const HIDDEN = { box: 'none', clear: 'none', src: null };

// The one file part of a multipart body: its field name, file name, type and bytes.
function formFile(entry) {
  const boundary = /boundary=(.+)$/.exec(entry.headers['content-type'])[1];
  const raw = entry.raw;
  const start = raw.indexOf('--' + boundary) + boundary.length + 4;
  const headEnd = raw.indexOf('\r\n\r\n', start);
  const head = raw.subarray(start, headEnd).toString('utf8');
  const end = raw.indexOf('\r\n--' + boundary, headEnd);
  return {
    field: /name="([^"]*)"/.exec(head)?.[1],
    filename: /filename="([^"]*)"/.exec(head)?.[1],
    type: /Content-Type: (.+)/i.exec(head)?.[1].trim(),
    data: raw.subarray(headEnd + 4, end),
  };
}

test('after login the name and avatar load; a failed load keeps the defaults', { timeout: 60000 }, async () => {
  const avatar = `${suite.service.base}/uploads/agent/a1.png`;
  const cases = [
    { name: 'name and avatar', reply: { json: { code: 200, nick: '小王', avatar } }, nick: '小王', avatar: shown(avatar) },
    { name: 'no avatar', reply: { json: { code: 200, nick: '小王', avatar: '' } }, nick: '小王', avatar: HIDDEN },
    { name: 'refused', reply: { status: 401, json: { code: 401, msg: 'token expired' } }, nick: '在线客服', avatar: HIDDEN },
    { name: 'not JSON', reply: { html: '<h1>gateway</h1>' }, nick: '在线客服', avatar: HIDDEN },
  ];
  for (const c of cases) {
    suite.service.reset();
    suite.service.answer('GET', '/api/cs/kefu_nick', c.reply);
    await withPage(async (s) => {
      await logInAndLoad(s);
      assert.equal(await s.page.evaluate(() => nick), c.nick, c.name);
      assert.deepEqual(await avatarState(s.page), c.avatar, c.name);
      const loads = suite.service.requests('GET', '/api/cs/kefu_nick');
      assert.equal(loads.length, 2, `${c.name}: one request for the name, one for the avatar`);
      assert.ok(loads.every((r) => r.headers['x-auth-token'] === 'tok-1'), c.name);
      assert.deepEqual(s.dialogs.list, [], `${c.name}: loads stay silent`);
    });
  }
});

test('changing the nickname: trimmed, nothing sent for blank or cancel, refusal keeps the name', { timeout: 30000 }, () => withPage(async (s) => {
  suite.service.answer('GET', '/api/cs/kefu_nick', { json: { code: 200, nick: '小王', avatar: '' } });
  await logInAndLoad(s);
  const cases = [
    { name: 'cancelled', answer: null, reply: null, posted: undefined, nick: '小王', alerts: [] },
    { name: 'only spaces', answer: '   ', reply: null, posted: undefined, nick: '小王', alerts: [] },
    { name: 'refused', answer: ' 阿明 ', reply: { json: { code: 403, msg: 'no' } }, posted: '阿明', nick: '小王', alerts: [] },
    { name: 'stored', answer: '  <i>阿明&</i>  ', reply: { json: { code: 200 } }, posted: '<i>阿明&</i>', nick: '<i>阿明&</i>', alerts: ['修改成功'] },
  ];
  for (const c of cases) {
    suite.service.reset();
    if (c.reply) suite.service.answer('POST', '/api/cs/kefu_nick', c.reply);
    s.dialogs.list.length = 0;
    s.dialogs.respond = (d) => (d.type === 'prompt' ? c.answer : true);
    const before = await s.page.evaluate(() => nick);
    await s.page.evaluate(() => openNickSet());

    const [asked] = s.dialogs.list;
    assert.deepEqual([asked.type, asked.message, asked.defaultValue], ['prompt', '客服昵称：', before], c.name);
    const posts = suite.service.requests('POST', '/api/cs/kefu_nick');
    assert.deepEqual(posts.map((r) => r.json.nick), c.posted === undefined ? [] : [c.posted], c.name);
    assert.equal(await s.page.evaluate(() => nick), c.nick, c.name);
    assert.deepEqual(s.dialogs.messages('alert'), c.alerts, c.name);
  }
  // Agent messages drawn from now on carry the new name, as text.
  const header = await s.page.evaluate(() => {
    const box = document.createElement('div');
    box.innerHTML = oneMsgHtml({ id: 1, sender_type: 1, content: 'hi', create_time: '2026-12-16 10:00:00' });
    return box.querySelector('.msg-header').firstChild.textContent;
  });
  assert.equal(header, '<i>阿明&</i>');
}));

test('avatar upload through the chooser: each outcome and its alert', { timeout: 60000 }, () => withPage(async (s) => {
  await logInAndLoad(s);
  const before = `${suite.service.base}/uploads/agent/old.png`;
  const after = `${suite.service.base}/uploads/agent/new.png`;
  const cases = [
    { name: 'stored with its address', reply: { json: { code: 200, avatar: after } }, alert: '头像已更新', state: shown(after) },
    { name: 'stored, no address in the reply', reply: { json: { code: 200 } }, alert: '头像已更新', state: HIDDEN },
    { name: 'refused with a reason', reply: { status: 413, json: { code: 413, msg: '图片太大' } }, alert: '图片太大', state: shown(before) },
    { name: 'refused without a reason', reply: { json: { code: 403 } }, alert: '上传失败', state: shown(before) },
    { name: 'reply not JSON', reply: { html: '<h1>502 Bad Gateway</h1>' }, alertPrefix: '上传异常：', state: shown(before) },
    { name: 'request failed', reply: { json: { code: 200 }, cors: false }, alertPrefix: '上传异常：', state: shown(before) },
  ];
  for (const c of cases) {
    suite.service.reset();
    suite.service.answer('POST', '/api/cs/agent_avatar', c.reply);
    s.dialogs.list.length = 0;
    await s.page.evaluate((url) => setMyAvatar(url), before);

    const [chooser] = await Promise.all([
      s.page.waitForEvent('filechooser'),
      s.page.click('button[title="设置客服头像"]'),
    ]);
    await chooser.setFiles({ name: 'face.png', mimeType: 'image/png', buffer: SMALL_PNG });
    const alert = await s.dialogs.waitFor(1, 'alert');
    await h.until(async () => JSON.stringify(await avatarState(s.page)) === JSON.stringify(c.state), 2000, c.name)
      .catch(() => {});

    if (c.alert) assert.equal(alert.message, c.alert, c.name);
    else assert.ok(alert.message.startsWith(c.alertPrefix) && alert.message.length > c.alertPrefix.length, `${c.name}: ${alert.message}`);
    assert.deepEqual(await avatarState(s.page), c.state, c.name);
    assert.equal(await s.page.evaluate(() => document.getElementById('avatarInput').value), '', `${c.name}: chooser cleared`);

    const [sent] = suite.service.requests('POST', '/api/cs/agent_avatar');
    assert.equal(sent.headers['x-auth-token'], 'tok-1', c.name);
    assert.match(sent.headers['content-type'], /^multipart\/form-data; boundary=/, c.name);
    const part = formFile(sent);
    assert.deepEqual([part.field, part.filename], ['file', 'face.png'], c.name);
    assert.ok(part.data.equals(SMALL_PNG), `${c.name}: a small picture goes unchanged`);
  }
}));

test('the picture sent: small unchanged, nameless as avatar.jpg, large shrunk, none sends nothing', { timeout: 60000 }, () => withPage(async (s) => {
  await logInAndLoad(s);
  suite.service.answer('POST', '/api/cs/agent_avatar', { json: { code: 200, avatar: `${suite.service.base}/uploads/agent/x.png` } });
  const cases = [
    { name: 'small with a name', make: 'small', fileName: 'face.png', filename: 'face.png', type: 'image/png', unchanged: true },
    { name: 'small without a name', make: 'small', fileName: null, filename: 'avatar.jpg', unchanged: true },
    { name: 'large with a name', make: 'large', fileName: 'shot.png', filename: 'shot.jpg', type: 'image/jpeg', unchanged: false },
    { name: 'no file', make: 'none' },
  ];
  for (const c of cases) {
    suite.service.log.length = 0;
    s.dialogs.list.length = 0;
    const sentSize = await s.page.evaluate(async ({ make, fileName, small }) => {
      let blob = null;
      if (make === 'small') blob = new Blob([new Uint8Array(small)], { type: 'image/png' });
      if (make === 'large') {
        // Noise does not compress: a PNG well above the shrinking threshold.
        const canvas = document.createElement('canvas');
        canvas.width = 900;
        canvas.height = 700;
        const ctx = canvas.getContext('2d');
        const img = ctx.createImageData(900, 700);
        let x = 2463534242;
        for (let i = 0; i < img.data.length; i++) {
          x ^= x << 13; x ^= x >>> 17; x ^= x << 5;
          img.data[i] = i % 4 === 3 ? 255 : x & 255;
        }
        ctx.putImageData(img, 0, 0);
        blob = await new Promise((r) => canvas.toBlob(r, 'image/png'));
      }
      const file = blob && fileName ? new File([blob], fileName, { type: blob.type }) : blob;
      const chooser = { files: file ? [file] : [], value: 'C:\\fakepath\\x' };
      await onAvatarPicked(chooser);
      return { size: blob ? blob.size : 0, cleared: chooser.value === '' };
    }, { make: c.make, fileName: c.fileName, small: [...SMALL_PNG] });

    assert.ok(sentSize.cleared, `${c.name}: chooser cleared`);
    const sent = suite.service.requests('POST', '/api/cs/agent_avatar');
    if (c.make === 'none') {
      assert.equal(sent.length, 0, c.name);
      assert.deepEqual(s.dialogs.list, [], c.name);
      continue;
    }
    assert.equal(sent.length, 1, c.name);
    const part = formFile(sent[0]);
    assert.equal(part.filename, c.filename, c.name);
    if (c.type) assert.equal(part.type, c.type, c.name);
    if (c.unchanged) {
      assert.ok(part.data.equals(SMALL_PNG), `${c.name}: bytes unchanged`);
    } else {
      assert.ok(sentSize.size > 307200, `${c.name}: fixture is above the threshold (${sentSize.size})`);
      assert.ok(part.data.length < sentSize.size, `${c.name}: shrunk (${part.data.length} < ${sentSize.size})`);
      assert.deepEqual([...part.data.subarray(0, 2)], [0xff, 0xd8], `${c.name}: JPEG`);
    }
    assert.deepEqual(s.dialogs.messages('alert'), ['头像已更新'], c.name);
  }
}));

test('clearing the avatar: declined, cleared, refused, failed', { timeout: 30000 }, () => withPage(async (s) => {
  await logInAndLoad(s);
  const avatar = `${suite.service.base}/uploads/agent/old.png`;
  const cases = [
    { name: 'declined', confirm: false, reply: null, alerts: [], state: shown(avatar) },
    { name: 'cleared', confirm: true, reply: { json: { code: 200 } }, alerts: ['头像已清除'], state: HIDDEN },
    { name: 'refused with a reason', confirm: true, reply: { json: { code: 400, msg: '没有头像' } }, alerts: ['没有头像'], state: shown(avatar) },
    { name: 'refused without a reason', confirm: true, reply: { status: 500, json: { code: 500 } }, alerts: ['清除失败'], state: shown(avatar) },
    { name: 'reply not JSON', confirm: true, reply: { html: 'oops' }, alertPrefix: '清除异常：', state: shown(avatar) },
  ];
  for (const c of cases) {
    suite.service.reset();
    if (c.reply) suite.service.answer('POST', '/api/cs/agent_avatar', c.reply);
    s.dialogs.list.length = 0;
    s.dialogs.respond = (d) => (d.type === 'confirm' ? c.confirm : true);
    await s.page.evaluate((url) => setMyAvatar(url), avatar);
    await s.page.evaluate(() => clearMyAvatar());

    assert.deepEqual(s.dialogs.messages('confirm'), ['确定清除客服头像？清除后玩家那边会回到默认头像。'], c.name);
    const alerts = s.dialogs.messages('alert');
    if (c.alertPrefix) assert.ok(alerts.length === 1 && alerts[0].startsWith(c.alertPrefix), `${c.name}: ${alerts}`);
    else assert.deepEqual(alerts, c.alerts, c.name);
    assert.deepEqual(await avatarState(s.page), c.state, c.name);
    const sent = suite.service.requests('POST', '/api/cs/agent_avatar');
    assert.equal(sent.length, c.reply ? 1 : 0, c.name);
    if (!c.reply) continue;
    assert.deepEqual(sent[0].json, { clear: true }, c.name);
    assert.equal(sent[0].headers['content-type'], 'application/json', c.name);
    assert.equal(sent[0].headers['x-auth-token'], 'tok-1', c.name);
  }
}));
