'use strict';
// Session list: the periodic refresh, new-message alerts, sort and filter, failures, and the
// guard against an older list replacing a newer one.
const { test } = require('node:test');
const assert = require('node:assert/strict');
const h = require('./harness');
const {
  useConversationSuite, session, message, serveMessages, refresh, signals, soundCount,
  setPageTime, shownPids, openConversation,
} = require('./conversation-helpers');

const NORMAL_TITLE = '游戏客服工作台 - Korvane游戏客服系统';
const ALERT_TITLE = '(有新消息) ' + NORMAL_TITLE;
const suite = useConversationSuite();
const { withSession } = suite;

const listRequests = () => suite.service.requests('GET', '/api/cs/session_list').length;
const pollRequests = () => suite.service.requests('GET', '/api/cs/msg_list').filter((r) => r.query.after_id !== undefined);
const pause = (ms) => new Promise((r) => setTimeout(r, ms));

test('the first refresh after login alerts once and polls nothing; then a refresh every 2000 ms, overlapping', { timeout: 30000 }, async () => {
  const state = { sessions: [session('p1', { unread_num: 2 }), session('p2', { unread_num: 1 }), session('p3')] };
  await withSession(state, async (s) => {
    const calls = (await signals(s)).map((c) => [c.name, ...c.args]);
    assert.deepEqual(calls, [['play_msg_sound'], ['set_window_title', ALERT_TITLE], ['start_flash']]);
    assert.equal(await s.page.title(), ALERT_TITLE);
    assert.equal(suite.service.requests('GET', '/api/cs/msg_list').length, 0, 'no conversation open, nothing polled');
    assert.equal(listRequests(), 1);

    await s.advance(1999);
    await pause(200);
    assert.equal(listRequests(), 1, 'no tick before 2000 ms');
    await s.advance(1);
    await h.until(() => listRequests() === 2, 3000, 'tick at 2000 ms');

    // Unanswered refreshes do not hold back the next tick. Counted in the page: the browser
    // itself may hold an identical GET back until the earlier one ends.
    suite.service.answer('GET', '/api/cs/session_list', { hang: true });
    await s.page.evaluate(() => {
      const send = api;
      window.__listAsks = 0;
      window.api = (url, opt) => {
        if (url === '/cs/session_list') window.__listAsks++;
        return send(url, opt);
      };
    });
    const asks = () => s.page.evaluate(() => window.__listAsks);
    await s.advance(2000);
    assert.equal(await asks(), 1);
    await s.advance(2000);
    await s.advance(2000);
    assert.equal(await asks(), 3, 'ticks go on while earlier refreshes wait');
    assert.equal(await soundCount(s), 1, 'unchanged counts raise nothing');
  });
});

test('an unread count that rises in an unblocked session alerts', { timeout: 60000 }, async () => {
  // Each step: the session's record fields and whether that refresh alerts. The first step is
  // the first refresh after login. A bystander session keeps the list from being a single row.
  const rows = [
    { name: '3 then 2 is no rise', pid: 'p1', steps: [[{ unread_num: 3 }, true], [{ unread_num: 2 }, false]] },
    { name: 'marked read, then 1 rises again', pid: 'p1', steps: [[{ unread_num: 3 }, true], [{ unread_num: 0 }, false], [{ unread_num: 1 }, true]] },
    {
      name: 'blocked never alerts; unblocked alerts only above the remembered count',
      pid: 'p1',
      steps: [[{ unread_num: 5, status: 0 }, false], [{ unread_num: 5, status: 1 }, false], [{ unread_num: 6 }, true]],
    },
    { name: 'status missing is not blocked', pid: 'p1', steps: [[{ unread_num: 1, status: undefined }, true]] },
    { name: 'a player id naming an object member', pid: 'constructor', steps: [[{ unread_num: 1 }, true], [{ unread_num: 1 }, false]] },
    { name: 'a player id naming the prototype', pid: '__proto__', steps: [[{ unread_num: 1 }, true], [{ unread_num: 2 }, true]] },
  ];
  for (const row of rows) {
    const records = (fields) => [session(row.pid, fields), session('bystander')];
    const state = { sessions: records(row.steps[0][0]) };
    await withSession(state, async (s) => {
      let time = h.START_TIME;
      let sounds = await soundCount(s);
      assert.equal(sounds, row.steps[0][1] ? 1 : 0, `${row.name}: first refresh`);
      for (const [i, [fields, alerts]] of row.steps.entries()) {
        if (i === 0) continue;
        time += 3000; // clear of the throttle
        await setPageTime(s, time);
        state.sessions = records(fields);
        await refresh(s);
        const now = await soundCount(s);
        assert.equal(now - sounds, alerts ? 1 : 0, `${row.name}: step ${i}`);
        sounds = now;
      }
      assert.equal((await shownPids(s.page)).length, 2, `${row.name}: both sessions listed`);
    });
  }
});

