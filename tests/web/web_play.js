// The page played as a player plays it: the title picture, crisp at whole and
// fractional device pixel ratios; real clicks and keys (start, aim, fire) up to a
// kill, offline, the canvas then showing what the desktop's play area shows; the
// sounds' buffers and their restart and overlap; the 60 ms timer resting on the
// title screen, merging late ticks and making none up.
// The page's clock is playwright's, so each tick comes when the test says.
'use strict';
const fs = require('fs');
const path = require('path');
const t = require('./browser.js');

const kTick = 60;

// The desktop's frames the page must show, from the same core on this machine.
const frames = t.desktopFrames([
  'frame title.png',
  // Home, then the held Right key's 25 steps: aim 250, muzzle at column 261. The
  // tank's left edge is 214 in the 172nd Running tick: a shot fired after the
  // 165th strikes column 47 of it, the kill.
  'aim 250', 'start', 'tick 166', 'fire', 'tick 7', 'frame kill.png',
  'tick 5', 'frame wreck.png',
].join('\n'));
const lateFrames = t.desktopFrames([
  'start', 'tick 50', 'frame before.png', 'tick', 'frame late.png', 'tick', 'frame next.png',
].join('\n'));

// A page on playwright's clock, stopped: nothing runs until the test moves it.
// `watch` is more the test sets up before the page's script runs.
async function pageOnClock(browser, address, { watch } = {}) {
  return t.openPage(browser, address, {
    before: async (page) => {
      await page.clock.install({ time: 0 });
      await page.clock.pauseAt(1000);
      // Counts the page's timers, to see the title screen rest.
      await page.addInitScript(() => {
        const setTimer = window.setTimeout;
        window.timersSet = 0;
        window.setTimeout = function (...args) {
          ++window.timersSet;
          return setTimer.apply(this, args);
        };
      });
      if (watch)
        await page.addInitScript(watch);
    },
  });
}

async function sameAsDesktop(page, file, what) {
  const shown = await t.canvasPixels(page);
  const expected = await t.pngPixels(page, file);
  const d = t.difference(shown, expected);
  t.check(d.count === 0, `${what}: ${d.count} pixels differ from the desktop's frame, the first at ${d.where}`);
}

