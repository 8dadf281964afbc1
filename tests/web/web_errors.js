// What the page does when it cannot play: no WebAssembly, no Web Audio, the .wasm
// or the script refused by the server, the .wasm damaged: one clear line naming what is missing, in the
// browser's language (pt-BR as Brazilians write it, any other pt as the Portuguese do), nothing thrown, nothing of the game started (no controls
// shown, no sound context made, no timer). And an error inside a tick: a box
// captioned "Morvane" with the message, the game held while it is open and going
// on after OK, a fault that repeats every tick shown once.
'use strict';
const t = require('./browser.js');

const kTick = 60;

// Counts what the page starts: sound contexts and timers.
function watchStarts(page) {
  return page.addInitScript(() => {
    window.started = { contexts: 0, timers: 0 };
    const Real = window.AudioContext;
    if (Real)
      window.AudioContext = class extends Real {
        constructor(...args) {
          super(...args);
          ++window.started.contexts;
        }
      };
    const setTimer = window.setTimeout;
    window.setTimeout = function (...args) {
      ++window.started.timers;
      return setTimer.apply(this, args);
    };
  });
}

async function expectLine(page, pattern, what) {
  const [state, line, windowHidden, started] = await page.evaluate(() => [
    window.morvaneState, document.getElementById('line').textContent,
    document.getElementById('window').hidden, window.started]);
  t.check(state === 'failed', `${what}: the page is "${state}", not failed; its line: "${line}"`);
  t.check(pattern.test(line), `${what}: the line says "${line}"`);
  t.check(line.split('\n').length === 1, `${what}: more than one line: "${line}"`);
  t.check(windowHidden, `${what}: the game's controls show`);
  t.check(started.contexts === 0 && started.timers === 0,
          `${what}: ${started.contexts} sound contexts and ${started.timers} timers started`);
  t.check(!page.thrown.length, `${what}: the page threw: ${page.thrown.join('; ')}`);
  t.check(await page.locator('#line').isVisible(), `${what}: the line is not shown`);
}

const refused = new Set();

async function failingPage(browser, address, what, pattern, { query, locale = 'en-GB', setUp } = {}) {
  const page = await t.openPage(browser, address, {
    query, context: { locale },
    before: async (p) => {
      await watchStarts(p);
      if (setUp)
        await setUp(p);
    },
  });
  await expectLine(page, pattern, what);
  await page.context().close();
}

