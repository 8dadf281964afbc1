// The page as assistive technology reads it, from Chromium's accessibility tree
// (DevTools protocol): real buttons and a real slider named as on the desktop,
// the play area, the keys described; the live region saying the desktop's texts
// for the counts and the aim; every control reached with Tab and used from the
// keyboard alone.
'use strict';
const t = require('./browser.js');

const kTick = 60;

async function tree(page) {
  const session = await page.context().newCDPSession(page);
  const { nodes } = await session.send('Accessibility.getFullAXTree');
  await session.detach();
  const value = (v) => (v && 'value' in v ? v.value : undefined);
  return nodes.filter((n) => !n.ignored).map((n) => ({
    role: value(n.role),
    name: value(n.name),
    description: value(n.description),
    value: value(n.value),
    properties: Object.fromEntries((n.properties || []).map((p) => [p.name, value(p.value)])),
    children: n.childIds || [],
    id: n.nodeId,
  }));
}

function one(nodes, role, name) {
  const found = nodes.filter((n) => n.role === role && (name === undefined || n.name === name));
  t.check(found.length === 1,
          `${found.length} nodes of role ${role}${name === undefined ? '' : ` named "${name}"`}; the tree has: ` +
          nodes.filter((n) => n.name).map((n) => `${n.role} "${n.name}"`).join(', '));
  return found[0];
}

// The live region's text, as the tree holds it.
function liveText(nodes) {
  const region = one(nodes, 'status');
  t.check(region.properties.live === 'polite', `the status region is live "${region.properties.live}"`);
  const byId = new Map(nodes.map((n) => [n.id, n]));
  const texts = [];
  const walk = (n) => {
    if (n.role === 'StaticText')
      texts.push(n.name);
    n.children.forEach((id) => byId.has(id) && walk(byId.get(id)));
  };
  walk(region);
  return texts.join('');
}

async function waitSaid(page, text) {
  let said = '';
  for (let i = 0; i < 50; ++i) {
    said = liveText(await tree(page));
    if (said === text)
      return;
    await page.waitForTimeout(20);
  }
  t.check(false, `the live region says "${said}", not "${text}"`);
}

// The desktop's texts in each language its translations have, English otherwise.
const kLanguages = {
  'en-GB': {
    start: 'Starts a new game', fire: 'Fires a shell from the cannon', aim: 'Aim',
    aimMoves: 'Moves the cannon to the left and to the right', area: 'Play area',
    keys: /^Keys: Left and Right move the cannon, Home and End take it to either end,/,
    counts: (a, t, k) => `Shells ${a}, tanks ${t}, destroyed ${k}`, aimAt: (p) => `Aim ${p}`,
  },
  'pt-BR': {
    start: 'Começa um novo jogo', fire: 'Dispara um tiro do canhão', aim: 'Mira',
    aimMoves: 'Move o canhão para a esquerda e para a direita', area: 'Área de jogo',
    keys: /^Teclas: Esquerda e Direita movem o canhão, Home e End o levam aos extremos,/,
    counts: (a, t, k) => `Munições ${a}, tanques ${t}, destruídos ${k}`, aimAt: (p) => `Mira ${p}`,
  },
  'pt-PT': {
    start: 'Começa um jogo novo', fire: 'Dispara um tiro do canhão', aim: 'Mira',
    aimMoves: 'Move o canhão para a esquerda e para a direita', area: 'Área de jogo',
    keys: /^Teclas: Esquerda e Direita movem o canhão, Home e End levam-no aos extremos,/,
    counts: (a, t, k) => `Munições ${a}, tanques ${t}, destruídos ${k}`, aimAt: (p) => `Mira ${p}`,
  },
};

