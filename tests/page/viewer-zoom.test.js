'use strict';
// Image viewer in a 1200x800 window: fitted sizes, largest factors, wheel steps, zooming about the
// pointer and the pan limits.
const { test } = require('node:test');
const assert = require('node:assert/strict');
const h = require('./harness');
const pictures = require('./viewer-helpers');

const suite = h.useWorkbenchSuite();
const { withPage } = suite;

const servePicture = (...args) => pictures.servePicture(suite.service, ...args);
const { openPicture } = pictures;

const picture = (page) => page.$eval('#bigImg', (img) => {
  const r = img.getBoundingClientRect();
  return { w: r.width, h: r.height, left: r.left, top: r.top, width: img.style.width, transform: img.style.transform };
});

// A wheel step on whatever lies at (x, y); answers whether its default was cancelled.
function wheel(page, deltaY, { mode = 0, x = 600, y = 400 } = {}) {
  return page.evaluate(({ deltaY, mode, x, y }) => {
    const e = new WheelEvent('wheel', { deltaY, deltaMode: mode, clientX: x, clientY: y, bubbles: true, cancelable: true });
    document.elementFromPoint(x, y).dispatchEvent(e);
    return e.defaultPrevented;
  }, { deltaY, mode, x, y });
}

const panOf = (transform) => transform.replace('translate(-50%, -50%) ', '');

test('fitted size and largest factor follow the picture', { timeout: 60000 }, () => withPage(async ({ page }) => {
  const rows = [
    { size: [300, 200], fit: [300, 200], max: 8 },
    { size: [9000, 6000], fit: [1080, 720], max: 8.34 },
    { size: [20000, 15000], fit: [960, 720], max: 20.84 },
    { size: [60000, 45000], fit: [960, 720], max: 40 },
  ];
  for (const row of rows) {
    const what = row.size.join('x');
    await openPicture(page, servePicture(...row.size));
    const fitted = await picture(page);
    assert.deepEqual([fitted.w, fitted.h], row.fit, what);
    for (let i = 0; i < 40; i++) await wheel(page, -120);
    const zoomed = await picture(page);
    assert.equal(zoomed.width, `${Math.round(row.fit[0] * row.max)}px`, `${what}: largest factor ${row.max}`);
    await page.keyboard.press('Escape');
  }
}));

test('wheel steps: e^(-0.0022 d) held to 0.8..1.25, lines 16 px, pages 100 px', { timeout: 60000 }, () => withPage(async ({ page }) => {
  const url = servePicture(20000, 15000);
  const rows = [
    { zoomedIn: 0, deltaY: -100, factor: 1.2461 },
    { zoomedIn: 0, deltaY: -120, factor: 1.25 },
    { zoomedIn: 0, deltaY: -3, mode: 1, factor: Math.exp(48 * 0.0022) },
    { zoomedIn: 0, deltaY: -1, mode: 2, factor: 1.2461 },
    { zoomedIn: 4, deltaY: 100, factor: 0.8025 },
    { zoomedIn: 4, deltaY: 120, factor: 0.8 },
    { zoomedIn: 4, deltaY: 3, mode: 1, factor: Math.exp(-48 * 0.0022) },
  ];
  for (const row of rows) {
    const what = JSON.stringify(row);
    await openPicture(page, url);
    for (let i = 0; i < row.zoomedIn; i++) await wheel(page, -120);
    const before = (await picture(page)).w;
    assert.equal(await wheel(page, row.deltaY, { mode: row.mode }), true, `${what}: the page behind must not scroll`);
    const ratio = (await picture(page)).w / before;
    assert.ok(Math.abs(ratio - row.factor) < 0.002, `${what}: zoomed by ${ratio}`);
  }

  await page.keyboard.press('Escape');
  const closed = await picture(page);
  assert.equal(await wheel(page, -120), false, 'a closed viewer leaves the wheel alone');
  assert.deepEqual(await picture(page), closed);
}));

test('zoom keeps the point under the pointer; zooming out past 1 centres again', { timeout: 30000 }, () => withPage(async ({ page }) => {
  await openPicture(page, servePicture(20000, 15000));
  const at = { x: 700, y: 450 };
  const before = await picture(page);
  await wheel(page, -120, at);
  const after = await picture(page);
  assert.equal(panOf(after.transform), 'translate(-25px, -12.5px)');
  for (const [b, a, x, size] of [[before.left, after.left, at.x, 'w'], [before.top, after.top, at.y, 'h']]) {
    const fraction = (x - b) / before[size];
    assert.ok(Math.abs((x - a) / after[size] - fraction) < 1e-3, 'the same spot of the picture stays under the pointer');
  }

  for (let i = 0; i < 5; i++) await wheel(page, 120, at);
  const back = await picture(page);
  assert.deepEqual([back.w, back.h, back.width, panOf(back.transform)], [960, 720, '', 'translate(0px, 0px)']);
}));

test('at factor 2 a 960x720 fit pans at most 420 across and 380 up and down', { timeout: 30000 }, () => withPage(async ({ page }) => {
  await openPicture(page, servePicture(20000, 15000));
  // Four steps of 2^(1/4) about the centre: factor 2, no pan.
  const step = -Math.log(2) / 4 / 0.0022;
  for (let i = 0; i < 4; i++) await wheel(page, step);
  const zoomed = await picture(page);
  assert.deepEqual([zoomed.w, zoomed.h, panOf(zoomed.transform)], [1920, 1440, 'translate(0px, 0px)']);

  const drags = [
    { from: [100, 100], to: [1100, 750], pan: 'translate(420px, 380px)' },
    { from: [1150, 790], to: [50, 5], pan: 'translate(-420px, -380px)' },
    { from: [600, 400], to: [700, 500], pan: 'translate(-320px, -280px)' },
  ];
  for (const d of drags) {
    await page.mouse.move(...d.from);
    await page.mouse.down();
    await page.mouse.move(...d.to, { steps: 4 });
    await page.mouse.up();
    assert.equal(panOf((await picture(page)).transform), d.pan, JSON.stringify(d));
  }
  assert.equal(await page.$eval('#imgOverlay', (o) => o.style.display), 'block', 'a drag never closes the viewer');
}));

test('a zoomed view keeps its factor when the full picture replaces the thumbnail', { timeout: 30000 }, () => withPage(async ({ page }) => {
  servePicture(400, 300, '/uploads/keep_t.jpg');
  const full = servePicture(2000, 1500, '/uploads/keep.png', { delayMs: 1500 });
  await openPicture(page, full);
  assert.equal(await page.$eval('#bigImg', (i) => i.getAttribute('src')), suite.service.base + '/uploads/keep_t.jpg');
  await wheel(page, -100);
  assert.equal((await picture(page)).width, `${Math.round(400 * 1.2461)}px`);
  await page.waitForFunction((u) => document.getElementById('bigImg').getAttribute('src') === u, full, { polling: 20 });
  await h.until(async () => (await picture(page)).width === `${Math.round(960 * 1.2461)}px`, 3000,
    'the same factor over the full picture\'s fitted size');
}));
