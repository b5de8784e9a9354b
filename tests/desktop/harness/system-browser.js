'use strict';
// A stand-in "system browser" for one test: a desktop entry registered as the default
// handler of http and https links that only writes down the links it is asked to open.
// Pointing XDG_DATA_HOME and XDG_CONFIG_HOME at a temp folder keeps the real handlers out.
const fs = require('node:fs');
const path = require('node:path');

function makeRecordingBrowser(folder) {
  const opened = path.join(folder, 'opened-links.txt');
  const script = path.join(folder, 'record-link.sh');
  fs.writeFileSync(script, `#!/bin/sh\nprintf '%s\\n' "$1" >> '${opened}'\n`, { mode: 0o755 });
  const applications = path.join(folder, 'data/applications');
  fs.mkdirSync(applications, { recursive: true });
  fs.writeFileSync(path.join(applications, 'korvane-test-browser.desktop'), [
    '[Desktop Entry]', 'Type=Application', 'Name=Recording browser', `Exec=${script} %u`,
    'MimeType=x-scheme-handler/http;x-scheme-handler/https;', 'NoDisplay=true', '',
  ].join('\n'));
  const config = path.join(folder, 'config');
  fs.mkdirSync(config, { recursive: true });
  fs.writeFileSync(path.join(config, 'mimeapps.list'), [
    '[Default Applications]', 'x-scheme-handler/http=korvane-test-browser.desktop',
    'x-scheme-handler/https=korvane-test-browser.desktop', '',
  ].join('\n'));
  return {
    env: { XDG_DATA_HOME: path.join(folder, 'data'), XDG_CONFIG_HOME: config },
    openedLinks: () => (fs.existsSync(opened) ? fs.readFileSync(opened, 'utf8').split('\n').filter(Boolean) : []),
  };
}

module.exports = { makeRecordingBrowser };
