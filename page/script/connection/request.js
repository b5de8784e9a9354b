// Service request layer and the wording of connection and login failures.

// The service base the host served the page with. The host puts it into an inert element rather
// than a script string: a backslash or line break in a hand-edited address would otherwise be a
// syntax error that stops the whole script, settings panel included.
const host = document.getElementById('apiBase').textContent;
const API = host + '/api';

const API_TIME_LIMIT_MS = 5000;

// Every JSON call to the service server; never fails, a failure is an envelope with code 500.
async function api(url, opt) {
  const options = opt || {};
  const headers = { 'Content-Type': 'application/json' };
  if (authToken) headers['X-Auth-Token'] = authToken;
  try {
    // The time-out signal also aborts reading the body, so a slow body counts against the limit.
    const res = await fetch(API + url, {
      method: options.method || 'GET',
      body: options.body,
      headers,
      // Uncached: an engine otherwise holds an identical GET back behind one still waiting,
      // so one stalled session refresh would stall the ones after it.
      cache: 'no-store',
      signal: AbortSignal.timeout(API_TIME_LIMIT_MS),
    });
    const value = await res.json();
    // Callers read .code straight away; a JSON null would make them throw.
    return value === null ? { code: 500 } : value;
  } catch (e) {
    return { code: 500 };
  }
}

// The body as a JSON object or array, else null; never fails.
async function readJson(res) {
  if (!res) return null;
  try {
    const value = JSON.parse(await res.text());
    return value !== null && typeof value === 'object' ? value : null;
  } catch (e) {
    return null;
  }
}

// The login request, shared by the login and the reachability probe: no token, no redirects
// followed, no cache. Gives the reply as a JSON object or array, or null when no usable reply
// came (no connection, time limit, redirect, a body that is not JSON). The limit covers the
// whole exchange, reading of the body included.
async function requestLogin(url, username, password, timeLimitMs) {
  try {
    const res = await fetch(url, {
      method: 'POST',
      headers: { 'Content-Type': 'application/json' },
      body: JSON.stringify({ username, password }),
      redirect: 'manual',
      cache: 'no-store',
      signal: AbortSignal.timeout(timeLimitMs),
    });
    if (!isUsableReply(res)) return null;
    return await readJson(res);
  } catch (e) {
    return null;
  }
}

// A redirect proves nothing about the service: its target may be any page.
function isUsableReply(res) {
  if (!res || res.type === 'opaqueredirect') return false;
  return res.status !== 0 && (res.status < 300 || res.status > 399);
}

function connFailTip(base) {
  return '无法连接服务器：无法访问 ' + base
    + '。请检查协议(http/https)、地址、端口；'
    + '站点是 HTTPS 时请选 https 或直接填域名。若返回 405/HTML，多半是地址被重定向了。'
    + '\n'
    + '若你的站点是 HTTPS（例如经过 CDN/域名），请在「服务器设置」里把协议改成 https；'
    + '或用浏览器打开 https://域名/web/work.html 直接用网页工作台。';
}

function loginFailTip(j) {
  if (!j || typeof j !== 'object') return '';
  const hasCode = j.code !== undefined && j.code !== null;
  const code = hasCode ? Number(j.code) : NaN;
  const msg = j.msg === undefined || j.msg === null ? '' : String(j.msg).trim();

  if (hasCode && code === 401) return msg || '账号或密码错误';
  if (hasCode && code === 429) return msg || '登录尝试太快了，请等 1 秒后再发';
  if (hasCode && code === 403) {
    if (!msg || msg.toLowerCase() === 'forbidden') {
      return '访问被拒绝：服务器开启了回源密钥校验，客户端必须走 CDN 域名（https 时请把协议改成 https）';
    }
    return '访问被拒绝：' + msg;
  }
  if (msg) return '登录失败：' + msg;
  if (hasCode) return '登录失败：服务端返回 code=' + String(code);
  return '登录失败：服务端返回异常数据';
}
