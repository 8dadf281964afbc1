#!/usr/bin/env node
// Writes OUTPUT, a script that defines kOwnTexts: for each of the desktop's
// translations, every English text of ours against its translation, so that the
// page says what the desktop says.
// usage: texts.js OUTPUT LANGUAGE=FILE.ts...
'use strict';
const fs = require('fs');

const [output, ...files] = process.argv.slice(2);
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
const script = '// Made from the desktop\'s translations (base/translations) at build time.\n' +
  `const kOwnTexts = ${JSON.stringify(texts)};\n`;
if (!fs.existsSync(output) || fs.readFileSync(output, 'utf8') !== script)
  fs.writeFileSync(output, script);
