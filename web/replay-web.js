#!/usr/bin/env node
// morvane-replay-web: runs a replay script (standard input, the language of
// morvane-replay: start, fire, aim N, tick [N], frame FILE) in the page, in
// Chromium, and prints what morvane-replay prints. The page is this folder's
// page/, or the folder MORVANE_WEB_PAGE names; Chromium is /usr/bin/chromium, or
// MORVANE_CHROMIUM.
'use strict';
const fs = require('fs');
const path = require('path');

const kSourceDir = '@PROJECT_SOURCE_DIR@';
const kName = 'morvane-replay-web';

function requirePlaywright() {
  try {
    return require(require.resolve('playwright-core', { paths: [__dirname, kSourceDir] }));
  } catch (error) {
    process.stderr.write(`${kName}: playwright-core is missing: run "npm ci" in ${kSourceDir}\n`);
    process.exit(1);
  }
}

// The commands, each checked as morvane-replay checks it.
function parse(text) {
  const commands = [];
  const lines = text.split('\n');
  if (lines[lines.length - 1] === '')
    lines.pop();
  const number = (word) => (/^[+-]?\d+$/.test(word) ? Number(word) : null);
  lines.forEach((raw, index) => {
    const line = raw.replace(/\r$/, '');
    const trimmed = line.trim();
    if (!trimmed || trimmed.startsWith('#'))
      return;
    const words = trimmed.split(' ').filter((w) => w);
    const [command] = words;
    const bad = (why) => commands.push({ bad: why, lineNo: index + 1, line });
    if (command === 'start' && words.length === 1) {
      commands.push({ command });
    } else if (command === 'fire' && words.length === 1) {
      commands.push({ command });
    } else if (command === 'aim' && words.length === 2) {
      const position = number(words[1]);
      if (position === null || position < 0 || position > 500)
        bad('aim takes a position from 0 to 500');
      else
        commands.push({ command, position });
    } else if (command === 'tick' && words.length <= 2) {
      const count = words.length === 2 ? number(words[1]) : 1;
      if (count === null || count < 1)
        bad('tick takes a positive count');
      else
        commands.push({ command, count });
    } else if (command === 'frame' && words.length === 2) {
      commands.push({ command, file: words[1], lineNo: index + 1, line });
    } else {
      bad('unknown or malformed command');
    }
  });
  return commands;
}

async function main() {
  const commands = parse(fs.readFileSync(0, 'utf8'));
  const { chromium } = requirePlaywright();
  const { serve } = require('./serve.js');
  const folder = process.env.MORVANE_WEB_PAGE || path.join(__dirname, 'page');
  const server = await serve(folder);
  const browser = await chromium.launch({
    executablePath: process.env.MORVANE_CHROMIUM || '/usr/bin/chromium',
  });
  let status = 0;
  const out = [];
  const flush = () => {
    if (out.length)
      fs.writeSync(1, out.splice(0).join('\n') + '\n');
  };
  try {
    const page = await browser.newPage();
    const thrown = [];
    page.on('pageerror', (error) => thrown.push(error.message));
    await page.goto(`${server.address}?replay`);
    await page.waitForFunction(() => window.morvaneState !== 'loading', null, { timeout: 30000 });
    const state = await page.evaluate(() => [window.morvaneState, document.getElementById('line').textContent]);
    if (state[0] !== 'running' || thrown.length)
      throw new Error(`the page did not start: ${state[1] || thrown.join('; ') || state[0]}`);
    for (const c of commands) {
      if (c.bad) {
        flush();
        process.stderr.write(`${kName}: line ${c.lineNo}: ${c.bad}: "${c.line}"\n`);
        status = 2;
        break;
      }
      if (c.command === 'start') {
        await page.click('#start');
        await page.evaluate(() => window.morvaneReplay.sounds());
      } else if (c.command === 'fire') {
        // A real click, on a disabled button too, which takes none.
        await page.click('#fire', { force: true });
        out.push(`fire sounds=${await page.evaluate(() => window.morvaneReplay.sounds())}`);
      } else if (c.command === 'aim') {
        await page.$eval('#aim', (aim, position) => {
          aim.value = String(position);
          aim.dispatchEvent(new Event('input', { bubbles: true }));
        }, c.position);
      } else if (c.command === 'tick') {
        out.push(...await page.evaluate((count) => window.morvaneReplay.ticks(count), c.count));
        flush();
      } else if (c.command === 'frame') {
        const url = await page.evaluate(() => window.morvaneReplay.frame());
        try {
          fs.writeFileSync(c.file, Buffer.from(url.slice(url.indexOf(',') + 1), 'base64'));
        } catch (error) {
          flush();
          process.stderr.write(`${kName}: line ${c.lineNo}: cannot write the frame: "${c.line}"\n`);
          status = 2;
          break;
        }
      }
      if (thrown.length)
        throw new Error(`the page threw: ${thrown.join('; ')}`);
    }
    flush();
  } catch (error) {
    flush();
    process.stderr.write(`${kName}: ${error.message}\n`);
    status = 1;
  } finally {
    await browser.close();
    await server.close();
  }
  process.exitCode = status;
}

main();
