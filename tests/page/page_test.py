#!/usr/bin/env python3
"""The web page in a real browser: headless Chromium through Selenium, over
a real `kalderun serve` on a free loopback port and the repository's data.
Each answer the page shows is checked against the command line's own.

    page_test.py KALDERUN SOURCE_DIR SCREENSHOT_DIR [unittest arguments]

Without Selenium, Chromium or its driver the run is skipped (exit 77),
except in CI (CI=true), where scripts/setup.sh installs them: there it fails.
"""

import json
import os
import re
import shutil
import socket
import sqlite3
import struct
import subprocess
import sys
import tempfile
import time
import unittest
import zlib

kSkip = 77
kChromium = shutil.which("chromium") or "/usr/bin/chromium"
kDriver = shutil.which("chromedriver") or "/usr/bin/chromedriver"

try:
    from selenium import webdriver
    from selenium.webdriver.chrome.service import Service
    from selenium.webdriver.common.action_chains import ActionChains
    from selenium.webdriver.common.by import By
    from selenium.webdriver.common.keys import Keys
    from selenium.webdriver.support.ui import Select
    HAVE_SELENIUM = True
except ImportError:
    HAVE_SELENIUM = False

KALDERUN = SOURCE = SCREENS = None


def missing_programs():
    missing = []
    if not HAVE_SELENIUM:
        missing.append("python3-selenium")
    if not os.access(kChromium, os.X_OK):
        missing.append("chromium")
    if not os.access(kDriver, os.X_OK):
        missing.append("chromium-driver")
    return missing


def command_env():
    env = dict(os.environ)
    env["KALDERUN_DATA"] = os.path.join(SOURCE, "data")
    return env


def command(*args):
    """The command line's answer: (exit code, stdout bytes, stderr text)."""
    run = subprocess.run([KALDERUN, *args], capture_output=True, env=command_env(), cwd=SOURCE,
                         timeout=60, check=False)
    return run.returncode, run.stdout, run.stderr.decode()


class Server:
    """`kalderun serve` on a free loopback port (--port 0: the system's
    choice, read from the address it prints), in the repository."""

    def __init__(self, *args):
        self.log = tempfile.TemporaryFile()
        self.process = subprocess.Popen(
            [KALDERUN, "serve", "--port", "0", "--web", os.path.join(SOURCE, "web"), *args], cwd=SOURCE,
            env=command_env(), stdin=subprocess.DEVNULL, stdout=self.log, stderr=subprocess.STDOUT)
        deadline = time.monotonic() + 30
        while True:
            if self.process.poll() is not None:
                raise RuntimeError("kalderun serve ended at start: " + self.output())
            address = re.search(r"http://127\.0\.0\.1:(\d+)/", self.output())
            if address:
                self.port = int(address.group(1))
                self.url = "http://127.0.0.1:%d" % self.port
                break
            if time.monotonic() > deadline:
                raise RuntimeError("kalderun serve gives no address: " + self.output())
            time.sleep(0.05)
        with socket.create_connection(("127.0.0.1", self.port), timeout=10):
            pass

    def output(self):
        self.log.seek(0)
        return self.log.read().decode(errors="replace")

    def stop(self):
        self.process.terminate()
        try:
            self.process.wait(timeout=10)
        except subprocess.TimeoutExpired:
            self.process.kill()
            self.process.wait()


def browser(download_dir):
    options = webdriver.ChromeOptions()
    options.binary_location = kChromium
    for argument in ("--headless=new", "--no-sandbox", "--disable-gpu", "--disable-dev-shm-usage",
                     "--window-size=1400,900", "--no-first-run", "--no-default-browser-check",
                     "--disable-background-networking", "--disable-component-update",
                     "--disable-sync", "--disable-default-apps"):
        options.add_argument(argument)
    options.set_capability("goog:loggingPrefs", {"browser": "ALL", "performance": "ALL"})
    options.add_experimental_option("prefs", {
        "download.default_directory": download_dir,
        "download.prompt_for_download": False,
        "download.directory_upgrade": True,
        "safebrowsing.enabled": False,
        "profile.default_content_setting_values.automatic_downloads": 1,
    })
    driver = webdriver.Chrome(service=Service(kDriver), options=options)
    driver.execute_cdp_cmd("Browser.setDownloadBehavior", {"behavior": "allow", "downloadPath": download_dir})
    driver.set_script_timeout(30)
    return driver


