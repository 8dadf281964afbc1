// The page's sounds as a player hears them, driven by web_heard.sh, which records
// the sound server's null sink. Before the first gesture the page says that sound
// starts with it; then a kill, played with real clicks and keys on playwright's
// clock, each tick a real 60 ms apart; then a shot while the page is hidden and
// one while it is not focused; the first sound once the recording is past the
// null sink's idle block. Prints the recording's time (REC_FILE's length) at
// each: "fire=S strike=S hidden=S unfocused=S".
'use strict';
const fs = require('fs');
const t = require('./browser.js');

const kTick = 60;
const recTime = () => (fs.statSync(process.env.REC_FILE).size - 44) / 88200;
const pause = (ms) => new Promise((done) => setTimeout(done, ms));
// A null sink idle before the recording started may have rendered up to 2 s
// ahead, and cannot take that back: a sound in it would come late.
const kPastIdleBlock = 2.5;

async function recordedTo(seconds, bound = 20000) {
  for (let waited = 0; recTime() < seconds; waited += 50) {
    t.check(waited < bound, `the recording did not reach ${seconds} s (it stands at ${recTime()} s)`);
    await pause(50);
  }
}

async function ticks(page, count) {
  for (let i = 0; i < count; ++i) {
    await page.clock.runFor(kTick);
    await pause(kTick);
  }
}

// Tells the page the browser hid it or took its focus, as the browser would.
async function pageSeen(page, visible, focused) {
  await page.evaluate(([v, f]) => {
    Object.defineProperty(document, 'visibilityState', { configurable: true, get: () => (v ? 'visible' : 'hidden') });
    Object.defineProperty(document, 'hidden', { configurable: true, get: () => !v });
    document.hasFocus = () => f;
    document.dispatchEvent(new Event('visibilitychange'));
    window.dispatchEvent(new Event(f ? 'focus' : 'blur'));
  }, [visible, focused]);
}

t.runCases({
  async 'heard: a kill, then nothing while hidden or unfocused'({ browser, address }) {
    const page = await t.openPage(browser, address, {
      before: async (p) => {
        await p.clock.install({ time: 0 });
        await p.clock.pauseAt(1000);
      },
    });
    await t.pageStarted(page);
    const note = () => page.locator('#note').textContent();
    t.check(await note() === 'Sound starts with the first click or key.', `before a gesture the page says "${await note()}"`);
    // The first gesture lets sound start.
    await recordedTo(kPastIdleBlock);
    await page.keyboard.press('Home');
    for (let i = 0; i < 25; ++i)
      await page.keyboard.down('ArrowRight');
    await page.keyboard.up('ArrowRight');
    await page.click('#start');
    await page.waitForFunction(() => document.getElementById('note').textContent === '', null, { timeout: 10000 });
    await page.clock.runFor(166 * kTick);
    const fire = recTime();
    await page.keyboard.press('Space');
    await ticks(page, 6);
    const strike = recTime();
    await ticks(page, 1);
    await pause(3000);
    // Each shot while not heard: fired, and spent a second later.
    await pageSeen(page, false, true);
    const hidden = recTime();
    await page.keyboard.press('Space');
    await ticks(page, 16);
    await pageSeen(page, true, false);
    const unfocused = recTime();
    await page.keyboard.press('Space');
    await ticks(page, 16);
    await pageSeen(page, true, true);
    t.check(!page.thrown.length, `the page threw: ${page.thrown.join('; ')}`);
    process.stdout.write(`fire=${fire} strike=${strike} hidden=${hidden} unfocused=${unfocused}\n`);
    await page.context().close();
  },
}, { launch: { ignoreDefaultArgs: ['--mute-audio'] } });
