'use strict';
// In the real window through the real bridge: quick replies added in one run land in config.json
// and come back after a restart, for another account on the same installation.
const { test } = require('node:test');
const assert = require('node:assert/strict');
const fs = require('node:fs');
const path = require('node:path');
const { By } = require('selenium-webdriver');
const { waitFor } = require('./harness/processes');
const { startWebDriverSession } = require('./harness/webdriver');
const { makeWorkFolder, removeWorkFolder } = require('./harness/workbench');
const { useDesktopWithServer } = require('./harness/suite');

const REPLIES = ['您好，请问有什么可以帮您？', `稍等 <b>"A&B"</b> 'x'`];

const suite = useDesktopWithServer();

async function logIn(driver, username, password) {
  await driver.findElement(By.id('user')).sendKeys(username);
  await driver.findElement(By.id('pwd')).sendKeys(password);
  await driver.findElement(By.css('.login-btn')).click();
  await waitFor(() => driver.executeScript('return document.getElementById("main").style.display === "flex"'),
    { what: `${username} logged in`, timeout: 20000 });
}

const panelTexts = (driver) => driver.executeScript(
  'return [...document.querySelectorAll("#quickList .quick")].map((el) => el.textContent)');

// Adds one reply through the button and the engine's own prompt.
async function addReply(driver, text, countAfter) {
  await driver.findElement(By.css('.quick-add')).click();
  const prompt = await waitFor(async () => {
    try { return await driver.switchTo().alert(); } catch { return null; }
  }, { what: 'the add prompt' });
  assert.equal(await prompt.getText(), '快捷回复内容：');
  await prompt.sendKeys(`  ${text}  `);
  await prompt.accept();
  await waitFor(async () => (await panelTexts(driver)).length === countAfter, { what: `reply ${countAfter} shown` });
}

test('replies added in one run are stored in config.json and shown to another account after a restart', { timeout: 180000 }, async () => {
  const initial = `{"host":"127.0.0.1","port":"${suite.server.port}","quick_list":[],"scheme":"http","theme":"暗色","window":{"w":1200}}`;
  const cwd = makeWorkFolder({ config: initial });
  const configPath = path.join(cwd, 'config.json');
  let session;
  try {
    session = await startWebDriverSession(suite.desktop, cwd);
    await waitFor(() => session.driver.executeScript('return document.readyState === "complete"'), { what: 'the page' });
    await logIn(session.driver, 'agent', 'agent123');
    for (const [i, text] of REPLIES.entries()) await addReply(session.driver, text, i + 1);
    assert.deepEqual(await panelTexts(session.driver), REPLIES, 'trimmed, in order, as typed');
    await session.stop();
    session = null;

    const raw = fs.readFileSync(configPath);
    const stored = JSON.parse(raw.toString('utf8'));
    assert.deepEqual(stored.quick_list.map((q) => q.text), REPLIES);
    assert.ok(stored.quick_list.every((q) => Number.isInteger(q.id) && q.id > 0), 'each item has its creation time');
    assert.ok(raw.includes(Buffer.from(REPLIES[0], 'utf8')), 'Chinese written as UTF-8, not escaped');
    assert.ok(!raw.toString('latin1').includes('\\u'), 'no escape sequences');
    const { quick_list: _, ...rest } = stored;
    assert.deepEqual(rest, { host: '127.0.0.1', port: String(suite.server.port), scheme: 'http', theme: '暗色', window: { w: 1200 } },
      'other keys untouched');

    session = await startWebDriverSession(suite.desktop, cwd);
    await waitFor(() => session.driver.executeScript('return document.readyState === "complete"'), { what: 'the page again' });
    assert.deepEqual(await panelTexts(session.driver), [], 'nothing shows before login');
    await logIn(session.driver, 'demo', 'demo123');
    await waitFor(async () => (await panelTexts(session.driver)).length === REPLIES.length, { what: 'the replies after restart' });
    assert.deepEqual(await panelTexts(session.driver), REPLIES);
  } finally {
    await session?.stop();
    removeWorkFolder(cwd);
  }
});
