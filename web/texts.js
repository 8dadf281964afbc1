#!/usr/bin/env node
// Writes OUTPUT, a script that defines kPageTexts, the page's own lines
// (PAGE_TEXTS), and kOwnTexts: for each of the desktop's translations, every
// English text of ours against its translation, so that the page says what the
// desktop says. Writes HTML_OUT from HTML_IN with the line for a script that did
// not load in each language (in place of __SCRIPT_MISSING__).
// usage: texts.js OUTPUT PAGE_TEXTS HTML_IN HTML_OUT LANGUAGE=FILE.ts...
'use strict';
const fs = require('fs');
const vm = require('vm');

const [output, pageTextsFile, htmlIn, htmlOut, ...files] = process.argv.slice(2);
const entities = { quot: '"', apos: "'", lt: '<', gt: '>', amp: '&' };
const decode = (text) => text.replace(/&(quot|apos|lt|gt|amp);/g, (_, name) => entities[name]);
const texts = {};
for (const item of files) {
  const [language, path] = item.split('=');
  const ts = fs.readFileSync(path, 'utf8');
  const table = {};
  for (const [, source, translation] of
    ts.matchAll(/<source>([^<]*)<\/source>\s*<translation>([^<]*)<\/translation>/g))
    table[decode(source)] = decode(translation);
  if (Object.keys(table).length === 0)
    throw new Error(`${path}: no translated texts`);
  texts[language] = table;
}
const sandbox = {};
vm.runInNewContext(fs.readFileSync(pageTextsFile, 'utf8'), sandbox);
const pageTexts = sandbox.kPageTexts;
for (const [language, table] of Object.entries(texts))
  for (const source of Object.values(pageTexts))
    if (!(source in table))
      throw new Error(`${language}: no translation of the page's "${source}"`);

function writeIfChanged(path, text) {
  if (!fs.existsSync(path) || fs.readFileSync(path, 'utf8') !== text)
    fs.writeFileSync(path, text);
}
writeIfChanged(output, '// Made from web/page_texts.js and the desktop\'s translations (base/translations) at build time.\n' +
  `const kPageTexts = ${JSON.stringify(pageTexts)};\n` +
  `const kOwnTexts = ${JSON.stringify(texts)};\n`);
const missing = { en: pageTexts.scriptMissing };
for (const [language, table] of Object.entries(texts))
  missing[language] = table[pageTexts.scriptMissing];
const html = fs.readFileSync(htmlIn, 'utf8');
if (!html.includes('__SCRIPT_MISSING__'))
  throw new Error(`${htmlIn}: no __SCRIPT_MISSING__`);
writeIfChanged(htmlOut, html.replace('__SCRIPT_MISSING__', JSON.stringify(missing)));
