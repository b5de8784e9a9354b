'use strict';
// Conversation view: opening, status line and age texts, paging, polls, search, pictures,
// hostile texts, and replies that arrive for a conversation no longer open.
const { test } = require('node:test');
const assert = require('node:assert/strict');
const h = require('./harness');
const {
  useConversationSuite, session, message, serveMessages, refresh, signals, openConversation,
} = require('./conversation-helpers');

const suite = useConversationSuite();
const { withSession } = suite;

const msgRequests = () => suite.service.requests('GET', '/api/cs/msg_list');
const rowTexts = (page) => page.$$eval('#msgBox .msg-bubble', (els) => els.map((e) => e.textContent));
const pause = (ms) => new Promise((r) => setTimeout(r, ms));
const range = (from, to) => Array.from({ length: to - from + 1 }, (_, i) => from + i);

test('opening fills the header as text with defaults, loads the first page and clears the alert', { timeout: 30000 }, async () => {
  // level, server, pay as sent -> as shown
  const rows = [
    ['given', { level: 35, server: '二区', pay: 648 }, ['35', '二区', '648']],
    ['missing', {}, ['0', '未知', '0']],
    ['zero', { level: 0, server: 0, pay: 0 }, ['0', '未知', '0']],
    ['empty', { level: '', server: '', pay: '' }, ['0', '未知', '0']],
    ['markup', { level: '<b>9</b>', server: '<i>s</i>', pay: '1' }, ['<b>9</b>', '<i>s</i>', '1']],
  ];
  const state = { sessions: [...rows.map(([pid, fields]) => session(pid, { unread_num: 1, ...fields })), session('p0')] };
  serveMessages(suite.service, Object.fromEntries(rows.map(([pid]) => [pid, [message(1), message(2)]])));
  await withSession(state, async (s) => {
    for (const [pid, , shown] of rows) {
      await openConversation(s, pid);
      const header = await s.page.evaluate(() => ['chatTitle', 'playerLevel', 'playerServer', 'playerPay']
        .map((id) => document.getElementById(id).textContent));
      assert.deepEqual(header, [`与 ${pid} 聊天中`, ...shown], pid);
      assert.deepEqual(await s.page.$$eval('#sessionList .active', (els) => els.map((e) => e.dataset.pid)), [pid], `${pid}: active item`);
    }
    assert.equal(msgRequests()[0].url, '/api/cs/msg_list?player_id=given&limit=60');
    assert.equal(await s.page.title(), '游戏客服工作台 - Korvane游戏客服系统');
    const calls = (await signals(s)).map((c) => c.name);
    assert.deepEqual(calls.slice(-2), ['set_window_title', 'stop_flash']);
    assert.ok(await s.page.isVisible('#chatSearch'));
    assert.equal(suite.service.requests('POST', '/api/cs/mark_read').length, 0, 'opening marks nothing read');

    // Reopening the current conversation empties the search, reloads and scrolls to the end.
    await s.page.fill('#chatSearch', 'm1');
    const asked = msgRequests().length;
    await openConversation(s, 'markup');
    assert.equal(await s.page.inputValue('#chatSearch'), '');
    assert.equal(msgRequests().length, asked + 1);
    assert.deepEqual(await rowTexts(s.page), ['m1', 'm2']);
  });
});

test('age texts', { timeout: 30000 }, async () => {
  const state = { sessions: [session('p1')] };
  await withSession(state, async (s) => {
    // seconds before now -> text
    const rows = [
      [59, '刚刚'], [60, '1分钟前'], [3599, '59分钟前'], [3600, '1小时前'], [86399, '23小时前'],
      [86400, '1天前'], [400 * 86400, '400天前'], [-120, '刚刚'],
    ];
    const got = await s.page.evaluate((rows) => {
      const two = (n) => String(n).padStart(2, '0');
      const text = (d) => `${d.getFullYear()}-${two(d.getMonth() + 1)}-${two(d.getDate())} ${two(d.getHours())}:${two(d.getMinutes())}:${two(d.getSeconds())}`;
      return rows.map(([ago]) => agoText(text(new Date(Date.now() - ago * 1000))));
    }, rows);
    assert.deepEqual(got, rows.map(([, want]) => want));
    const odd = await s.page.evaluate(() => [agoText(''), agoText(undefined), agoText('not a time'), agoText('1970-01-01 00:00:00Z')]);
    assert.deepEqual(odd, ['', '', '', '']);
  });
});