test('alerts are at least 3000 ms apart, counted from the last one that ran; polls follow every rise', { timeout: 30000 }, async () => {
  const state = { sessions: [session('p1', { unread_num: 1 }), session('p2')] };
  serveMessages(suite.service, { p1: [message(1)], p2: [message(1)] });
  await withSession(state, async (s) => {
    await openConversation(s, 'p2'); // polls concern the open conversation, whichever session rose
    assert.equal(await s.page.title(), NORMAL_TITLE, 'opening clears the marker');
    // Offset from the first alert (login), p1's new count, sounds so far, title, polls so far.
    const timeline = [
      [1000, 2, 1, NORMAL_TITLE, 1],
      [2999, 3, 1, NORMAL_TITLE, 2],
      [3000, 4, 2, ALERT_TITLE, 3],
      [4000, 5, 2, ALERT_TITLE, 4],
      [5999, 6, 2, ALERT_TITLE, 5],
      [6000, 7, 3, ALERT_TITLE, 6],
    ];
    for (const [offset, unread, sounds, title, polls] of timeline) {
      await setPageTime(s, h.START_TIME + offset);
      state.sessions = [session('p1', { unread_num: unread }), session('p2')];
      await refresh(s);
      await h.until(() => pollRequests().length === polls, 3000, `poll at +${offset}`);
      assert.equal(await soundCount(s), sounds, `sounds at +${offset}`);
      assert.equal(await s.page.title(), title, `title at +${offset}`);
      assert.equal(await s.page.textContent('[data-pid="p1"] .unread-badge'), String(unread), `count shown at +${offset}`);
    }
    assert.ok(pollRequests().every((r) => r.query.player_id === 'p2' && r.query.after_id === '1'));
    const flashes = (await signals(s)).filter((c) => c.name === 'start_flash').length;
    assert.equal(flashes, 3);
  });
});

test('signals reach the host each in its own guard; without a bridge only the page title changes', { timeout: 30000 }, async () => {
  for (const mode of ['missing', 'throws']) {
    const state = { sessions: [session('p1', { unread_num: 1 })] };
    await withSession(state, async (s) => {
      assert.equal(await s.page.title(), ALERT_TITLE, mode);
      const names = s.host.calls.map((c) => c.name).filter((n) => n !== 'getLocalConfig');
      assert.deepEqual(names, mode === 'throws' ? ['play_msg_sound', 'set_window_title', 'start_flash'] : [], mode);
      await s.page.evaluate(() => clearNewMsgTitle());
      assert.equal(await s.page.title(), NORMAL_TITLE, mode);
    }, { hostApi: { mode } });
  }
});

test('sessions sort by unread group, then later time text, then player id in Chinese order', { timeout: 30000 }, async () => {
  const sessions = [
    session('no-time', { last_time: undefined }),
    session('张三', { last_time: '2026-02-01 12:00:00' }),
    session('old-unread', { unread_num: 1, last_time: '2026-01-01 00:00:00' }),
    session('blocked-unread', { unread_num: 9, status: 0, last_time: '2026-02-15 08:00:00', online: true }),
    session('李四', { last_time: '2026-02-01 12:00:00' }),
    session('new-unread', { unread_num: 12, last_time: '2026-03-01 10:00:00', online: true }),
    session('read-late', { last_time: '2026-02-20 08:00:00' }),
  ];
  await withSession({ sessions }, async (s) => {
    assert.deepEqual(await shownPids(s.page),
      ['new-unread', 'old-unread', 'read-late', 'blocked-unread', '李四', '张三', 'no-time']);
    assert.deepEqual(await s.page.evaluate(() => allSessions.map((r) => r.player_id)), sessions.map((r) => r.player_id),
      'the list keeps the server order');
    // What each item shows: online dot, blocked badge, unread pill.
    const items = await s.page.$$eval('#sessionList .session-item', (els) => Object.fromEntries(els.map((e) => [e.dataset.pid, {
      dot: !!e.querySelector('.dot-on'),
      block: e.querySelector('.block-badge')?.textContent ?? null,
      unread: e.querySelector('.unread-badge')?.textContent ?? null,
      text: e.textContent,
    }])));
    const expected = {
      'new-unread': { dot: true, block: null, unread: '12', text: 'new-unread12' },
      'blocked-unread': { dot: true, block: '黑', unread: null, text: 'blocked-unread黑' },
      'read-late': { dot: false, block: null, unread: null, text: 'read-late' },
    };
    for (const [pid, want] of Object.entries(expected)) assert.deepEqual(items[pid], want, pid);
  });
});

test('the filter matches player ids in any case, sends nothing and stays across refreshes', { timeout: 30000 }, async () => {
  const hostile = '<img src=x onerror="window.__pwned=1">abc';
  const sessions = ['AbcX', 'xABC', 'abd', hostile, 'zzz'].map((pid) => session(pid));
  await withSession({ sessions }, async (s) => {
    const before = listRequests();
    await s.page.fill('#searchInput', '  aBc ');
    assert.deepEqual((await shownPids(s.page)).sort(), ['AbcX', 'xABC', hostile].sort());
    assert.equal(listRequests(), before, 'filtering sends no request');

    await refresh(s);
    assert.deepEqual((await shownPids(s.page)).sort(), ['AbcX', 'xABC', hostile].sort(), 'kept after a refresh');

    await s.page.fill('#searchInput', '<img');
    assert.deepEqual(await shownPids(s.page), [hostile], 'markup in an id matches as text');
    assert.equal(await s.page.textContent('#sessionList .session-item'), hostile);
    assert.equal(await s.page.evaluate(() => window.__pwned), undefined, 'no script ran');

    await s.page.fill('#searchInput', 'nothing-like-it');
    assert.equal(await s.page.innerHTML('#sessionList'), '', 'no match leaves the list empty');
  });
});

