// What the browser tests share: the page served on 127.0.0.1, Debian's Chromium
// through playwright-core, the canvas's pixels, and the desktop replay tool's
// frames to hold them against.
//
// Each test is `node TEST.js BUILD_DIR WEB_DIR SOURCE_DIR`: the desktop build
// (morvane-replay), the web build (its page/, or the folder MORVANE_WEB_PAGE
// names, as the stand-in check does) and the sources.
'use strict';
const { execFileSync } = require('child_process');
const fs = require('fs');
const os = require('os');
const path = require('path');

const [buildDir, webDir, sourceDir] = process.argv.slice(2);
if (!buildDir || !webDir || !sourceDir) {
  process.stderr.write('usage: node TEST.js BUILD_DIR WEB_DIR SOURCE_DIR\n');
  process.exit(2);
}
const { chromium } = require(require.resolve('playwright-core', { paths: [sourceDir] }));
const { serve } = require(path.join(webDir, 'serve.js'));
const pageDir = process.env.MORVANE_WEB_PAGE || path.join(webDir, 'page');
const work = fs.mkdtempSync(path.join(os.tmpdir(), 'morvane-web.'));

function note(text) {
  process.stdout.write(`-- ${text}\n`);
}

class Failure extends Error {}
function check(condition, text) {
  if (!condition)
    throw new Failure(text);
}

// Runs the named cases one after another with one browser and one server; the
// first failure fails the test. Everything started here ends with it.
async function runCases(cases, { launch = {}, refuse } = {}) {
  const server = await serve(pageDir, { refuse });
  const browser = await chromium.launch({
    executablePath: process.env.MORVANE_CHROMIUM || '/usr/bin/chromium',
    ...launch,
  });
  let status = 0;
  try {
    for (const [name, body] of Object.entries(cases)) {
      note(name);
      await body({ browser, address: server.address });
    }
    process.stdout.write('PASS\n');
  } catch (error) {
    process.stderr.write(`FAIL: ${error instanceof Failure ? error.message : error.stack}\n`);
    status = 1;
  } finally {
    await browser.close();
    await server.close();
    fs.rmSync(work, { recursive: true, force: true });
  }
  process.exitCode = status;
}

// A new page of its own (a context of its own), with what it throws kept.
async function openPage(browser, address, { query = '', context = {}, before } = {}) {
  const ctx = await browser.newContext({ viewport: { width: 640, height: 420 }, ...context });
  const page = await ctx.newPage();
  page.thrown = [];
  // Pixels leave the page as base64: an array of numbers that size takes seconds.
  await page.addInitScript(() => {
    window.morvaneTestBase64 = (bytes) => {
      let text = '';
      for (let i = 0; i < bytes.length; i += 0x8000)
        text += String.fromCharCode.apply(null, bytes.subarray(i, i + 0x8000));
      return btoa(text);
    };
  });
  page.on('pageerror', (error) => page.thrown.push(error.message));
  if (before)
    await before(page);
  await page.goto(address + query);
  // Asked through the DevTools protocol itself: playwright's own evaluation counts
  // as a user's gesture, and one while the page loads would let its sound start
  // before any click.
  const session = await ctx.newCDPSession(page);
  for (let waited = 0; ; waited += 20) {
    const { result } = await session.send('Runtime.evaluate', { expression: 'window.morvaneState' });
    if (result.value !== undefined && result.value !== 'loading')
      break;
    check(waited < 30000, 'the page is still loading after 30 s');
    await new Promise((done) => setTimeout(done, 20));
  }
  await session.detach();
  return page;
}

async function pageStarted(page) {
  const state = await page.evaluate(() => [window.morvaneState, document.getElementById('line').textContent]);
  check(state[0] === 'running', `the page did not start: ${state[1] || state[0]}`);
  check(!page.thrown.length, `the page threw: ${page.thrown.join('; ')}`);
}

// The canvas's pixels, RGBA.
async function canvasPixels(page) {
  return Buffer.from(await page.evaluate(() => {
    const canvas = document.getElementById('play');
    const data = canvas.getContext('2d').getImageData(0, 0, canvas.width, canvas.height).data;
    return window.morvaneTestBase64(data);
  }), 'base64');
}

// A PNG's pixels, RGBA, decoded by the browser; `width` says its width.
async function pngPixels(page, file) {
  const url = `data:image/png;base64,${fs.readFileSync(file).toString('base64')}`;
  const [width, data] = await page.evaluate(async (source) => {
    const image = new Image();
    image.src = source;
    await image.decode();
    const canvas = new OffscreenCanvas(image.width, image.height);
    const context = canvas.getContext('2d');
    context.drawImage(image, 0, 0);
    return [image.width, window.morvaneTestBase64(context.getImageData(0, 0, image.width, image.height).data)];
  }, url);
  const pixels = Buffer.from(data, 'base64');
  pixels.width = width;
  return pixels;
}

// How many pixels differ between two RGBA pictures of the play area's size, and
// the first that does.
function difference(a, b) {
  let count = 0, first = -1;
  for (let i = 0; i < Math.min(a.length, b.length); i += 4)
    if (a[i] !== b[i] || a[i + 1] !== b[i + 1] || a[i + 2] !== b[i + 2]) {
      if (first < 0)
        first = i / 4;
      ++count;
    }
  if (a.length !== b.length)
    count += Math.abs(a.length - b.length) / 4;
  return { count, where: first < 0 ? '' : `(${first % 524}, ${Math.floor(first / 524)})` };
}

// The desktop's frames for a script: morvane-replay runs it, a frame written at
// each `frame NAME`; returns the files by NAME.
function desktopFrames(script) {
  const names = [...script.matchAll(/^frame (\S+)$/gm)].map((m) => m[1]);
  const text = script.replace(/^frame (\S+)$/gm, (_, name) => `frame ${path.join(work, name)}`);
  execFileSync(path.join(buildDir, 'morvane-replay'), { input: text, env: { ...process.env, QT_QPA_PLATFORM: 'offscreen' } });
  return Object.fromEntries(names.map((name) => [name, path.join(work, name)]));
}

module.exports = {
  buildDir, webDir, sourceDir, pageDir, work,
  note, check, runCases, openPage, pageStarted, canvasPixels, pngPixels, difference, desktopFrames,
};