test('status line: online or last active, then IP and area', { timeout: 30000 }, async () => {
  const fiveMinutesAgo = new Date(h.START_TIME - 300 * 1000);
  const two = (n) => String(n).padStart(2, '0');
  const lastSeen = `${fiveMinutesAgo.getFullYear()}-${two(fiveMinutesAgo.getMonth() + 1)}-${two(fiveMinutesAgo.getDate())} `
    + `${two(fiveMinutesAgo.getHours())}:${two(fiveMinutesAgo.getMinutes())}:00`;
  // fields -> dot class, text
  const rows = [
    ['online', { online: true, ip: '1.2.3.4', ip_area: '广东' }, 'dot-on', '在线 · IP 1.2.3.4 · 广东'],
    ['offline-bare', { online: false }, 'dot-off', '离线'],
    ['seen', { last_seen: lastSeen, ip: '1.2.3.4' }, 'dot-off', '最后活跃 5分钟前 · IP 1.2.3.4'],
    ['area-only', { ip_area: '广东' }, 'dot-off', '离线'],
    ['bad-seen', { last_seen: 'yesterday' }, 'dot-off', '离线'],
    ['hostile', { online: 1, ip: '<img src=x onerror="window.__pwned=1">', ip_area: '<b>x</b>' }, 'dot-on',
      '在线 · IP <img src=x onerror="window.__pwned=1"> · <b>x</b>'],
  ];
  const state = { sessions: rows.map(([pid, fields]) => session(pid, fields)) };
  await withSession(state, async (s) => {
    for (const [pid, , dot, text] of rows) {
      await s.page.evaluate((pid) => renderChatStatus(pid), pid);
      assert.equal(await s.page.textContent('#chatStatus'), text, pid);
      assert.equal(await s.page.$eval('#chatStatus span', (e) => e.className), dot, pid);
    }
    assert.equal(await s.page.$eval('#chatStatus .on', (e) => e.textContent), '在线');
    assert.equal(await s.page.evaluate(() => window.__pwned), undefined);
  });
});

test('150 messages: pages of 60 upward keep the message in view in place, and stop without more', { timeout: 30000 }, async () => {
  const store = { p1: range(1, 150).map((id) => message(id, { sender_type: id % 2 })) };
  serveMessages(suite.service, store);
  await withSession({ sessions: [session('p1')] }, async (s) => {
    await openConversation(s, 'p1');
    // Chromium's scroll anchoring would hold the position by itself; WebKit's does not.
    await s.page.evaluate(() => { document.getElementById('msgBox').style.overflowAnchor = 'none'; });
    const box = () => s.page.$eval('#msgBox', (b) => ({ top: b.scrollTop, height: b.scrollHeight, client: b.clientHeight, rows: b.children.length }));
    let view = await box();
    assert.equal(view.rows, 60);
    assert.ok(view.top >= view.height - view.client - 1, 'the first page shows its end');
    assert.equal((await rowTexts(s.page))[0], 'm91');

    const scrollUpAndKeep = async (pages, firstText) => {
      // The row on top of the visible area must stay where it is on screen.
      await s.page.evaluate(() => { document.getElementById('msgBox').scrollTop = 20; });
      const anchorBefore = await s.page.$eval('#msgBox .msg-row', (r) => ({ text: r.textContent, y: r.getBoundingClientRect().y }));
      await h.until(() => s.page.evaluate((n) => document.getElementById('msgBox').children.length === n, pages), 3000, `${pages} rows`);
      const anchorAfter = await s.page.evaluate((text) => {
        const row = [...document.querySelectorAll('#msgBox .msg-row')].find((r) => r.textContent === text);
        return row.getBoundingClientRect().y;
      }, anchorBefore.text);
      assert.ok(Math.abs(anchorAfter - anchorBefore.y) <= 1, `in place: ${anchorBefore.y} -> ${anchorAfter}`);
      assert.equal((await rowTexts(s.page))[0], firstText);
    };
    await scrollUpAndKeep(120, 'm31');
    await scrollUpAndKeep(150, 'm1');
    const older = msgRequests().filter((r) => r.query.before_id !== undefined);
    assert.deepEqual(older.map((r) => r.url), [
      '/api/cs/msg_list?player_id=p1&before_id=91&limit=60',
      '/api/cs/msg_list?player_id=p1&before_id=31&limit=60',
    ]);

    await s.page.evaluate(() => { document.getElementById('msgBox').scrollTop = 0; });
    await s.page.evaluate(() => { document.getElementById('msgBox').scrollTop = 30; });
    await pause(300);
    assert.equal(msgRequests().filter((r) => r.query.before_id !== undefined).length, 2, 'has_more false: no further page');
    view = await box();
    assert.equal(view.rows, 150);
  });
});