test('a failed refresh changes nothing and shows nothing', { timeout: 60000 }, async () => {
  const rising = [session('p1', { unread_num: 7 }), session('p9', { unread_num: 1 })];
  const failures = [
    ['server error', { status: 500, json: { code: 500, data: rising } }],
    ['code other than 200 with a list', { status: 200, json: { code: 401, msg: 'expired', data: rising } }],
    ['an HTML page', { html: '<html><body>login</body></html>' }],
    ['no CORS (network failure)', { cors: false, json: { code: 200, data: rising } }],
    ['data that is not a list', { json: { code: 200, data: { p1: 1 } } }],
  ];
  const state = { sessions: [session('p1', { unread_num: 1 }), session('p2')] };
  await withSession(state, async (s) => {
    const snapshot = () => s.page.evaluate(() => JSON.stringify({
      list: document.getElementById('sessionList').innerHTML,
      all: allSessions,
      map: Object.keys(sessionMap),
      unread: { ...lastUnreadMap },
      title: document.title,
    }));
    const before = await snapshot();
    const sounds = await soundCount(s);
    for (const [name, reply] of failures) {
      suite.service.answer('GET', '/api/cs/session_list', reply);
      await setPageTime(s, h.START_TIME + 10000 * (failures.findIndex(([n]) => n === name) + 1));
      await refresh(s);
      assert.equal(await snapshot(), before, name);
      assert.equal(await soundCount(s), sounds, `${name}: no alert`);
    }
    assert.deepEqual(s.dialogs.list, []);
  });
});

test('an older list reply that lands after a newer one is dropped and fakes no rise', { timeout: 30000 }, async () => {
  const state = { sessions: [session('p1', { unread_num: 1 })] };
  await withSession(state, async (s) => {
    await setPageTime(s, h.START_TIME + 3000);
    const older = [session('p1', { unread_num: 1 })];
    const newer = [session('p1', { unread_num: 2 })];
    // The slow reply sends its headers at once and its body slowly: Chromium holds an identical
    // GET back until the earlier one has its headers, so only a slow body lets them cross.
    suite.service.answer('GET', '/api/cs/session_list',
      { trickleMs: 60, chunks: 8, json: { code: 200, data: older } },
      { json: { code: 200, data: newer } });
    const asked = listRequests();
    await s.page.evaluate(() => { window.__slow = refreshSessions(); });
    await h.until(() => listRequests() === asked + 1, 3000, 'slow refresh sent');
    await refresh(s);
    await s.page.evaluate(() => window.__slow);
    assert.equal(await s.page.textContent('[data-pid="p1"] .unread-badge'), '2', 'the newer list stays');
    assert.equal(await soundCount(s), 2, 'login alert and the rise to 2');

    await setPageTime(s, h.START_TIME + 6000);
    await refresh(s);
    assert.equal(await soundCount(s), 2, 'the next list with 2 is no rise');
  });
});

test('DOM nodes and listeners stay flat over 1,000 refreshes', { timeout: 120000 }, async () => {
  const sessions = Array.from({ length: 50 }, (_, i) => session('p' + i, { unread_num: i % 3, online: i % 2 === 0 }));
  serveMessages(suite.service, { p1: [message(1), message(2)] });
  await withSession({ sessions }, async (s) => {
    await openConversation(s, 'p1');
    const cdp = await s.context.newCDPSession(s.page);
    await cdp.send('Performance.enable');
    const counts = async () => {
      await cdp.send('HeapProfiler.collectGarbage');
      const { metrics } = await cdp.send('Performance.getMetrics');
      const get = (name) => metrics.find((m) => m.name === name).value;
      return { nodes: get('Nodes'), listeners: get('JSEventListeners') };
    };
    const runRefreshes = (n) => s.page.evaluate(async (n) => {
      for (let i = 0; i < n; i++) await refreshSessions();
    }, n);
    await runRefreshes(20);
    const before = await counts();
    await runRefreshes(1000);
    const after = await counts();
    // A leak would grow with the 1,000 refreshes; the last rebuild or two may wait for the collector.
    const listNodes = await s.page.evaluate(() => {
      const walker = document.createTreeWalker(document.getElementById('sessionList'));
      let n = 0;
      while (walker.nextNode()) n++;
      return n;
    });
    assert.ok(after.nodes <= before.nodes + 2 * listNodes, `nodes ${before.nodes} -> ${after.nodes} (one list: ${listNodes})`);
    assert.ok(after.listeners <= before.listeners + 5, `listeners ${before.listeners} -> ${after.listeners}`);
  });
});
