'use strict';
// Times compressForUpload in headless Chromium on the real page (served by korvane-page-fixture):
// a 4000x3000 JPEG photo and a 1000x800 PNG screenshot, both drawn in the page.
// Run: KORVANE_BUILD_DIR=$PWD/build-<you> node bench/page-compress.js [runs]
const { chromium } = require('playwright-core');
const { startPageFixture } = require('../tests/page/harness/page-fixture');
const { measure } = require('./page-compress-cases');

const RUNS = Number(process.argv[2]) || 7;

async function main() {
  const fixture = await startPageFixture({ config: { host: '127.0.0.1', port: '9', scheme: 'http', quick_list: [] } });
  const browser = await chromium.launch({
    executablePath: '/usr/bin/chromium',
    args: ['--no-sandbox', '--disable-gpu', '--disable-quic', '--no-first-run',
      '--disable-background-networking', '--disable-component-update', '--disable-sync'],
  });
  try {
    const page = await browser.newPage({ viewport: { width: 1200, height: 800 } });
    await page.goto(fixture.url);
    console.log(`compressForUpload in Chromium ${browser.version()}, ${RUNS} runs each`);
    await measure((fn, arg) => page.evaluate(fn, arg), RUNS);
  } finally {
    await browser.close();
    await fixture.stop();
  }
}

main().catch((e) => {
  console.error(e);
  process.exitCode = 1;
});
