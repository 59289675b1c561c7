// KALDERUN's page: the answers of `kalderun locate`, `cells` and `pattern`
// on an offline map. Every answer comes from the program's API on the same
// address; the page computes nothing that the program answers, it only
// draws what it is given. No outside address, no inline script or style.
'use strict';

(function () {
  const kMetresPerUnit = {nm: 1852, sm: 1609.344, km: 1000};
  const kUnitLabel = {nm: 'NM', sm: 'SM', km: 'km'};
  // Zoom levels from which a layer is drawn, and its labels.
  const kChartLabelZoom = 5;
  const kGridZoom = 7;
  const kGridLabelZoom = 9;
  const kStationLabelZoom = 8;
  const kAirportZoom = 9;
  const kAirportLabelZoom = 11;

  // What the page shows, for a person and for the browser tests.
  const page = {
    map: null,
    layers: {},
    state: {locate: null, cells: null, pattern: null},
    busy: 0,
  };
  window.kalderunPage = page;

  const $ = (id) => document.getElementById(id);

  // An element with its text; children may be elements or texts. Texts are
  // never parsed as HTML: names come from the data files.
  function el(tag, className, ...children) {
    const node = document.createElement(tag);
    if (className) node.className = className;
    for (const child of children) {
      if (child === null || child === undefined) continue;
      node.append(child instanceof Node ? child : String(child));
    }
    return node;
  }

  // A tooltip's content as an element: Leaflet writes a string as HTML.
  function tip(text) {
    return el('span', null, text);
  }

  function table(className, head, rows) {
    const t = el('table', className);
    if (head) {
      const tr = el('tr', null);
      for (const h of head) tr.append(el('th', null, h));
      t.append(el('thead', null, tr));
    }
    const body = el('tbody', null);
    for (const row of rows) body.append(row);
    t.append(body);
    return t;
  }

  function tableRow(cells, className) {
    const tr = el('tr', className || null);
    for (const c of cells) tr.append(el('td', null, c));
    return tr;
  }

  // --- The API ---------------------------------------------------------

  // A query of the command's options without their dashes; a flag that is
  // set (true) goes as the name alone with an empty value (quarters=).
  function apiUrl(path, params) {
    const query = new URLSearchParams();
    for (const [key, value] of Object.entries(params)) {
      if (value === null || value === undefined || value === '' || value === false) continue;
      query.append(key, value === true ? '' : String(value));
    }
    const text = query.toString();
    return text ? path + '?' + text : path;
  }

  class ApiError extends Error {}

  // The reason a failed request gives: the API's text, or the error of a
  // JSON failure record.
  function reasonOf(text, status) {
    const trimmed = text.trim();
    try {
      const parsed = JSON.parse(trimmed);
      if (parsed && typeof parsed.error === 'string') return parsed.error;
    } catch (ignored) {
      // Not JSON: the text is the reason.
    }
    return trimmed || 'the server answered ' + status;
  }

  async function fetchText(url, options) {
    page.busy += 1;
    try {
      let response;
      try {
        response = await fetch(url, options);
      } catch (failure) {
        throw new ApiError('the server cannot be reached (' + failure.message + ')');
      }
      const text = await response.text();
      if (!response.ok) throw new ApiError(reasonOf(text, response.status));
      return text;
    } finally {
      page.busy -= 1;
    }
  }

  async function fetchJson(url, options) {
    return JSON.parse(await fetchText(url, options));
  }

  // JSON Lines: one record a line.
  async function fetchJsonLines(url, options) {
    const text = await fetchText(url, options);
    return text.split('\n').filter((line) => line.trim() !== '').map((line) => JSON.parse(line));
  }

  // The answer `fetching` brings; a failure, or an answer that is an error,
  // first takes the earlier answer away with `clear`: a result left beside
  // the reason would read as the answer to what was asked.
  async function replacing(fetching, clear) {
    try {
      const answer = await fetching;
      if (answer.error) throw new ApiError(answer.error);
      return answer;
    } catch (failure) {
      clear();
      throw failure;
    }
  }

  function showMessage(text) {
    const box = $('message');
    box.textContent = text;
    box.hidden = false;
  }

  function clearMessage() {
    const box = $('message');
    box.textContent = '';
    box.hidden = true;
  }

  // Runs an action of the page; a failure is shown, never thrown away.
  function run(action) {
    return Promise.resolve()
        .then(action)
        .catch((failure) => showMessage(failure instanceof ApiError ? failure.message :
                                                                      'the page failed: ' + failure.message));
  }

  function units() {
    return $('units').value;
  }

  function numberText(value) {
    return value === null || value === undefined ? '' : String(value);
  }

  // --- Positions as text ------------------------------------------------

  // A position as the target reader takes it: decimal degrees, six
  // decimals (about 0.1 m), north and east positive.
  function positionText(latlng) {
    return latlng.lat.toFixed(6) + ' ' + wrapLongitude(latlng.lng).toFixed(6);
  }

  function wrapLongitude(lon) {
    return ((((lon + 180) % 360) + 360) % 360) - 180;
  }

  // Degrees, minutes and seconds of a corner; a cell's corner is a whole
  // number of seconds (quarters lie on 7'30").
  function dms(value, positive, negative, width) {
    const hemisphere = value < 0 ? negative : positive;
    let seconds = Math.round(Math.abs(value) * 36000) / 10;
    const degrees = Math.floor(seconds / 3600);
    seconds -= degrees * 3600;
    const minutes = Math.floor(seconds / 60);
    seconds -= minutes * 60;
    const pad = (n, w) => String(n).padStart(w, '0');
    const secondsText = Number.isInteger(seconds) ? pad(seconds, 2) : seconds.toFixed(1).padStart(4, '0');
    return pad(degrees, width) + '\u00b0' + pad(minutes, 2) + '\'' + secondsText + '"' + hemisphere;
  }

  function cornerTexts(lat, lon) {
    return [lat.toFixed(4) + ' ' + lon.toFixed(4), dms(lat, 'N', 'S', 2) + ' ' + dms(lon, 'E', 'W', 3)];
  }

  function cellLatLngs(cell) {
    return [[cell.north, cell.west], [cell.north, cell.east], [cell.south, cell.east], [cell.south, cell.west]];
  }

  function quarterEdges(cell, quarter) {
    const midLat = (cell.north + cell.south) / 2;
    const midLon = (cell.west + cell.east) / 2;
    const north = quarter === 'A' || quarter === 'B';
    const west = quarter === 'A' || quarter === 'C';
    return {
      north: north ? cell.north : midLat,
      south: north ? midLat : cell.south,
      west: west ? cell.west : midLon,
      east: west ? midLon : cell.east,
    };
  }

  // --- The map ------------------------------------------------------------

  function label(latlng, text, kind, anchor) {
    return L.marker(latlng, {
      icon: L.divIcon({className: 'map-label ' + kind, html: el('span', null, text), iconSize: null,
                       iconAnchor: anchor || [-3, -2]}),
      interactive: false,
      keyboard: false,
    });
  }

  function makeMap() {
    const map = L.map('map', {zoomSnap: 0.5, minZoom: 3, maxZoom: 14, worldCopyJump: false});
    page.map = map;
    map.setView([39, -96], 4);
    map.attributionControl.setPrefix(false);
    map.attributionControl.addAttribution('States: US Census Bureau (us-atlas); charts, cells, stations, airports: KALDERUN');

    const pane = (name, z) => {
      map.createPane(name).style.zIndex = z;
      return name;
    };
    pane('states', 200);
    pane('tiles', 250);
    pane('grid', 300);
    pane('charts', 310);
    // A corridor's pieces (a band along each leg, a disc at each turn) are
    // opaque within their pane and the pane translucent: the union shows
    // one even tint where the pieces overlap.
    pane('corridor', 390);
    map.getPane('corridor').style.opacity = 0.18;
    pane('area', 400);
    pane('answer', 450);
    pane('points', 500);
    pane('labels', 600);

    page.layers = {
      states: L.layerGroup().addTo(map),
      charts: L.layerGroup().addTo(map),
      chartLabels: L.layerGroup(),
      grid: L.layerGroup().addTo(map),
      gridLabels: L.layerGroup().addTo(map),
      stations: L.layerGroup().addTo(map),
      stationLabels: L.layerGroup().addTo(map),
      airports: L.layerGroup().addTo(map),
      airportLabels: L.layerGroup().addTo(map),
      area: L.layerGroup().addTo(map),
      cells: L.layerGroup().addTo(map),
      pattern: L.layerGroup().addTo(map),
      answer: L.layerGroup().addTo(map),
      cell: null,
      quarter: null,
      target: null,
      radials: L.layerGroup().addTo(map),
    };

    const status = L.control({position: 'bottomleft'});
    status.onAdd = () => el('div', 'map-label', '');
    status.addTo(map);
    page.mapStatus = status.getContainer();

    map.on('click', (event) => run(() => mapClicked(event.latlng)));
    map.on('dblclick', (event) => {
      if (drawing.tool === 'route' || drawing.tool === 'polygon') finishDrawing();
      L.DomEvent.stop(event);
    });
    map.on('moveend', () => run(refreshBaseMap));
    return map;
  }

  async function loadStates() {
    const states = await fetchJson('/data/us-states.geojson');
    L.geoJSON(states, {
      pane: 'states',
      interactive: false,
      style: {color: '#9a9787', weight: 1, fillColor: '#f4f1e6', fillOpacity: 1},
    }).addTo(page.layers.states);
  }

  async function loadCharts() {
    const charts = await fetchJson('/api/charts');
    L.geoJSON(charts, {
      pane: 'charts',
      interactive: false,
      style: {color: '#6b3f8f', weight: 1.5, fill: false},
    }).addTo(page.layers.charts);
    for (const feature of charts.features) {
      const bounds = L.geoJSON(feature).getBounds();
      page.layers.chartLabels.addLayer(label(bounds.getNorthWest(), feature.properties.name, 'chart', [-4, -3]));
    }
  }

  // The server's own raster tiles (kalderun serve --tiles FILE), when it
  // has them: over the states' outlines, under everything drawn, listed
  // in a layer control that turns them off.
  async function loadTiles() {
    const tiles = await fetchJson('/api/tiles');
    if (!tiles.tiles) return;
    const options = {
      pane: 'tiles',
      minNativeZoom: tiles.minzoom,
      maxNativeZoom: tiles.maxzoom,
      attribution: tiles.name ? 'Tiles: ' + tiles.name : undefined,
    };
    if (Array.isArray(tiles.bounds)) {
      const [west, south, east, north] = tiles.bounds;
      options.bounds = L.latLngBounds([south, west], [north, east]);
    }
    const layer = L.tileLayer('/tiles/{z}/{x}/{y}', options).addTo(page.map);
    page.layers.tiles = layer;
    L.control.layers(null, {[tiles.name || 'Tiles']: layer}, {collapsed: false}).addTo(page.map);
  }

  const stationsByIdent = new Map();

  async function loadStations() {
    const stations = await fetchJson('/api/stations');
    for (const feature of stations.features) {
      const [lon, lat] = feature.geometry.coordinates;
      const p = feature.properties;
      const list = stationsByIdent.get(p.ident) || [];
      list.push({lat, lon, properties: p});
      stationsByIdent.set(p.ident, list);
      const marker = L.circleMarker([lat, lon], {
        pane: 'points', radius: 4, color: '#0b4f9c', weight: 1.5, fillColor: '#ffffff', fillOpacity: 1,
      });
      marker.bindTooltip(tip(stationText(p)));
      marker.addTo(page.layers.stations);
    }
    page.stationCount = stations.features.length;
  }

  function stationText(p) {
    const frequency = typeof p.frequency === 'number' ? ' ' + p.frequency.toFixed(2) :
                                                        p.frequency ? ' ' + p.frequency : '';
    return p.ident + ' ' + (p.name || '') + frequency;
  }

  // The station a report names: by ident, and where two share one, the
  // one of that frequency nearest the target.
  function stationOf(ident, frequency, lat, lon) {
    const list = stationsByIdent.get(ident) || [];
    const fits = list.filter((s) => frequency === undefined || Number(s.properties.frequency) === Number(frequency));
    const candidates = fits.length ? fits : list;
    let best = null;
    for (const s of candidates) {
      const d = (s.lat - lat) ** 2 + (s.lon - lon) ** 2;
      if (!best || d < best.d) best = {s, d};
    }
    return best ? best.s : null;
  }

  function viewBox(padding) {
    const b = page.map.getBounds().pad(padding);
    const clamp = (v, lo, hi) => Math.min(hi, Math.max(lo, v));
    return [clamp(b.getWest(), -180, 180), clamp(b.getSouth(), -90, 90), clamp(b.getEast(), -180, 180),
            clamp(b.getNorth(), -90, 90)].map((v) => v.toFixed(4)).join(',');
  }

  let baseRequest = 0;

  // The layers that depend on the view: the grid, the airports and the
  // labels, each only from the zoom where it can be read.
  async function refreshBaseMap() {
    const map = page.map;
    const zoom = map.getZoom();
    const request = ++baseRequest;
    const layers = page.layers;
    const show = (layer, wanted) => {
      if (wanted && !map.hasLayer(layer)) layer.addTo(map);
      if (!wanted && map.hasLayer(layer)) map.removeLayer(layer);
    };
    show(layers.chartLabels, zoom >= kChartLabelZoom);

    layers.stationLabels.clearLayers();
    if (zoom >= kStationLabelZoom) {
      const bounds = map.getBounds();
      for (const list of stationsByIdent.values()) {
        for (const s of list) {
          if (bounds.contains([s.lat, s.lon])) {
            layers.stationLabels.addLayer(label([s.lat, s.lon], s.properties.ident, 'station', [-6, 6]));
          }
        }
      }
    }

    const notes = [];
    const box = viewBox(0.1);
    const [grid, airports] = await Promise.all([
      zoom >= kGridZoom ? fetchJson(apiUrl('/api/grid', {bbox: box})).catch((failure) => failure) : null,
      zoom >= kAirportZoom ? fetchJson(apiUrl('/api/airports', {bbox: box})).catch((failure) => failure) : null,
    ]);
    if (request !== baseRequest) return;  // a newer view is being drawn

    layers.grid.clearLayers();
    layers.gridLabels.clearLayers();
    if (grid instanceof Error) {
      notes.push('grid: ' + grid.message);
    } else if (grid) {
      L.geoJSON(grid, {
        pane: 'grid', interactive: false, style: {color: '#7f9db3', weight: 0.8, fill: false},
      }).addTo(layers.grid);
      if (zoom >= kGridLabelZoom) {
        for (const feature of grid.features) {
          const corner = L.geoJSON(feature).getBounds().getNorthWest();
          layers.gridLabels.addLayer(label(corner, feature.properties.label, 'cell'));
        }
      }
    } else {
      notes.push('zoom in for the grid');
    }

    layers.airports.clearLayers();
    layers.airportLabels.clearLayers();
    if (airports instanceof Error) {
      notes.push('airports: ' + airports.message);
    } else if (airports) {
      for (const feature of airports.features) {
        const [lon, lat] = feature.geometry.coordinates;
        const p = feature.properties;
        L.circleMarker([lat, lon], {
          pane: 'points', radius: 3, color: '#5d4b26', weight: 1, fillColor: '#d9b865', fillOpacity: 1,
        }).bindTooltip(tip(p.ident + ' ' + (p.name || ''))).addTo(layers.airports);
        if (zoom >= kAirportLabelZoom) layers.airportLabels.addLayer(label([lat, lon], p.ident, 'airport', [-5, 5]));
      }
    }
    page.mapStatus.textContent = notes.join('; ');
  }

  // --- Locate: the answer card -----------------------------------------

  function locateParams(target) {
    return {target, units: units(), radius: $('airport-radius').value};
  }

  async function locate(target) {
    clearMessage();
    const text = target.trim();
    if (!text) throw new ApiError('type a target: a position, a station fix, a grid label, MGRS or GARS');
    const params = locateParams(text);
    // A refused target takes the earlier answer away: a card left beside
    // the reason would read as the answer to what was typed.
    const answer = await replacing(fetchJson(apiUrl('/api/locate', {...params, format: 'json'})), clearAnswer);
    page.state.locate = {params, answer};
    showCard(answer);
    drawAnswer(answer);
    if (answer.label && !$('pattern-target').dataset.typed) {
      $('pattern-target').value = answer.label + (answer.quarter && isGridLabel(text) ? answer.quarter : '');
    }
    updateDownloads();
  }

  function isGridLabel(text) {
    return /^[A-Za-z]{3}\s*\d+[A-Da-d]$/.test(text.trim());
  }

  function clearAnswer() {
    page.state.locate = null;
    $('card').hidden = true;
    $('card').replaceChildren();
    page.layers.answer.clearLayers();
    page.layers.radials.clearLayers();
    page.layers.cell = null;
    page.layers.quarter = null;
    page.layers.target = null;
    updateDownloads();
  }

  function showCard(a) {
    const card = $('card');
    const u = kUnitLabel[units()] || a.units;
    const parts = [];
    if (a.label) {
      parts.push(el('div', null, el('span', 'label', a.label),
                    a.quarter ? el('span', 'quarter', 'quarter ' + a.quarter) : null,
                    el('div', 'hint', a.chart + ' sectional')));
    } else {
      parts.push(el('div', 'label', 'No sectional chart'), el('div', 'hint', 'the position is on no sectional chart'));
    }

    const facts = [
      ['target', a.input],
      ['position', a.lat_dms + ' ' + a.lon_dms],
      ['', a.lat.toFixed(6) + ' ' + a.lon.toFixed(6)],
      ['GPS', a.lat_dm + ' ' + a.lon_dm],
      ['GARS', a.gars || ''],
      ['MGRS', a.mgrs || ''],
    ];
    if (a.declination !== null && a.declination !== undefined) {
      const d = Math.abs(a.declination).toFixed(1) + (a.declination < 0 ? ' W' : ' E');
      facts.push(['declination', d + ' (' + a.declination_date + ')']);
    }
    parts.push(table('numbers', null, facts.map(([k, v]) => {
      const tr = el('tr', null, el('th', null, k), el('td', null, v));
      return tr;
    })));

    if (a.cell) {
      const corners = [['NW', a.cell.north, a.cell.west], ['NE', a.cell.north, a.cell.east],
                       ['SW', a.cell.south, a.cell.west], ['SE', a.cell.south, a.cell.east]];
      parts.push(el('h3', null, 'Cell corners'));
      parts.push(table('numbers corners', ['', 'degrees', 'deg min sec'],
                       corners.map(([name, lat, lon]) => tableRow([name, ...cornerTexts(lat, lon)]))));
    }

    if (a.stations) {
      parts.push(el('h3', null, 'Stations'));
      parts.push(table('answers numbers stations', ['ident', 'name', 'freq', 'radial', u],
                       a.stations.map((s) => tableRow([s.ident, s.name + ' (' + s.type + ')', s.freq.toFixed(2),
                                                       String(s.radial_magnetic).padStart(3, '0'),
                                                       s.distance.toFixed(1)]))));
    }
    if (a.airports) {
      parts.push(el('h3', null, a.airports_within + ' airports within ' + a.radius + ' ' + u));
      const rows = a.airports.map((p) => tableRow([p.ident, p.name + ' \u2014 ' + (p.municipality || '') + ' ' +
                                                   (p.state || ''), p.distance.toFixed(1),
                                                   String(p.bearing_true).padStart(3, '0')]));
      parts.push(el('div', 'scroll', table('answers numbers airports', ['ident', 'name', u, 'bearing'], rows)));
    }
    for (const w of a.warnings || []) parts.push(el('p', 'warning', 'warning: ' + w));
    for (const n of a.notes || []) parts.push(el('p', 'hint', n));
    card.replaceChildren(...parts);
    card.hidden = false;
  }

  function drawAnswer(a) {
    const layers = page.layers;
    layers.answer.clearLayers();
    layers.radials.clearLayers();
    layers.cell = null;
    layers.quarter = null;
    const target = [a.lat, a.lon];
    if (a.cell) {
      layers.cell = L.polygon(cellLatLngs(a.cell), {
        pane: 'answer', color: '#c0392b', weight: 2.5, fillColor: '#c0392b', fillOpacity: 0.06, interactive: false,
      }).addTo(layers.answer);
      if (a.quarter) {
        layers.quarter = L.polygon(cellLatLngs(quarterEdges(a.cell, a.quarter)), {
          pane: 'answer', color: '#c0392b', weight: 1, dashArray: '4 3', fillColor: '#e67e22', fillOpacity: 0.25,
          interactive: false,
        }).addTo(layers.answer);
      }
      layers.answer.addLayer(label([a.cell.north, a.cell.west], a.label + (a.quarter ? ' ' + a.quarter : ''), 'answer',
                                   [-3, 14]));
    }
    layers.target = L.circleMarker(target, {
      pane: 'answer', radius: 6, color: '#7a1f1f', weight: 2, fillColor: '#ffdf5d', fillOpacity: 1,
    }).bindTooltip(tip(a.input)).addTo(layers.answer);

    const stretch = L.latLngBounds([target, target]);
    if (a.cell) stretch.extend(layers.cell.getBounds());
    for (const s of a.stations || []) {
      const station = stationOf(s.ident, s.freq, a.lat, a.lon);
      if (!station) continue;
      const from = [station.lat, station.lon];
      L.polyline([from, target], {pane: 'answer', color: '#0b4f9c', weight: 1.5, dashArray: '6 4',
                                  interactive: false}).addTo(layers.radials);
      const middle = [(station.lat + a.lat) / 2, (station.lon + a.lon) / 2];
      layers.radials.addLayer(label(middle, s.ident + ' R' + String(s.radial_magnetic).padStart(3, '0') + ' ' +
                                    s.distance.toFixed(1), 'radial', [-4, 12]));
      if (s === a.stations[0]) stretch.extend(from);
    }
    page.map.fitBounds(stretch.pad(0.15), {maxZoom: 10});
  }

  // --- Areas: circle, route, polygon -------------------------------------

  const drawing = {tool: null, centre: null, centreText: null, points: [], done: false, shape: null};

  function setTool(tool) {
    drawing.tool = drawing.tool === tool ? null : tool;
    drawing.centre = null;
    drawing.centreText = null;
    drawing.points = [];
    drawing.done = false;
    for (const button of document.querySelectorAll('[data-tool]')) {
      button.setAttribute('aria-pressed', String(button.dataset.tool === drawing.tool));
    }
    if (drawing.tool) page.map.doubleClickZoom.disable();
    else page.map.doubleClickZoom.enable();
    redrawArea();
  }

  function areaHelp() {
    switch (drawing.tool) {
      case 'circle':
        return 'Click the centre; the radius is the field above (a second click sets it).';
      case 'route':
        return 'Click the waypoints in order, then Finish (or double-click).';
      case 'polygon':
        return 'Click the corners, then Finish (or double-click).';
      default:
        return 'Choose a tool, then click the map.';
    }
  }

  function mapClicked(latlng) {
    switch (drawing.tool) {
      case 'circle':
        if (drawing.centre && !drawing.done) {
          const metres = drawing.centre.distanceTo(latlng);
          $('circle-radius').value = (metres / kMetresPerUnit[units()]).toFixed(1);
          drawing.done = true;
        } else {
          drawing.centre = L.latLng(latlng.lat, wrapLongitude(latlng.lng));
          drawing.centreText = positionText(latlng);
          drawing.done = false;
        }
        redrawArea();
        return undefined;
      case 'route':
      case 'polygon':
        if (drawing.done) drawing.points = [];
        drawing.done = false;
        // A double-click's two clicks give one point, not a leg of no length.
        if (drawing.points.length && sameSpot(drawing.points[drawing.points.length - 1], latlng)) return undefined;
        drawing.points.push(L.latLng(latlng.lat, wrapLongitude(latlng.lng)));
        redrawArea();
        return undefined;
      default:
        $('target').value = positionText(latlng);
        return locate($('target').value);
    }
  }

  function sameSpot(a, b) {
    return page.map.latLngToContainerPoint(a).distanceTo(page.map.latLngToContainerPoint(b)) < 3;
  }

  function finishDrawing() {
    const enough = drawing.tool === 'route' ? 2 : 3;
    if (drawing.points.length < enough) {
      showMessage('a ' + drawing.tool + ' needs ' + enough + ' points at least');
      return;
    }
    drawing.done = true;
    redrawArea();
  }

  // The area as the API takes it, or null while it is not whole.
  function areaRequest() {
    const common = {units: units(), quarters: $('quarters').checked};
    if (drawing.tool === 'circle' && drawing.centre) {
      return {kind: 'circle', params: {...common, target: drawing.centreText, radius: $('circle-radius').value},
              text: 'circle of ' + $('circle-radius').value + ' ' + kUnitLabel[units()] + ' around ' +
                  drawing.centreText};
    }
    if (drawing.tool === 'route' && drawing.done) {
      const route = drawing.points.map(positionText).join('; ');
      return {kind: 'route', params: {...common, route, width: $('route-width').value},
              text: 'route ' + route + ', ' + $('route-width').value + ' ' + kUnitLabel[units()] + ' wide'};
    }
    if (drawing.tool === 'polygon' && drawing.done) {
      const ring = drawing.points.map((p) => [Number(p.lng.toFixed(6)), Number(p.lat.toFixed(6))]);
      ring.push(ring[0]);
      return {kind: 'polygon', params: common, body: JSON.stringify({type: 'Polygon', coordinates: [ring]}),
              text: 'polygon of ' + drawing.points.length + ' corners'};
    }
    return null;
  }

  // Every point within `half` metres of the route, as cells takes a
  // corridor: a band each side of each leg (offset on a local flat earth,
  // close enough at the legs' lengths a route has) and a disc at each point.
  function drawCorridor(layer, points, half) {
    if (!(half > 0)) return;
    const style = {pane: 'corridor', stroke: false, fillColor: '#1f5f99', fillOpacity: 1, interactive: false};
    const kMetresPerDegree = 111195;
    for (let i = 0; i + 1 < points.length; ++i) {
      const a = points[i], b = points[i + 1];
      const cosLat = Math.cos((a.lat + b.lat) / 2 * Math.PI / 180);
      const east = (b.lng - a.lng) * cosLat, north = b.lat - a.lat;
      const length = Math.hypot(east, north);
      if (length === 0) continue;
      // The unit normal to the leg, turned to degrees of latitude and longitude.
      const dLat = (-east / length) * half / kMetresPerDegree;
      const dLng = (north / length) * half / kMetresPerDegree / cosLat;
      L.polygon([[a.lat + dLat, a.lng + dLng], [b.lat + dLat, b.lng + dLng],
                 [b.lat - dLat, b.lng - dLng], [a.lat - dLat, a.lng - dLng]], style).addTo(layer);
    }
    for (const p of points) L.circle(p, {...style, radius: half}).addTo(layer);
  }

  function redrawArea() {
    const layer = page.layers.area;
    layer.clearLayers();
    drawing.shape = null;
    const style = {pane: 'area', color: '#1f5f99', weight: 2, fillOpacity: 0.05, interactive: false};
    if (drawing.tool === 'circle' && drawing.centre) {
      const radius = Number($('circle-radius').value) * kMetresPerUnit[units()];
      if (radius > 0) drawing.shape = L.circle(drawing.centre, {...style, radius}).addTo(layer);
      L.circleMarker(drawing.centre, {pane: 'area', radius: 3, color: '#1f5f99'}).addTo(layer);
    } else if (drawing.tool === 'route' && drawing.points.length) {
      drawCorridor(layer, drawing.points, Number($('route-width').value) / 2 * kMetresPerUnit[units()]);
      drawing.shape = L.polyline(drawing.points, style).addTo(layer);
    } else if (drawing.tool === 'polygon' && drawing.points.length) {
      drawing.shape = (drawing.done ? L.polygon(drawing.points, style) :
                                      L.polyline(drawing.points, {...style, dashArray: '4 4'})).addTo(layer);
    }
    for (const p of drawing.tool === 'circle' ? [] : drawing.points) {
      L.circleMarker(p, {pane: 'area', radius: 3, color: '#1f5f99'}).addTo(layer);
    }
    const request = areaRequest();
    $('area-help').textContent = areaHelp();
    $('area-description').textContent = request ? request.text : '';
    $('area-cells').disabled = !request;
    $('area-finish').disabled = !(drawing.tool === 'route' || drawing.tool === 'polygon') || drawing.done;
    updateDownloads();
  }

  function cellsFetch(request, format) {
    const url = apiUrl('/api/cells', {...request.params, format});
    if (request.kind === 'polygon') {
      return {url, options: {method: 'POST', body: request.body, headers: {'Content-Type': 'application/geo+json'}}};
    }
    return {url, options: {}};
  }

  async function getCells() {
    clearMessage();
    const request = areaRequest();
    if (!request) throw new ApiError('draw an area first');
    const {url, options} = cellsFetch(request, 'json');
    // A refused area takes the earlier cells away, as a refused target does.
    const records = await replacing(fetchJsonLines(url, options), clearCells);
    const cells = records.filter((r) => r.label !== undefined);
    const summary = records.find((r) => r.summary);
    page.state.cells = {request, cells, summary: summary ? summary.summary : null};
    drawCells(cells);
    showCells(cells, summary ? summary.summary : null);
    updateDownloads();
  }

  function clearCells() {
    page.state.cells = null;
    page.layers.cells.clearLayers();
    $('cells-summary').replaceChildren();
    $('cells-list').replaceChildren();
    updateDownloads();
  }

  function drawCells(cells) {
    const layer = page.layers.cells;
    layer.clearLayers();
    for (const c of cells) {
      if (!c.cell) continue;
      const coverage = Math.max(0, Math.min(1, Number(c.coverage)));
      const shade = L.polygon(cellLatLngs(c.cell), {
        pane: 'area', color: '#1f5f99', weight: 0.8, fillColor: '#1f5f99', fillOpacity: 0.08 + 0.5 * coverage,
      });
      shade.bindTooltip(tip(cellName(c) + ' coverage ' + c.coverage));
      // While a tool is in hand a click draws, over the cells too.
      shade.on('click', (event) => {
        L.DomEvent.stop(event);
        if (drawing.tool) run(() => mapClicked(event.latlng));
        else chooseCell(c);
      });
      shade.kalderunCell = c;
      layer.addLayer(shade);
    }
  }

  function cellName(c) {
    return c.label + (c.quarter ? c.quarter : '');
  }

  function showCells(cells, summary) {
    const u = kUnitLabel[units()];
    const lines = [];
    if (summary) {
      lines.push(el('p', null, summary.cells + ' cells' + (summary.quarters ? ' (quarters)' : '') + ', ' +
                    summary.area + ' square ' + u + ', ' + summary.area_within + ' square ' + u +
                    ' of it within the area' + (summary.off_chart ? ', ' + summary.off_chart + ' off chart' : '')));
    }
    $('cells-summary').replaceChildren(...lines);
    const rows = cells.map((c) => {
      const tr = tableRow([cellName(c), c.chart || '', numberText(c.distance), numberText(c.coverage)]);
      tr.addEventListener('click', () => chooseCell(c));
      tr.kalderunCell = c;
      return tr;
    });
    $('cells-list').replaceChildren(table('answers numbers cells', ['cell', 'chart', u, 'coverage'], rows));
  }

  // A cell chosen in the list or on the map becomes the pattern's cell.
  function chooseCell(c) {
    $('pattern-target').value = cellName(c);
    $('pattern-target').dataset.typed = 'yes';
    if (!['parallel', 'creeping'].includes($('pattern-kind').value)) $('pattern-kind').value = 'parallel';
    showPatternFields();
    for (const tr of document.querySelectorAll('#cells-list tbody tr')) {
      tr.classList.toggle('chosen', tr.kalderunCell === c);
    }
  }

  // --- Patterns ---------------------------------------------------------

  function showPatternFields() {
    const kind = $('pattern-kind').value;
    for (const field of document.querySelectorAll('[data-kinds]')) {
      field.hidden = !field.dataset.kinds.split(' ').includes(kind);
    }
    const names = {parallel: 'Cell or cells', creeping: 'Cell or cells', trackline: 'Route',
                   square: 'Datum', sector: 'Datum'};
    $('pattern-target-name').textContent = names[kind];
    // A track line follows the route drawn, when there is one.
    if (kind === 'trackline' && drawing.tool === 'route' && drawing.done && !$('pattern-target').dataset.typed) {
      $('pattern-target').value = drawing.points.map(positionText).join('; ');
    }
  }

  function patternParams() {
    const kind = $('pattern-kind').value;
    const params = {kind, target: $('pattern-target').value.trim(), units: units(),
                    speed: $('pattern-speed').value, from: $('pattern-from').value.trim()};
    if (kind === 'trackline') {
      // A route, not a target.
      Object.assign(params, {target: null, route: params.target, spacing: $('pattern-spacing').value,
                             traversals: $('pattern-traversals').value, return: $('pattern-return').checked});
    } else if (kind === 'creeping') {
      Object.assign(params, {spacing: $('pattern-spacing').value, axis: $('pattern-axis').value,
                             start: $('pattern-side').value});
    } else if (kind === 'parallel') {
      Object.assign(params, {spacing: $('pattern-spacing').value, legs: $('pattern-legs-along').value,
                             start: $('pattern-start').value});
    } else if (kind === 'square') {
      Object.assign(params, {spacing: $('pattern-spacing').value, legs: $('pattern-legs').value,
                             first: $('pattern-first').value});
    } else {
      Object.assign(params, {radius: $('pattern-radius').value, first: $('pattern-first').value});
    }
    return params;
  }

  async function showPattern() {
    clearMessage();
    const params = patternParams();
    if (!params.target && !params.route) {
      throw new ApiError('name the cell (ORD 306), the datum or the route of the pattern');
    }
    const plan = await replacing(fetchJson(apiUrl('/api/pattern', {...params, format: 'json'})), clearPattern);
    page.state.pattern = {params, plan};
    drawPattern(plan);
    listPattern(plan);
    updateDownloads();
  }

  function clearPattern() {
    page.state.pattern = null;
    page.layers.pattern.clearLayers();
    page.layers.patternTrack = null;
    $('pattern-summary').replaceChildren();
    $('pattern-list').replaceChildren();
    updateDownloads();
  }

  // The flight in order: the base, the waypoints, the base again.
  function flightPoints(plan) {
    const points = plan.waypoints.map((w) => ({name: w.name, lat: w.lat, lon: w.lon, kind: 'waypoint'}));
    if (plan.base) {
      const base = {name: plan.base.name, lat: plan.base.lat, lon: plan.base.lon, kind: 'base'};
      return [base, ...points, base];
    }
    return points;
  }

  function drawPattern(plan) {
    const layer = page.layers.pattern;
    layer.clearLayers();
    if (plan.cell) {
      L.polygon(cellLatLngs(plan.cell), {pane: 'area', color: '#7a1f1f', weight: 1, fill: false, dashArray: '3 3',
                                         interactive: false}).addTo(layer);
    }
    const track = plan.waypoints.map((w) => [w.lat, w.lon]);
    page.layers.patternTrack = L.polyline(track, {pane: 'answer', color: '#7a1f1f', weight: 2}).addTo(layer);
    if (plan.base) {
      const base = [plan.base.lat, plan.base.lon];
      L.polyline([base, track[0]], {pane: 'answer', color: '#7a1f1f', weight: 1.5, dashArray: '6 5'}).addTo(layer);
      L.polyline([track[track.length - 1], base], {pane: 'answer', color: '#7a1f1f', weight: 1.5,
                                                   dashArray: '6 5'}).addTo(layer);
      L.circleMarker(base, {pane: 'points', radius: 5, color: '#7a1f1f', fillColor: '#fff', fillOpacity: 1})
          .addTo(layer);
      layer.addLayer(label(base, plan.base.name, 'waypoint', [-6, 6]));
    }
    plan.waypoints.forEach((w, i) => {
      L.circleMarker([w.lat, w.lon], {pane: 'points', radius: 3.5, color: '#7a1f1f', fillColor: '#7a1f1f',
                                       fillOpacity: 1}).bindTooltip(tip(w.name + ' ' + w.description)).addTo(layer);
      if (i === 0 || i === plan.waypoints.length - 1 || plan.waypoints.length <= 40) {
        layer.addLayer(label([w.lat, w.lon], w.name, 'waypoint', [-5, 5]));
      }
    });
    const bounds = L.latLngBounds(track);
    if (plan.base) bounds.extend([plan.base.lat, plan.base.lon]);
    page.map.fitBounds(bounds.pad(0.2), {maxZoom: 12});
  }

  function listPattern(plan) {
    const u = plan.units || kUnitLabel[units()];
    const facts = [plan.pattern + ' ' + plan.input];
    if (plan.track_distance !== undefined) facts.push('track ' + plan.track_distance + ' ' + u);
    if (plan.time_minutes) facts.push(plan.time_minutes + ' min at ' + plan.speed + ' kt');
    if (plan.spacing_used) facts.push('spacing used ' + plan.spacing_used + ' ' + u);
    const summary = [el('p', null, facts.join(', '))];
    for (const w of plan.warnings || []) summary.push(el('p', 'warning', 'warning: ' + w));
    $('pattern-summary').replaceChildren(...summary);

    // Each leg by its ends; the transit legs join the base to the pattern.
    const legFrom = new Map();
    for (const leg of [...(plan.transit || []), ...(plan.legs || [])]) legFrom.set(leg.from + '>' + leg.to, leg);
    const points = flightPoints(plan);
    const rows = points.map((p, i) => {
      const next = points[i + 1];
      const leg = next ? legFrom.get(p.name + '>' + next.name) : null;
      const legText = leg ? String(Math.round(leg.course_magnetic)).padStart(3, '0') + 'M ' + leg.distance : '';
      return tableRow([String(i + 1), p.name, p.lat.toFixed(5) + ' ' + p.lon.toFixed(5), legText]);
    });
    $('pattern-list').replaceChildren(table('answers numbers waypoints', ['#', 'name', 'position',
                                                                          'leg to next (' + u + ')'], rows));
  }

  // --- Downloads --------------------------------------------------------

  function setLink(id, href, name) {
    const link = $(id);
    if (href) {
      link.href = href;
      link.classList.remove('disabled');
      link.setAttribute('download', name);
    } else {
      link.removeAttribute('href');
      link.classList.add('disabled');
      link.removeAttribute('download');
    }
  }

  function updateDownloads() {
    const format = $('download-format').value;
    const locateState = page.state.locate;
    setLink('download-locate', locateState ? apiUrl('/api/locate', {...locateState.params, format}) : null, '');
    // The cells' link is for the cells listed, not for an area drawn since.
    const area = page.state.cells ? page.state.cells.request : null;
    if (area && area.kind !== 'polygon') {
      setLink('download-cells', cellsFetch(area, format).url, '');
    } else if (area) {
      setLink('download-cells', '#', '');
    } else {
      setLink('download-cells', null, '');
    }
    const patternState = page.state.pattern;
    setLink('download-pattern', patternState ? apiUrl('/api/pattern', {...patternState.params, format}) : null, '');
  }

  // A polygon's cells are a POST: fetched, then saved under the name the
  // server gives.
  async function downloadPolygonCells() {
    const area = page.state.cells.request;
    const {url, options} = cellsFetch(area, $('download-format').value);
    page.busy += 1;
    try {
      const response = await fetch(url, options);
      if (!response.ok) throw new ApiError(reasonOf(await response.text(), response.status));
      const blob = await response.blob();
      const disposition = response.headers.get('Content-Disposition') || '';
      const named = /filename="?([^";]+)"?/.exec(disposition);
      const save = el('a', null);
      save.href = URL.createObjectURL(blob);
      save.download = named ? named[1] : 'cells.' + $('download-format').value;
      document.body.append(save);
      save.click();
      save.remove();
      setTimeout(() => URL.revokeObjectURL(save.href), 10000);
    } finally {
      page.busy -= 1;
    }
  }

  // --- Start ---------------------------------------------------------------

  function wire() {
    $('locate-form').addEventListener('submit', (event) => {
      event.preventDefault();
      run(() => locate($('target').value));
    });
    // A pasted target is answered at once; typing waits for Enter.
    $('target').addEventListener('paste', () => {
      setTimeout(() => run(() => locate($('target').value)), 0);
    });
    for (const button of document.querySelectorAll('[data-tool]')) {
      button.addEventListener('click', () => setTool(button.dataset.tool));
    }
    $('tool-clear').addEventListener('click', () => {
      setTool(null);
      clearCells();
    });
    $('area-finish').addEventListener('click', finishDrawing);
    $('area-cells').addEventListener('click', () => run(getCells));
    $('circle-at-target').addEventListener('click', () => {
      const located = page.state.locate;
      if (!located) {
        showMessage('locate a target first');
        return;
      }
      if (drawing.tool !== 'circle') setTool('circle');
      drawing.centre = L.latLng(located.answer.lat, located.answer.lon);
      drawing.centreText = located.params.target;
      drawing.done = true;
      redrawArea();
    });
    for (const id of ['circle-radius', 'route-width', 'quarters', 'units']) {
      $(id).addEventListener('input', redrawArea);
    }
    $('airport-radius').addEventListener('input', updateDownloads);
    $('pattern-kind').addEventListener('change', showPatternFields);
    $('pattern-target').addEventListener('input', () => {
      $('pattern-target').dataset.typed = $('pattern-target').value ? 'yes' : '';
    });
    $('pattern-button').addEventListener('click', () => run(showPattern));
    $('download-format').addEventListener('change', updateDownloads);
    $('download-cells').addEventListener('click', (event) => {
      const area = page.state.cells ? page.state.cells.request : null;
      if (area && area.kind === 'polygon') {
        event.preventDefault();
        run(downloadPolygonCells);
      }
    });
    showPatternFields();
    updateDownloads();
  }

  async function start() {
    if (typeof L === 'undefined') {
      showMessage('the map library did not load; the answers still work');
    } else {
      makeMap();
    }
    wire();
    if (!page.map) return;
    // The base map: each layer on its own, so one that fails leaves the rest.
    const loads = [loadStates(), loadCharts(), loadStations(), loadTiles()].map((p) => p.catch((failure) => {
      showMessage('the base map is incomplete: ' + failure.message);
    }));
    await Promise.all(loads);
    await run(refreshBaseMap);
    page.ready = true;
  }

  document.addEventListener('DOMContentLoaded', () => {
    start();
  });
})();
