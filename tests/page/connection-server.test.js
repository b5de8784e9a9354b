'use strict';
// The server check after load, the reachability probe and the save of the server settings.
const { test } = require('node:test');
const assert = require('node:assert/strict');
const h = require('./harness');

const suite = h.useWorkbenchSuite({ fixtures: { blank: null } });
const { withPage } = suite;

// The panel's state as the agent sees it.
const panel = (page) => page.evaluate(() => ({
  shown: getComputedStyle(document.getElementById('srvPanel')).display !== 'none',
  msg: document.getElementById('srvMsg').textContent,
  ok: document.getElementById('srvMsg').classList.contains('ok'),
}));
const controls = (page) => page.evaluate(() => ['srvScheme', 'srvHost', 'srvPort'].map((id) => document.getElementById(id).value));

test('first start without a stored host: panel opens about 500 ms after load, nothing sent', { timeout: 30000 }, () => withPage(async (s) => {
  assert.deepEqual(await controls(s.page), ['http', '', '']);
  await s.advance(450);
  assert.deepEqual(await panel(s.page), { shown: false, msg: '', ok: false });
  await s.advance(100);
  assert.deepEqual(await panel(s.page), { shown: true, msg: '请先配置服务器IP和端口', ok: false });
  await s.advance(5000);
  assert.equal(s.host.calls.length, 0);

  // With no address the page was served with the base "http://", and the login names it.
  await s.page.click('.login-btn');
  const alert = await s.dialogs.waitFor(1, 'alert');
  assert.ok(alert.message.startsWith('无法连接服务器：无法访问 http://。'), alert.message);
}, { fixture: suite.fixtures.blank }));

// Probe answer -> reachable? Each row is a fresh page load, since the check runs once per load.
const PROBE_ROWS = [
  ['401 with a JSON refusal', { status: 401, json: { code: 401, msg: 'bad password' } }, true],
  ['200 with a JSON array', { json: [] }, true],
  ['500 with a JSON object', { status: 500, json: { code: 500 } }, true],
  ['HTML page', { html: '<html>hello</html>' }, false],
  ['JSON number', { json: 7 }, false],
  ['redirect to JSON', { status: 302, redirect: '/api/cs/json' }, false],
  ['no answer', { hang: true }, false],
  ['body that never ends', { json: { code: 401, pad: 'x'.repeat(100) }, stallBody: true }, false],
];

test('server check: reachable exactly when a JSON object or array comes back', { timeout: 90000 }, async () => {
  for (const [label, reply, reachable] of PROBE_ROWS) {
    suite.service.reset();
    suite.service.answer('POST', '/api/cs/login', reply);
    suite.service.answer('POST', '/api/cs/json', { json: { code: 200 } });
    await withPage(async (s) => {
      await s.advance(500);
      const probe = await suite.service.waitForRequest('/api/cs/login');
      assert.deepEqual(probe.json, { username: '__link_ping__', password: '__link_ping__' }, label);
      assert.equal(probe.headers['x-auth-token'], undefined, label);
      assert.equal(probe.headers['content-type'], 'application/json', label);
      if (reply.hang || reply.stallBody) {
        assert.deepEqual(await panel(s.page), { shown: false, msg: '正在检测服务器...', ok: false }, `${label}: while waiting`);
      }
      await new Promise((r) => setTimeout(r, 300));
      await s.advance(5000);
      if (reachable) {
        await s.page.waitForFunction(() => document.getElementById('srvMsg').textContent !== '正在检测服务器...');
        assert.deepEqual(await panel(s.page), { shown: false, msg: '服务器连接正常', ok: true }, label);
      } else {
        await s.page.waitForFunction(() => document.getElementById('srvMsg').textContent.startsWith('无法连接'));
        const want = await s.page.evaluate((base) => connFailTip(base), suite.service.base);
        assert.deepEqual(await panel(s.page), { shown: true, msg: want, ok: false }, label);
      }
      assert.equal(suite.service.requests('POST', '/api/cs/json').length, 0, `${label}: redirect followed`);
      assert.equal(suite.service.requests('POST', '/api/cs/login').length, 1, `${label}: checked once`);
    });
  }
});

async function typeAddress(page, scheme, hostText, port) {
  await page.evaluate(([scheme, hostText, port]) => {
    showSrv();
    document.getElementById('srvScheme').value = scheme;
    document.getElementById('srvHost').value = hostText;
    document.getElementById('srvPort').value = port;
  }, [scheme, hostText, port]);
}

