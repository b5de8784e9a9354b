'use strict';
// The page's element tree, template values and the look rules that guard against broken layouts.
const { test } = require('node:test');
const assert = require('node:assert/strict');
const h = require('./harness');

const suite = h.useWorkbenchSuite({
  service: false,
  fixtures: { odd: { host: `a"><b id="injected">&'x`, port: 8080, scheme: ' HTTPS ' } },
  open: { clock: false },
});
const { withPage } = suite;

// The main view with some content, as after a login, without talking to any server.
async function showMain(page) {
  await h.showMainView(page);
  await page.evaluate(() => {
    const rows = Array.from({ length: 80 }, (_, i) => `<div class="session-item">player${i}</div>`).join('');
    document.getElementById('sessionList').innerHTML = rows;
    const word = 'w'.repeat(400);
    document.getElementById('msgBox').innerHTML = Array.from({ length: 40 }, () =>
      `<div class="msg-row msg-left"><div class="msg-header">p</div><div class="msg-bubble">${word}</div></div>`).join('');
    document.getElementById('quickList').innerHTML = Array.from({ length: 60 }, (_, i) => `<div class="quick">reply ${i}</div>`).join('');
  });
}

test('at load only the login box shows, over the element tree in its order', { timeout: 30000 }, () => withPage(async ({ page }) => {
  const state = await page.evaluate(() => ({
    title: document.title,
    lang: document.documentElement.lang,
    children: Array.from(document.body.children).map((e) => e.id || e.tagName),
    hidden: ['main', 'srvPanel', 'myAvatarBox', 'myAvatarClear', 'chatSearchWrap', 'attach-bar', 'emoji-panel',
      'shot-tip', 'sessionMenu', 'quickMenu', 'imgOverlay', 'fileInput', 'avatarInput']
      .filter((id) => getComputedStyle(document.getElementById(id)).display !== 'none'),
    loginShown: getComputedStyle(document.getElementById('login')).display,
    scheme: document.getElementById('srvScheme').value,
  }));
  assert.equal(state.title, '游戏客服工作台 - Korvane游戏客服系统');
  assert.equal(state.lang, 'zh-CN');
  assert.deepEqual(state.children, ['imgOverlay', 'fileInput', 'avatarInput', 'login', 'main', 'sessionMenu', 'quickMenu', 'SCRIPT']);
  assert.deepEqual(state.hidden, [], 'regions that should start hidden');
  assert.equal(state.loginShown, 'flex');
  assert.equal(state.scheme, 'http');

  // Initial texts, placeholders and tooltips the other parts and the agent rely on.
  const rows = [
    ['.login-box h2', 'text', '客服坐席登录'],
    ['#user', 'placeholder', '账号'],
    ['#pwd', 'type', 'password'],
    ['.login-btn', 'text', '登录'],
    ['.link-btn', 'text', '服务器设置'],
    ['#srvScheme', 'title', '协议'],
    ['#srvHost', 'placeholder', '服务器IP或域名（可直接粘贴整条地址）'],
    ['#srvPort', 'placeholder', '端口'],
    ['.setting-btn', 'text', '保存并测试连接'],
    ['.sidebar h3', 'text', '会话列表'],
    ['#searchInput', 'placeholder', '搜索玩家ID...'],
    ['#myAvatar', 'alt', '客服头像'],
    ['#chatTitle', 'text', '请选择会话'],
    ['#chatStatus', 'text', '-'],
    ['#playerLevel', 'text', '-'],
    ['#chatSearch', 'placeholder', '在当前会话中搜索消息关键字...'],
    ['#shot-tip', 'text', 'Win + Shift + S 截图Ctrl + V 粘贴'],
    ['#btn-emoji', 'title', '表情'],
    ['#btn-shot', 'title', '截图'],
    ['.tool:not([id])', 'title', '发送图片'],
    ['#msgInput', 'placeholder', '请输入文字或粘贴截图'],
    ['.send-btn', 'text', '发送'],
    ['.right h3', 'text', '快捷回复'],
    ['.quick-add', 'text', '+ 新增'],
    ['#sessionMenu', 'text', '会话已读删除会话清空记录拉黑玩家'],
    ['#blockMenuText', 'color', 'rgb(239, 68, 68)'],
    ['#quickMenu', 'text', '编辑删除'],
    ['#fileInput', 'accept', 'image/*'],
    ['#avatarInput', 'accept', 'image/*'],
  ];
  const got = await page.evaluate((rows) => rows.map(([sel, what]) => {
    const el = document.querySelector(sel);
    if (!el) return null;
    if (what === 'text') return el.textContent.replace(/\s*\n\s*/g, '');
    if (what === 'color') return getComputedStyle(el).color;
    return el.getAttribute(what);
  }), rows);
  rows.forEach(([sel, what, want], i) => assert.equal(got[i], want, `${sel} ${what}`));
}));

test('template values land in the controls exactly, escaped', { timeout: 30000 }, () => withPage(async ({ page }) => {
  const got = await page.evaluate(() => ({
    host: document.getElementById('srvHost').value,
    port: document.getElementById('srvPort').value,
    scheme: document.getElementById('srvScheme').value,
    injected: document.getElementById('injected'),
    base: host,
  }));
  assert.deepEqual(got, {
    host: `a"><b id="injected">&'x`,
    port: '8080',
    scheme: 'https',
    injected: null,
    base: 'https://a&#34;&gt;&lt;b id=&#34;injected&#34;&gt;&amp;&#39;x:8080',
  });
}, { fixture: suite.fixtures.odd }));

