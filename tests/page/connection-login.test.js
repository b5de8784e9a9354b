'use strict';
// The request layer and the agent login against a scripted service server.
const { test } = require('node:test');
const assert = require('node:assert/strict');
const h = require('./harness');

const suite = h.useWorkbenchSuite();
const { withPage } = suite;

async function clickLogin(page, user = 'agent', pwd = 'pw') {
  await page.fill('#user', user);
  await page.fill('#pwd', pwd);
  await page.click('.login-btn');
}

const visible = (page, id) => page.evaluate((id) => getComputedStyle(document.getElementById(id)).display !== 'none', id);

test('api: headers, the JSON reply whatever the status, failures as code 500', { timeout: 30000 }, () => withPage(async ({ page }) => {
  suite.service.answer('GET', '/api/cs/refused', { status: 401, json: { code: 401, msg: 'token expired' } });
  suite.service.answer('GET', '/api/cs/html', { html: '<html><body>login</body></html>' });
  suite.service.answer('GET', '/api/cs/null', { json: null });
  suite.service.answer('POST', '/api/cs/echo', { json: { code: 200, data: [1] } });

  const got = await page.evaluate(async () => {
    const out = {};
    out.refused = await api('/cs/refused');
    out.html = await api('/cs/html');
    out.nul = await api('/cs/null');
    authToken = 'tok-7';
    out.echo = await api('/cs/echo', { method: 'POST', body: '{"player_id":"p1"}', headers: { 'X-Auth-Token': 'forged' } });
    return out;
  });
  assert.deepEqual(got.refused, { code: 401, msg: 'token expired' });
  assert.deepEqual(got.html, { code: 500 });
  assert.deepEqual(got.nul, { code: 500 });
  assert.deepEqual(got.echo, { code: 200, data: [1] });

  const [first] = suite.service.requests('GET', '/api/cs/refused');
  assert.equal(first.headers['content-type'], 'application/json', 'Content-Type even without a body');
  assert.equal(first.headers['x-auth-token'], undefined, 'no token before login');
  const [echo] = suite.service.requests('POST', '/api/cs/echo');
  assert.equal(echo.headers['x-auth-token'], 'tok-7', 'the page token replaces a given one');
  assert.equal(echo.body, '{"player_id":"p1"}');
  assert.equal(suite.service.requests('OPTIONS', '/api/cs/echo').length, 1, 'the token header needs a preflight');
}));

test('api: the 5000 ms limit covers a slow body and a missing answer', { timeout: 30000 }, () => withPage(async (s) => {
  suite.service.answer('GET', '/api/cs/slow', { json: { code: 200, pad: 'x'.repeat(200) }, stallBody: true });
  suite.service.answer('GET', '/api/cs/silent', { hang: true });
  await s.page.evaluate(() => {
    window.results = {};
    api('/cs/slow').then((r) => { window.results.slow = r; });
    api('/cs/silent').then((r) => { window.results.silent = r; });
  });
  await suite.service.waitForRequest('/api/cs/slow');
  await suite.service.waitForRequest('/api/cs/silent');
  await new Promise((r) => setTimeout(r, 300)); // let the headers of the slow body arrive
  await s.advance(4990);
  assert.deepEqual(await s.page.evaluate(() => window.results), {}, 'settled before the limit');
  await s.advance(20);
  await s.page.waitForFunction(() => window.results.slow && window.results.silent);
  assert.deepEqual(await s.page.evaluate(() => window.results), { slow: { code: 500 }, silent: { code: 500 } });
}));