test('older loading stops until reopened: no has_more on the first page, a failed older page; one at a time', { timeout: 60000 }, async () => {
  const store = { p1: range(1, 80).map((id) => message(id)) };
  const olderAsks = () => msgRequests().filter((r) => r.query.before_id !== undefined).length;
  const scrollTop = (s) => s.page.evaluate(() => { const b = document.getElementById('msgBox'); b.scrollTop = 0; b.dispatchEvent(new Event('scroll')); });
  // first page reply, older page replies, older requests expected after two scrolls to the top
  const rows = [
    ['first page without has_more', { json: { code: 200, data: store.p1.slice(-60) } }, [], 0],
    ['older page fails', null, [{ status: 500, json: { code: 500 } }], 1],
    ['older page empty', null, [{ json: { code: 200, data: [], has_more: true } }], 1],
    ['older page times out', null, [{ hang: true }], 1],
  ];
  for (const [name, firstPage, olderReplies, asks] of rows) {
    suite.service.answer('GET', '/api/cs/msg_list', (req) => {
      if (req.query.before_id !== undefined) return olderReplies.shift() || { json: { code: 500 } };
      return firstPage || { json: { code: 200, data: store.p1.slice(-60), has_more: true } };
    });
    await withSession({ sessions: [session('p1')] }, async (s) => {
      await openConversation(s, 'p1');
      await scrollTop(s);
      if (asks > 0) {
        await suite.service.waitForRequest((e) => e.method === 'GET' && e.query.before_id !== undefined);
        if (name === 'older page times out') {
          await scrollTop(s); // one older page at a time: the pending one is not asked for again
          await s.advance(5000);
        }
        await s.page.waitForFunction(() => !chatLoadingOlder, null, { polling: 20 });
      }
      await scrollTop(s);
      await pause(300);
      assert.equal(olderAsks(), asks, name);
      assert.equal(await s.page.evaluate(() => [chatHasMore, chatLoadingOlder].join()), 'false,false', name);
      assert.equal(await s.page.$$eval('#msgBox .msg-row', (r) => r.length), 60, `${name}: rows kept`);
    });
    suite.service.reset();
  }
});

test('an empty first page shows the empty line and polls nothing until reopened', { timeout: 30000 }, async () => {
  const store = { p1: [] };
  const state = { sessions: [session('p1')] };
  serveMessages(suite.service, store);
  await withSession(state, async (s) => {
    await openConversation(s, 'p1');
    assert.equal(await s.page.textContent('#msgBox'), '暂无消息');
    assert.equal(await s.page.$eval('#msgBox > div', (d) => {
      const st = getComputedStyle(d);
      return [st.textAlign, st.color, st.paddingTop, st.paddingLeft].join();
    }), 'center,rgb(100, 116, 139),30px,30px');
    store.p1 = [message(1)];
    state.sessions = [session('p1', { unread_num: 1 })];
    await refresh(s);
    await s.page.evaluate(() => pollNewMsgs());
    assert.equal(msgRequests().length, 1, 'no anchor, no poll');
    assert.equal(await s.page.textContent('#msgBox'), '暂无消息');
    await openConversation(s, 'p1');
    assert.deepEqual(await rowTexts(s.page), ['m1']);
  });
});

