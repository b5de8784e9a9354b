'use strict';
// Pending attachments of the composer: the limit of six, removing, the picture tool and pasting.
const { test } = require('node:test');
const assert = require('node:assert/strict');
const h = require('./harness');

const suite = h.useWorkbenchSuite();

// The main view shown without a login: attachments need no server.
const withComposer = (run) => suite.withPage(async (s) => {
  await h.showMainView(s.page);
  await run(s);
});

// Dispatches a paste on the text area with the given clipboard items; answers whether the
// engine's own paste was cancelled.
function paste(page, items) {
  return page.$eval('#msgInput', (input, items) => {
    const data = new DataTransfer();
    for (const item of items) {
      if (item.text !== undefined) data.items.add(item.text, 'text/plain');
      else data.items.add(new File([new Uint8Array(item.bytes || 10)], item.name, { type: item.type }));
    }
    const e = new ClipboardEvent('paste', { clipboardData: data, bubbles: true, cancelable: true });
    input.dispatchEvent(e);
    return e.defaultPrevented;
  }, items);
}

// The bar as the agent sees it: each tile's picture address and whether it is an emoji tile.
const barTiles = (page) => page.$$eval('#attach-bar .attach-item', (tiles) => tiles.map((t) => ({
  src: t.querySelector('img').getAttribute('src'),
  emoji: t.classList.contains('emoji'),
})));

test('a seventh attachment is dropped silently, however it comes', { timeout: 60000 }, () => withComposer(async ({ page, dialogs }) => {
  suite.service.answer('GET', '/api/game/emoji_list', { json: { code: 200, data: ['smile.png'] } });
  const seventh = {
    picked: async () => {
      await page.evaluate(() => { nowUid = 'p1'; });
      const [chooser] = await Promise.all([page.waitForEvent('filechooser'), page.click('.tool[title="发送图片"]')]);
      await chooser.setFiles({ name: 'seven.png', mimeType: 'image/png', buffer: Buffer.alloc(10) });
    },
    pasted: async () => {
      const cancelled = await paste(page, [{ name: 'seven.png', type: 'image/png' }]);
      assert.equal(cancelled, true, 'the pasted picture is not pasted as text either');
    },
    emoji: async () => {
      await page.click('#btn-emoji');
      await page.click('.emoji-grid button');
    },
  };
  for (const [how, add] of Object.entries(seventh)) {
    await page.evaluate(() => {
      while (attachList.length) removeAttach(0);
      for (let i = 0; i < 6; i++) addAttachUrl(`http://emoji.test/${i}.png`);
    });
    await add();
    const tiles = await barTiles(page);
    assert.deepEqual(tiles.map((t) => t.src), [0, 1, 2, 3, 4, 5].map((i) => `http://emoji.test/${i}.png`), how);
    assert.equal(await page.evaluate(() => attachList.length), 6, how);
  }
  assert.deepEqual(dialogs.list, []);
}));

test('removing the middle of three keeps the others in order and releases its picture', { timeout: 30000 }, () => withComposer(async ({ page }) => {
  const picked = await page.evaluate(() => {
    addAttachUrl('http://emoji.test/a.png');
    addAttachFile(new File([new Uint8Array(10)], 'b.png', { type: 'image/png' }));
    addAttachUrl('http://emoji.test/c.png');
    window.bubbledClicks = 0;
    document.addEventListener('click', () => { window.bubbledClicks++; });
    return attachList[1].preview;
  });
  assert.match(picked, /^blob:/);
  assert.deepEqual((await barTiles(page)).map((t) => t.emoji), [true, false, true]);

  await page.click('#attach-bar .attach-item:nth-child(2) .attach-del');
  assert.deepEqual(await barTiles(page), [
    { src: 'http://emoji.test/a.png', emoji: true },
    { src: 'http://emoji.test/c.png', emoji: true },
  ]);
  assert.equal(await page.evaluate(() => window.bubbledClicks), 0, 'the remove click stays with its button');
  assert.equal(await page.evaluate((u) => fetch(u).then(() => 'kept', () => 'released'), picked), 'released');

  await page.click('#attach-bar .attach-item:nth-child(1) .attach-del');
  await page.click('#attach-bar .attach-item:nth-child(1) .attach-del');
  assert.equal(await page.$eval('#attach-bar', (b) => b.classList.contains('show')), false, 'an empty bar hides');
}));

test('a file the engine refuses an object URL for is still added, without a preview', { timeout: 30000 }, () => withComposer(async ({ page }) => {
  const entry = await page.evaluate(() => {
    URL.createObjectURL = () => { throw new Error('refused'); };
    addAttachFile(new File([new Uint8Array(10)], 'x.png', { type: 'image/png' }));
    return { kind: attachList[0].kind, preview: attachList[0].preview, tiles: document.querySelectorAll('.attach-item').length };
  });
  assert.deepEqual(entry, { kind: 'file', preview: '', tiles: 1 });
}));

test('pasting: the first picture wins over text, text alone is pasted as text', { timeout: 30000 }, () => withComposer(async ({ page }) => {
  const rows = [
    { items: [{ text: 'hello' }, { name: 'shot.png', type: 'image/png' }, { name: 'two.jpg', type: 'image/jpeg' }], cancelled: true, added: ['shot.png'] },
    { items: [{ name: 'notes.txt', type: 'text/plain' }, { name: 'shot.png', type: 'image/png' }], cancelled: true, added: ['shot.png'] },
    { items: [{ text: 'only text' }], cancelled: false, added: [] },
    { items: [{ name: 'notes.txt', type: 'text/plain' }], cancelled: false, added: [] },
  ];
  for (const row of rows) {
    await page.evaluate(() => { while (attachList.length) removeAttach(0); });
    const cancelled = await paste(page, row.items);
    const added = await page.evaluate(() => attachList.map((a) => a.file.name));
    const what = JSON.stringify(row.items);
    assert.equal(cancelled, row.cancelled, what);
    assert.deepEqual(added, row.added, what);
  }
  assert.equal(await page.$eval('#msgInput', (t) => t.value), '', 'a pasted picture puts no text in');
}));

test('the picture tool needs a conversation and adds the chosen file', { timeout: 30000 }, () => withComposer(async ({ page, dialogs }) => {
  let chooserOpened = false;
  page.on('filechooser', () => { chooserOpened = true; });
  await page.click('.tool[title="发送图片"]');
  await dialogs.waitFor(1, 'alert');
  assert.deepEqual(dialogs.messages('alert'), ['请先选择玩家']);
  assert.equal(chooserOpened, false);

  await page.evaluate(() => { nowUid = 'p1'; });
  for (const name of ['one.png', 'two.png']) {
    const [chooser] = await Promise.all([page.waitForEvent('filechooser'), page.click('.tool[title="发送图片"]')]);
    await chooser.setFiles({ name, mimeType: 'image/png', buffer: Buffer.alloc(10) });
  }
  const state = await page.evaluate(() => ({
    names: attachList.map((a) => a.file.name),
    chooserValue: document.getElementById('fileInput').value,
  }));
  assert.deepEqual(state, { names: ['one.png', 'two.png'], chooserValue: '' }, 'one entry per choice, chooser cleared');
}));
