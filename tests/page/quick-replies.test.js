'use strict';
// Quick replies: loaded through the bridge, drawn as plain text, put into the composer, and
// added, edited and deleted by index with the whole list saved and read back.
const { test } = require('node:test');
const assert = require('node:assert/strict');
const h = require('./harness');

const MARKUP_TEXT = `<b onclick="x()">"A&B"</b> 'q' &amp;`;

const suite = h.useWorkbenchSuite();

// A bridge that keeps what the page saves and gives it back, as the real host does.
function storingBridge(list) {
  const store = { list, other: 'kept' };
  return {
    store,
    answers: {
      getLocalConfig: () => ({ host: '127.0.0.1', port: suite.service.port, quick_list: store.list, scheme: 'http', other: store.other }),
      saveQuickList: (saved) => { store.list = saved; return true; },
    },
  };
}

// Logged in with the given bridge answers, the quick replies loaded and the first refresh started.
const withLoggedIn = (bridgeAnswers, run, options = {}) => suite.withPage(async (s) => {
  await h.logIn(s, suite.service);
  await s.host.waitForCall('getLocalConfig');
  await h.until(() => suite.service.requests('GET', '/api/cs/session_list').length > 0, 5000, 'refresh started');
  await run(s);
}, { hostApi: { answers: bridgeAnswers }, ...options });

const panel = (page) => page.evaluate(() => [...document.querySelectorAll('#quickList > *')].map((el) => ({
  cls: el.className,
  qi: el.getAttribute('data-qi'),
  attrs: el.getAttributeNames().sort().join(','),
  children: el.children.length,
  text: el.textContent,
})));
const panelTexts = async (page) => (await panel(page)).map((e) => e.text);

const callCount = (s, name) => s.host.callsOf(name).length;

test('the host list is drawn in order as plain text; an unreadable answer draws nothing', { timeout: 30000 }, () => {
  const first = [{ id: 1, text: MARKUP_TEXT }, { id: 2, text: 42 }, null, { id: 4 }, { id: 5, text: '你好' }];
  return withLoggedIn({ getLocalConfig: () => ({ quick_list: first }) }, async (s) => {
    const drawn = await panel(s.page);
    assert.deepEqual(drawn.map((e) => [e.cls, e.qi, e.attrs, e.children]),
      [0, 1, 2, 3, 4].map((i) => ['quick', String(i), 'class,data-qi', 0]), 'one bare element per item, index only');
    assert.deepEqual(drawn.map((e) => e.text), [MARKUP_TEXT, '42', '', '', '你好']);

    const cases = [
      { name: 'no quick_list', answer: () => ({ host: '' }) },
      { name: 'quick_list not a list', answer: () => ({ quick_list: 'oops' }) },
      { name: 'empty answer', answer: () => null },
      { name: 'call rejected', answer: () => h.rejectWith('read failed') },
    ];
    for (const c of cases) {
      s.host.answers.getLocalConfig = c.answer;
      await s.page.evaluate(() => loadQuick());
      assert.deepEqual(await panel(s.page), [], c.name);
      assert.deepEqual(await s.page.evaluate(() => localQuickList), [], c.name);
    }
  });
});

test('a missing or failing bridge leaves the panel empty and the login goes on', { timeout: 30000 }, async () => {
  for (const mode of ['missing', 'throws']) {
    suite.service.reset();
    const s = await h.openWorkbench(suite.browser, { fixture: suite.fixture, hostApi: { mode } });
    try {
      await h.logIn(s, suite.service);
      await h.until(() => suite.service.requests('GET', '/api/cs/session_list').length > 0, 5000, `${mode}: refresh started`);
      assert.deepEqual(await panel(s.page), [], mode);
      assert.deepEqual(s.errors, [], mode);
    } finally {
      await s.close();
    }
  }
});