test('search over content and time, with the empty lines; a poll with a keyword redraws and scrolls', { timeout: 30000 }, async () => {
  const store = {
    p1: [
      message(1, { content: 'Hello World', create_time: '2026-02-28 10:00:00' }),
      message(2, { content: '[img]http://s/uploads/a.png', create_time: '2026-03-01 09:00:00' }),
      message(3, { content: '充值没到账', create_time: '2026-03-01 09:05:00', sender_type: 1 }),
      ...range(4, 40).map((id) => message(id, { content: 'filler ' + id, create_time: '2026-03-01 11:00:00' })),
    ],
  };
  serveMessages(suite.service, store);
  const state = { sessions: [session('p1')] };
  await withSession(state, async (s) => {
    await openConversation(s, 'p1');
    const bubbles = () => s.page.$$eval('#msgBox .msg-row', (rows) => rows.map((r) => r.querySelector('.msg-bubble').textContent
      || r.querySelector('img').dataset.full));
    // keyword typed -> shown
    const rows = [
      ['  WORLD ', ['Hello World']],
      ['img', ['http://s/uploads/a.png']],
      ['2026-03-01 09', ['http://s/uploads/a.png', '充值没到账']],
      ['到账', ['充值没到账']],
    ];
    for (const [keyword, shown] of rows) {
      await s.page.fill('#chatSearch', keyword);
      assert.deepEqual(await bubbles(), shown, JSON.stringify(keyword));
    }
    assert.equal(msgRequests().length, 1, 'searching sends nothing');
    await s.page.fill('#chatSearch', 'no such words');
    assert.equal(await s.page.textContent('#msgBox'), '无匹配消息');
    await s.page.fill('#chatSearch', '');
    assert.equal((await bubbles()).length, 40);

    // A poll while a keyword is active: redraw filtered, and go to the end even without a match.
    await s.page.fill('#chatSearch', 'filler');
    await s.page.evaluate(() => { document.getElementById('msgBox').scrollTop = 0; });
    store.p1.push(message(41, { content: 'brand new' }));
    await s.page.evaluate(() => pollNewMsgs());
    const view = await s.page.$eval('#msgBox', (b) => [b.scrollTop, b.scrollHeight - b.clientHeight]);
    assert.ok(view[0] >= view[1] - 1, `scrolled to the end: ${view}`);
    assert.equal((await bubbles()).length, 37);
    await s.page.fill('#chatSearch', '');
    assert.equal((await bubbles()).at(-1), 'brand new');
  });
});

test('thumbnail addresses', { timeout: 30000 }, async () => {
  await withSession({ sessions: [session('p1')] }, async (s) => {
    const rows = [
      ['http://s/uploads/2026/a.PNG', 'http://s/uploads/2026/a_t.jpg'],
      ['http://s/uploads/a.b.jpeg', 'http://s/uploads/a.b_t.jpg'],
      ['http://s/uploads/x.gif', 'http://s/uploads/x_t.jpg'],
      ['http://s/uploads/x.webp', 'http://s/uploads/x_t.jpg'],
      ['http://s/uploads/x.bmp', 'http://s/uploads/x_t.jpg'],
      ['http://s/uploads/biaoqing/%E7%AC%91.png', 'http://s/uploads/biaoqing/%E7%AC%91.png'],
      ['http://s/uploads/a_T.JPG', 'http://s/uploads/a_T.JPG'],
      ['http://s/images/a.png', 'http://s/images/a.png'],
      ['http://s/uploads/a.svg', 'http://s/uploads/a.svg'],
      ['http://s/uploads/a.png?v=2', 'http://s/uploads/a.png?v=2'],
      ['http://s/uploads/a.png#top', 'http://s/uploads/a.png#top'],
      ['', ''],
    ];
    const got = await s.page.evaluate((urls) => urls.map((u) => thumbOf(u)), rows.map(([u]) => u));
    assert.deepEqual(got, rows.map(([, want]) => want));
    assert.deepEqual(await s.page.evaluate(() => [thumbOf(undefined), thumbOf(null)]), [undefined, null]);
  });
});

