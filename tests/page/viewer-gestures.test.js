'use strict';
// Image viewer: clicks against drags, Escape, pinching, the late full picture and the hint.
const { test } = require('node:test');
const assert = require('node:assert/strict');
const h = require('./harness');
const pictures = require('./viewer-helpers');

const suite = h.useWorkbenchSuite();
const { withPage } = suite;

const servePicture = (...args) => pictures.servePicture(suite.service, ...args);
const { openPicture } = pictures;

// Opens the viewer and answers the address it shows at once.
const openAndShow = (page, url) => page.evaluate((u) => {
  zoomImage(u);
  return document.getElementById('bigImg').getAttribute('src');
}, url);
const isOpen = (page) => page.$eval('#imgOverlay', (o) => o.style.display === 'block');
const shownSrc = (page) => page.$eval('#bigImg', (i) => i.getAttribute('src'));
const pan = (page) => page.$eval('#bigImg', (i) => i.style.transform.replace('translate(-50%, -50%) ', ''));
const hintShown = (page) => page.evaluate(() => {
  const hints = document.querySelectorAll('.zoom-hint');
  return hints.length === 1 && hints[0].classList.contains('show');
});
// Waits until the page asked for this picture, then (real time) for its delayed answer to land.
async function arrived(path, delayMs) {
  await suite.service.waitForRequest(path);
  await new Promise((r) => setTimeout(r, delayMs + 400));
}

async function press(page, from, to) {
  await page.mouse.move(...from);
  await page.mouse.down();
  await page.mouse.move(...to);
  await page.mouse.up();
}

test('3 px is a click and closes; 4 px is a drag, and clicks for 350 ms after it do not close', { timeout: 30000 }, () => withPage(async ({ page, advance }) => {
  const url = servePicture(300, 200, '/uploads/small.svg');
  const rows = [
    { to: [603, 397], closes: true },
    { to: [600, 403], closes: true },
    { to: [604, 400], closes: false },
    { to: [600, 396], closes: false },
  ];
  for (const row of rows) {
    await openPicture(page, url);
    await press(page, [600, 400], row.to);
    assert.equal(await isOpen(page), !row.closes, JSON.stringify(row));
  }

  await page.mouse.click(600, 400);
  assert.equal(await isOpen(page), true, 'a click right after the drag');
  await advance(350);
  await page.mouse.click(100, 100);
  assert.equal(await isOpen(page), true, 'a click 350 ms after the drag');
  await advance(1);
  await page.mouse.click(100, 100);
  assert.equal(await isOpen(page), false, 'a click 351 ms after the drag');

  await openPicture(page, url);
  await page.keyboard.press('Escape');
  assert.equal(await isOpen(page), false, 'Escape closes');
}));

test('pinch zooms by the finger ratio; the finger left after a pinch pans nothing', { timeout: 30000 }, () => withPage(async ({ page }) => {
  await openPicture(page, servePicture(20000, 15000, '/uploads/pinch.svg'));
  const cdp = await page.context().newCDPSession(page);
  const touch = (type, points) => cdp.send('Input.dispatchTouchEvent', {
    type, touchPoints: points.map(([x, y], id) => ({ x, y, id })),
  });

  await touch('touchStart', [[550, 400], [650, 400]]);
  await touch('touchMove', [[525, 400], [675, 400]]);
  await touch('touchMove', [[500, 400], [700, 400]]);
  assert.equal(await page.$eval('#bigImg', (i) => i.style.width), '1920px', 'steps multiply: 1.5 x 4/3 = 2');

  await touch('touchEnd', [[500, 400]]);
  await touch('touchMove', [[300, 250]]);
  assert.equal(await pan(page), 'translate(0px, 0px)', 'the remaining finger pans nothing');
  await touch('touchEnd', []);

  await touch('touchStart', [[600, 400]]);
  await touch('touchMove', [[700, 450]]);
  await touch('touchEnd', []);
  assert.equal(await pan(page), 'translate(100px, 50px)', 'a new touch pans again');
  assert.equal(await isOpen(page), true);
}));

test('a full picture that arrives late is dropped after closing or another opening', { timeout: 30000 }, () => withPage(async ({ page }) => {
  const thumb = (name) => servePicture(400, 300, `/uploads/${name}_t.jpg`);
  const full = (name, delayMs) => servePicture(2000, 1500, `/uploads/${name}.png`, { delayMs });

  // Closed before it arrives.
  const aThumb = thumb('a');
  const a = full('a', 1500);
  assert.equal(await openAndShow(page, a), aThumb, 'opens with the thumbnail');
  await page.keyboard.press('Escape');
  await arrived('/uploads/a.png', 1500);
  assert.equal(await shownSrc(page), aThumb, 'not swapped in while closed');

  assert.equal(await openAndShow(page, a), aThumb, 'reopening starts from the thumbnail');
  await page.waitForFunction((u) => document.getElementById('bigImg').getAttribute('src') === u, a, { polling: 20, timeout: 5000 });

  // Overtaken by another opening.
  thumb('b');
  const b = full('b', 1500);
  const cThumb = thumb('c');
  const c = full('c', 0);
  await openAndShow(page, b);
  assert.equal(await openAndShow(page, c), cThumb);
  await page.waitForFunction((u) => document.getElementById('bigImg').getAttribute('src') === u, c, { polling: 20, timeout: 5000 });
  await arrived('/uploads/b.png', 1500);
  assert.equal(await shownSrc(page), c, 'the earlier opening does not swap in');
}));

test('the hint shows at every opening and fades 3200 ms after the latest', { timeout: 30000 }, () => withPage(async ({ page, advance }) => {
  const url = servePicture(300, 200, '/uploads/hint.svg');
  await openPicture(page, url);
  assert.equal(await page.$eval('.zoom-hint', (e) => e.textContent), '滚轮 / 双指缩放 · 放大后拖动查看 · 点击关闭');
  assert.equal(await hintShown(page), true);
  await advance(3199);
  assert.equal(await hintShown(page), true);
  await advance(1);
  assert.equal(await hintShown(page), false);

  await openPicture(page, url);
  await page.keyboard.press('Escape');
  assert.equal(await hintShown(page), true, 'closing leaves the hint alone');
  await advance(3200);
  assert.equal(await hintShown(page), false, 'and it fades while closed');

  await openPicture(page, url);
  await advance(2000);
  await page.keyboard.press('Escape');
  await openPicture(page, url);
  await advance(2000);
  assert.equal(await hintShown(page), true, 'a new opening restarts the fade');
  await advance(1200);
  assert.equal(await hintShown(page), false);
}));
