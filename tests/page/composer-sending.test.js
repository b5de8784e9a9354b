'use strict';
// Sending from the composer: the send button, keys, the order of a send's requests and what the
// agent is told when a reply or an upload fails.
const { test } = require('node:test');
const assert = require('node:assert/strict');
const h = require('./harness');

const suite = h.useWorkbenchSuite();

// Logged in, the post-login refresh done, a conversation with player p1 open.
const withComposer = (run) => suite.withPage(async (s) => {
  await h.logIn(s, suite.service);
  await suite.service.waitForRequest('/api/cs/session_list');
  await s.page.evaluate(() => { nowUid = 'p1'; });
  s.mark = () => suite.service.log.length;
  await run(s);
});

// Requests logged after `mark`, preflights left out.
function since(mark, method, path) {
  return suite.service.log.slice(mark).filter((e) => e.method !== 'OPTIONS'
    && (!method || e.method === method) && (!path || e.path === path));
}

// Every send ends with a session refresh: wait for the one after `mark`.
const sendFinished = (mark) => h.until(() => since(mark, 'GET', '/api/cs/session_list').length > 0, 5000, 'end of the send');

function formFields(entry) {
  const text = entry.raw.toString('latin1');
  const player = /name="player_id"\r\n\r\n([^\r]*)\r\n/.exec(text);
  const file = /name="file"; filename="([^"]*)"\r\nContent-Type: ([^\r]*)/.exec(text);
  return { playerId: player && player[1], fileName: file && file[1], fileType: file && file[2] };
}

// A small PNG (well under the shrinking threshold), kept in the page as window.smallPng.
async function makeSmallPng(page) {
  await page.evaluate(async () => {
    const c = document.createElement('canvas');
    c.width = 20;
    c.height = 20;
    c.getContext('2d').fillRect(0, 0, 10, 10);
    const blob = await new Promise((r) => c.toBlob(r, 'image/png'));
    window.smallPng = new File([blob], 'small.png', { type: 'image/png' });
  });
}

const composerState = (page) => page.evaluate(() => ({
  text: document.getElementById('msgInput').value,
  attachments: attachList.length,
  barShown: document.getElementById('attach-bar').classList.contains('show'),
  sendDisabled: document.querySelector('.send-btn').disabled,
}));

test('the send button needs trimmed text or an attachment; blank text sends nothing', { timeout: 30000 }, () => withComposer(async ({ page }) => {
  assert.equal(await page.$eval('.send-btn', (b) => b.disabled), true, 'disabled at load');
  const rows = [
    { text: '', disabled: true },
    { text: '  \n \t\n ', disabled: true },
    { text: ' 你好 ', disabled: false },
  ];
  for (const row of rows) {
    await page.fill('#msgInput', row.text);
    assert.equal(await page.$eval('.send-btn', (b) => b.disabled), row.disabled, JSON.stringify(row.text));
  }

  const mark = suite.service.log.length;
  await page.fill('#msgInput', '  \n  ');
  await page.press('#msgInput', 'Enter');
  await page.evaluate(() => addAttachUrl('http://emoji.test/a.png'));
  assert.equal(await page.$eval('.send-btn', (b) => b.disabled), false, 'an attachment alone enables sending');
  await page.evaluate(() => removeAttach(0));
  assert.equal(await page.$eval('.send-btn', (b) => b.disabled), true);
  assert.equal(await page.$eval('#msgInput', (t) => t.value), '  \n  ', 'Enter on blank text neither sends nor adds a line');
  assert.deepEqual(since(mark, 'POST'), []);
}));