test('login success: request, storage, heading, overlay swap and post-login loads in order', { timeout: 30000 }, () => withPage(async (s) => {
  const { page } = s;
  suite.service.answer('POST', '/api/cs/login', { status: 200, json: { code: 200, token: 'tok-9', username: 'server-name' } });
  suite.service.answer('GET', '/step', { json: {}, delayMs: 30 });
  // Stand-ins for the loads of other parts: each takes a network round trip, so an un-awaited
  // load would let the next one start before it ends.
  await page.evaluate((base) => {
    window.steps = [];
    const step = (name) => async () => {
      window.steps.push(name + ':start');
      await fetch(base + '/step');
      window.steps.push(name + ':end');
    };
    window.loadNick = step('nick');
    window.loadMyAvatar = async () => { window.steps.push('avatar:start'); throw new Error('avatar down'); };
    window.loadQuick = step('quick');
    window.startRefresh = () => { window.steps.push('refresh'); };
    authToken = 'stale-token';
  }, suite.service.base);

  await clickLogin(page, ' agent ', ' p w ');
  await page.waitForFunction(() => window.steps.includes('refresh'));

  const [login] = suite.service.requests('POST', '/api/cs/login');
  assert.deepEqual(login.json, { username: ' agent ', password: ' p w ' }, 'fields sent untrimmed');
  assert.equal(login.headers['x-auth-token'], undefined, 'a stored token is not sent');
  assert.equal(login.headers['content-type'], 'application/json');
  assert.deepEqual(await page.evaluate(() => window.steps),
    ['nick:start', 'nick:end', 'avatar:start', 'quick:start', 'quick:end', 'refresh']);
  assert.deepEqual(await page.evaluate(() => [authToken, authUser, sessionStorage.getItem('cs_token'), sessionStorage.getItem('cs_user')]),
    ['tok-9', 'server-name', 'tok-9', 'server-name']);
  assert.equal(await page.textContent('.sidebar h3'), '会话列表（server-name）');
  assert.equal(await visible(page, 'login'), false);
  assert.equal(await page.evaluate(() => document.getElementById('main').style.display), 'flex');
  assert.equal(await page.$('#demo-env-banner'), null);
  assert.deepEqual(s.dialogs.list, []);

  // A stored token does not skip the login box on the next load; it is only read back.
  await page.reload();
  assert.equal(await visible(page, 'login'), true);
  assert.equal(await visible(page, 'main'), false);
  assert.deepEqual(await page.evaluate(() => [authToken, authUser]), ['tok-9', 'server-name']);
}));

test('a success reply without username leaves the heading parentheses empty', { timeout: 30000 }, () => withPage(async ({ page }) => {
  suite.service.answer('POST', '/api/cs/login', { json: { code: 200 } });
  await clickLogin(page, 'typed-name');
  await page.waitForFunction(() => document.getElementById('main').style.display === 'flex');
  assert.equal(await page.textContent('.sidebar h3'), '会话列表（）');
  assert.deepEqual(await page.evaluate(() => [authToken, sessionStorage.getItem('cs_token')]), ['', '']);
}));

test('login failures: the alert for each kind of reply, login box unchanged', { timeout: 60000 }, () => withPage(async (s) => {
  const { page } = s;
  const conn = await page.evaluate(() => connFailTip(host));
  assert.ok(conn.includes(suite.service.base), 'the connection text names the served address');
  // What the agent typed into the settings panel does not change the address named.
  await page.evaluate(() => { document.getElementById('srvHost').value = '10.9.9.9'; });
  suite.service.answer('POST', '/api/cs/accepted', { json: { code: 200, token: 't', username: 'u' } });

  const rows = [
    ['401 without msg', { status: 401, json: { code: 401 } }, '账号或密码错误'],
    ['429 with msg', { status: 429, json: { code: 429, msg: ' 请稍后 ' } }, '请稍后'],
    ['403 Forbidden', { status: 403, json: { code: 403, msg: 'Forbidden' } }, '访问被拒绝：服务器开启了回源密钥校验，客户端必须走 CDN 域名（https 时请把协议改成 https）'],
    ['code "200" as text', { json: { code: '200', token: 't' } }, '登录失败：服务端返回 code=200'],
    ['500 envelope', { status: 500, json: { code: 500 } }, '登录失败：服务端返回 code=500'],
    ['JSON array', { json: [] }, '登录失败：服务端返回异常数据'],
    ['302 to a JSON success', { status: 302, redirect: '/api/cs/accepted' }, conn],
    ['307 to a JSON success', { status: 307, redirect: '/api/cs/accepted' }, conn],
    ['HTML page with 200', { html: '<!doctype html><p>CDN</p>' }, conn],
    ['JSON null', { json: null }, conn],
    ['no CORS (fetch fails)', { json: { code: 200 }, cors: false }, conn],
  ];
  for (const [i, [label, reply, want]] of rows.entries()) {
    suite.service.answer('POST', '/api/cs/login', reply);
    await clickLogin(page, 'agent', 'pw');
    const alert = await s.dialogs.waitFor(i + 1, 'alert');
    assert.equal(alert.message, want, label);
    assert.equal(await visible(page, 'login'), true, `${label}: login box stays`);
    assert.deepEqual(await page.evaluate(() => [user.value, pwd.value, authToken]), ['agent', 'pw', ''], `${label}: fields and token`);
  }
  assert.equal(suite.service.requests('GET', '/api/cs/accepted').length + suite.service.requests('POST', '/api/cs/accepted').length, 0,
    'redirects are not followed');
  assert.equal(await visible(page, 'main'), false);
}));

