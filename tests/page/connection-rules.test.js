'use strict';
// The page's own address rules and failure wording, run in the real page.
const { test, beforeEach, afterEach } = require('node:test');
const assert = require('node:assert/strict');
const h = require('./harness');

const suite = h.useWorkbenchSuite({ service: false });
let session;
beforeEach(async () => { session = await h.openWorkbench(suite.browser, { fixture: suite.fixture }); });
afterEach(async () => { await session?.close(); });

// Host box, scheme list, port box -> list, host, port after normalising, and the probe's base.
const WORKED_INPUTS = [
  ['192.168.1.10', 'http', '8080', 'http', '192.168.1.10', '8080', 'http://192.168.1.10:8080'],
  ['192.168.1.10', 'http', '', 'http', '192.168.1.10', '80', 'http://192.168.1.10:80'],
  ['10.0.0.8', 'https', '', 'https', '10.0.0.8', '443', 'https://10.0.0.8'],
  ['10.0.0.8', 'https', '8443', 'https', '10.0.0.8', '8443', 'https://10.0.0.8:8443'],
  ['10.0.0.8:8443', 'http', '9000', 'http', '10.0.0.8', '8443', 'http://10.0.0.8:8443'],
  ['10.0.0.8:443', 'http', '', 'http', '10.0.0.8', '443', 'http://10.0.0.8:443'],
  ['https://10.0.0.8/web/work.html', 'http', '8080', 'https', '10.0.0.8', '443', 'https://10.0.0.8'],
  ['  HTTP://10.0.0.8:81/?a#b  ', 'https', '', 'http', '10.0.0.8', '81', 'http://10.0.0.8:81'],
  ['ftp://10.0.0.9', 'https', '21', 'http', '10.0.0.9', '80', 'http://10.0.0.9:80'],
  ['//10.0.0.8:9000', 'https', '', 'https', '10.0.0.8', '9000', 'https://10.0.0.8:9000'],
  ['//10.0.0.8', 'https', '8443', 'https', '10.0.0.8', '443', 'https://10.0.0.8'],
  ['[::1]:8080', 'http', '', 'http', '[::1]', '8080', 'http://[::1]:8080'],
  ['::1', 'http', '8080', 'http', '::1', '8080', 'http://::1:8080'],
  ['10.0.0.8:', 'http', '8080', 'http', '10.0.0.8:', '8080', 'http://10.0.0.8::8080'],
  ['10.0.0.8', 'http', 'abc', 'http', '10.0.0.8', 'abc', 'http://10.0.0.8:abc'],
  ['https://', 'http', '80', 'https', '', '443', 'https://'],
];

test('worked inputs: normalising the controls, twice, and the probe base', { timeout: 20000 }, async () => {
  const results = await session.page.evaluate((rows) => rows.map(([hostText, list, port]) => {
    const scheme = document.getElementById('srvScheme');
    const hostBox = document.getElementById('srvHost');
    const portBox = document.getElementById('srvPort');
    scheme.value = list; hostBox.value = hostText; portBox.value = port;
    const read = readServerControls();
    normalizeHostInput();
    const once = [scheme.value, hostBox.value, portBox.value];
    normalizeHostInput();
    const twice = [scheme.value, hostBox.value, portBox.value];
    return { once, twice, base: buildBase(read.scheme, read.host, read.port) };
  }), WORKED_INPUTS);
  WORKED_INPUTS.forEach((row, i) => {
    const [hostText, list, port, listAfter, hostAfter, portAfter, base] = row;
    const label = `host ${JSON.stringify(hostText)}, list ${list}, port ${JSON.stringify(port)}`;
    assert.deepEqual(results[i].once, [listAfter, hostAfter, portAfter], label);
    assert.deepEqual(results[i].twice, results[i].once, `${label}: second run changed the controls`);
    assert.equal(results[i].base, base, label);
  });
});

test('parseServerInput reports what the host text named', { timeout: 20000 }, async () => {
  const rows = [
    ['10.0.0.8', 'http', { scheme: 'http', host: '10.0.0.8', port: '80', hasPort: false, hasScheme: false }],
    ['10.0.0.8:0080', 'https', { scheme: 'https', host: '10.0.0.8', port: '0080', hasPort: true, hasScheme: false }],
    ['Https://h.example:8443/x', 'http', { scheme: 'https', host: 'h.example', port: '8443', hasPort: true, hasScheme: true }],
    ['//h.example', 'https', { scheme: 'https', host: 'h.example', port: '443', hasPort: false, hasScheme: true }],
    ['h.example:12ab', 'http', { scheme: 'http', host: 'h.example:12ab', port: '80', hasPort: false, hasScheme: false }],
    ['[fe80::1', 'http', { scheme: 'http', host: '[fe80::1', port: '80', hasPort: false, hasScheme: false }],
    ['', 'https', { scheme: 'https', host: '', port: '443', hasPort: false, hasScheme: false }],
  ];
  const got = await session.page.evaluate((rows) => rows.map(([t, s]) => parseServerInput(t, s)), rows);
  rows.forEach(([text, scheme, want], i) => assert.deepEqual(got[i], want, `${JSON.stringify(text)} with ${scheme}`));
});

