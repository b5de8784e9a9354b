'use strict';
// Times compressForUpload in the real workbench window (WebKitGTK under Xvfb, driven through
// WebKitWebDriver): the same pictures as bench/page-compress.js.
// Needs a build with -DKORVANE_TEST_AUTOMATION=ON.
// Run: KORVANE_BUILD_DIR=$PWD/build-<you> node bench/page-compress-window.js [runs]
const { startDesktop } = require('../tests/desktop/harness/desktop');
const { waitFor } = require('../tests/desktop/harness/processes');
const { startWebDriverSession } = require('../tests/desktop/harness/webdriver');
const { makeWorkFolder, removeWorkFolder } = require('../tests/desktop/harness/workbench');
const { measure } = require('./page-compress-cases');

const RUNS = Number(process.argv[2]) || 7;

async function main() {
  const desktop = await startDesktop({ tray: false });
  const cwd = makeWorkFolder();
  let session;
  try {
    session = await startWebDriverSession(desktop, cwd);
    const driver = session.driver;
    await waitFor(() => driver.executeScript('return document.readyState === "complete"'), { what: 'the page' });
    const engine = await driver.executeScript('return navigator.userAgent');
    console.log(`compressForUpload in the workbench window (${engine}), ${RUNS} runs each`);
    await driver.manage().setTimeouts({ script: 120000 });
    const inPage = (fn, arg) => driver.executeAsyncScript(
      `const done = arguments[arguments.length - 1];
       (${fn.toString()})(arguments[0]).then(done, (e) => done({ error: String(e) }));`, arg ?? null);
    await measure(inPage, RUNS);
  } finally {
    await session?.stop();
    removeWorkFolder(cwd);
    await desktop.stop();
  }
}

main().catch((e) => {
  console.error(e);
  process.exitCode = 1;
});