test('a click puts the exact text into the composer, replacing typed text, keeping attachments', { timeout: 30000 }, () => {
  const list = [{ id: 1, text: MARKUP_TEXT }, { id: 2, text: '稍等' }];
  return withLoggedIn({ getLocalConfig: () => ({ quick_list: list }) }, async (s) => {
    const composer = () => s.page.evaluate(() => ({
      text: document.getElementById('msgInput').value,
      attachments: attachList.length,
      sendDisabled: document.querySelector('.send-btn').disabled,
    }));
    assert.equal((await composer()).sendDisabled, true, 'empty composer');
    await s.page.click('.quick[data-qi="1"]');
    assert.deepEqual(await composer(), { text: '稍等', attachments: 0, sendDisabled: false }, 'send button follows');

    await s.page.fill('#msgInput', 'typed draft');
    await s.page.evaluate(() => addAttachUrl('http://127.0.0.1:9/uploads/biaoqing/a.png'));
    await s.page.click('.quick[data-qi="0"]');
    assert.deepEqual(await composer(), { text: MARKUP_TEXT, attachments: 1, sendDisabled: false });
    assert.equal(suite.service.requests('POST', '/api/cs/reply').length, 0, 'nothing is sent');
  });
});

// A click elsewhere closes an open menu, which could otherwise lie over the next item.
async function openQuickMenu(page, index) {
  await page.click('.right h3');
  await page.click(`.quick[data-qi="${index}"]`, { button: 'right' });
}

// Runs one change: opens the item's menu with a real right click when the step names an index,
// answers the dialog, runs the action and checks what was saved and what the panel shows.
async function runStep(s, bridge, step) {
  const saves = callCount(s, 'saveQuickList');
  const reads = callCount(s, 'getLocalConfig');
  s.dialogs.list.length = 0;
  s.dialogs.respond = () => step.answer;
  if (step.index !== undefined) await openQuickMenu(s.page, step.index);
  await s.page.evaluate((fn) => window[fn](), step.act);

  const [asked] = s.dialogs.list;
  assert.deepEqual([asked.type, asked.message], step.dialog, step.name);
  if (step.defaultValue !== undefined) assert.equal(asked.defaultValue, step.defaultValue, step.name);
  if (!step.list) {
    assert.equal(callCount(s, 'saveQuickList'), saves, `${step.name}: nothing saved`);
    return;
  }
  assert.equal(callCount(s, 'saveQuickList'), saves + 1, step.name);
  assert.deepEqual(s.host.callsOf('saveQuickList').at(-1).args[0], step.list, `${step.name}: whole list saved`);
  assert.equal(callCount(s, 'getLocalConfig'), reads + 1, `${step.name}: read back`);
  assert.deepEqual(s.host.names().slice(-2), ['saveQuickList', 'getLocalConfig'], `${step.name}: saved, then read`);
  assert.deepEqual(await panelTexts(s.page), step.list.map((q) => q.text), step.name);
  assert.equal(bridge.store.other, 'kept');
}

const ADD = ['prompt', '快捷回复内容：'];
const EDIT = ['prompt', '修改内容：'];
const DEL = ['confirm', '确定删除？'];

test('add, edit and delete by index, each saved whole and read back', { timeout: 60000 }, () => {
  const a = { id: 1, text: '甲' }, b = { id: 2, text: '乙' }, c = { id: 3, text: '丙' };
  const added = { id: h.START_TIME, text: '你好' };
  const bridge = storingBridge([a, b, c]);
  const steps = [
    { name: 'add cancelled', act: 'addQuick', answer: null, dialog: ADD, defaultValue: '' },
    { name: 'add blank', act: 'addQuick', answer: ' \t ', dialog: ADD },
    { name: 'add trimmed, appended', act: 'addQuick', answer: '  你好  ', dialog: ADD, list: [a, b, c, added] },
    { name: 'edit to blank', act: 'editQuick', index: 1, answer: '   ', dialog: EDIT, defaultValue: '乙' },
    { name: 'edit cancelled', act: 'editQuick', index: 1, answer: null, dialog: EDIT },
    { name: 'edit trimmed, place and id kept', act: 'editQuick', index: 1, answer: ' 乙二 ', dialog: EDIT,
      list: [a, { id: 2, text: '乙二' }, c, added] },
    { name: 'delete declined', act: 'delQuick', index: 0, answer: false, dialog: DEL },
    { name: 'delete the first of three', act: 'delQuick', index: 0, answer: true, dialog: DEL,
      list: [{ id: 2, text: '乙二' }, c, added] },
    { name: 'the new first is what was second', act: 'editQuick', index: 0, answer: '乙三', dialog: EDIT, defaultValue: '乙二',
      list: [{ id: 2, text: '乙三' }, c, added] },
  ];
  return withLoggedIn(bridge.answers, async (s) => {
    for (const step of steps) await runStep(s, bridge, step);
  });
});