test('Enter sends whatever the modifier except Shift; keys never leave the text area', { timeout: 30000 }, () => withComposer(async ({ page }) => {
  suite.service.answer('POST', '/api/cs/reply', { json: { code: 200 } });
  const rows = [
    { key: 'Enter', sends: true },
    { key: 'Control+Enter', sends: true },
    { key: 'Alt+Enter', sends: true },
    { key: 'Shift+Enter', sends: false, left: 'line\n' },
  ];
  for (const row of rows) {
    const mark = suite.service.log.length;
    await page.fill('#msgInput', 'line');
    await page.press('#msgInput', row.key);
    if (row.sends) {
      await sendFinished(mark);
      assert.deepEqual(since(mark, 'POST', '/api/cs/reply').map((e) => e.json), [{ player_id: 'p1', content: 'line' }], row.key);
      assert.equal(await page.$eval('#msgInput', (t) => t.value), '', row.key);
    } else {
      assert.equal(await page.$eval('#msgInput', (t) => t.value), row.left, row.key);
      assert.deepEqual(since(mark, 'POST'), [], row.key);
    }
  }

  // Enter that confirms an input-method candidate is the input method's, not a send.
  await page.fill('#msgInput', 'nihao');
  const composing = await page.$eval('#msgInput', (t) => {
    const e = new KeyboardEvent('keydown', { key: 'Enter', isComposing: true, bubbles: true, cancelable: true });
    t.dispatchEvent(e);
    return { prevented: e.defaultPrevented, text: t.value };
  });
  assert.deepEqual(composing, { prevented: false, text: 'nihao' });

  // The viewer's Escape must not see keys typed in the composer.
  await page.evaluate(() => zoomImage('data:image/svg+xml,<svg xmlns="http://www.w3.org/2000/svg" width="30" height="20"/>'));
  await page.focus('#msgInput');
  await page.keyboard.press('Escape');
  assert.equal(await page.$eval('#imgOverlay', (o) => o.style.display), 'block');
}));

test('without a conversation a send only asks for one', { timeout: 30000 }, () => withComposer(async ({ page, dialogs }) => {
  await page.evaluate(() => { nowUid = ''; });
  const mark = suite.service.log.length;
  await page.press('#msgInput', 'Enter');
  await dialogs.waitFor(1, 'alert');
  await page.fill('#msgInput', 'hello');
  await page.click('.send-btn');
  await dialogs.waitFor(2, 'alert');
  assert.deepEqual(dialogs.messages('alert'), ['请先选择玩家会话', '请先选择玩家会话']);
  assert.equal(await page.$eval('#msgInput', (t) => t.value), 'hello', 'nothing was taken');
  assert.deepEqual(since(mark, 'POST'), []);
}));

test('a send empties the composer first, then posts text and each attachment in turn, a failure stopping nothing',
  { timeout: 30000 }, () => withComposer(async ({ page, dialogs }) => {
    suite.service.answer('POST', '/api/cs/reply',
      { json: { code: 500, msg: 'db down' } },
      { delayMs: 300, json: { code: 200 } },
      { json: { code: 200 } });
    suite.service.answer('POST', '/api/cs/upload_image', { delayMs: 300, json: { code: 200 } });
    suite.service.answer('GET', '/api/cs/msg_list', { json: { code: 200, data: [] } });
    await makeSmallPng(page);
    const preview = await page.evaluate(() => {
      chatMsgs = [{ id: 7, content: 'hi', create_time: '2026-03-02 10:00:00', sender_type: 0 }];
      addAttachUrl('http://emoji.test/a.png');
      addAttachFile(window.smallPng);
      addAttachUrl('http://emoji.test/b.png');
      // What the composer looks like when the first request goes out.
      const realFetch = window.fetch;
      window.fetch = (...args) => {
        if (!window.atFirstRequest) window.atFirstRequest = { text: document.getElementById('msgInput').value, attachments: attachList.length };
        return realFetch(...args);
      };
      return attachList[1].preview;
    });
    await page.fill('#msgInput', '  稍等，马上处理  ');
    const mark = suite.service.log.length;
    await page.click('.send-btn');
    assert.deepEqual(await composerState(page), { text: '', attachments: 0, barShown: false, sendDisabled: true });
    await sendFinished(mark);

    assert.deepEqual(await page.evaluate(() => window.atFirstRequest), { text: '', attachments: 0 });
    const what = (e) => (e.method === 'GET' ? '' : ` ${e.json ? e.json.content : formFields(e).fileName}`);
    const sent = since(mark).map((e) => `${e.method} ${e.path}${what(e)}`);
    assert.deepEqual(sent, [
      'POST /api/cs/reply 稍等，马上处理',
      'POST /api/cs/reply [img]http://emoji.test/a.png',
      'POST /api/cs/upload_image small.png',
      'POST /api/cs/reply [img]http://emoji.test/b.png',
      'GET /api/cs/msg_list',
      'GET /api/cs/session_list',
    ]);
    const [, emojiA, upload, emojiB] = since(mark);
    assert.ok(upload.at - emojiA.at >= 300, 'the upload waited for the first emoji reply');
    assert.ok(emojiB.at - upload.at >= 300, 'the second emoji waited for the upload');
    assert.equal(since(mark, 'GET', '/api/cs/msg_list')[0].query.after_id, '7', 'the poll asks after the last message');
    assert.deepEqual(formFields(upload), { playerId: 'p1', fileName: 'small.png', fileType: 'image/png' });
    assert.equal(upload.headers['x-auth-token'], 'tok-1');
    assert.match(upload.headers['content-type'], /^multipart\/form-data; boundary=/);
    assert.deepEqual(dialogs.messages('alert'), ['发送失败，请检查网络']);
    assert.equal(await page.evaluate((u) => fetch(u).then(() => 'kept', () => 'released'), preview), 'released');
  }));

