'use strict';
// Serves the real page through the host's own page server (the test-only korvane-page-fixture),
// from a temporary working folder holding the config.json the test chooses.
const { spawn } = require('node:child_process');
const fs = require('node:fs');
const os = require('node:os');
const path = require('node:path');

function fixtureBinary() {
  const buildDir = process.env.KORVANE_BUILD_DIR || path.resolve(__dirname, '../../../build-test');
  return path.join(buildDir, 'host', 'core', 'korvane-page-fixture');
}

// config: an object written as config.json, a string written as it stands, or null for no file.
async function startPageFixture({ config = null, startTimeoutMs = 10000 } = {}) {
  const binary = fixtureBinary();
  if (!fs.existsSync(binary)) {
    throw new Error(`page fixture not built: ${binary} (cmake --build <build dir> --target korvane-page-fixture)`);
  }
  const dir = fs.mkdtempSync(path.join(os.tmpdir(), 'korvane-page-'));
  if (config !== null) {
    const text = typeof config === 'string' ? config : JSON.stringify(config, null, 2);
    fs.writeFileSync(path.join(dir, 'config.json'), text);
  }
  const child = spawn(binary, [], { cwd: dir, stdio: ['ignore', 'pipe', 'pipe'] });
  let stderr = '';
  child.stderr.on('data', (d) => { stderr += d; });

  const url = await new Promise((resolve, reject) => {
    let out = '';
    const timer = setTimeout(() => reject(new Error(`page fixture did not start: ${stderr}`)), startTimeoutMs);
    child.stdout.on('data', (d) => {
      out += d;
      const m = /listening on (http:\/\/127\.0\.0\.1:\d+)/.exec(out);
      if (m) { clearTimeout(timer); resolve(m[1]); }
    });
    child.on('exit', (code) => { clearTimeout(timer); reject(new Error(`page fixture exited (${code}): ${stderr}`)); });
  });

  return {
    url: url + '/',
    origin: url,
    dir,
    configPath: path.join(dir, 'config.json'),
    async stop() {
      if (child.exitCode === null && child.signalCode === null) {
        const gone = new Promise((r) => child.once('exit', r));
        child.kill('SIGTERM');
        await gone;
      }
      fs.rmSync(dir, { recursive: true, force: true });
    },
  };
}

// The config.json that points the page at a fake service server.
function configFor(server, extra = {}) {
  return { host: '127.0.0.1', port: server.port, quick_list: [], scheme: 'http', ...extra };
}

module.exports = { startPageFixture, configFor, fixtureBinary };