test('two items with the same text are edited and deleted independently', { timeout: 30000 }, () => {
  const bridge = storingBridge([{ id: 7, text: '同' }, { id: 7, text: '同' }, { id: 8, text: '别' }]);
  const steps = [
    { name: 'edit the second twin', act: 'editQuick', index: 1, answer: '改', dialog: EDIT,
      list: [{ id: 7, text: '同' }, { id: 7, text: '改' }, { id: 8, text: '别' }] },
    { name: 'delete the first twin', act: 'delQuick', index: 0, answer: true, dialog: DEL,
      list: [{ id: 7, text: '改' }, { id: 8, text: '别' }] },
  ];
  return withLoggedIn(bridge.answers, async (s) => {
    for (const step of steps) await runStep(s, bridge, step);
  });
});

test('the menu opens at the pointer and its entries run the change', { timeout: 30000 }, () => {
  const bridge = storingBridge([{ id: 1, text: '一' }, { id: 2, text: '二' }]);
  return withLoggedIn(bridge.answers, async (s) => {
    // Before any menu has opened there is no item to change.
    await s.page.evaluate(async () => { await editQuick(); await delQuick(); });
    assert.deepEqual([s.dialogs.list, callCount(s, 'saveQuickList')], [[], 0], 'no menu, no change');

    const box = await s.page.locator('.quick[data-qi="1"]').boundingBox();
    const at = { x: Math.round(box.x + 7), y: Math.round(box.y + 5) };
    await s.page.mouse.click(at.x, at.y, { button: 'right' });
    const menu = await s.page.evaluate(() => {
      const m = document.getElementById('quickMenu');
      return { display: m.style.display, left: m.style.left, top: m.style.top, id: currentQuickId, text: currentQuickText };
    });
    assert.deepEqual(menu, { display: 'block', left: `${at.x}px`, top: `${at.y}px`, id: 1, text: '二' });

    s.dialogs.respond = () => '二改';
    await s.page.click('#quickMenu >> text=编辑');
    await h.until(async () => (await panelTexts(s.page)).join() === '一,二改', 5000, 'edited through the menu');
    assert.equal(await s.page.evaluate(() => document.getElementById('quickMenu').style.display), 'none', 'menu hidden');
  });
});

test('a refused save leaves the panel and the list as shown; a later save carries only later changes', { timeout: 30000 }, () => {
  const bridge = storingBridge([{ id: 1, text: '一' }, { id: 2, text: '二' }, { id: 3, text: '三' }]);
  return withLoggedIn(bridge.answers, async (s) => {
    const shown = await panel(s.page);
    s.host.answers.saveQuickList = () => h.rejectWith('disk full');
    const reads = callCount(s, 'getLocalConfig');

    s.dialogs.respond = () => '新';
    await s.page.evaluate(() => addQuick());
    s.dialogs.respond = () => true;
    await openQuickMenu(s.page, 0);
    await s.page.evaluate(() => delQuick());
    assert.equal(callCount(s, 'saveQuickList') > 0, true, 'saves were tried');
    assert.equal(callCount(s, 'getLocalConfig'), reads, 'no read-back after a refused save');
    assert.deepEqual(await panel(s.page), shown, 'panel unchanged');
    assert.deepEqual(s.dialogs.messages('alert'), [], 'no message');

    // The item shown second is still the one the menu edits.
    s.host.answers.saveQuickList = (saved) => { bridge.store.list = saved; return true; };
    await runStep(s, bridge, { name: 'edit after refusals', act: 'editQuick', index: 1, answer: '二改', dialog: EDIT,
      defaultValue: '二', list: [{ id: 1, text: '一' }, { id: 2, text: '二改' }, { id: 3, text: '三' }] });

    // The host answered true but its write failed: the read-back shows what it holds.
    s.host.answers.saveQuickList = () => true;
    s.dialogs.respond = () => '丢';
    await s.page.evaluate(() => addQuick());
    assert.deepEqual(await panelTexts(s.page), ['一', '二改', '三']);
  });
});