test('buildBase', { timeout: 20000 }, async () => {
  const rows = [
    [['https', '10.0.0.5', '443'], 'https://10.0.0.5'],
    [[' HTTPS ', ' 10.0.0.5 ', ' 443 '], 'https://10.0.0.5'],
    [['http', '10.0.0.5', '80'], 'http://10.0.0.5:80'],
    [['http', '10.0.0.5', '443'], 'http://10.0.0.5:443'],
    [['https', '10.0.0.5', '80'], 'https://10.0.0.5:80'],
    [['https', '', '8080'], 'https://'],
    [['http', '   ', '8080'], 'http://'],
    [['ftp', 'h', ''], 'http://h'],
    [[undefined, 'h', undefined], 'http://h'],
    [['https', '[::1]', '8443'], 'https://[::1]:8443'],
  ];
  const got = await session.page.evaluate((rows) => rows.map(([args]) => buildBase(...args)), rows);
  rows.forEach(([args, want], i) => assert.equal(got[i], want, JSON.stringify(args)));
});

test('onSchemeChange lets only an empty or default port follow the scheme', { timeout: 20000 }, async () => {
  const rows = [
    ['https', '', '443'],
    ['https', '80', '443'],
    ['https', ' 80 ', '443'],
    ['https', '8080', '8080'],
    ['https', '443', '443'],
    ['http', '443', '80'],
    ['http', '', '80'],
    ['http', '8443', '8443'],
    ['http', '80', '80'],
  ];
  const got = await session.page.evaluate((rows) => rows.map(([scheme, port]) => {
    document.getElementById('srvScheme').value = scheme;
    document.getElementById('srvPort').value = port;
    onSchemeChange();
    return document.getElementById('srvPort').value;
  }), rows);
  rows.forEach(([scheme, port, want], i) => assert.equal(got[i], want, `to ${scheme} with port ${JSON.stringify(port)}`));
});

test('loginFailTip decision table', { timeout: 20000 }, async () => {
  const ORIGIN_KEY = '访问被拒绝：服务器开启了回源密钥校验，客户端必须走 CDN 域名（https 时请把协议改成 https）';
  const rows = [
    [{ code: 401 }, '账号或密码错误'],
    [{ code: 401, msg: '   ' }, '账号或密码错误'],
    [{ code: '401', msg: null }, '账号或密码错误'],
    [{ code: 401, msg: ' 密码不对 ' }, '密码不对'],
    [{ code: 429 }, '登录尝试太快了，请等 1 秒后再发'],
    [{ code: 429, msg: ' 太快了 ' }, '太快了'],
    [{ code: 403 }, ORIGIN_KEY],
    [{ code: 403, msg: 'Forbidden' }, ORIGIN_KEY],
    [{ code: 403, msg: ' fORBIDDEN ' }, ORIGIN_KEY],
    [{ code: 403, msg: 'Forbidden: ip' }, '访问被拒绝：Forbidden: ip'],
    [{ code: 500, msg: '维护中' }, '登录失败：维护中'],
    [{ msg: 0 }, '登录失败：0'],
    [{ code: 500 }, '登录失败：服务端返回 code=500'],
    [{ code: '200' }, '登录失败：服务端返回 code=200'],
    [{ code: 'abc' }, '登录失败：服务端返回 code=NaN'],
    [{ code: null }, '登录失败：服务端返回异常数据'],
    [{}, '登录失败：服务端返回异常数据'],
    [null, ''],
    ['401', ''],
  ];
  const got = await session.page.evaluate((rows) => rows.map(([j]) => loginFailTip(j)), rows);
  rows.forEach(([j, want], i) => assert.equal(got[i], want, JSON.stringify(j)));
});

test('connFailTip names the base and takes two lines', { timeout: 20000 }, async () => {
  const tip = await session.page.evaluate(() => connFailTip('http://'));
  assert.equal(tip,
    '无法连接服务器：无法访问 http://。请检查协议(http/https)、地址、端口；'
    + '站点是 HTTPS 时请选 https 或直接填域名。若返回 405/HTML，多半是地址被重定向了。\n'
    + '若你的站点是 HTTPS（例如经过 CDN/域名），请在「服务器设置」里把协议改成 https；'
    + '或用浏览器打开 https://域名/web/work.html 直接用网页工作台。');
});

test('readJson keeps only objects and arrays', { timeout: 20000 }, async () => {
  const rows = [
    ['{"code":200}', { code: 200 }],
    ['[]', []],
    ['null', null],
    ['42', null],
    ['"text"', null],
    ['true', null],
    ['', null],
    ['<html></html>', null],
  ];
  const got = await session.page.evaluate(async (rows) => {
    const out = [];
    for (const [body] of rows) out.push(await readJson(new Response(body)));
    out.push(await readJson(undefined));
    return out;
  }, rows);
  rows.forEach(([body, want], i) => assert.deepEqual(got[i], want, JSON.stringify(body)));
  assert.equal(got[rows.length], null, 'no response');
});
