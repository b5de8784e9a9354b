// Server settings panel: the page's own address rules, the reachability probe, the check
// after load and the save through the host.

const PROBE_CREDENTIAL = '__link_ping__';
const PROBE_TIME_LIMIT_MS = 5000;
const SERVER_CHECK_DELAY_MS = 500;
const RELOAD_AFTER_SAVE_MS = 600;

function toggleServer() {
  const panel = document.getElementById('srvPanel');
  if (panel.style.display === 'none') showSrv(); else hideSrv();
}

function showSrv() {
  document.getElementById('srvPanel').style.display = 'block';
}

function hideSrv() {
  document.getElementById('srvPanel').style.display = 'none';
}

function setMsg(t, ok) {
  const line = document.getElementById('srvMsg');
  line.textContent = t;
  line.className = ok ? 'srv-msg ok' : 'srv-msg';
}

function defaultPort(scheme) {
  return scheme === 'https' ? 443 : 80;
}

function buildBase(scheme, h, p) {
  const s = String(scheme || '').trim().toLowerCase() === 'https' ? 'https' : 'http';
  const hostText = h === undefined || h === null ? '' : String(h).trim();
  const portText = p === undefined || p === null ? '' : String(p).trim();
  if (!hostText) return s + '://';
  if (s === 'https' && portText === '443') return 'https://' + hostText;
  return portText ? s + '://' + hostText + ':' + portText : s + '://' + hostText;
}

const SCHEME_PREFIX = /^([A-Za-z][A-Za-z0-9+.\-]*):\/\/(.*)$/;
const HOST_AND_PORT = /^(\[[^\]]+\]|[^:]*)(?::(\d+))?$/;

function parseServerInput(raw, scheme) {
  let text = String(raw === undefined || raw === null ? '' : raw).trim();
  let resultScheme = scheme;
  let hasScheme = false;
  let hasPort = false;

  const named = SCHEME_PREFIX.exec(text);
  if (named) {
    resultScheme = named[1].toLowerCase() === 'https' ? 'https' : 'http';
    text = named[2];
    hasScheme = true;
  } else if (text.startsWith('//')) {
    text = text.slice(2);
    hasScheme = true;
  }

  text = text.split(/[/?#]/)[0].trim();

  let hostText = text;
  let port = '';
  const split = HOST_AND_PORT.exec(text);
  if (split) {
    hostText = split[1].trim();
    if (split[2] !== undefined) {
      port = split[2];
      hasPort = true;
    }
  }
  if (!port) port = String(defaultPort(resultScheme));
  return { scheme: resultScheme, host: hostText, port, hasPort, hasScheme };
}

function readServerControls() {
  const listed = document.getElementById('srvScheme').value.toLowerCase() === 'https' ? 'https' : 'http';
  const address = parseServerInput(document.getElementById('srvHost').value, listed);
  const portBox = document.getElementById('srvPort').value.trim();
  if (!address.hasScheme) {
    address.scheme = listed;
    if (!address.hasPort && portBox) address.port = portBox;
  }
  return address;
}

function fillServerControls(scheme, h, p) {
  document.getElementById('srvScheme').value = String(scheme).toLowerCase() === 'https' ? 'https' : 'http';
  document.getElementById('srvHost').value = h;
  document.getElementById('srvPort').value = p;
}

// Runs on leaving the host box and on a change of its text. While the agent types, the text
// is left alone until the box is left: splitting "10.0.0.8:8" mid-typing would move the port
// out of the box and the next digit would land in the host. A paste is split at once.
function normalizeHostInput(event) {
  if (event && event.type === 'input' && !/^insertFrom(Paste|Drop)$/.test(event.inputType || '')) return;
  if (!document.getElementById('srvHost').value.trim()) return;
  const address = readServerControls();
  fillServerControls(address.scheme, address.host, address.port);
}

function onSchemeChange() {
  const scheme = document.getElementById('srvScheme').value.toLowerCase() === 'https' ? 'https' : 'http';
  const otherDefault = scheme === 'https' ? '80' : '443';
  const portBox = document.getElementById('srvPort');
  const port = portBox.value.trim();
  if (!port || port === otherDefault) portBox.value = String(defaultPort(scheme));
}

// Reachable exactly when a JSON object or array comes back, whatever the status: a refusal of
// the probe credential proves the service is there.
async function serverTest(scheme, h, p) {
  const url = buildBase(scheme, h, p) + '/api/cs/login';
  const reply = await requestLogin(url, PROBE_CREDENTIAL, PROBE_CREDENTIAL, PROBE_TIME_LIMIT_MS);
  return reply !== null;
}

async function checkServer() {
  const address = readServerControls();
  if (!address.host) {
    showSrv();
    setMsg('请先配置服务器IP和端口');
    return;
  }
  setMsg('正在检测服务器...');
  if (await serverTest(address.scheme, address.host, address.port)) {
    hideSrv();
    setMsg('服务器连接正常', true);
  } else {
    showSrv();
    setMsg(connFailTip(buildBase(address.scheme, address.host, address.port)));
  }
}

async function saveServer() {
  const address = readServerControls();
  if (!address.host) {
    setMsg('请填写服务器IP和端口');
    return;
  }
  fillServerControls(address.scheme, address.host, address.port);
  setMsg('正在保存并检测连接...');
  try {
    const stored = await window.hostApi.saveHostPort(address.host, String(address.port), address.scheme);
    if (stored !== true) {
      setMsg('保存失败：' + String(stored));
      return;
    }
    if (await serverTest(address.scheme, address.host, address.port)) {
      setMsg('保存成功，连接正常，正在重连...', true);
      setTimeout(() => location.reload(), RELOAD_AFTER_SAVE_MS);
      return;
    }
    const tip = connFailTip(buildBase(address.scheme, address.host, address.port));
    setMsg(tip);
    alert(tip);
  } catch (e) {
    setMsg('保存异常：' + (e && e.message !== undefined ? e.message : String(e)));
  }
}

// Wiring: the check runs once, 500 ms after the document has been parsed.
function scheduleServerCheck() {
  const later = () => setTimeout(checkServer, SERVER_CHECK_DELAY_MS);
  if (document.readyState === 'loading') {
    document.addEventListener('DOMContentLoaded', later, { once: true });
  } else {
    later();
  }
}