test('a backslash or line break in a hand-edited address does not stop the script', { timeout: 30000 }, async () => {
  const odd = await h.startPageFixture({ config: { host: 'a\\b\\', port: '80\n1', scheme: 'http' } });
  try {
    await withPage(async ({ page }) => {
      assert.deepEqual(await page.evaluate(() => [typeof doLogin, typeof saveServer, host, API]),
        ['function', 'function', 'http://a\\b\\:80\n1', 'http://a\\b\\:80\n1/api']);
    }, { fixture: odd });
  } finally {
    await odd.stop();
  }
});

test('right click in the login box opens no menu; elsewhere it is left alone', { timeout: 30000 }, () => withPage(async ({ page }) => {
  const prevented = await page.evaluate(() => ['#user', '.login-box h2', 'body'].map((sel) => {
    const ev = new MouseEvent('contextmenu', { bubbles: true, cancelable: true });
    document.querySelector(sel).dispatchEvent(ev);
    return ev.defaultPrevented;
  }));
  assert.deepEqual(prevented, [true, true, false]);
}));

test('the page never scrolls as a whole; lists and a low login box scroll inside', { timeout: 30000 }, async () => {
  await withPage(async ({ page }) => {
    await showMain(page);
    const got = await page.evaluate(() => {
      const scrolls = (id) => { const e = document.getElementById(id); return e.scrollHeight > e.clientHeight && getComputedStyle(e).overflowY === 'auto'; };
      const box = document.getElementById('msgBox');
      const row = box.querySelector('.msg-row');
      return {
        page: document.scrollingElement.scrollHeight <= innerHeight && getComputedStyle(document.body).overflow === 'hidden',
        lists: [scrolls('sessionList'), scrolls('msgBox'), scrolls('quickList')],
        rowWithin72: row.getBoundingClientRect().width <= box.clientWidth * 0.72 + 1,
        bubbleWithinRow: row.querySelector('.msg-bubble').getBoundingClientRect().width <= row.getBoundingClientRect().width + 0.5,
        sendInWindow: document.querySelector('.send-btn').getBoundingClientRect().bottom <= innerHeight,
      };
    });
    assert.deepEqual(got, { page: true, lists: [true, true, true], rowWithin72: true, bubbleWithinRow: true, sendInWindow: true });
  });
  await withPage(async ({ page }) => {
    await page.click('.link-btn');
    const got = await page.evaluate(() => {
      const box = document.querySelector('.login-box');
      const r = box.getBoundingClientRect();
      return { scrollsInside: box.scrollHeight > box.clientHeight, within: r.top >= 0 && r.bottom <= innerHeight,
        page: document.scrollingElement.scrollHeight <= innerHeight };
    });
    assert.deepEqual(got, { scrollsInside: true, within: true, page: true });
  }, { viewport: { width: 1200, height: 300 } });
});

test('credit link: new window without opener or referrer, one line cut with an ellipsis', { timeout: 30000 }, () => withPage(async ({ page }) => {
  await showMain(page);
  const got = await page.evaluate(() => {
    const a = document.querySelector('.foot-tip');
    const lineHeight = a.getBoundingClientRect().height;
    a.textContent = a.textContent.repeat(30);
    const cs = getComputedStyle(a);
    return {
      target: a.target, rel: a.rel.split(/\s+/).sort(), https: a.href.startsWith('https://'),
      sameHeight: a.getBoundingClientRect().height === lineHeight, cut: a.scrollWidth > a.clientWidth,
      ellipsis: cs.textOverflow, send: document.querySelector('.send-btn').getBoundingClientRect().right <= document.querySelector('.input-bar').getBoundingClientRect().right,
    };
  });
  assert.deepEqual(got, { target: '_blank', rel: ['noopener', 'noreferrer'], https: true, sameHeight: true, cut: true, ellipsis: 'ellipsis', send: true });
}));

// Hover looks of these controls apply only where the pointer can hover.
const HOVER_ONLY = [
  ['.send-btn', 'backgroundColor', 'rgb(37, 99, 235)', 'rgb(29, 78, 216)'],
  ['#btn-shot', 'color', 'rgb(100, 116, 139)', 'rgb(37, 99, 235)'],
  ['.foot-tip', 'color', 'rgb(100, 116, 139)', 'rgb(37, 99, 235)'],
  ['#myAvatarClear a', 'backgroundColor', 'rgb(255, 255, 255)', 'rgb(239, 246, 255)'],
];

test('hover-only looks: shown under a hovering pointer, never on a touch screen', { timeout: 60000 }, async () => {
  for (const canHover of [true, false]) {
    await withPage(async ({ page }) => {
      assert.equal(await page.evaluate(() => matchMedia('(hover: hover)').matches), canHover);
      await showMain(page);
      await page.evaluate(() => {
        document.querySelector('.send-btn').disabled = false;
        document.getElementById('myAvatarClear').style.display = '';
      });
      for (const [sel, prop, normal, hovered] of HOVER_ONLY) {
        await page.hover(sel);
        await page.waitForTimeout(250); // colour transitions take 0.15 s
        const value = await page.evaluate(([sel, prop]) => getComputedStyle(document.querySelector(sel))[prop], [sel, prop]);
        assert.equal(value, canHover ? hovered : normal, `${sel} ${prop} with hover ${canHover}`);
        await page.mouse.move(600, 5);
      }
      // A disabled send button keeps its look under the pointer.
      await page.evaluate(() => { document.querySelector('.send-btn').disabled = true; });
      await page.hover('.send-btn', { force: true });
      await page.waitForTimeout(250);
      assert.equal(await page.evaluate(() => getComputedStyle(document.querySelector('.send-btn')).backgroundColor), 'rgb(191, 219, 254)');
    }, { contextOptions: { hasTouch: !canHover } });
  }
});
