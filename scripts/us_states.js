#!/usr/bin/env node
// Writes the state outlines of the web page's base map: us-atlas's
// states-10m.json (US Census Bureau cartographic boundaries, 2017, public
// domain; latitude and longitude, not projected) as GeoJSON through
// topojson-client, positions rounded to 1e-5 degree (about a metre).
//   node scripts/us_states.js build/npm/node_modules > data/us-states.geojson
'use strict';
const path = require('path');
const fs = require('fs');

if (process.argv.length !== 3) {
  process.stderr.write('usage: us_states.js NODE_MODULES > us-states.geojson\n');
  process.exit(2);
}
const modules = process.argv[2];
const topojson = require(path.resolve(modules, 'topojson-client'));
const topology =
    JSON.parse(fs.readFileSync(path.join(modules, 'us-atlas', 'states-10m.json'), 'utf8'));

const round = (value) => Math.round(value * 1e5) / 1e5;
const roundPositions = (item) =>
    typeof item[0] === 'number' ? [round(item[0]), round(item[1])] : item.map(roundPositions);

const states = topojson.feature(topology, topology.objects.states);
const features = states.features
    .map((state) => ({
      type: 'Feature',
      properties: {name: state.properties.name},
      geometry: {type: state.geometry.type, coordinates: roundPositions(state.geometry.coordinates)},
    }))
    .sort((a, b) => a.properties.name.localeCompare(b.properties.name, 'en'));

// One state a line: small diffs when the source changes.
process.stdout.write('{"type":"FeatureCollection","features":[\n' +
    features.map((feature) => JSON.stringify(feature)).join(',\n') + '\n]}\n');