test('a picture falls back to its full address once, and a click opens the full picture', { timeout: 30000 }, async () => {
  const png = Buffer.from('iVBORw0KGgoAAAANSUhEUgAAAAEAAAABCAYAAAAfFcSJAAAADUlEQVR42mP8z8BQDwAEhQGAhKmMIQAAAABJRU5ErkJggg==', 'base64');
  const base = suite.service.base;
  suite.service.answer('GET', '/uploads/ok.png', { body: png, type: 'image/png' });
  suite.service.answer('GET', '/uploads/ok_t.jpg', { status: 404, body: 'missing' });
  suite.service.answer('GET', '/uploads/gone.png', { status: 404, body: 'missing' });
  suite.service.answer('GET', '/uploads/gone_t.jpg', { status: 404, body: 'missing' });
  serveMessages(suite.service, {
    p1: [
      message(1, { content: `[img]${base}/uploads/ok.png` }),
      message(2, { content: `[img]${base}/uploads/gone.png`, sender_type: 1 }),
      message(3, { content: '[img]' }),
    ],
  });
  await withSession({ sessions: [session('p1')] }, async (s) => {
    await openConversation(s, 'p1');
    const imgs = () => s.page.$$eval('#msgBox img', (els) => els.map((i) => ({
      src: i.getAttribute('src'), full: i.dataset.full, loaded: i.complete && i.naturalWidth > 0, lazy: i.loading,
    })));
    await h.until(async () => (await imgs())[0].loaded, 5000, 'full picture shown');
    await h.until(() => suite.service.requests('GET', '/uploads/gone.png').length === 1, 5000, 'one retry');
    await pause(500);
    const got = await imgs();
    assert.deepEqual(got[0], { src: `${base}/uploads/ok.png`, full: `${base}/uploads/ok.png`, loaded: true, lazy: 'lazy' });
    assert.equal(got[1].src, `${base}/uploads/gone.png`);
    assert.equal(got[2].src, null, '"[img]" alone: a picture without a source');
    for (const path of ['/uploads/ok_t.jpg', '/uploads/gone_t.jpg', '/uploads/gone.png']) {
      assert.equal(suite.service.requests('GET', path).length, 1, path);
    }
    assert.equal(await s.page.$$eval('#msgBox .msg-bubble.imgonly', (b) => b.length), 3);

    await s.page.evaluate(() => { window.__zoomed = []; window.zoomImage = (src) => window.__zoomed.push(src); });
    await s.page.click('#msgBox img >> nth=0');
    assert.deepEqual(await s.page.evaluate(() => window.__zoomed), [`${base}/uploads/ok.png`]);
  });
});

test('player and server texts are shown as text and run nothing; names head the rows', { timeout: 30000 }, async () => {
  const pid = '"><img src=x onerror="window.__pwned=1">';
  const evilUrl = `http://s/uploads/a.png" onerror="window.__pwned=2`;
  const store = {
    [pid]: [
      message(1, { content: '<script>window.__pwned=3</script><b>bold</b>', create_time: '<i>t</i>' }),
      message(2, { content: '[IMG]http://s/uploads/a.png' }),
      message(3, { content: 'say [img]http://s/uploads/a.png', sender_type: 1 }),
      message(4, { content: '[img]' + evilUrl, sender_type: 2 }),
      message(5, { content: "');window.__pwned=4;('" }),
    ],
  };
  serveMessages(suite.service, store);
  await withSession({ sessions: [session(pid, { unread_num: 1 })] }, async (s) => {
    await s.page.click('#sessionList .session-item');
    await s.page.waitForFunction(() => chatMsgs.length === 5, null, { polling: 20 });
    assert.equal(msgRequests()[0].query.player_id, pid, 'the item opens its own conversation');
    assert.equal(await s.page.textContent('#chatTitle'), `与 ${pid} 聊天中`);
    const rows = await s.page.$$eval('#msgBox .msg-row', (els) => els.map((r) => ({
      side: r.classList.contains('msg-left') ? 'left' : 'right',
      name: r.querySelector('.msg-header').firstChild.textContent,
      time: r.querySelector('.msg-header-time').textContent,
      body: r.querySelector('.msg-bubble').textContent,
      img: r.querySelector('img')?.dataset.full ?? null,
    })));
    assert.deepEqual(rows.map((r) => [r.side, r.name]), [
      ['left', pid], ['left', pid], ['right', '小王'], ['right', '小王'], ['left', pid],
    ]);
    assert.equal(rows[0].body, '<script>window.__pwned=3</script><b>bold</b>');
    assert.equal(rows[0].time, '<i>t</i>');
    assert.equal(rows[1].body, '[IMG]http://s/uploads/a.png');
    assert.equal(rows[2].body, 'say [img]http://s/uploads/a.png');
    assert.equal(rows[3].img, evilUrl);
    assert.equal(await s.page.$eval('#msgBox img', (i) => i.getAttribute('onclick')), 'zoomImage(this.dataset.full)');

    await s.page.evaluate(() => { window.zoomImage = () => {}; });
    await s.page.click('#msgBox img');
    await s.page.fill('#searchInput', 'img');
    await pause(200);
    assert.equal(await s.page.evaluate(() => window.__pwned), undefined, 'no script ran');
  }, { nick: '小王' });
});

