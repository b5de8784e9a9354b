'use strict';
// The session menu: opening at the pointer, hiding on any click, and its four actions.
const { test } = require('node:test');
const assert = require('node:assert/strict');
const h = require('./harness');
const {
  useConversationSuite, session, message, serveMessages, refresh, openConversation,
} = require('./conversation-helpers');

const suite = useConversationSuite();
const { withSession } = suite;

const menuShown = (page, id) => page.evaluate((id) => document.getElementById(id).style.display === 'block', id);
const indexOfRequest = (match) => suite.service.log.findIndex(match);

async function rightClick(page, pid, position) {
  await page.click(`#sessionList .session-item[data-pid="${pid}"]`, { button: 'right', position });
}

test('the menu opens at the pointer with the block entry for the session, and any click hides both menus', { timeout: 30000 }, async () => {
  const state = { sessions: [session('blocked', { status: 0, unread_num: 2 }), session('normal', { unread_num: 1 })] };
  await withSession(state, async (s) => {
    const rows = [
      ['blocked', '取消拉黑', 'rgb(37, 99, 235)'],
      ['normal', '拉黑玩家', 'rgb(239, 68, 68)'],
    ];
    for (const [pid, text, colour] of rows) {
      await rightClick(s.page, pid);
      assert.ok(await menuShown(s.page, 'sessionMenu'), pid);
      assert.equal(await s.page.evaluate(() => menuPlayer), pid);
      assert.equal(await s.page.textContent('#blockMenuText'), text, pid);
      assert.equal(await s.page.$eval('#blockMenuText', (e) => getComputedStyle(e).color), colour, pid);
    }
    assert.equal(await s.page.textContent('#chatTitle'), '请选择会话', 'a right click opens no conversation');

    // At the pointer even next to the window's edge: no correction.
    const box = await s.page.$eval('#sessionList .session-item[data-pid="normal"]', (e) => {
      const r = e.getBoundingClientRect();
      return { x: r.x, y: r.y };
    });
    await s.page.evaluate(() => { document.getElementById('quickMenu').style.display = 'block'; });
    await rightClick(s.page, 'normal', { x: 5, y: 6 });
    const at = await s.page.$eval('#sessionMenu', (m) => [m.style.left, m.style.top]);
    assert.deepEqual(at, [`${box.x + 5}px`, `${box.y + 6}px`]);
    assert.ok(await menuShown(s.page, 'quickMenu'), 'opening leaves the quick reply menu alone');
    await s.page.evaluate(() => {
      const e = new MouseEvent('contextmenu', { bubbles: true, cancelable: true, clientX: 1195, clientY: 795 });
      document.querySelector('#sessionList .session-item').dispatchEvent(e);
    });
    assert.deepEqual(await s.page.$eval('#sessionMenu', (m) => [m.style.left, m.style.top]), ['1195px', '795px']);

    await s.page.click('#msgBox');
    assert.equal(await menuShown(s.page, 'sessionMenu'), false);
    assert.equal(await menuShown(s.page, 'quickMenu'), false);
  });
});

test('menu actions: confirmation, request for the menu player, message, then a refresh', { timeout: 60000 }, async () => {
  // entry clicked, session, confirm text (null: none), confirm answer, request path (null: none), alert
  const rows = [
    ['会话已读', 'normal', null, true, '/api/cs/mark_read', null],
    ['删除会话', 'normal', '确定删除会话？', true, '/api/cs/del_session', null],
    ['删除会话', 'normal', '确定删除会话？', false, null, null],
    ['拉黑玩家', 'normal', '确定拉黑？', true, '/api/cs/block_player', '已拉黑'],
    ['拉黑玩家', 'normal', '确定拉黑？', false, null, null],
    ['取消拉黑', 'blocked', '确定取消拉黑？', true, '/api/cs/unblock_player', '已取消'],
  ];
  const state = { sessions: [session('blocked', { status: 0 }), session('normal')] };
  for (const path of ['/api/cs/mark_read', '/api/cs/del_session', '/api/cs/block_player', '/api/cs/unblock_player']) {
    suite.service.answer('POST', path, { json: { code: 200 } });
  }
  await withSession(state, async (s) => {
    for (const [entry, pid, confirmText, accept, path, alertText] of rows) {
      const name = `${entry} on ${pid}${accept ? '' : ', cancelled'}`;
      s.dialogs.respond = (d) => (d.type === 'confirm' ? accept : true);
      const seen = s.dialogs.list.length;
      const logged = suite.service.log.length;
      await rightClick(s.page, pid);
      await s.page.click(`#sessionMenu >> text=${entry}`);
      if (path) {
        await suite.service.waitForRequest((e) => e.path === path && e.method === 'POST' && suite.service.log.indexOf(e) >= logged);
        const refreshAt = await h.until(() => {
          const i = indexOfRequest((e, i) => i >= logged && e.path === '/api/cs/session_list' && e.method === 'GET');
          return i >= 0 ? i : false;
        }, 3000, `${name}: refresh`);
        const sentAt = indexOfRequest((e, i) => i >= logged && e.path === path && e.method === 'POST');
        assert.ok(refreshAt > sentAt, `${name}: refresh after the request`);
        assert.deepEqual(suite.service.log[sentAt].json, { player_id: pid }, name);
      } else {
        await new Promise((r) => setTimeout(r, 200));
        assert.equal(suite.service.log.slice(logged).filter((e) => e.method === 'POST').length, 0, `${name}: nothing sent`);
      }
      const dialogs = s.dialogs.list.slice(seen).map((d) => `${d.type}:${d.message}`);
      const want = [];
      if (confirmText) want.push(`confirm:${confirmText}`);
      if (alertText) want.push(`alert:${alertText}`);
      assert.deepEqual(dialogs, want, name);
      assert.equal(await menuShown(s.page, 'sessionMenu'), false, `${name}: menu hidden`);
    }
  });
});