t.runCases({
  async 'the title picture, the title and the icon'({ browser, address }) {
    // The title shows first as the browser decodes it from the .wasm (index.html):
    // the canvas as that left it, and whether the core had drawn before.
    const page = await t.openPage(browser, address, {
      before: (p) => p.addInitScript(() => {
        const draw = CanvasRenderingContext2D.prototype.drawImage;
        CanvasRenderingContext2D.prototype.drawImage = function (...args) {
          const result = draw.apply(this, args);
          if (this.canvas.id === 'play' && !window.firstTitle)
            window.firstTitle = { coreFirst: Boolean(window.morvaneCoreDrew),
              pixels: window.morvaneTestBase64(this.getImageData(0, 0, 524, 254).data) };
          return result;
        };
      }),
    });
    await t.pageStarted(page);
    const first = await page.evaluate(() => window.firstTitle);
    t.check(first && !first.coreFirst, 'the title was not drawn from the browser\'s decoding before the core ran');
    const early = t.difference(Buffer.from(first.pixels, 'base64'), await t.pngPixels(page, frames['title.png']));
    t.check(early.count === 0, `the title as the browser decodes it: ${early.count} pixels differ from the desktop's, the first at ${early.where}`);
    t.check(await page.title() === 'Morvane', `the page's title is "${await page.title()}"`);
    const icon = await page.getAttribute('link[rel="icon"]', 'href');
    const ico = fs.readFileSync(path.join(t.sourceDir, 'assets', 'icon.ico')).toString('base64');
    t.check(icon === `data:image/x-icon;base64,${ico}`, "the page's icon is not the game's icon");
    await sameAsDesktop(page, frames['title.png'], 'the title picture');
    await page.context().close();
  },

  async 'crisp at 1, 1.5, 2 and 3 device pixels a CSS pixel'({ browser, address }) {
    for (const ratio of [1, 1.5, 2, 3]) {
      const page = await t.openPage(browser, address, { context: { deviceScaleFactor: ratio } });
      await t.pageStarted(page);
      const scale = Math.floor(ratio);
      const title = await t.canvasPixels(page);
      const box = await page.locator('#play').boundingBox();
      const shot = path.join(t.work, `shot-${ratio}.png`);
      await page.screenshot({ path: shot, scale: 'device' });
      const device = await t.pngPixels(page, shot);
      const width = device.width;
      const x0 = Math.round(box.x * ratio), y0 = Math.round(box.y * ratio);
      t.check(Math.abs(box.width * ratio - 524 * scale) < 0.01,
              `at ${ratio}: the play area is ${box.width * ratio} device pixels wide, not ${524 * scale}`);
      let wrong = 0, first = '';
      for (let y = 0; y < 254 * scale; ++y)
        for (let x = 0; x < 524 * scale; ++x) {
          const d = ((y0 + y) * width + x0 + x) * 4;
          const g = (Math.floor(y / scale) * 524 + Math.floor(x / scale)) * 4;
          if (device[d] !== title[g] || device[d + 1] !== title[g + 1] || device[d + 2] !== title[g + 2]) {
            if (!wrong)
              first = `(${x}, ${y})`;
            ++wrong;
          }
        }
      t.check(!wrong, `at ${ratio}: ${wrong} device pixels are not their game pixel's ${scale} x ${scale} block, the first at ${first}`);
      // Around the play area, the panel's black (the space a fractional ratio leaves).
      if (ratio === 1.5) {
        const d = ((y0 - 2) * width + x0 - 2) * 4;
        t.check(device[d] === 0 && device[d + 1] === 0 && device[d + 2] === 0,
                `at 1.5: not black beside the play area`);
      }
      await page.context().close();
    }
  },

  async 'played with real clicks and keys, up to a kill'({ browser, address }) {
    const page = await pageOnClock(browser, address);
    await t.pageStarted(page);
    // Once loaded, the page plays with no network and asks for nothing more.
    await page.context().setOffline(true);
    const asked = [];
    page.on('request', (request) => asked.push(request.url()));
    const aim = page.locator('#aim');
    // Before "Iniciar": "DISPARAR" takes no click and Space fires nothing.
    t.check(await page.locator('#fire').isDisabled(), '"DISPARAR" is enabled before "Iniciar"');
    await page.click('#fire', { force: true });
    await page.keyboard.press('Space');
    await page.clock.runFor(10 * kTick);
    await sameAsDesktop(page, frames['title.png'], 'before "Iniciar"');

    await page.keyboard.press('End');
    t.check(await aim.inputValue() === '500', `End put the aim at ${await aim.inputValue()}`);
    await page.keyboard.press('Home');
    t.check(await aim.inputValue() === '0', `Home put the aim at ${await aim.inputValue()}`);
    // A held key repeats.
    for (let i = 0; i < 25; ++i)
      await page.keyboard.down('ArrowRight');
    await page.keyboard.up('ArrowRight');
    t.check(await aim.inputValue() === '250', `25 Right steps put the aim at ${await aim.inputValue()}`);

    await page.click('#start');
    await page.clock.runFor(166 * kTick);
    t.check(await page.locator('#fire').isEnabled(), '"DISPARAR" is not enabled after "Iniciar"');
    await page.keyboard.press('Space');
    await page.clock.runFor(7 * kTick);
    await sameAsDesktop(page, frames['kill.png'], 'the kill, with 019 01 01 on the head-up line');
    await page.clock.runFor(5 * kTick);
    await sameAsDesktop(page, frames['wreck.png'], 'the explosion five ticks on');
    t.check(!page.thrown.length, `the page threw: ${page.thrown.join('; ')}`);
    t.check(!asked.length, `the page asked for more once loaded: ${asked.join(', ')}`);
    await page.context().close();
  },

  async 'the sounds: made once, a sound again restarts, different sounds overlap'({ browser, address }) {
    // Every buffer made and every start and stop, in order; the context held so
    // that no sound ends by itself while the test looks.
    const page = await pageOnClock(browser, address, {
      watch: () => {
        window.heard = [];
        const RealBuffer = window.AudioBuffer;
        window.AudioBuffer = class extends RealBuffer {
          constructor(options) {
            super(options);
            window.heard.push(`buffer ${options.length}@${options.sampleRate}`);
          }
        };
        const name = (node) => `${node.buffer.length}`;
        const start = AudioBufferSourceNode.prototype.start;
        AudioBufferSourceNode.prototype.start = function (...args) {
          window.heard.push(`start ${name(this)}`);
          return start.apply(this, args);
        };
        const stop = AudioBufferSourceNode.prototype.stop;
        AudioBufferSourceNode.prototype.stop = function (...args) {
          window.heard.push(`stop ${name(this)}`);
          return stop.apply(this, args);
        };
        // Said to run, never run.
        AudioContext.prototype.resume = () => Promise.resolve();
        Object.defineProperty(BaseAudioContext.prototype, 'state', { get: () => 'running' });
        const Real = window.AudioContext;
        window.AudioContext = class extends Real {
          constructor(options) {
            super(options);
            window.heard.push(`context ${options.latencyHint}`);
          }
        };
      },
    });
    await t.pageStarted(page);
    const heard = () => page.evaluate(() => window.heard.splice(0));
    const made = await heard();
    t.check(made.join(', ') === 'buffer 8083@11025, buffer 3862@10000, buffer 10641@11025, ' +
            'buffer 11904@11025, buffer 3450@11025, buffer 25338@11025, context interactive',
            `made at load: ${made.join(', ')}`);
    await page.keyboard.press('Home');
    for (let i = 0; i < 25; ++i)
      await page.keyboard.press('ArrowRight');
    await page.click('#start');
    await page.clock.runFor(166 * kTick);
    await page.click('#fire');
    await page.clock.runFor(7 * kTick);
    // The shot, then the hit and the explosion over it.
    let played = (await heard()).join(', ');
    t.check(played === 'start 8083, start 3862, start 25338', `a kill played: ${played}`);
    await page.click('#fire');
    await page.clock.runFor(7 * kTick);
    played = (await heard()).join(', ');
    // It strikes the wreck: the hit, still playing too, restarts as well.
    t.check(played === 'stop 8083, start 8083, stop 3862, start 3862', `a second shot played: ${played}`);
    await page.context().close();
  },

  async 'the timer rests on the title screen, merges late ticks, makes none up'({ browser, address }) {
    const page = await pageOnClock(browser, address);
    await t.pageStarted(page);
    await page.clock.runFor(5000);
    const resting = await page.evaluate(() => window.timersSet);
    t.check(resting <= 1, `the title screen set ${resting} timers in 5 s`);
    await page.click('#start');
    await page.clock.runFor(50 * kTick);
    await sameAsDesktop(page, lateFrames['before.png'], 'fifty ticks after "Iniciar"');
    // The page held up for ten ticks' time: one tick comes, not ten.
    await page.clock.fastForward(10 * kTick);
    await sameAsDesktop(page, lateFrames['late.png'], 'after ten ticks late');
    await page.clock.runFor(kTick);
    await sameAsDesktop(page, lateFrames['next.png'], 'the tick after');
    await page.context().close();
  },
});