class PageTest(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        cls.server = Server()
        cls.downloads = tempfile.mkdtemp(prefix="kalderun-downloads-")
        cls.driver = browser(cls.downloads)

    @classmethod
    def tearDownClass(cls):
        cls.driver.quit()
        cls.server.stop()
        shutil.rmtree(cls.downloads, ignore_errors=True)

    # --- helpers ---

    def js(self, script, *args):
        return self.driver.execute_script(script, *args)

    def wait_for(self, script, what, timeout=20):
        """Waits until `script` gives a truthy value with no request open."""
        deadline = time.monotonic() + timeout
        while True:
            value = self.js("return window.kalderunPage && kalderunPage.busy === 0 ? (%s) : null" % script)
            if value:
                return value
            if time.monotonic() > deadline:
                self.fail("the page never showed " + what + "; its message: " + self.message())
            time.sleep(0.05)

    def message(self):
        return self.js("const m = document.getElementById('message'); return m.hidden ? '' : m.textContent")

    def open_page(self):
        """Loads the page; its base map is whole: every state, the 37 charts
        and the stations, with no message."""
        self.driver.get(self.server.url + "/")
        self.wait_for("kalderunPage.ready", "the base map")
        self.assertEqual(self.message(), "")
        counts = self.js("const l = kalderunPage.layers; return [l.states, l.charts, l.stations]"
                         ".map(g => g.getLayers().reduce((n, x) => n + (x.getLayers ? x.getLayers().length : 1), 0))")
        self.assertEqual(counts[:2], [56, 37])
        self.assertGreater(counts[2], 700)

    def screenshot(self, name):
        os.makedirs(SCREENS, exist_ok=True)
        self.driver.save_screenshot(os.path.join(SCREENS, name + ".png"))

    def type_into(self, element_id, text):
        field = self.driver.find_element(By.ID, element_id)
        field.clear()
        field.send_keys(text)

    def paste_into(self, element_id, text):
        """Pastes `text` into a field through the clipboard, as a planner
        pastes a target copied from a message: copied from a scratch field,
        then Ctrl+V."""
        self.js("const t = document.createElement('textarea'); t.id = 'scratch'; t.value = arguments[0];"
                "document.body.append(t);", text)
        scratch = self.driver.find_element(By.ID, "scratch")
        scratch.send_keys(Keys.CONTROL, "a")
        scratch.send_keys(Keys.CONTROL, "c")
        self.js("document.getElementById('scratch').remove()")
        field = self.driver.find_element(By.ID, element_id)
        field.clear()
        field.send_keys(Keys.CONTROL, "v")

    def locate(self, target):
        self.type_into("target", target)
        self.js("kalderunPage.state.locate = null")
        self.driver.find_element(By.ID, "locate-button").click()

    def assert_refused(self, args, field, value, button, list_id, layer):
        """`value` typed into `field`, which the command line `args` refuses
        with its usage code: after `button` the page shows the command's
        reason, and the list `list_id` and the map layer `layer` are empty."""
        code, _, err = command(*args)
        self.assertEqual(code, 2)
        self.type_into(field, value)
        self.driver.find_element(By.ID, button).click()
        self.wait_for("!document.getElementById('message').hidden", "a message")
        self.assertIn(err.splitlines()[0].split(": ", 1)[1], self.message())
        self.assertEqual(self.js("return document.querySelectorAll('#%s tr').length" % list_id), 0)
        self.assertEqual(self.js("return kalderunPage.layers.%s.getLayers().length" % layer), 0)

    def click_map(self, dx, dy):
        """Clicks the map `dx`, `dy` pixels off its centre."""
        ActionChains(self.driver).move_to_element_with_offset(
            self.driver.find_element(By.ID, "map"), dx, dy).click().perform()

    def download(self, link_id, timeout=20):
        """Clicks a download link; the one file it saves, by name and bytes.
        The folder is emptied first, since a download under a name that is
        there already replaces it."""
        for name in os.listdir(self.downloads):
            os.remove(os.path.join(self.downloads, name))
        self.driver.find_element(By.ID, link_id).click()
        deadline = time.monotonic() + timeout
        while True:
            names = os.listdir(self.downloads)
            if names and not [n for n in names if n.endswith(".crdownload")]:
                self.assertEqual(len(names), 1, names)
                with open(os.path.join(self.downloads, names[0]), "rb") as f:
                    return names[0], f.read()
            if time.monotonic() > deadline:
                self.fail("no download came from " + link_id)
            time.sleep(0.05)

    # --- the cases ---

    def test_locate_card_and_cell(self):
        """Paste a station fix: it is answered at once, the card names the
        cell and the quarter, and the cell and the quarter drawn on the map
        have the corners of the command's own JSON answer."""
        self.open_page()
        self.paste_into("target", "JOT270015")
        self.wait_for("kalderunPage.state.locate", "the answer card")
        self.assertEqual(self.driver.find_element(By.ID, "target").get_attribute("value"), "JOT270015")
        card = self.driver.find_element(By.ID, "card").text
        self.assertEqual(self.driver.find_element(By.CSS_SELECTOR, "#card .label").text, "ORD 306")
        self.assertEqual(self.driver.find_element(By.CSS_SELECTOR, "#card .quarter").text, "quarter C")
        code, out, _ = command("locate", "--format", "json", "JOT270015")
        self.assertEqual(code, 0)
        answer = json.loads(out)
        for key in ("gars", "mgrs", "lat_dms", "lon_dms"):
            self.assertIn(answer[key], card)
        for station in answer["stations"]:
            self.assertIn("%s" % station["ident"], card)
            self.assertIn("%.2f" % station["freq"], card)
            self.assertIn("%03d" % station["radial_magnetic"], card)

        corners = self.js("return kalderunPage.layers.cell.getLatLngs()[0].map(p => [p.lat, p.lng])")
        cell = answer["cell"]
        self.assertEqual(sorted(map(tuple, corners)),
                         sorted([(cell["north"], cell["west"]), (cell["north"], cell["east"]),
                                 (cell["south"], cell["west"]), (cell["south"], cell["east"])]))
        quarter = self.js("return kalderunPage.layers.quarter.getLatLngs()[0].map(p => [p.lat, p.lng])")
        middle_lat = (cell["north"] + cell["south"]) / 2
        middle_lon = (cell["west"] + cell["east"]) / 2
        # Quarter C is the south-west one.
        self.assertEqual(sorted(map(tuple, quarter)),
                         sorted([(middle_lat, cell["west"]), (middle_lat, middle_lon),
                                 (cell["south"], cell["west"]), (cell["south"], middle_lon)]))
        # A radial from each station the answer names to the target.
        radials = self.js("return kalderunPage.layers.radials.getLayers()"
                          ".filter(l => l.getLatLngs).map(l => l.getLatLngs().map(p => [p.lat, p.lng]))")
        self.assertEqual(len(radials), len(answer["stations"]))
        for line in radials:
            self.assertEqual(line[-1], [answer["lat"], answer["lon"]])
        self.screenshot("locate")

    def test_circle_cells(self):
        """A 20 NM circle drawn with the page's own controls: its cells are
        those `kalderun cells --radius 20` gives for the same centre, each
        shaded on the map."""
        self.open_page()
        self.locate("JOT270015")
        self.wait_for("kalderunPage.state.locate", "the answer card")
        self.driver.find_element(By.ID, "tool-circle").click()
        self.type_into("circle-radius", "20")
        self.click_map(-40, 25)
        self.driver.find_element(By.ID, "area-cells").click()
        self.wait_for("kalderunPage.state.cells", "the cells of the circle")
        centre = self.js("return kalderunPage.state.cells.request.params.target")
        self.assertRegex(centre, r"^-?\d+\.\d{6} -?\d+\.\d{6}$")
        self.assertIn("circle of 20 NM around " + centre,
                      self.driver.find_element(By.ID, "area-description").text)

        code, out, _ = command("cells", "--radius", "20", centre, "--format", "json")
        self.assertEqual(code, 0)
        records = [json.loads(line) for line in out.decode().splitlines()]
        expected = [(r["label"], r["coverage"]) for r in records if "label" in r]
        self.assertGreater(len(expected), 8)
        rows = self.js("return [...document.querySelectorAll('#cells-list tbody tr')]"
                       ".map(tr => [...tr.cells].map(td => td.textContent))")
        self.assertEqual([(row[0], float(row[3])) for row in rows], expected)
        shaded = self.js("return kalderunPage.layers.cells.getLayers()"
                         ".map(l => [l.kalderunCell.label, l.options.fillOpacity])")
        self.assertEqual([label for label, _ in shaded], [label for label, _ in expected])
        # Shaded by coverage: a cell wholly inside is darker than one the
        # circle only touches.
        opacity = dict(shaded)
        full = [label for label, coverage in expected if coverage == 1]
        least = expected[-1][0]
        self.assertGreater(opacity[full[0]], opacity[least])
        self.screenshot("circle")

        # A radius the command refuses: its reason, and the cells before it
        # gone from the list and the map.
        self.assert_refused(("cells", "--radius", "0", centre),
                            "circle-radius", "0", "area-cells", "cells-list", "cells")

    def test_route_corridor(self):
        """A route drawn with a width: its corridor is drawn, half the width
        each side of every leg and around every point, not its centre line
        alone."""
        self.open_page()
        self.locate("JOT270015")
        self.wait_for("kalderunPage.state.locate", "the answer card")
        self.driver.find_element(By.ID, "tool-route").click()
        self.type_into("route-width", "10")
        for dx, dy in ((-80, 30), (20, -20), (90, 40)):
            self.click_map(dx, dy)
        self.driver.find_element(By.ID, "area-finish").click()
        # Each band's corners from its leg's ends, and across; each disc's
        # radius (metres).
        bands, discs = self.js("""
            const all = kalderunPage.layers.area.getLayers();
            const route = all.find(l => l.options.pane === 'area' && l instanceof L.Polyline &&
                                        !(l instanceof L.Polygon)).getLatLngs();
            const pieces = all.filter(l => l.options.pane === 'corridor');
            const bands = pieces.filter(l => l instanceof L.Polygon).map((l, i) => {
              const c = l.getLatLngs()[0];
              return [c[0].distanceTo(route[i]), c[1].distanceTo(route[i + 1]),
                      c[2].distanceTo(route[i + 1]), c[3].distanceTo(route[i]), c[0].distanceTo(c[3])];
            });
            return [bands, pieces.filter(l => l instanceof L.Circle).map(l => l.getRadius())];""")
        half = 5 * 1852
        self.assertEqual(len(bands), 2)
        for band in bands:
            for d in band[:4]:
                self.assertAlmostEqual(d / half, 1, delta=0.01)
            self.assertAlmostEqual(band[4] / (2 * half), 1, delta=0.01)
        self.assertEqual(discs, [half] * 3)
        self.screenshot("corridor")

    def test_map_click_locates(self):
        """A click on the map locates the point clicked: the target box holds
        it as decimal degrees, and the card and the cell are the command's
        answer for that text."""
        self.open_page()
        self.js("kalderunPage.map.setView([41.6, -88.6], 9, {animate: false})")
        self.wait_for("kalderunPage.map.getZoom() === 9 && kalderunPage.layers.grid.getLayers().length",
                      "the view")
        # Where the click lands, before the answer moves the map.
        clicked = self.js("const p = kalderunPage.map.containerPointToLatLng("
                          "kalderunPage.map.getSize().divideBy(2).add([37, -23])); return [p.lat, p.lng]")
        self.click_map(37, -23)
        self.wait_for("kalderunPage.state.locate", "the answer for the click")
        typed = self.driver.find_element(By.ID, "target").get_attribute("value")
        self.assertRegex(typed, r"^-?\d+\.\d{6} -?\d+\.\d{6}$")
        code, out, _ = command("locate", "--format", "json", typed)
        self.assertEqual(code, 0)
        answer = json.loads(out)
        self.assertEqual(self.driver.find_element(By.CSS_SELECTOR, "#card .label").text, answer["label"])
        self.assertEqual(self.driver.find_element(By.CSS_SELECTOR, "#card .quarter").text,
                         "quarter " + answer["quarter"])
        corners = self.js("return kalderunPage.layers.cell.getBounds().toBBoxString()")
        cell = answer["cell"]
        self.assertEqual([float(v) for v in corners.split(",")],
                         [cell["west"], cell["south"], cell["east"], cell["north"]])
        # Where it was clicked, within a pixel or so at this zoom.
        self.assertAlmostEqual(answer["lat"], clicked[0], delta=0.005)
        self.assertAlmostEqual(answer["lon"], clicked[1], delta=0.005)

    def test_pattern_in_flight_order(self):
        """A cell chosen from an area's list and a pattern over it: the
        waypoints listed and drawn in the order `kalderun pattern` flies
        them, from the base and back."""
        self.open_page()
        self.locate("JOT270015")
        self.wait_for("kalderunPage.state.locate", "the answer card")
        self.driver.find_element(By.ID, "circle-at-target").click()
        self.driver.find_element(By.ID, "area-cells").click()
        self.wait_for("kalderunPage.state.cells", "the cells of the circle")
        second = self.driver.find_elements(By.CSS_SELECTOR, "#cells-list tbody tr")[1]
        label = second.find_elements(By.TAG_NAME, "td")[0].text
        second.click()
        self.assertEqual(self.driver.find_element(By.ID, "pattern-target").get_attribute("value"), label)
        self.type_into("pattern-spacing", "3")
        self.type_into("pattern-from", "KJOT")
        Select(self.driver.find_element(By.ID, "pattern-start")).select_by_value("se")
        self.driver.find_element(By.ID, "pattern-button").click()
        self.wait_for("kalderunPage.state.pattern", "the pattern")
        self.screenshot("pattern")

        code, out, _ = command("pattern", "parallel", label, "--spacing", "3", "--start", "se",
                               "--from", "KJOT", "--format", "json")
        self.assertEqual(code, 0)
        plan = json.loads(out)
        names = [w["name"] for w in plan["waypoints"]]
        self.assertGreater(len(names), 3)
        rows = self.js("return [...document.querySelectorAll('#pattern-list tbody tr')]"
                       ".map(tr => tr.cells[1].textContent)")
        self.assertEqual(rows, [plan["base"]["name"], *names, plan["base"]["name"]])
        track = self.js("return kalderunPage.layers.patternTrack.getLatLngs().map(p => [p.lat, p.lng])")
        self.assertEqual(track, [[w["lat"], w["lon"]] for w in plan["waypoints"]])

        # A spacing the command refuses: its reason, and the pattern before
        # it gone from the list and the map.
        self.assert_refused(("pattern", "parallel", label, "--spacing", "0"),
                            "pattern-spacing", "0", "pattern-button", "pattern-list", "pattern")

    def test_downloads_are_the_commands_bytes(self):
        """A download is the command line's bytes: the answer of a target in
        a map and a picture format, and a polygon's cells (posted)."""
        self.open_page()
        self.locate("JOT270015")
        self.wait_for("kalderunPage.state.locate", "the answer card")
        for format_name in ("kml", "png"):
            Select(self.driver.find_element(By.ID, "download-format")).select_by_value(format_name)
            _, got = self.download("download-locate")
            code, want, _ = command("locate", "--format", format_name, "JOT270015")
            self.assertEqual(code, 0)
            self.assertEqual(got, want, format_name)

        self.driver.find_element(By.ID, "tool-polygon").click()
        for dx, dy in ((-60, -40), (50, -45), (70, 40), (-40, 55)):
            self.click_map(dx, dy)
        self.driver.find_element(By.ID, "area-finish").click()
        self.driver.find_element(By.ID, "area-cells").click()
        self.wait_for("kalderunPage.state.cells", "the cells of the polygon")
        self.screenshot("polygon")
        body = self.js("return kalderunPage.state.cells.request.body")
        Select(self.driver.find_element(By.ID, "download-format")).select_by_value("csv")
        _, got = self.download("download-cells")
        with tempfile.NamedTemporaryFile("w", suffix=".geojson") as area:
            area.write(body)
            area.flush()
            code, want, _ = command("cells", "--area", area.name, "--format", "csv")
        self.assertEqual(code, 0)
        self.assertEqual(got, want)
        self.assertGreater(len(want.splitlines()), 2)

    def test_bad_target_shows_the_reason(self):
        """A target the command refuses, after a good one: the page shows the
        command's own reason and takes the earlier answer away (card, cell,
        downloads), and the server goes on answering."""
        self.open_page()
        self.locate("ORD 309")
        self.wait_for("kalderunPage.state.locate", "the first answer")
        code, _, err = command("locate", "99N 500W")
        self.assertEqual(code, 1)
        reason = err.strip().split(": ", 1)[1].rsplit(" (target", 1)[0]
        self.locate("99N 500W")
        self.wait_for("!document.getElementById('message').hidden", "a message")
        self.assertIn(reason, self.message())
        self.assertTrue(self.js("return document.getElementById('card').hidden"))
        self.assertIsNone(self.js("return kalderunPage.layers.cell"))
        self.assertEqual(self.js("return kalderunPage.layers.answer.getLayers().length"), 0)
        self.assertIsNone(self.driver.find_element(By.ID, "download-locate").get_attribute("href"))
        self.screenshot("bad-target")

        self.assertIsNone(self.server.process.poll())
        self.locate("JOT270015")
        self.wait_for("kalderunPage.state.locate", "the answer after the refusal")
        self.assertEqual(self.message(), "")
        self.assertIn("ORD 306", self.driver.find_element(By.ID, "card").text)

    def test_no_request_leaves_the_server(self):
        """Every request the browser makes, through the base map at the zoom
        where the grid and the airports show, a locate and an area, goes to
        the server's address, and the page breaks none of its policy."""
        self.driver.get_log("performance")  # what earlier cases asked
        self.driver.get_log("browser")
        self.open_page()
        self.js("kalderunPage.map.setView([41.6, -88.6], 10, {animate: false})")
        self.wait_for("kalderunPage.layers.airports.getLayers().length > 0", "the airports")
        self.locate("JOT270015")
        self.wait_for("kalderunPage.state.locate", "the answer card")
        self.driver.find_element(By.ID, "circle-at-target").click()
        self.driver.find_element(By.ID, "area-cells").click()
        self.wait_for("kalderunPage.state.cells", "the cells of the circle")
        self.screenshot("base-map")

        urls = set()
        for entry in self.driver.get_log("performance"):
            message = json.loads(entry["message"])["message"]
            if message["method"] == "Network.requestWillBeSent":
                urls.add(message["params"]["request"]["url"])
        urls.update(self.js("return performance.getEntriesByType('resource').map(e => e.name)"))
        origin = self.server.url + "/"
        self.assertTrue(any(u.startswith(origin + "api/grid") for u in urls), urls)
        outside = sorted(u for u in urls if not u.startswith(origin))
        self.assertEqual(outside, [])
        refused = [e["message"] for e in self.driver.get_log("browser")
                   if "Content Security Policy" in e["message"] or "Refused" in e["message"]]
        self.assertEqual(refused, [])


def one_pixel_png(red, green, blue):
    def chunk(kind, data):
        return struct.pack(">I", len(data)) + kind + data + struct.pack(">I", zlib.crc32(kind + data))
    return (b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", struct.pack(">IIBBBBB", 1, 1, 8, 2, 0, 0, 0)) +
            chunk(b"IDAT", zlib.compress(bytes([0, red, green, blue]))) + chunk(b"IEND", b""))


class TilesPageTest(unittest.TestCase):
    """The page over a server with --tiles: an MBTiles file made here, of
    one-pixel tiles at zoom 4 over the middle of the country."""

    @classmethod
    def setUpClass(cls):
        cls.folder = tempfile.mkdtemp(prefix="kalderun-tiles-")
        path = os.path.join(cls.folder, "sectional.mbtiles")
        db = sqlite3.connect(path)
        db.executescript("CREATE TABLE metadata (name TEXT, value TEXT);"
                         "CREATE TABLE tiles (zoom_level INTEGER, tile_column INTEGER, tile_row INTEGER,"
                         " tile_data BLOB);")
        db.executemany("INSERT INTO metadata VALUES (?, ?)", [
            ("name", "Test sectional"), ("format", "png"), ("minzoom", "4"), ("maxzoom", "4"),
            ("bounds", "-125,24,-66,50")])
        db.executemany("INSERT INTO tiles VALUES (4, ?, ?, ?)",
                       [(x, 15 - y, one_pixel_png(40 * x, 30 * y, 200)) for x in range(2, 6) for y in range(4, 8)])
        db.commit()
        db.close()
        cls.server = Server("--tiles", path)
        cls.downloads = tempfile.mkdtemp(prefix="kalderun-downloads-")
        cls.driver = browser(cls.downloads)

    @classmethod
    def tearDownClass(cls):
        cls.driver.quit()
        cls.server.stop()
        shutil.rmtree(cls.downloads, ignore_errors=True)
        shutil.rmtree(cls.folder, ignore_errors=True)

    def test_tiles_come_from_the_server_and_turn_off(self):
        self.driver.get(self.server.url + "/")
        PageTest.wait_for(self, "kalderunPage.ready", "the base map")
        PageTest.wait_for(self, "kalderunPage.layers.tiles && [...kalderunPage.map.getPane('tiles')"
                                ".querySelectorAll('img.leaflet-tile-loaded')].length > 0", "a loaded tile")
        PageTest.screenshot(self, "tiles")
        origin = self.server.url + "/"
        tiles = self.js("return performance.getEntriesByType('resource').map(e => e.name)"
                        ".filter(u => u.includes('/tiles/'))")
        self.assertTrue(tiles, "no tile was asked for")
        self.assertEqual([u for u in tiles if not re.fullmatch(re.escape(origin) + r"tiles/4/\d+/\d+", u)], [])
        # The layer control lists the file's name, and turns the tiles off.
        control = self.driver.find_element(By.CSS_SELECTOR, ".leaflet-control-layers-overlays label")
        self.assertIn("Test sectional", control.text)
        control.find_element(By.TAG_NAME, "input").click()
        self.assertFalse(self.js("return kalderunPage.map.hasLayer(kalderunPage.layers.tiles)"))

    js = PageTest.js
    message = PageTest.message


def main():
    global KALDERUN, SOURCE, SCREENS
    if len(sys.argv) < 4:
        sys.exit(__doc__)
    KALDERUN, SOURCE, SCREENS = (os.path.abspath(a) for a in sys.argv[1:4])
    missing = missing_programs()
    if missing:
        if os.environ.get("CI") == "true":
            print("missing %s, which scripts/setup.sh installs" % ", ".join(missing))
            sys.exit(1)
        print("skipped: %s not installed (scripts/setup.sh installs it)" % ", ".join(missing))
        sys.exit(kSkip)
    unittest.main(argv=[sys.argv[0], *sys.argv[4:]], verbosity=2)


if __name__ == "__main__":
    main()