test('a send stays with the player it was started for', { timeout: 30000 }, () => withComposer(async ({ page }) => {
  suite.service.answer('POST', '/api/cs/reply', { delayMs: 300, json: { code: 200 } });
  suite.service.answer('POST', '/api/cs/upload_image', { json: { code: 200 } });
  await makeSmallPng(page);
  await page.evaluate(() => {
    addAttachUrl('http://emoji.test/a.png');
    addAttachFile(window.smallPng);
  });
  await page.fill('#msgInput', 'for p1');
  const mark = suite.service.log.length;
  await page.click('.send-btn');
  await page.evaluate(() => { nowUid = 'p2'; });
  await sendFinished(mark);
  const named = since(mark, 'POST').map((e) => (e.json ? e.json.player_id : formFields(e).playerId));
  assert.deepEqual(named, ['p1', 'p1', 'p1']);
}));

test('what the agent is told when the text reply fails', { timeout: 60000 }, () => withComposer(async ({ page, dialogs }) => {
  const rows = [
    { reply: { status: 429, json: { code: 429, msg: '每秒最多发送 1 条' } }, alert: '每秒最多发送 1 条' },
    { reply: { json: { code: 429 } }, alert: '发送太快了，请稍后再试' },
    { reply: { status: 413, json: { code: 413, msg: '内容太长' } }, alert: '内容太长' },
    { reply: { json: { code: 413, msg: '' } }, alert: '发送太快了，请稍后再试' },
    { reply: { json: { code: 403, msg: 'blocked' } }, alert: '发送失败，请检查网络' },
    { reply: { status: 502, html: '<h1>Bad Gateway</h1>' }, alert: '发送失败，请检查网络' },
    { reply: { cors: false, json: { code: 200 } }, alert: '发送失败，请检查网络' },
    { reply: { json: { code: 200 } }, alert: null },
  ];
  for (const row of rows) {
    suite.service.answer('POST', '/api/cs/reply', row.reply);
    const before = dialogs.list.length;
    const mark = suite.service.log.length;
    await page.fill('#msgInput', 'hello');
    await page.press('#msgInput', 'Enter');
    await sendFinished(mark);
    const seen = dialogs.list.slice(before).map((d) => d.message);
    assert.deepEqual(seen, row.alert ? [row.alert] : [], JSON.stringify(row.reply));
    assert.equal(await page.$eval('#msgInput', (t) => t.value), '', 'the text is not put back');
  }
}));

test('what the agent is told when an upload fails', { timeout: 60000 }, () => withComposer(async ({ page, dialogs }) => {
  await makeSmallPng(page);
  const rows = [
    { reply: { status: 401, json: { code: 401, msg: '请重新登录' } }, alert: '上传失败：请重新登录' },
    { reply: { json: { code: 500 } }, alert: '上传失败：未知' },
    { reply: { html: '<html>nginx</html>' }, alert: /^上传异常：.+/ },
    { reply: { cors: false, json: { code: 200 } }, alert: '上传异常：Failed to fetch' },
    { reply: { json: { code: 200, url: '/uploads/x.png' } }, alert: null },
  ];
  for (const row of rows) {
    suite.service.answer('POST', '/api/cs/upload_image', row.reply);
    const before = dialogs.list.length;
    const mark = suite.service.log.length;
    await page.evaluate(() => addAttachFile(window.smallPng));
    await page.click('.send-btn');
    await sendFinished(mark);
    const seen = dialogs.list.slice(before).map((d) => d.message);
    const what = JSON.stringify(row.reply);
    if (row.alert === null) assert.deepEqual(seen, [], what);
    else if (row.alert instanceof RegExp) assert.match(seen.join('|'), row.alert, what);
    else assert.deepEqual(seen, [row.alert], what);
  }
}));
