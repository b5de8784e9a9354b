'use strict';
// The composer's tools: the emoji panel and the screenshot tip.
const { test } = require('node:test');
const assert = require('node:assert/strict');
const h = require('./harness');

const suite = h.useWorkbenchSuite();

// The main view shown without a login: the tools need no server.
const withComposer = (run) => suite.withPage(async (s) => {
  await h.showMainView(s.page);
  await run(s);
});

const shown = (page, id) => page.$eval(`#${id}`, (e) => e.classList.contains('show'));
const EMPTY_TEXT = '还没有表情\n把表情图片放到服务端的 uploads/biaoqing 目录里就会自动出现';
const FAILED_TEXT = '表情加载失败，稍后再试';

test('the emoji panel reloads on every opening and shows loading, empty, failure or the grid', { timeout: 60000 }, () => withComposer(async ({ page }) => {
  const rows = [
    { reply: { json: { code: 200, data: [] } }, text: EMPTY_TEXT },
    { reply: { json: { code: 200 } }, text: EMPTY_TEXT },
    { reply: { json: { code: 500, data: ['a.png'] } }, text: EMPTY_TEXT },
    { reply: { html: '<html>404</html>' }, text: FAILED_TEXT },
    { reply: { cors: false, json: { code: 200, data: ['a.png'] } }, text: FAILED_TEXT },
    { reply: { json: { code: 200, data: ['a b.png', '笑脸.gif', 'x&y"<.png'] } }, grid: ['a b.png', '笑脸.gif', 'x&y"<.png'] },
  ];
  // An answer that never comes leaves the loading text.
  suite.service.answer('GET', '/api/game/emoji_list', { hang: true });
  await page.click('#btn-emoji');
  await suite.service.waitForRequest('/api/game/emoji_list');
  assert.equal(await page.$eval('#emoji-panel', (p) => p.innerText), '表情加载中…');
  await page.click('#btn-emoji');

  for (const row of rows) {
    const what = JSON.stringify(row.reply);
    suite.service.answer('GET', '/api/game/emoji_list', row.reply);
    await page.click('#btn-emoji');
    assert.equal(await page.$eval('#btn-emoji', (b) => b.classList.contains('on')), true, what);
    if (row.grid) {
      await page.waitForSelector('#emoji-panel .emoji-grid');
    } else {
      await page.waitForFunction((t) => document.querySelector('#emoji-panel .emoji-empty')?.innerText === t, row.text, { polling: 20 });
    }
    await page.click('#btn-emoji');
    assert.equal(await shown(page, 'emoji-panel'), false, what);
  }
  const requests = suite.service.requests('GET', '/api/game/emoji_list');
  assert.equal(requests.length, rows.length + 1, 'one request per opening');
  assert.equal(requests[0].headers['x-auth-token'], undefined);
  assert.equal(requests[0].headers['content-type'], undefined);

  const base = suite.service.base + '/uploads/biaoqing/';
  const grid = await page.$$eval('#emoji-panel .emoji-grid button', (buttons) => buttons.map((b) => ({
    type: b.type, title: b.title, src: b.querySelector('img').getAttribute('src'), lazy: b.querySelector('img').loading,
  })));
  assert.deepEqual(grid, [
    { type: 'button', title: 'a b.png', src: base + 'a%20b.png', lazy: 'lazy' },
    { type: 'button', title: '笑脸.gif', src: base + '%E7%AC%91%E8%84%B8.gif', lazy: 'lazy' },
    { type: 'button', title: 'x&y"<.png', src: base + 'x%26y%22%3C.png', lazy: 'lazy' },
  ]);
}));

test('picking an emoji adds it as an attachment and closes the panel', { timeout: 30000 }, () => withComposer(async ({ page }) => {
  suite.service.answer('GET', '/api/game/emoji_list', { json: { code: 200, data: ['ok.png', '好.png'] } });
  await page.click('#btn-emoji');
  await page.click('.emoji-grid button[title="好.png"]');
  const state = await page.evaluate(() => ({
    attachments: attachList.map((a) => [a.kind, a.url, a.preview]),
    panelShown: document.getElementById('emoji-panel').classList.contains('show'),
    buttonOn: document.getElementById('btn-emoji').classList.contains('on'),
    sendDisabled: document.querySelector('.send-btn').disabled,
  }));
  const url = suite.service.base + '/uploads/biaoqing/%E5%A5%BD.png';
  assert.deepEqual(state, { attachments: [['url', url, url]], panelShown: false, buttonOn: false, sendDisabled: false });
}));

test('the screenshot tip and the emoji panel exclude each other', { timeout: 30000 }, () => withComposer(async ({ page }) => {
  suite.service.answer('GET', '/api/game/emoji_list', { json: { code: 200, data: [] } });
  await page.click('#btn-shot');
  await page.click('#btn-emoji');
  assert.deepEqual([await shown(page, 'shot-tip'), await shown(page, 'emoji-panel')], [false, true], 'the panel hides the tip');
  await page.click('#btn-shot');
  assert.deepEqual([await shown(page, 'shot-tip'), await shown(page, 'emoji-panel')], [true, false], 'the tip closes the panel');
  assert.equal(await page.$eval('#btn-emoji', (b) => b.classList.contains('on')), false);
  await page.click('#msgInput');
  assert.equal(await shown(page, 'emoji-panel'), false, 'the panel stays closed');
}));

test('the screenshot tip: its button toggles it, clicks outside hide it, 8000 ms from each opening', { timeout: 30000 }, () => withComposer(async ({ page, advance }) => {
  await page.click('#btn-shot');
  await page.click('#shot-tip');
  assert.equal(await shown(page, 'shot-tip'), true, 'a click inside keeps it');
  await page.click('#btn-shot svg');
  assert.equal(await shown(page, 'shot-tip'), false, 'its button hides it');

  await page.click('#btn-shot');
  await page.click('#msgInput');
  assert.equal(await shown(page, 'shot-tip'), false, 'a click elsewhere hides it');

  await page.click('#btn-shot');
  await advance(7999);
  assert.equal(await shown(page, 'shot-tip'), true);
  await advance(1);
  assert.equal(await shown(page, 'shot-tip'), false, 'hidden by itself after 8000 ms');

  await page.click('#btn-shot');
  await advance(5000);
  await page.click('#btn-shot');
  await page.click('#btn-shot');
  await advance(5000);
  assert.equal(await shown(page, 'shot-tip'), true, 'the earlier opening\'s timer is gone');
  await advance(3000);
  assert.equal(await shown(page, 'shot-tip'), false);
  assert.equal(await page.evaluate(() => shotTimer), null);
}));
