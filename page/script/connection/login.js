// Agent login and the demo banner.

let authToken = readSessionValue('cs_token');
let authUser = readSessionValue('cs_user');

const LOGIN_TIME_LIMIT_MS = 8000;
const DEMO_BANNER_ID = 'demo-env-banner';

// Storage can be switched off in the engine; the page then simply forgets across reloads.
function readSessionValue(key) {
  try {
    return sessionStorage.getItem(key) || '';
  } catch (e) {
    return '';
  }
}

function writeSessionValue(key, value) {
  try {
    sessionStorage.setItem(key, value);
  } catch (e) { /* kept in memory only */ }
}

// Fields are sent as typed: passwords may begin or end with blanks.
async function doLogin() {
  const username = document.getElementById('user').value;
  const password = document.getElementById('pwd').value;
  const reply = await requestLogin(API + '/cs/login', username, password, LOGIN_TIME_LIMIT_MS);
  if (!reply) {
    alert(connFailTip(host));
    return;
  }
  if (reply.code !== 200) {
    alert(loginFailTip(reply));
    return;
  }
  await enterWorkbench(reply);
}

async function enterWorkbench(reply) {
  authToken = reply.token === undefined || reply.token === null ? '' : String(reply.token);
  authUser = reply.username === undefined || reply.username === null ? '' : String(reply.username);
  applyDemoFlag(reply);
  writeSessionValue('cs_token', authToken);
  writeSessionValue('cs_user', authUser);
  document.getElementById('login').style.display = 'none';
  document.getElementById('main').style.display = 'flex';
  document.querySelector('.sidebar h3').textContent = '会话列表（' + authUser + '）';
  await runPostLoginLoads();
}

// Each load waits for the one before; one that fails does not keep the others from running.
async function runPostLoginLoads() {
  for (const load of [loadNick, loadMyAvatar, loadQuick]) {
    try {
      await load();
    } catch (e) { /* each load reports its own trouble */ }
  }
  startRefresh();
}

function applyDemoFlag(reply) {
  try {
    if (reply && reply.demo === true) showDemoBanner();
  } catch (e) { /* the banner is a courtesy; the login goes on */ }
}

function showDemoBanner() {
  try {
    if (document.getElementById(DEMO_BANNER_ID)) return;
    const banner = document.createElement('div');
    banner.id = DEMO_BANNER_ID;
    banner.textContent = '演示环境 · 数据仅供演示，关闭页面即失效';
    banner.style.cssText = [
      'position:fixed', 'top:0', 'left:0', 'right:0', 'width:100%',
      'height:24px', 'line-height:24px', 'text-align:center', 'overflow:hidden',
      'pointer-events:none', 'background:#FFF7E6', 'color:#8A6D3B',
      'border-bottom:1px solid #FFE2A8', 'font-family:"微软雅黑",Arial,sans-serif',
      'font-size:12px', 'z-index:2147483600',
    ].join(';');
    (document.body || document.documentElement).appendChild(banner);
    if (document.body) document.body.style.paddingTop = '24px';
  } catch (e) { /* see applyDemoFlag */ }
}