test('replies for a conversation that is no longer open are dropped; overlapping polls add nothing twice', { timeout: 60000 }, async () => {
  const store = { a: range(1, 70).map((id) => message(id, { content: 'a' + id })), b: [message(500, { content: 'b500' })] };
  const state = { sessions: [session('a'), session('b')] };
  await withSession(state, async (s) => {
    // Counts requests still waiting in the page, so the test can wait for late replies to land.
    await s.page.evaluate(() => {
      const send = api;
      window.pendingRequests = 0;
      window.api = async (url, opt) => {
        window.pendingRequests++;
        try { return await send(url, opt); } finally { window.pendingRequests--; }
      };
    });
    const allReplied = () => s.page.waitForFunction(() => window.pendingRequests === 0, null, { polling: 20 });
    const routes = { slow: null };
    // Replies for player "a" are held until the test releases them when `routes.slow` is set.
    suite.service.answer('GET', '/api/cs/msg_list', (req) => {
      const all = store[req.query.player_id] || [];
      let data;
      let hasMore = false;
      if (req.query.after_id !== undefined) data = all.filter((m) => m.id > Number(req.query.after_id)).slice(0, 100);
      else {
        const below = req.query.before_id === undefined ? all : all.filter((m) => m.id < Number(req.query.before_id));
        data = below.slice(-Number(req.query.limit));
        hasMore = below.length > data.length;
      }
      const reply = { json: { code: 200, data, has_more: hasMore } };
      return routes.slow === req.query.player_id ? { ...reply, delayMs: 600 } : reply;
    });

    // Case: late first page of "a" after "b" was opened.
    routes.slow = 'a';
    await s.page.evaluate(() => openChat('a'));
    await suite.service.waitForRequest((e) => e.method === 'GET' && e.query.player_id === 'a');
    routes.slow = null;
    await openConversation(s, 'b');
    await allReplied();
    assert.deepEqual(await rowTexts(s.page), ['b500'], 'late first page dropped');
    assert.deepEqual(await s.page.evaluate(() => chatMsgs.map((m) => m.id)), [500]);

    // Case: late poll and late older page of "a" after "b" was opened.
    await openConversation(s, 'a');
    store.a.push(message(71, { content: 'a71' }));
    routes.slow = 'a';
    await s.page.evaluate(() => {
      pollNewMsgs();
      const box = document.getElementById('msgBox');
      box.scrollTop = 0;
      box.dispatchEvent(new Event('scroll'));
    });
    await h.until(() => msgRequests().filter((r) => r.query.player_id === 'a' && (r.query.after_id || r.query.before_id)).length === 2, 3000, 'poll and older page sent');
    routes.slow = null;
    await openConversation(s, 'b');
    await allReplied();
    assert.deepEqual(await rowTexts(s.page), ['b500'], 'late poll and older page dropped');

    // Case: two polls from the same anchor.
    store.b.push(message(501, { content: 'b501' }), message(502, { content: 'b502' }));
    await s.page.evaluate(() => Promise.all([pollNewMsgs(), pollNewMsgs()]));
    assert.deepEqual(await rowTexts(s.page), ['b500', 'b501', 'b502']);
    assert.deepEqual(await s.page.evaluate(() => chatMsgs.map((m) => m.id)), [500, 501, 502]);
  });
});
