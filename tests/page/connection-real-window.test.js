'use strict';
// The page in the real window (WebKitGTK, real bridge): save an address, reload, log in.
// Uses the demo service server when it is built, else the fake service of the page harness.
const { test, before, after, afterEach } = require('node:test');
const assert = require('node:assert/strict');
const fs = require('node:fs');
const path = require('node:path');
const { By } = require('selenium-webdriver');
const { startDesktop } = require('../desktop/harness/desktop');
const { waitFor, sleep } = require('../desktop/harness/processes');
const { startWebDriverSession } = require('../desktop/harness/webdriver');
const { BUILD_DIR, makeWorkFolder, removeWorkFolder } = require('../desktop/harness/workbench');
const { startFakeService } = require('./harness');
const { startServer } = require('../server/server-harness');

const DEMO_SERVER = path.join(BUILD_DIR, 'server', 'korvane-demo-server');

// The demo server with its built-in agent account.
async function startDemoServer() {
  const server = await startServer();
  return Object.assign(server, { account: { username: 'agent', password: 'agent123' } });
}

// The fake service answering like a service server: the probe is refused with JSON, the agent accepted.
function scriptLikeAService(fake) {
  fake.answer('POST', '/api/cs/login', (req) => (req.json && req.json.password === 'agent123'
    ? { json: { code: 200, token: 'tok-real', username: 'agent', demo: false } }
    : { status: 401, json: { code: 401, msg: '账号或密码错误' } }));
  fake.answer('GET', '/api/cs/session_list', { json: { code: 200, data: [] } });
  fake.answer('GET', '/api/cs/kefu_nick', { json: { code: 200, nick: '', avatar: '' } });
  return { base: fake.base, account: { username: 'agent', password: 'agent123' }, stop: async () => {} };
}

let desktop, fake, service, session, cwd;
before(async () => {
  desktop = await startDesktop({ tray: false });
  fake = await startFakeService();
  service = fs.existsSync(DEMO_SERVER) ? await startDemoServer() : scriptLikeAService(fake);
});
afterEach(async () => {
  await session?.stop();
  if (cwd) removeWorkFolder(cwd);
  session = null;
  cwd = null;
});
after(async () => {
  await service?.stop();
  await fake?.stop();
  await desktop?.stop();
});

const text = (driver, id) => driver.executeScript('return document.getElementById(arguments[0]).textContent', id);
const loaded = (driver) => waitFor(() => driver.executeScript('return document.readyState === "complete"'), { what: 'page load' });

test('real window: the address is saved through the bridge, the page reloads and the agent logs in', { timeout: 120000 }, async () => {
  cwd = makeWorkFolder();
  session = await startWebDriverSession(desktop, cwd);
  const { driver } = session;
  await loaded(driver);

  // First start: no address, so the panel opens by itself.
  await waitFor(async () => (await text(driver, 'srvMsg')) === '请先配置服务器IP和端口', { what: 'first-start message' });
  assert.ok(await driver.findElement(By.id('srvPanel')).isDisplayed());

  const { hostname, port } = new URL(service.base);
  await driver.executeScript('window.beforeSave = true');
  await driver.findElement(By.id('srvHost')).sendKeys(`http://${hostname}:${port}/web/work.html`);
  await driver.findElement(By.id('srvPort')).click(); // leaving the host box splits the address
  assert.equal(await driver.findElement(By.id('srvHost')).getAttribute('value'), hostname);
  assert.equal(await driver.findElement(By.id('srvPort')).getAttribute('value'), port);

  await driver.findElement(By.css('.setting-btn')).click();
  // The success text shows for 600 ms before the reload; the reload itself is the proof.
  await waitFor(() => driver.executeScript('return document.readyState === "complete" && window.beforeSave === undefined'),
    { what: 'reload after the save', timeout: 20000 });
  const config = JSON.parse(fs.readFileSync(path.join(cwd, 'config.json'), 'utf8'));
  assert.deepEqual([config.scheme, config.host, String(config.port)], ['http', hostname, port]);
  assert.equal(await driver.executeScript('return host'), service.base, 'served again with the new address');

  // The check after the reload finds the server and closes the panel.
  await waitFor(async () => (await text(driver, 'srvMsg')) === '服务器连接正常', { what: 'server check', timeout: 15000 });
  assert.equal(await driver.findElement(By.id('srvPanel')).isDisplayed(), false);
  await sleep(1200); // the demo server throttles logins that follow one another within a second

  await driver.findElement(By.id('user')).sendKeys(service.account.username);
  await driver.findElement(By.id('pwd')).sendKeys(service.account.password);
  await driver.findElement(By.css('.login-btn')).click();
  await waitFor(() => driver.findElement(By.id('main')).isDisplayed(), { what: 'main view', timeout: 15000 });
  assert.equal(await driver.findElement(By.id('login')).isDisplayed(), false);
  assert.equal(await driver.executeScript('return document.querySelector(".sidebar h3").textContent'),
    `会话列表（${service.account.username}）`);
  assert.ok(await driver.executeScript('return sessionStorage.getItem("cs_token")'), 'token stored');
});

test('real engine: redirects are not followed, a 401 JSON passes, a stalled body ends at 5000 ms', { timeout: 120000 }, async () => {
  fake.reset();
  fake.answer('POST', '/api/cs/login', { status: 302, redirect: '/api/cs/target' });
  fake.answer('POST', '/api/cs/target', { json: { code: 200, token: 't' } });
  fake.answer('GET', '/api/cs/refused', { status: 401, json: { code: 401, msg: 'expired' } });
  fake.answer('GET', '/api/cs/stalled', { json: { code: 200, pad: 'x'.repeat(500) }, stallBody: true });
  cwd = makeWorkFolder({ config: JSON.stringify({ host: '127.0.0.1', port: fake.port, scheme: 'http' }) });
  session = await startWebDriverSession(desktop, cwd);
  const { driver } = session;
  await loaded(driver);

  const got = await driver.executeAsyncScript(`
    const done = arguments[arguments.length - 1];
    (async () => {
      const redirected = await requestLogin(API + '/cs/login', 'a', 'b', 8000);
      const refused = await api('/cs/refused');
      const started = Date.now();
      const stalled = await api('/cs/stalled');
      return { redirected, refused, stalled, waited: Date.now() - started };
    })().then(done, (e) => done({ error: String(e) }));`);
  assert.equal(got.redirected, null, 'a redirect leaves no reply');
  assert.deepEqual(got.refused, { code: 401, msg: 'expired' });
  assert.deepEqual(got.stalled, { code: 500 });
  assert.ok(got.waited >= 4900 && got.waited < 9000, `gave up after ${got.waited} ms`);
  assert.equal(fake.requests('POST', '/api/cs/target').length, 0, 'redirect target never asked');
});