const cases = {};
for (const [locale, w] of Object.entries(kLanguages)) {
  cases[`the controls, named and described as on the desktop (${locale})`] = async ({ browser, address }) => {
    const page = await t.openPage(browser, address, { context: { locale } });
    await t.pageStarted(page);
    const nodes = await tree(page);
    const start = one(nodes, 'button', 'Iniciar');
    t.check(start.description === w.start, `"Iniciar" is described as "${start.description}"`);
    const fire = one(nodes, 'button', 'DISPARAR');
    t.check(fire.properties.disabled === true, '"DISPARAR" is not disabled before "Iniciar"');
    t.check(fire.description === w.fire, `"DISPARAR" is described as "${fire.description}"`);
    const aim = one(nodes, 'slider', w.aim);
    t.check(aim.value === 245 || aim.value === '245', `the aim is at ${aim.value}`);
    t.check(aim.properties.valuemin === 0 && aim.properties.valuemax === 500,
            `the aim runs from ${aim.properties.valuemin} to ${aim.properties.valuemax}`);
    t.check(aim.description === w.aimMoves, `the aim is described as "${aim.description}"`);
    one(nodes, 'image', w.area);
    const main = one(nodes, 'main', 'Morvane');
    t.check(w.keys.test(main.description || ''), `the keys are not described: "${main.description}"`);
    await page.context().close();
  };

  cases[`the counts and the aim said through the live region (${locale})`] = async ({ browser, address }) => {
    const page = await t.openPage(browser, address, {
      context: { locale },
      before: async (p) => {
        await p.clock.install({ time: 0 });
        await p.clock.pauseAt(1000);
      },
    });
    await t.pageStarted(page);
    await page.click('#start');
    await page.clock.runFor(2 * kTick);
    await waitSaid(page, w.counts('015', '01', '00'));
    const nodes = await tree(page);
    const area = one(nodes, 'image', w.area);
    t.check(area.description === w.counts('015', '01', '00'),
            `the play area is described as "${area.description}"`);
    await page.keyboard.press('End');
    await waitSaid(page, w.aimAt(500));
    await page.keyboard.press('Space');
    await page.clock.runFor(kTick);
    await waitSaid(page, w.counts('014', '01', '00'));
    await page.context().close();
  };
}

t.runCases({
  ...cases,

  async 'every control reached with Tab and used from the keyboard'({ browser, address }) {
    const page = await t.openPage(browser, address, {
      context: { locale: 'en-GB' },
      before: async (p) => {
        await p.clock.install({ time: 0 });
        await p.clock.pauseAt(1000);
      },
    });
    await t.pageStarted(page);
    const focused = () => page.evaluate(() => document.activeElement && document.activeElement.id);
    await page.keyboard.press('Tab');
    t.check(await focused() === 'start', `Tab first reaches "${await focused()}", not "Iniciar"`);
    await page.keyboard.press('Enter');
    await page.clock.runFor(2 * kTick);
    t.check(await page.locator('#fire').isEnabled(), 'Enter on "Iniciar" started no game');
    await page.keyboard.press('Tab');
    t.check(await focused() === 'aim', `the second Tab reaches "${await focused()}", not the aim`);
    await page.keyboard.press('ArrowLeft');
    t.check(await page.locator('#aim').inputValue() === '235', 'Left on the slider did not move the aim by 10');
    await page.keyboard.press('Tab');
    t.check(await focused() === 'fire', `the third Tab reaches "${await focused()}", not "DISPARAR"`);
    await page.keyboard.press('Enter');
    await page.clock.runFor(kTick);
    await waitSaid(page, 'Shells 014, tanks 01, destroyed 00');
    // F2 and Ctrl+N start again, wherever the focus is.
    await page.clock.runFor(7 * kTick);
    await page.keyboard.press('F2');
    await page.clock.runFor(2 * kTick);
    await waitSaid(page, 'Shells 015, tanks 01, destroyed 00');
    await page.keyboard.press('Space');
    await page.clock.runFor(kTick);
    await waitSaid(page, 'Shells 014, tanks 01, destroyed 00');
    await page.clock.runFor(7 * kTick);
    await page.keyboard.press('Control+KeyN');
    await page.clock.runFor(2 * kTick);
    await waitSaid(page, 'Shells 015, tanks 01, destroyed 00');
    await page.context().close();
  },
});
