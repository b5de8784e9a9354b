'use strict';
// Shrinking pictures before upload (compressForUpload) and the file name an upload carries.
const { test } = require('node:test');
const assert = require('node:assert/strict');
const h = require('./harness');

const suite = h.useWorkbenchSuite();

const withPage = (run) => suite.withPage(async (s) => {
  await s.page.evaluate(installPictureMaker);
  await run(s);
});

// Runs in the page: window.makePicture(shape) makes a file, window.shrink(shape) runs
// compressForUpload on it and describes what came back.
function installPictureMaker() {
  window.makePicture = async (shape) => {
    let blob;
    if (shape.bytes !== undefined) {
      blob = new Blob([new Uint8Array(shape.bytes).fill(7)], { type: shape.type });
    } else {
      const c = document.createElement('canvas');
      c.width = shape.w;
      c.height = shape.h;
      const ctx = c.getContext('2d');
      if (shape.noise) {
        const img = ctx.createImageData(shape.w, shape.h);
        let seed = 7;
        for (let i = 0; i < img.data.length; i++) {
          seed = (seed * 1103515245 + 12345) % 2147483648;
          img.data[i] = i % 4 === 3 ? 255 : seed >> 23;
        }
        ctx.putImageData(img, 0, 0);
      } else {
        const g = ctx.createLinearGradient(0, 0, shape.w, shape.h);
        g.addColorStop(0, '#3366cc');
        g.addColorStop(1, '#cc6633');
        ctx.fillStyle = g;
        // A transparent left half stays untouched (transparent black).
        const x = shape.transparentLeft ? shape.w / 2 : 0;
        ctx.fillRect(x, 0, shape.w - x, shape.h);
      }
      blob = await new Promise((r) => c.toBlob(r, shape.type, shape.quality ?? 0.92));
    }
    // Bytes after the end of a PNG or JPEG do not disturb decoding: they only raise the size.
    if (shape.padTo > blob.size) blob = new Blob([blob, new Uint8Array(shape.padTo - blob.size)], { type: blob.type });
    return shape.name === undefined ? blob : new File([blob], shape.name, { type: blob.type });
  };
  window.shrink = async (shape) => {
    const source = await window.makePicture(shape);
    const out = await compressForUpload(source);
    const result = { inSize: source.size, same: out === source, name: out.name, type: out.type, size: out.size };
    if (result.same || !shape.probe) return result;
    const bmp = await createImageBitmap(out);
    const c = document.createElement('canvas');
    c.width = bmp.width;
    c.height = bmp.height;
    const ctx = c.getContext('2d');
    ctx.drawImage(bmp, 0, 0);
    const [x, y] = shape.probe;
    return { ...result, width: bmp.width, height: bmp.height, pixel: Array.from(ctx.getImageData(x, y, 1, 1).data) };
  };
}

test('what is shrunk and what goes out unchanged', { timeout: 60000 }, () => withPage(async ({ page }) => {
  const rows = [
    // 200x200 of noise is about 160 kB as PNG, padded to the size under test.
    { why: '307,200 bytes is small enough', shape: { w: 200, h: 200, noise: true, type: 'image/png', name: 's.png', padTo: 307200 }, same: true },
    { why: '307,201 bytes is shrunk', shape: { w: 200, h: 200, noise: true, type: 'image/png', name: 's.png', padTo: 307201 }, same: false },
    { why: 'a GIF of any size', shape: { bytes: 2000000, type: 'image/gif', name: 'big.gif' }, same: true },
    { why: 'not a picture', shape: { bytes: 500000, type: 'application/pdf', name: 'a.pdf' }, same: true },
    { why: 'no type at all', shape: { bytes: 500000, type: '', name: 'a' }, same: true },
    { why: 'a picture that cannot be decoded', shape: { bytes: 500000, type: 'image/png', name: 'broken.png' }, same: true },
    { why: 'a re-encoding that is not smaller', shape: { w: 1200, h: 1000, noise: true, type: 'image/jpeg', quality: 0.3, name: 'grainy.jpg' }, same: true, precondition: (r) => r.inSize > 307200 },
  ];
  for (const row of rows) {
    const got = await page.evaluate((shape) => window.shrink(shape), row.shape);
    if (row.shape.padTo) assert.equal(got.inSize, row.shape.padTo, `${row.why}: fixture size`);
    if (row.precondition) assert.ok(row.precondition(got), `${row.why}: fixture too small (${got.inSize} B)`);
    assert.equal(got.same, row.same, row.why);
    if (!row.same) assert.ok(got.type === 'image/jpeg' && got.size < got.inSize, row.why);
  }
  assert.equal(await page.evaluate(() => compressForUpload(undefined)), undefined, 'no file at all');
}));

test('a shrunk picture: longest side 1600, white where it was transparent, its name ending .jpg', { timeout: 60000 }, () => withPage(async ({ page }) => {
  const rows = [
    { shape: { w: 4000, h: 3000, type: 'image/jpeg', name: 'photo.jpeg', padTo: 400000, probe: [800, 600] }, size: [1600, 1200], name: 'photo.jpg' },
    { shape: { w: 1000, h: 800, type: 'image/png', name: 'shot.png', padTo: 500000, probe: [900, 400] }, size: [1000, 800], name: 'shot.jpg' },
    { shape: { w: 900, h: 3200, type: 'image/png', name: 'photo.PNG', padTo: 400000, probe: [400, 100] }, size: [450, 1600], name: 'photo.jpg' },
    { shape: { w: 1000, h: 800, type: 'image/png', name: 'a.b.png', padTo: 400000, transparentLeft: true, probe: [100, 400] }, size: [1000, 800], name: 'a.b.jpg', white: true },
    { shape: { w: 1000, h: 800, type: 'image/png', padTo: 400000, probe: [10, 10] }, size: [1000, 800], name: 'image.jpg' },
    { shape: { w: 1000, h: 800, type: 'image/png', name: 'noext', padTo: 400000, probe: [10, 10] }, size: [1000, 800], name: 'noext.jpg' },
  ];
  for (const row of rows) {
    const got = await page.evaluate((shape) => window.shrink(shape), row.shape);
    const what = `${row.shape.w}x${row.shape.h} ${row.shape.name}`;
    assert.ok(got.inSize > 307200, `${what}: fixture too small (${got.inSize} B)`);
    assert.equal(got.same, false, what);
    assert.deepEqual([got.width, got.height], row.size, what);
    assert.equal(got.name, row.name, what);
    assert.equal(got.type, 'image/jpeg', what);
    if (row.white) assert.ok(got.pixel.slice(0, 3).every((v) => v >= 250), `${what}: transparent part came out ${got.pixel}`);
  }
}));

test('an upload names a nameless file image.jpg, shrunk or not', { timeout: 30000 }, () => withPage(async ({ page }) => {
  suite.service.answer('POST', '/api/cs/upload_image', { json: { code: 200 } });
  await page.evaluate(async () => {
    await uploadImage(await window.makePicture({ w: 20, h: 20, type: 'image/png' }), 'p9');
    await uploadImage(await window.makePicture({ w: 1000, h: 800, type: 'image/png', padTo: 400000 }), 'p9');
  });
  const parts = suite.service.requests('POST', '/api/cs/upload_image').map((e) => {
    const m = /name="file"; filename="([^"]*)"\r\nContent-Type: ([^\r]*)/.exec(e.raw.toString('latin1'));
    return [m[1], m[2]];
  });
  assert.deepEqual(parts, [['image.jpg', 'image/png'], ['image.jpg', 'image/jpeg']]);
}));
