'use strict';
// The per-file set-up of the real-window tests that log in against the demo server: one virtual
// desktop without a tray host and one demo server, both ended after the file.
const { before, after } = require('node:test');
const { startDesktop } = require('./desktop');
const { startServer } = require('../../server/server-harness');

// Registers the hooks and returns { desktop, server }, filled in by `before`.
function useDesktopWithServer() {
  const suite = { desktop: null, server: null };
  before(async () => {
    suite.desktop = await startDesktop({ tray: false });
    suite.server = await startServer();
  });
  after(async () => {
    await suite.desktop?.stop();
    await suite.server?.stop();
  });
  return suite;
}

module.exports = { useDesktopWithServer };
