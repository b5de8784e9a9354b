'use strict';
// What the compressForUpload benchmarks measure, shared by the Chromium and the real-window runs.
// makePicture and timeOnce run inside the page.

const CASES = [
  { label: '4000x3000 JPEG', width: 4000, height: 3000, type: 'image/jpeg', name: 'photo.jpg' },
  { label: '1000x800 PNG', width: 1000, height: 800, type: 'image/png', name: 'shot.png' },
];

// A seeded, photo-like picture (soft shapes plus grain), kept as window.benchFile.
async function makePicture({ width, height, type, name }) {
  let seed = 12345;
  const rnd = () => ((seed = (seed * 1103515245 + 12345) % 2147483648) / 2147483648);
  const canvas = document.createElement('canvas');
  canvas.width = width;
  canvas.height = height;
  const ctx = canvas.getContext('2d');
  ctx.fillStyle = '#8aa';
  ctx.fillRect(0, 0, width, height);
  for (let i = 0; i < 120; i++) {
    const x = rnd() * width;
    const y = rnd() * height;
    const r = (0.05 + rnd() * 0.25) * Math.max(width, height);
    const g = ctx.createRadialGradient(x, y, 0, x, y, r);
    g.addColorStop(0, `hsla(${rnd() * 360},70%,60%,0.8)`);
    g.addColorStop(1, 'hsla(0,0%,50%,0)');
    ctx.fillStyle = g;
    ctx.fillRect(0, 0, width, height);
  }
  const img = ctx.getImageData(0, 0, width, height);
  for (let i = 0; i < img.data.length; i += 4) {
    const n = (rnd() - 0.5) * 24;
    img.data[i] += n;
    img.data[i + 1] += n;
    img.data[i + 2] += n;
  }
  ctx.putImageData(img, 0, 0);
  const blob = await new Promise((resolve) => canvas.toBlob(resolve, type, 0.92));
  window.benchFile = new File([blob], name, { type });
  return blob.size;
}

async function timeOnce() {
  const t0 = performance.now();
  const out = await compressForUpload(window.benchFile);
  const ms = performance.now() - t0;
  const bmp = await createImageBitmap(out);
  return { ms, size: out.size, width: bmp.width, height: bmp.height, type: out.type };
}

function median(values) {
  const s = [...values].sort((a, b) => a - b);
  return s[Math.floor(s.length / 2)];
}

// Runs every case through `inPage(fn, arg)` and prints one line per case.
async function measure(inPage, runs) {
  for (const c of CASES) {
    const inBytes = await inPage(makePicture, c);
    await inPage(timeOnce); // warm-up, not counted
    const results = [];
    for (let i = 0; i < runs; i++) results.push(await inPage(timeOnce));
    const ms = results.map((r) => r.ms);
    const last = results[results.length - 1];
    console.log(`${c.label.padEnd(16)} in ${inBytes} B -> ${last.type} ${last.width}x${last.height} ${last.size} B;` +
      ` median ${median(ms).toFixed(1)} ms, min ${Math.min(...ms).toFixed(1)} ms, max ${Math.max(...ms).toFixed(1)} ms`);
  }
}

module.exports = { CASES, measure };
