'use strict';
// Records every alert, confirm and prompt and answers it as the test says.
// respond(dialog) may return true (accept), false (dismiss) or a text (accept a prompt with it);
// by default alerts and confirms are accepted and prompts accepted with their default text.

function watchDialogs(page, respond) {
  const list = [];
  const watcher = {
    list,
    respond,
    messages(type) { return list.filter((d) => !type || d.type === type).map((d) => d.message); },
    // Waits in real time until `count` dialogs (of the type, when given) have been seen.
    async waitFor(count = 1, type, timeoutMs = 5000) {
      const until = Date.now() + timeoutMs;
      while (list.filter((d) => !type || d.type === type).length < count) {
        if (Date.now() > until) throw new Error(`expected ${count} ${type || 'dialog'}(s), saw: ${JSON.stringify(list)}`);
        await new Promise((r) => setTimeout(r, 20));
      }
      return list.filter((d) => !type || d.type === type)[count - 1];
    },
  };
  page.on('dialog', async (dialog) => {
    const seen = { type: dialog.type(), message: dialog.message(), defaultValue: dialog.defaultValue() };
    list.push(seen);
    let answer = watcher.respond ? await watcher.respond(seen) : undefined;
    if (answer === undefined) answer = seen.type === 'prompt' ? seen.defaultValue : true;
    try {
      if (answer === false || answer === null) await dialog.dismiss();
      else await dialog.accept(typeof answer === 'string' ? answer : undefined);
    } catch { /* the page went away while the dialog was open */ }
  });
  return watcher;
}

module.exports = { watchDialogs };
