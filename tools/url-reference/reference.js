#!/usr/bin/env node
// Writes the expectations for the URL corpus as Node's URL (the WHATWG reference here) sees them.
// Usage: node reference.js corpus.jsonl > expectations.jsonl
// Each corpus line is {"input": text, "base": text or null}; each output line repeats them and
// adds either the URL's parts or "failure": true.
'use strict';

const fs = require('fs');

const FIELDS = ['href', 'origin', 'protocol', 'username', 'password', 'hostname', 'port', 'pathname', 'search', 'hash'];

function expectation({ input, base }) {
  const out = { input, base };
  let url;
  try {
    url = base === null ? new URL(input) : new URL(input, base);
  } catch {
    out.failure = true;
    return out;
  }
  for (const field of FIELDS) out[field] = url[field];
  return out;
}

const corpusPath = process.argv[2];
if (!corpusPath) {
  process.stderr.write('usage: reference.js corpus.jsonl\n');
  process.exit(2);
}
const lines = fs.readFileSync(corpusPath, 'utf8').split('\n').filter((line) => line.length > 0);
const output = lines.map((line) => JSON.stringify(expectation(JSON.parse(line)))).join('\n');
process.stdout.write(output + '\n');
