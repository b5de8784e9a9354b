'use strict';
// A stand-in service server for desktop tests: accepts any login, answers every other call
// with an empty success, allows the page's cross-origin calls and notes when each path is hit.
const http = require('node:http');

async function startServiceStandIn() {
  const hits = [];
  const server = http.createServer((request, response) => {
    const url = new URL(request.url, 'http://stand-in');
    if (request.method !== 'OPTIONS') hits.push({ path: url.pathname, at: Date.now() });
    const answers = {
      '/api/cs/login': { code: 200, token: 'stand-in-token', username: 'agent', demo: false },
      '/api/cs/session_list': { code: 200, data: [] },
      '/api/cs/kefu_nick': { code: 200, nick: '', avatar: '' },
      '/api/game/emoji_list': { code: 200, data: [] },
    };
    response.writeHead(request.method === 'OPTIONS' ? 204 : 200, {
      'Access-Control-Allow-Origin': '*',
      'Access-Control-Allow-Headers': 'Content-Type, X-Auth-Token',
      'Access-Control-Allow-Methods': 'GET, POST, OPTIONS',
      'Content-Type': 'application/json',
    });
    response.end(request.method === 'OPTIONS' ? '' : JSON.stringify(answers[url.pathname] ?? { code: 200 }));
  });
  await new Promise((resolve) => server.listen(0, '127.0.0.1', resolve));
  return {
    port: server.address().port,
    hitsOf: (path) => hits.filter((hit) => hit.path === path),
    close: () => new Promise((resolve) => server.close(resolve)),
  };
}

module.exports = { startServiceStandIn };