test('the login limit of 8000 ms covers a slow body', { timeout: 30000 }, () => withPage(async (s) => {
  suite.service.answer('POST', '/api/cs/login', { json: { code: 200, token: 't', pad: 'x'.repeat(200) }, stallBody: true });
  await clickLogin(s.page);
  await suite.service.waitForRequest('/api/cs/login');
  await new Promise((r) => setTimeout(r, 300));
  await s.advance(7990);
  assert.equal(s.dialogs.list.length, 0, 'gave up before 8000 ms');
  await s.advance(20);
  const alert = await s.dialogs.waitFor(1, 'alert');
  assert.equal(alert.message, await s.page.evaluate(() => connFailTip(host)));
}));

test('the Enter key in the login fields does not log in', { timeout: 30000 }, () => withPage(async ({ page }) => {
  suite.service.answer('POST', '/api/cs/login', { json: { code: 200, token: 't' } });
  await page.fill('#user', 'agent');
  await page.press('#user', 'Enter');
  await page.fill('#pwd', 'pw');
  await page.press('#pwd', 'Enter');
  await new Promise((r) => setTimeout(r, 300));
  assert.equal(suite.service.requests('POST', '/api/cs/login').length, 0);
}));

test('demo banner: only for the JSON value true, added once', { timeout: 30000 }, async () => {
  for (const demo of ['true', 1, false, null]) {
    await withPage(async ({ page }) => {
      suite.service.answer('POST', '/api/cs/login', { json: { code: 200, token: 't', username: 'u', demo } });
      await clickLogin(page);
      await page.waitForFunction(() => document.getElementById('main').style.display === 'flex');
      assert.equal(await page.$('#demo-env-banner'), null, `demo ${JSON.stringify(demo)}`);
    });
  }
  await withPage(async ({ page }) => {
    suite.service.answer('POST', '/api/cs/login', { json: { code: 200, token: 't', username: 'u', demo: true } });
    await clickLogin(page);
    await page.waitForFunction(() => document.getElementById('main').style.display === 'flex');
    await page.evaluate(() => doLogin());
    const banner = await page.evaluate(() => {
      const all = document.querySelectorAll('#demo-env-banner');
      const b = all[0];
      const cs = getComputedStyle(b);
      const box = b.getBoundingClientRect();
      return {
        count: all.length, text: b.textContent, parent: b.parentElement.tagName,
        top: box.top, width: box.width, height: box.height, windowWidth: innerWidth,
        position: cs.position, pointer: cs.pointerEvents, z: cs.zIndex, bg: cs.backgroundColor, color: cs.color,
        border: cs.borderBottom, size: cs.fontSize, lineHeight: cs.lineHeight, align: cs.textAlign,
        bodyPad: getComputedStyle(document.body).paddingTop,
        mainTop: document.getElementById('main').getBoundingClientRect().top,
      };
    });
    assert.deepEqual(banner, {
      count: 1, text: '演示环境 · 数据仅供演示，关闭页面即失效', parent: 'BODY',
      top: 0, width: banner.windowWidth, height: 24, windowWidth: banner.windowWidth,
      position: 'fixed', pointer: 'none', z: '2147483600', bg: 'rgb(255, 247, 230)', color: 'rgb(138, 109, 59)',
      border: '1px solid rgb(255, 226, 168)', size: '12px', lineHeight: '24px', align: 'center',
      bodyPad: '24px', mainTop: 24,
    });
  });
});