test('save: empty host and every answer of the bridge', { timeout: 60000 }, async () => {
  suite.service.answer('POST', '/api/cs/login', { status: 401, json: { code: 401 } });
  const rows = [
    ['empty host', { answers: {} }, ' ', '请填写服务器IP和端口', 0],
    ['host gives a reason', { answers: { saveHostPort: '无法写入配置文件' } }, 'x', '保存失败：无法写入配置文件', 1],
    ['host answers false', { answers: { saveHostPort: false } }, 'x', '保存失败：false', 1],
    ['host answers nothing', { answers: { saveHostPort: undefined } }, 'x', '保存失败：undefined', 1],
    ['bridge call fails', { answers: { saveHostPort: h.rejectWith('disk full') } }, 'x', '保存异常：disk full', 1],
    ['bridge throws', { mode: 'throws' }, 'x', '保存异常：saveHostPort failed', 1],
  ];
  for (const [label, hostApi, hostText, want, bridgeCalls] of rows) {
    await withPage(async (s) => {
      await typeAddress(s.page, 'http', hostText === 'x' ? 'https://10.0.0.8:8443/web' : hostText, '80');
      await s.page.click('.setting-btn');
      await s.page.waitForFunction(() => !document.getElementById('srvMsg').textContent.startsWith('正在'));
      assert.deepEqual(await panel(s.page), { shown: true, msg: want, ok: false }, label);
      assert.equal(s.host.callsOf('saveHostPort').length, bridgeCalls, label);
      if (bridgeCalls) {
        assert.deepEqual(s.host.calls[0].args, ['10.0.0.8', '8443', 'https'], `${label}: what the host is given`);
        assert.deepEqual(await controls(s.page), ['https', '10.0.0.8', '8443'], `${label}: controls filled back`);
      }
      assert.equal(suite.service.requests('POST', '/api/cs/login').length, 0, `${label}: no probe`);
      assert.deepEqual(s.dialogs.list, [], label);
    }, { hostApi });
  }
});

test('save with a missing bridge reports an error, not a crash', { timeout: 30000 }, () => withPage(async (s) => {
  await typeAddress(s.page, 'http', '10.0.0.8', '8080');
  await s.page.click('.setting-btn');
  await s.page.waitForFunction(() => document.getElementById('srvMsg').textContent.startsWith('保存异常：'));
  assert.equal((await panel(s.page)).ok, false);
}, { hostApi: { mode: 'missing' } }));

test('save: stored and reachable, green text and a reload 600 ms later', { timeout: 30000 }, () => withPage(async (s) => {
  suite.service.answer('POST', '/api/cs/login', { status: 401, json: { code: 401 } });
  await typeAddress(s.page, 'http', '127.0.0.1', String(suite.service.port));
  await s.page.evaluate(() => { window.beforeReload = true; });
  await s.page.click('.setting-btn');
  await s.page.waitForFunction(() => document.getElementById('srvMsg').classList.contains('ok'));
  assert.deepEqual(await panel(s.page), { shown: true, msg: '保存成功，连接正常，正在重连...', ok: true });
  assert.deepEqual(s.host.callsOf('saveHostPort').map((c) => c.args), [['127.0.0.1', String(suite.service.port), 'http']]);
  const probe = await suite.service.waitForRequest('/api/cs/login');
  assert.equal(probe.json.username, '__link_ping__');

  await s.advance(550);
  assert.equal(await s.page.evaluate(() => window.beforeReload), true, 'reloaded too early');
  const reloaded = s.page.waitForEvent('load');
  await s.advance(100);
  await reloaded;
  assert.equal(await s.page.evaluate(() => window.beforeReload), undefined);
  assert.equal(await s.page.evaluate(() => getComputedStyle(document.getElementById('login')).display), 'flex');
}));

test('save: stored but unreachable, connection text in the line and an alert, no reload', { timeout: 30000 }, () => withPage(async (s) => {
  suite.service.answer('POST', '/api/cs/login', { html: '<html>redirected page</html>' });
  await typeAddress(s.page, 'https', '127.0.0.1', String(suite.service.port));
  await s.page.evaluate(() => { window.beforeReload = true; });
  await s.page.click('.setting-btn');
  // An https probe against the plain-http fake fails at the connection; http gets the HTML.
  const alert = await s.dialogs.waitFor(1, 'alert');
  const want = await s.page.evaluate((port) => connFailTip('https://127.0.0.1:' + port), suite.service.port);
  assert.equal(alert.message, want);
  assert.deepEqual(await panel(s.page), { shown: true, msg: want, ok: false });
  assert.equal(s.host.callsOf('saveHostPort').length, 1, 'the address stays stored');
  await s.advance(2000);
  assert.equal(await s.page.evaluate(() => window.beforeReload), true);
}));

test('host box: a paste is split at once, typing only when the box is left', { timeout: 30000 }, () => withPage(async ({ page }) => {
  await page.click('.link-btn');
  await page.selectOption('#srvScheme', 'http');
  await page.fill('#srvPort', '');
  await page.fill('#srvHost', '');
  await page.click('#srvHost');
  await page.keyboard.type('10.0.0.8:8080');
  assert.deepEqual(await controls(page), ['http', '10.0.0.8:8080', ''], 'split while typing');
  await page.click('#srvPort');
  assert.deepEqual(await controls(page), ['http', '10.0.0.8', '8080']);

  await page.fill('#srvHost', '');
  await page.evaluate(() => {
    const box = document.getElementById('srvHost');
    box.value = 'https://10.0.0.8/web/work.html';
    box.dispatchEvent(new InputEvent('input', { inputType: 'insertFromPaste', bubbles: true }));
  });
  assert.deepEqual(await controls(page), ['https', '10.0.0.8', '443']);

  await page.selectOption('#srvScheme', 'http');
  assert.deepEqual(await controls(page), ['http', '10.0.0.8', '80'], 'the port follows the scheme list');
}));

test('the settings link opens and closes the panel', { timeout: 30000 }, () => withPage(async ({ page }) => {
  const shown = async () => (await panel(page)).shown;
  assert.equal(await shown(), false);
  await page.click('.link-btn');
  assert.equal(await shown(), true);
  await page.click('.link-btn');
  assert.equal(await shown(), false);
}));
