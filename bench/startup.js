'use strict';
// Start-up time and memory of the workbench on a virtual desktop. Prints figures; asserts nothing.
//
//   KORVANE_BUILD_DIR=build-test node bench/startup.js [runs]
//
// Per run, from exec: the window mapped; the page's script running; and, with the login box
// showing, the PSS and USS of the whole process tree (workbench + WebKit's network and web
// processes).
// "Script running" is taken from the page's own server check, which the script schedules
// 500 ms after the document is parsed: a stand-in service server notes the probe's arrival,
// and 500 ms are taken off. Start-up includes the host's two fixed 0.5 s waits.
const fs = require('node:fs');
const http = require('node:http');
const { startDesktop } = require('../tests/desktop/harness/desktop');
const { waitFor, sleep } = require('../tests/desktop/harness/processes');
const {
  makeWorkFolder, removeWorkFolder, launchWorkbench, findWindow, windowInfo, processTree,
} = require('../tests/desktop/harness/workbench');

const RUNS = Number(process.argv[2] || 5);
const SERVER_CHECK_DELAY_MS = 500;
const SETTLE_MS = 3000;

// Answers the page's probe as a service server would refuse a wrong login.
function startStandInServer(onFirstRequest) {
  const server = http.createServer((request, response) => {
    onFirstRequest();
    response.writeHead(request.method === 'OPTIONS' ? 204 : 200, {
      'Access-Control-Allow-Origin': '*',
      'Access-Control-Allow-Headers': '*',
      'Access-Control-Allow-Methods': 'GET, POST, OPTIONS',
      'Content-Type': 'application/json',
    });
    response.end(request.method === 'OPTIONS' ? '' : '{"code":401,"msg":"bench","data":null}');
  });
  return new Promise((resolve) => server.listen(0, '127.0.0.1', () => resolve(server)));
}

// PSS shares each library page among every process mapping it, so it drops while other
// WebKit programs run on the machine; USS (private pages only) does not depend on them.
function memoryKiB(pid) {
  try {
    const rollup = fs.readFileSync(`/proc/${pid}/smaps_rollup`, 'utf8');
    const field = (name) => Number((rollup.match(new RegExp(`^${name}:\\s+(\\d+) kB`, 'm')) || [])[1] || 0);
    return { pss: field('Pss'), uss: field('Private_Clean') + field('Private_Dirty') };
  } catch { return { pss: 0, uss: 0 }; }
}

const median = (values) => {
  const sorted = [...values].sort((a, b) => a - b);
  const middle = Math.floor(sorted.length / 2);
  return sorted.length % 2 ? sorted[middle] : (sorted[middle - 1] + sorted[middle]) / 2;
};

async function measureOnce(desktop) {
  let probeAt = 0;
  const server = await startStandInServer(() => { probeAt ||= Date.now(); });
  const config = JSON.stringify({ host: '127.0.0.1', port: server.address().port, quick_list: [], scheme: 'http' });
  const cwd = makeWorkFolder({ config });
  const startedAt = Date.now();
  const workbench = launchWorkbench(desktop, cwd);
  try {
    const windowId = await findWindow(desktop, workbench.pid);
    await waitFor(async () => (await windowInfo(desktop, windowId)).viewable, { what: 'window mapped', interval: 20 });
    const mappedMs = Date.now() - startedAt;
    await waitFor(() => probeAt, { what: 'the page server check', interval: 10, timeout: 30000 });
    const scriptMs = probeAt - startedAt - SERVER_CHECK_DELAY_MS;
    await sleep(SETTLE_MS);
    const tree = processTree(workbench.pid);
    const memory = tree.map(memoryKiB);
    const pssMiB = memory.reduce((sum, m) => sum + m.pss, 0) / 1024;
    const ussMiB = memory.reduce((sum, m) => sum + m.uss, 0) / 1024;
    return { mappedMs, scriptMs, pssMiB, ussMiB, processes: tree.length };
  } finally {
    await workbench.stop();
    removeWorkFolder(cwd);
    server.close();
  }
}

async function main() {
  const desktop = await startDesktop();
  const runs = [];
  try {
    for (let i = 0; i < RUNS; ++i) {
      const run = await measureOnce(desktop);
      runs.push(run);
      console.log(`run ${i + 1}: window mapped ${run.mappedMs} ms, page script running ${run.scriptMs} ms, ` +
        `PSS ${run.pssMiB.toFixed(1)} MiB, USS ${run.ussMiB.toFixed(1)} MiB over ${run.processes} processes`);
    }
  } finally {
    await desktop.stop();
  }
  console.log(`median of ${runs.length}: window mapped ${median(runs.map((r) => r.mappedMs))} ms, ` +
    `page script running ${median(runs.map((r) => r.scriptMs))} ms, ` +
    `on the login box PSS ${median(runs.map((r) => r.pssMiB)).toFixed(1)} MiB, ` +
    `USS ${median(runs.map((r) => r.ussMiB)).toFixed(1)} MiB`);
}

main().catch((error) => { console.error(error); process.exit(1); });
