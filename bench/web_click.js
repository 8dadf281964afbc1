// Driven by bench/web_click.sh: clicks "DISPARAR" on the page and the button of a
// minimal page that starts the same shot's buffer in its click handler (Web
// Audio's floor in this browser), alternating, 2 s apart, and prints for each
// click the page and the recording's time (REC_FILE's length) just before it.
// usage: node web_click.js MINIMAL_PAGE_FOLDER CLICKS
'use strict';
const fs = require('fs');
const path = require('path');

const root = path.resolve(__dirname, '..');
const { chromium } = require(require.resolve('playwright-core', { paths: [root] }));
const { serve } = require(path.join(root, 'build-web', 'serve.js'));
const [minimalDir, clicksArg] = process.argv.slice(2);
const clicks = Number(clicksArg || 20);
const recTime = () => (fs.statSync(process.env.REC_FILE).size - 44) / 88200;
const pause = (ms) => new Promise((done) => setTimeout(done, ms));

(async () => {
  const ours = await serve(path.join(root, 'build-web', 'page'));
  const minimal = await serve(minimalDir);
  const browser = await chromium.launch({ executablePath: '/usr/bin/chromium', ignoreDefaultArgs: ['--mute-audio'] });
  try {
    const game = await (await browser.newContext()).newPage();
    // The page's context, kept for its latencies.
    await game.addInitScript(() => {
      const Real = window.AudioContext;
      window.AudioContext = class extends Real {
        constructor(options) {
          super(options);
          window.morvaneLatency = () =>
            `base=${(this.baseLatency * 1000).toFixed(1)}ms output=${(this.outputLatency * 1000).toFixed(1)}ms`;
        }
      };
    });
    await game.goto(ours.address);
    await game.waitForFunction(() => window.morvaneState === 'running');
    const floor = await (await browser.newContext()).newPage();
    await floor.goto(minimal.address);
    await floor.waitForFunction(() => window.ready === true);
    // Each page's first click wakes its sound; not measured.
    await game.click('#start');
    await floor.click('#play');
    await pause(2000);
    for (const [name, page] of [['page', game], ['minimal', floor]]) {
      const latency = await page.evaluate(() => window.morvaneLatency ? window.morvaneLatency() : null);
      process.stdout.write(`latency ${name} ${latency}\n`);
    }
    for (let i = 0; i < clicks; ++i)
      for (const [name, page] of i % 2 ? [['minimal', floor], ['page', game]] : [['page', game], ['minimal', floor]]) {
        if (name === 'page')
          await page.click('#start'); // a full stock, so each click is a shot
        const box = await page.locator(name === 'page' ? '#fire' : '#play').boundingBox();
        await page.mouse.move(box.x + box.width / 2, box.y + box.height / 2);
        const at = recTime();
        await page.mouse.down();
        await page.mouse.up();
        process.stdout.write(`click ${name} ${at}\n`);
        await pause(2000);
      }
  } finally {
    await browser.close();
    await ours.close();
    await minimal.close();
  }
})();
