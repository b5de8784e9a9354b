'use strict';
// In the real window against the demo server: paste a picture, send it, see its thumbnail in the
// conversation and open it in the viewer.
const { test } = require('node:test');
const assert = require('node:assert/strict');
const { By } = require('selenium-webdriver');
const { waitFor } = require('./harness/processes');
const { startWebDriverSession } = require('./harness/webdriver');
const { makeWorkFolder, removeWorkFolder } = require('./harness/workbench');
const { useDesktopWithServer } = require('./harness/suite');

const suite = useDesktopWithServer();

test('a pasted picture is sent, shows as a thumbnail and opens full size in the viewer', { timeout: 120000 }, async () => {
  const cwd = makeWorkFolder({ config: JSON.stringify({ host: '127.0.0.1', port: String(suite.server.port), scheme: 'http', quick_list: [] }) });
  let session;
  try {
    session = await startWebDriverSession(suite.desktop, cwd);
    const driver = session.driver;
    const script = (code, ...args) => driver.executeScript(code, ...args);
    await waitFor(() => script('return document.readyState === "complete"'), { what: 'the page' });

    await driver.findElement(By.id('user')).sendKeys('agent');
    await driver.findElement(By.id('pwd')).sendKeys('agent123');
    await driver.findElement(By.css('.login-btn')).click();
    await waitFor(() => script('return document.querySelectorAll(".session-item").length > 0'), { what: 'the session list', timeout: 20000 });
    await driver.findElement(By.css('.session-item')).click();
    await waitFor(() => script('return nowUid !== "" && chatMsgs.length > 0'), { what: 'a conversation with messages' });
    const player = await script('return nowUid');

    const pasted = await driver.executeAsyncScript(`
      const done = arguments[arguments.length - 1];
      const c = document.createElement('canvas');
      c.width = 640;
      c.height = 480;
      const ctx = c.getContext('2d');
      ctx.fillStyle = '#2563eb';
      ctx.fillRect(0, 0, 640, 480);
      ctx.fillStyle = '#fff';
      ctx.fillRect(160, 120, 320, 240);
      c.toBlob((blob) => {
        const data = new DataTransfer();
        data.items.add(new File([blob], 'screenshot.png', { type: 'image/png' }));
        const e = new ClipboardEvent('paste', { clipboardData: data, bubbles: true, cancelable: true });
        document.getElementById('msgInput').dispatchEvent(e);
        done({ cancelled: e.defaultPrevented, attachments: attachList.length });
      }, 'image/png');`);
    assert.deepEqual(pasted, { cancelled: true, attachments: 1 });

    const before = await script('return document.querySelectorAll("#msgBox img[data-full]").length');
    await driver.findElement(By.css('.send-btn')).click();
    const thumb = await waitFor(() => script(`
      const imgs = document.querySelectorAll('#msgBox img[data-full]');
      if (imgs.length <= arguments[0]) return null;
      const img = imgs[imgs.length - 1];
      return img.complete && img.naturalWidth > 0
        ? { src: img.getAttribute('src'), full: img.dataset.full, width: img.naturalWidth } : null;`, before),
    { what: 'the sent picture in the conversation', timeout: 20000 });
    assert.match(thumb.src, /_t\.jpg$/i, 'shown as its thumbnail');
    assert.equal(thumb.width, 400, 'a thumbnail is 400 px on its longest side');
    assert.equal(await script('return nowUid'), player);

    // Scrolled into view as the agent would (the thumbnail grows the box after the scroll to its
    // end), then clicked with the pointer.
    const centre = await script(`
      const imgs = document.querySelectorAll('#msgBox img[data-full]');
      const img = imgs[imgs.length - 1];
      img.scrollIntoView({ block: 'center' });
      const r = img.getBoundingClientRect();
      return { x: Math.round(r.left + r.width / 2), y: Math.round(r.top + r.height / 2) };`);
    await driver.actions().move({ origin: 'viewport', ...centre }).click().perform();
    const viewer = await waitFor(() => script(`
      const img = document.getElementById('bigImg');
      const open = document.getElementById('imgOverlay').style.display === 'block';
      return open && img.getAttribute('src') === arguments[0] && img.complete && img.naturalWidth > 0
        ? { width: img.naturalWidth, height: img.naturalHeight } : null;`, thumb.full),
    { what: 'the full picture in the viewer', timeout: 20000 });
    assert.deepEqual(viewer, { width: 640, height: 480 });
  } finally {
    await session?.stop();
    removeWorkFolder(cwd);
  }
});
