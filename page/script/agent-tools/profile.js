// Agent profile: the nickname over the agent's own messages and the avatar players see.

// The conversation view reads this whenever it draws an agent message.
let nick = '在线客服';

// The avatar requests bypass `api`, so they add the token themselves.
function avatarHeaders(extra) {
  return authToken ? Object.assign({}, extra, { 'X-Auth-Token': authToken }) : Object.assign({}, extra);
}

function avatarErrorText(e) {
  return e && e.message ? e.message : String(e);
}

async function loadNick() {
  try {
    const j = await api('/cs/kefu_nick');
    if (!j || j.code !== 200) return;
    nick = j.nick;
  } catch (e) {
    // Background load: the login goes on with the name we have.
  }
}

async function loadMyAvatar() {
  try {
    const j = await api('/cs/kefu_nick');
    if (!j || j.code !== 200) return;
    setMyAvatar(j.avatar || '');
  } catch (e) {
    // Background load: the next login tries again.
  }
}

function setMyAvatar(url) {
  const box = document.getElementById('myAvatarBox');
  const img = document.getElementById('myAvatar');
  if (!box || !img) return;
  const address = url ? String(url) : '';
  if (address) {
    img.src = address;
    box.style.display = 'block';
  } else {
    img.removeAttribute('src');
    box.style.display = 'none';
  }
  const clearBox = document.getElementById('myAvatarClear');
  if (clearBox) clearBox.style.display = address ? 'block' : 'none';
}

async function openNickSet() {
  const input = prompt('客服昵称：', nick);
  if (input === null) return;
  const name = input.trim();
  if (!name) return;
  const j = await api('/cs/kefu_nick', { method: 'POST', body: JSON.stringify({ nick: name }) });
  if (!j || j.code !== 200) return;
  nick = name;
  alert('修改成功');
}

function resetAvatarChooser(inp) {
  try {
    inp.value = '';
  } catch (e) {
    // Some engines refuse to reset a file input; the next change still fires.
  }
}

function openAvatarSet() {
  const inp = document.getElementById('avatarInput');
  if (!inp) return;
  resetAvatarChooser(inp);
  inp.click();
}

async function shrinkAvatar(file) {
  try {
    return (await compressForUpload(file)) || file;
  } catch (e) {
    return file;
  }
}

function avatarForm(file) {
  const form = new FormData();
  try {
    form.append('file', file, file.name || 'avatar.jpg');
  } catch (e) {
    form.append('file', file);
  }
  return form;
}

async function onAvatarPicked(inp) {
  const picked = inp && inp.files ? inp.files[0] : null;
  if (inp) resetAvatarChooser(inp);
  if (!picked) return;
  const file = await shrinkAvatar(picked);
  try {
    // No Content-Type: the engine writes the multipart boundary itself.
    const res = await fetch(API + '/cs/agent_avatar', {
      method: 'POST',
      headers: avatarHeaders(),
      body: avatarForm(file),
    });
    const j = await res.json();
    if (j && j.code === 200) {
      alert('头像已更新');
      setMyAvatar(j.avatar || '');
    } else {
      alert((j && j.msg) || '上传失败');
    }
  } catch (e) {
    alert('上传异常：' + avatarErrorText(e));
  }
}

async function clearMyAvatar() {
  if (!confirm('确定清除客服头像？清除后玩家那边会回到默认头像。')) return;
  try {
    const res = await fetch(API + '/cs/agent_avatar', {
      method: 'POST',
      headers: avatarHeaders({ 'Content-Type': 'application/json' }),
      body: JSON.stringify({ clear: true }),
    });
    const j = await res.json();
    if (j && j.code === 200) {
      alert('头像已清除');
      setMyAvatar('');
    } else {
      alert((j && j.msg) || '清除失败');
    }
  } catch (e) {
    alert('清除异常：' + avatarErrorText(e));
  }
}