test('blocking while the server is unreachable still says so; the next refresh shows the true state', { timeout: 30000 }, async () => {
  const state = { sessions: [session('p1', { unread_num: 1 })] };
  suite.service.answer('POST', '/api/cs/block_player', { cors: false, json: { code: 200 } });
  await withSession(state, async (s) => {
    await rightClick(s.page, 'p1');
    await s.page.click('#sessionMenu >> text=拉黑玩家');
    assert.equal((await s.dialogs.waitFor(1, 'alert')).message, '已拉黑');
    await refresh(s);
    assert.equal(await s.page.$('[data-pid="p1"] .block-badge'), null);
    assert.equal(await s.page.textContent('[data-pid="p1"] .unread-badge'), '1');
    // The choice follows the list, not the entry's text.
    await rightClick(s.page, 'p1');
    await s.page.evaluate(() => { document.getElementById('blockMenuText').textContent = '取消拉黑'; });
    s.dialogs.respond = () => false;
    await s.page.click('#blockMenuText');
    assert.equal(s.dialogs.list.at(-1).message, '确定拉黑？');
  });
});

test('clearing a history reloads the open conversation only, whichever session it was on', { timeout: 30000 }, async () => {
  const state = { sessions: [session('p1'), session('p2')] };
  const store = { p1: [message(1), message(2)], p2: [message(5)] };
  serveMessages(suite.service, store);
  suite.service.answer('POST', '/api/cs/clear_msg', { json: { code: 200 } });
  await withSession(state, async (s) => {
    const firstPages = () => suite.service.requests('GET', '/api/cs/msg_list').filter((r) => r.query.before_id === undefined && r.query.after_id === undefined);

    // No conversation open: cleared on the server, nothing reloaded.
    await rightClick(s.page, 'p2');
    await s.page.click('#sessionMenu >> text=清空记录');
    await suite.service.waitForRequest('/api/cs/clear_msg');
    await new Promise((r) => setTimeout(r, 200));
    assert.equal(firstPages().length, 0);

    await openConversation(s, 'p1');
    const lists = suite.service.requests('GET', '/api/cs/session_list').length;
    store.p1 = [];
    await rightClick(s.page, 'p2');
    await s.page.click('#sessionMenu >> text=清空记录');
    assert.equal(s.dialogs.messages('confirm').at(-1), '确定清空记录？');
    await h.until(() => firstPages().length === 2, 3000, 'reload');
    assert.equal(firstPages()[1].query.player_id, 'p1');
    assert.deepEqual(suite.service.requests('POST', '/api/cs/clear_msg')[1].json, { player_id: 'p2' });
    await s.page.waitForFunction(() => document.getElementById('msgBox').textContent === '暂无消息', null, { polling: 20 });
    await new Promise((r) => setTimeout(r, 200));
    assert.equal(suite.service.requests('GET', '/api/cs/session_list').length, lists, 'the list is not refreshed');
  });
});

test('deleting the open conversation keeps it open; the next refresh shows it offline', { timeout: 30000 }, async () => {
  const state = { sessions: [session('p1', { online: true, ip: '10.1.2.3' }), session('p2')] };
  serveMessages(suite.service, { p1: [message(1)] });
  suite.service.answer('POST', '/api/cs/del_session', () => {
    state.sessions = [session('p2')];
    return { json: { code: 200 } };
  });
  await withSession(state, async (s) => {
    await openConversation(s, 'p1');
    assert.equal(await s.page.textContent('#chatStatus'), '在线 · IP 10.1.2.3');
    await rightClick(s.page, 'p1');
    await s.page.click('#sessionMenu >> text=删除会话');
    await h.until(() => s.page.evaluate(() => allSessions.length === 1), 3000, 'refresh after delete');
    assert.equal(await s.page.textContent('#chatTitle'), '与 p1 聊天中');
    assert.equal(await s.page.textContent('#chatStatus'), '离线');
    assert.equal(await s.page.$$eval('#msgBox .msg-row', (rows) => rows.length), 1);
  });
});