t.runCases({
  async 'no WebAssembly'({ browser, address }) {
    const gone = (p) => p.addInitScript(() => { delete window.WebAssembly; });
    await failingPage(browser, address, 'no WebAssembly', /^Morvane cannot start: this browser has no WebAssembly/,
                      { setUp: gone });
    await failingPage(browser, address, 'no WebAssembly, in Brazilian Portuguese',
                      /^O Morvane não consegue iniciar: este navegador não tem WebAssembly, ou ele está desativado\.$/,
                      { locale: 'pt-BR', setUp: gone });
  },
  async 'no Web Audio'({ browser, address }) {
    const gone = () => { delete window.AudioContext; delete window.webkitAudioContext; };
    await failingPage(browser, address, 'no Web Audio', /^Morvane cannot start: this browser has no Web Audio/,
                      { setUp: (p) => p.addInitScript(gone) });
    await failingPage(browser, address, 'no Web Audio, in Portuguese',
                      /^O Morvane não consegue começar: este navegador não tem Web Audio/,
                      { locale: 'pt-PT', setUp: (p) => p.addInitScript(gone) });
  },
  async 'the .wasm refused by the server'({ browser, address }) {
    refused.add('/morvane.wasm');
    try {
      await failingPage(browser, address, 'the .wasm refused',
                        /^Morvane cannot start: the file morvane\.wasm did not load \(HTTP 403\)/);
      await failingPage(browser, address, 'the .wasm refused, in Portuguese',
                        /^O Morvane não consegue começar: o ficheiro morvane\.wasm não carregou \(HTTP 403\)\. Recarregue a página\.$/,
                        { locale: 'pt-PT' });
      await failingPage(browser, address, 'the .wasm refused, in Brazilian Portuguese',
                        /^O Morvane não consegue iniciar: o arquivo morvane\.wasm não carregou \(HTTP 403\)\. Recarregue a página\.$/,
                        { locale: 'pt-BR' });
    } finally {
      refused.delete('/morvane.wasm');
    }
  },
  async 'the script refused by the server'({ browser, address }) {
    refused.add('/morvane.js');
    try {
      await failingPage(browser, address, 'the script refused',
                        /^Morvane cannot start: the file morvane\.js did not load\. Reload the page\.$/);
      await failingPage(browser, address, 'the script refused, in Portuguese',
                        /^O Morvane não consegue começar: o ficheiro morvane\.js não carregou\. Recarregue a página\.$/, { locale: 'pt-PT' });
      await failingPage(browser, address, 'the script refused, in Brazilian Portuguese',
                        /^O Morvane não consegue iniciar: o arquivo morvane\.js não carregou\. Recarregue a página\.$/, { locale: 'pt-BR' });
    } finally {
      refused.delete('/morvane.js');
    }
  },
  async 'the .wasm damaged'({ browser, address }) {
    await failingPage(browser, address, 'the .wasm damaged', /^Morvane cannot start: the file morvane\.wasm is damaged/, {
      setUp: (p) => p.route('**/morvane.wasm', (route) =>
        route.fulfill({ status: 200, contentType: 'application/wasm', body: Buffer.from('not a module') })),
    });
  },

  async 'an error inside a tick: the box, then the game goes on'({ browser, address }) {
    const page = await t.openPage(browser, address, {
      before: async (p) => {
        await p.clock.install({ time: 0 });
        await p.clock.pauseAt(1000);
      },
    });
    await t.pageStarted(page);
    await page.click('#start');
    await page.clock.runFor(3 * kTick);
    // Drawing fails, as a platform's call can, in every tick until it is mended.
    await page.evaluate(() => {
      const put = CanvasRenderingContext2D.prototype.putImageData;
      window.mendDrawing = () => { CanvasRenderingContext2D.prototype.putImageData = put; };
      CanvasRenderingContext2D.prototype.putImageData = () => { throw new Error('the canvas is gone'); };
    });
    await page.clock.runFor(kTick);
    const box = page.locator('#box');
    t.check(await box.isVisible(), 'no box after a tick that failed');
    t.check(await page.locator('#box-title').textContent() === 'Morvane', 'the box is not captioned "Morvane"');
    const message = await page.locator('#box-message').textContent();
    t.check(message === 'the canvas is gone', `the box says "${message}"`);
    t.check(!page.thrown.length, `the error went uncaught: ${page.thrown.join('; ')}`);
    // While the box is open the game is held.
    const held = await t.canvasPixels(page);
    await page.evaluate(() => window.mendDrawing());
    await page.clock.runFor(5 * kTick);
    t.check(t.difference(held, await t.canvasPixels(page)).count === 0, 'the game ran on behind the box');
    await page.click('#box-ok');
    t.check(!(await box.isVisible()), 'the box stayed open after OK');
    await page.clock.runFor(kTick);
    t.check(t.difference(held, await t.canvasPixels(page)).count > 0, 'the game did not go on after OK');

    // A fault in every tick: one box, not one a tick.
    await page.evaluate(() => {
      window.boxes = 0;
      const show = HTMLDialogElement.prototype.showModal;
      HTMLDialogElement.prototype.showModal = function () { ++window.boxes; return show.call(this); };
      CanvasRenderingContext2D.prototype.putImageData = () => { throw new Error('the canvas is gone'); };
    });
    await page.clock.runFor(kTick);
    await page.click('#box-ok');
    await page.clock.runFor(10 * kTick);
    const boxes = await page.evaluate(() => window.boxes);
    t.check(!(await box.isVisible()), 'the same fault opened the box again');
    t.check(boxes === 1, `the repeated fault opened ${boxes} boxes`);
    await page.context().close();
  },
}, { refuse: (urlPath) => (refused.has(urlPath) ? 403 : 0) });
