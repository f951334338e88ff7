"""The operator page in a real headless chromium against a real vxmark serve:
login, live counts against the board's reports on the TCP port, stop, set a
text, history search, the error banner, two browsers, a station restart.
One station and one browser for the module; the tests run in file order."""
import os
import re
import shutil
import time
import urllib.request

import pytest
from selenium import webdriver
from selenium.webdriver.chrome.service import Service
from selenium.common.exceptions import NoSuchElementException, StaleElementReferenceException, WebDriverException
from selenium.webdriver.common.by import By
from selenium.webdriver.support.ui import WebDriverWait

import jobs
from station import LineClient, Station, page_port

VXMARK = os.environ["VX_VXMARK"]
SOURCE = os.environ["VX_SOURCE_DIR"]
WORK = os.environ["VX_PAGE_WORK"]
# The page shows a mark within this time of the board's report (seconds).
SHOWN_WITHIN = 2.0
TIMEOUT = 30


class Context:
    station = None
    line = None


@pytest.fixture(scope="module")
def ctx():
    shutil.rmtree(WORK, ignore_errors=True)
    os.makedirs(WORK)
    jobs.write_jobs(SOURCE, os.path.join(WORK, "jobs"))
    c = Context()
    c.station = Station(VXMARK, WORK, http_port=page_port()).start()
    c.line = LineClient(c.station)
    yield c
    c.line.close()
    if c.station.process.poll() is None:
        assert c.station.stop() == 0, "vxmark serve did not stop cleanly; see " + c.station.log_path


def new_browser():
    options = webdriver.ChromeOptions()
    for argument in ("--headless=new", "--no-sandbox", "--disable-gpu", "--disable-dev-shm-usage",
                     "--window-size=1280,1100", "--disable-extensions", "--no-first-run"):
        options.add_argument(argument)
    options.binary_location = shutil.which("chromium") or "/usr/bin/chromium"
    service = Service(shutil.which("chromedriver") or "/usr/bin/chromedriver")
    return webdriver.Chrome(service=service, options=options)


@pytest.fixture(scope="module")
def browser():
    driver = new_browser()
    yield driver
    driver.quit()


def until(driver, condition, timeout=TIMEOUT, message=""):
    # A page that is replaced while the condition looks (the login's reload, a
    # list redrawn by an event) leaves stale elements: look again. Chromium
    # reports an element replaced in the middle of a call as an inspector
    # error ("Node with given id does not belong to the document") rather
    # than as a stale element.
    def look(_driver):
        try:
            return condition()
        except WebDriverException as error:
            if "does not belong to the document" in str(error):
                return False
            raise

    return WebDriverWait(driver, timeout, poll_frequency=0.05,
                         ignored_exceptions=(NoSuchElementException, StaleElementReferenceException)).until(
        look, message)


def text(driver, element_id):
    return driver.find_element(By.ID, element_id).text


def last_mark(driver):
    """The cells of the newest row of the marks list, read in one step (rows come and go)."""
    return driver.execute_script(
        "const r = document.querySelector('#marks tr');"
        "return r ? Array.from(r.cells, c => c.textContent) : [];")


def done_on_page(driver):
    shown = text(driver, "count").split("/")[0].strip()
    return int(shown) if shown.isdigit() else -1


def login(driver, station, token=None):
    driver.delete_all_cookies()
    driver.get(station.url)
    driver.find_element(By.ID, "token").send_keys(token or station.token)
    driver.find_element(By.ID, "login").click()
    if token is None:
        until(driver, lambda: driver.find_elements(By.ID, "start") and text(driver, "link") == "online",
              message="the page did not come up after the login")
        until(driver, lambda: text(driver, "state") != "connecting")


def field_picture(driver, station):
    """The PNG the page shows, fetched with the browser's login."""
    cookie = "; ".join("%s=%s" % (c["name"], c["value"]) for c in driver.get_cookies())
    request = urllib.request.Request(station.url + "field.png", headers={"Cookie": cookie})
    with urllib.request.urlopen(request, timeout=TIMEOUT) as answer:
        assert answer.headers["Content-Type"] == "image/png"
        return answer.read()


def press(driver, element_id, value=None):
    element = driver.find_element(By.ID, element_id)
    if value is not None:
        element.clear()
        element.send_keys(value)
    else:
        element.click()


def test_wrong_token_is_refused_and_only_the_login_shows(browser, ctx):
    browser.delete_all_cookies()
    browser.get(ctx.station.url)
    assert browser.find_elements(By.ID, "token")
    assert not browser.find_elements(By.ID, "start")
    login(browser, ctx.station, token="not-the-token")
    until(browser, lambda: browser.find_element(By.ID, "refused").is_displayed())
    assert not browser.find_elements(By.ID, "start")
    assert browser.get_cookies() == []
    browser.get(ctx.station.url + "app.js")
    assert "not logged in" in browser.page_source


def test_login_shows_the_station_and_the_next_part(browser, ctx):
    login(browser, ctx.station)
    until(browser, lambda: text(browser, "state") == "ready")
    cookie = browser.get_cookies()[0]
    assert cookie["httpOnly"] and cookie["sameSite"] == "Strict"
    assert ctx.station.token not in cookie["value"]
    assert ctx.station.token not in browser.page_source
    for path in (os.path.join(ctx.station.home, "log", "vxmark.log"), ctx.station.log_path):
        with open(path, encoding="utf-8") as f:
            assert ctx.station.token not in f.read(), "the token in " + path
    assert "SN 0001" in text(browser, "next") and "LOT A" in text(browser, "next")
    assert text(browser, "laser") == "laser ready"
    until(browser, lambda: browser.execute_script("return document.getElementById('field').naturalWidth") > 0,
          message="no field picture")


def test_count_follows_the_board_and_stop_stops(browser, ctx):
    ctx.line.drain()
    press(browser, "start-count", "0")  # until stopped
    press(browser, "start")
    for _ in range(3):
        reported, m = ctx.line.event(r"EVT MARKED (\d+) ")
        n = int(m.group(1))
        left = SHOWN_WITHIN - (time.monotonic() - reported)
        assert left > 0, "the test itself fell behind the board's reports"
        until(browser, lambda: done_on_page(browser) >= n, timeout=left,
              message="mark %d not on the page within %.1f s of the board's report" % (n, SHOWN_WITHIN))
    assert text(browser, "state") == "marking"
    browser.save_screenshot(os.path.join(os.path.dirname(WORK), "operator-page.png"))
    press(browser, "stop")
    ctx.line.event(r"EVT STATE ready")
    until(browser, lambda: text(browser, "state") == "ready")
    status = ctx.line.command("STATUS")
    done = int(status.split(" done=")[1].split()[0])
    until(browser, lambda: done_on_page(browser) == done)
    # Stopped means stopped: a later status still counts the same.
    assert " done=%d " % done in ctx.line.command("STATUS")
    assert " state=ready " in ctx.line.command("STATUS")
    assert text(browser, "marks").count("cell-1") >= done


def test_set_text_changes_the_next_part_and_the_mark(browser, ctx):
    until(browser, lambda: text(browser, "state") == "ready")
    picture = field_picture(browser, ctx.station)
    press(browser, "entity", "label")
    press(browser, "text", "LOT PAGE-7")
    press(browser, "set")
    until(browser, lambda: text(browser, "reply") == 'OK set "label"')
    until(browser, lambda: "LOT PAGE-7" in text(browser, "next"))
    assert "LOT PAGE-7" in ctx.line.command("STATUS")
    assert field_picture(browser, ctx.station) != picture, "the field picture did not follow the new text"
    ctx.line.drain()
    press(browser, "start-count", "1")
    press(browser, "start")
    _, m = ctx.line.event(r"EVT MARKED \d+ (.*)")
    assert "LOT PAGE-7" in m.group(1)
    until(browser, lambda: "LOT PAGE-7" in " ".join(last_mark(browser)))


def test_a_marked_serial_is_found(browser, ctx):
    until(browser, lambda: text(browser, "state") == "ready")
    serial = last_mark(browser)[2].split(" | ")[0]
    assert serial.startswith("SN ")
    press(browser, "find-text", serial)
    press(browser, "find")
    until(browser, lambda: text(browser, "find-result").startswith("OK FOUND"))
    assert text(browser, "find-result") == ctx.line.command("FIND " + serial)
    assert text(browser, "find-result").startswith("OK FOUND 1 ")
    press(browser, "find-text", "SN 9998")
    press(browser, "find")
    until(browser, lambda: text(browser, "find-result") == "OK FOUND 0")


def test_test_print_marks_once_and_counts_nothing(browser, ctx):
    until(browser, lambda: text(browser, "state") == "ready")
    before = ctx.line.command("STATUS")
    press(browser, "test")
    until(browser, lambda: text(browser, "reply").startswith(("OK", "ERR")))
    assert text(browser, "reply") == "OK test mark made"
    # Outside a run: no mark counted, no serial used.
    assert ctx.line.command("STATUS") == before
    assert not browser.find_element(By.ID, "banner").is_displayed()


def test_out_of_field_document_shows_the_banner_until_acknowledged(browser, ctx):
    assert ctx.line.command("LOAD outside.vxdoc").startswith("OK loaded")
    until(browser, lambda: text(browser, "document") == "outside.vxdoc")
    press(browser, "start-count", "1")
    press(browser, "start")
    banner = browser.find_element(By.ID, "banner")
    until(browser, banner.is_displayed, message="no error banner")
    assert "print error 13" in text(browser, "banner-text")
    assert "outside the marking field" in text(browser, "banner-text")
    assert banner.get_attribute("data-code") == "513"
    # Kept over later updates, gone when acknowledged.
    assert ctx.line.command("LOAD page.vxdoc").startswith("OK loaded")
    until(browser, lambda: text(browser, "document") == "page.vxdoc")
    assert banner.is_displayed()
    press(browser, "banner-ack")
    until(browser, lambda: not banner.is_displayed())


def test_a_second_browser_sees_the_same_live_updates(browser, ctx):
    second = new_browser()
    try:
        login(second, ctx.station)
        ctx.line.drain()
        press(browser, "start-count", "2")
        press(browser, "start")
        for _ in range(2):
            reported, m = ctx.line.event(r"EVT MARKED (\d+) (.*)")
            contents = m.group(2)
            for driver in (browser, second):
                left = max(0.1, SHOWN_WITHIN - (time.monotonic() - reported))
                until(driver, lambda: contents in " ".join(last_mark(driver)),
                      timeout=left, message="a browser did not show " + contents)
        ctx.line.event(r"EVT STATE ready")
        for driver in (browser, second):
            until(driver, lambda: text(driver, "state") == "ready")
        assert text(browser, "count") == text(second, "count")
        assert text(browser, "next") == text(second, "next")
    finally:
        second.quit()


def restart_station(browser, ctx):
    port = ctx.station.http_port
    ctx.line.close()
    assert ctx.station.stop() == 0, "vxmark serve did not stop cleanly; see " + ctx.station.log_path
    until(browser, lambda: text(browser, "link") == "offline")
    ctx.station = Station(VXMARK, WORK, http_port=port).start()
    ctx.line = LineClient(ctx.station)
    until(browser, lambda: text(browser, "link") == "online", message="the page did not reconnect")
    until(browser, lambda: text(browser, "state") == "ready")


def test_the_page_reconnects_after_a_station_restart(browser, ctx):
    # The same token signs the login: the page comes back without one.
    restart_station(browser, ctx)
    assert browser.find_elements(By.ID, "start")
    ctx.line.drain()
    press(browser, "start-count", "1")
    press(browser, "start")
    reported, m = ctx.line.event(r"EVT MARKED (\d+) ")
    until(browser, lambda: done_on_page(browser) >= int(m.group(1)),
          timeout=max(0.1, SHOWN_WITHIN - (time.monotonic() - reported)))


def test_a_restarted_station_lists_the_marks_made_before(browser, ctx):
    until(browser, lambda: len(last_mark(browser)) == 4)
    serial = last_mark(browser)[2].split(" | ")[0]
    assert serial.startswith("SN ")
    restart_station(browser, ctx)
    # Read from the document's history: the serial it records, by this station.
    until(browser, lambda: len(last_mark(browser)) == 4, message="the restarted station lists no marks")
    newest = last_mark(browser)
    assert newest[2] == serial and newest[3] == "cell-1", newest


def dark_box(png):
    """(left, top, right, bottom) of the dark pixels of an 8-bit RGB or RGBA
    PNG without interlacing, as Qt writes it; None when there are none."""
    import struct
    import zlib
    assert png[:8] == b"\x89PNG\r\n\x1a\n"
    pos, data, width, height, channels = 8, b"", 0, 0, 0
    while pos < len(png):
        length, kind = struct.unpack(">I4s", png[pos:pos + 8])
        chunk = png[pos + 8:pos + 8 + length]
        pos += 12 + length
        if kind == b"IHDR":
            width, height, depth, colour, _, _, interlace = struct.unpack(">IIBBBBB", chunk)
            assert depth == 8 and colour in (2, 6) and interlace == 0, (depth, colour, interlace)
            channels = 3 if colour == 2 else 4
        elif kind == b"IDAT":
            data += chunk
    raw = zlib.decompress(data)
    stride = width * channels
    previous = bytearray(stride)
    box = None
    for y in range(height):
        kind, line = raw[y * (stride + 1)], bytearray(raw[y * (stride + 1) + 1:(y + 1) * (stride + 1)])
        for i in range(stride):
            a = line[i - channels] if i >= channels else 0
            b = previous[i]
            c = previous[i - channels] if i >= channels else 0
            if kind == 1:
                line[i] = (line[i] + a) & 0xFF
            elif kind == 2:
                line[i] = (line[i] + b) & 0xFF
            elif kind == 3:
                line[i] = (line[i] + (a + b) // 2) & 0xFF
            elif kind == 4:
                p = a + b - c
                pa, pb, pc = abs(p - a), abs(p - b), abs(p - c)
                line[i] = (line[i] + (a if pa <= pb and pa <= pc else b if pb <= pc else c)) & 0xFF
        for x in range(width):
            if sum(line[x * channels:x * channels + 3]) < 3 * 100:
                box = (x, y, x, y) if box is None else (min(box[0], x), min(box[1], y), max(box[2], x), max(box[3], y))
        previous = line
    return box


def test_the_field_picture_shows_the_offset_and_turn_of_the_next_parts(browser, ctx):
    until(browser, lambda: text(browser, "state") == "ready")
    plain = dark_box(field_picture(browser, ctx.station))
    assert plain, "nothing marked in the picture"
    width, height = plain[2] - plain[0], plain[3] - plain[1]
    assert width > height, plain  # the plate lies across
    try:
        # 800 pixels over the 100 mm field: 20 mm to the right is 160 pixels.
        assert ctx.line.command("OFFSET 20 0 0") == "OK offset 20 0 0"
        moved = dark_box(field_picture(browser, ctx.station))
        assert abs((moved[0] - plain[0]) - 160) <= 4 and abs(moved[1] - plain[1]) <= 4, (plain, moved)
        assert ctx.line.command("OFFSET 0 0 90") == "OK offset 0 0 90"
        turned = dark_box(field_picture(browser, ctx.station))
        assert abs((turned[2] - turned[0]) - height) <= 6 and abs((turned[3] - turned[1]) - width) <= 6, (plain, turned)
    finally:
        assert ctx.line.command("OFFSET 0 0 0") == "OK offset 0 0 0"


def test_a_triggered_run_shows_waiting_for_trigger(browser, ctx):
    assert ctx.line.command("LOAD trigger.vxdoc").startswith("OK loaded")
    until(browser, lambda: text(browser, "document") == "trigger.vxdoc")
    ctx.line.drain()
    press(browser, "start-count", "1")
    press(browser, "start")
    ctx.line.event(r"EVT STATE waiting")
    until(browser, lambda: text(browser, "state") == "waiting for trigger")
    assert ctx.line.command("TRIGGER") == "OK triggered"
    ctx.line.event(r"EVT MARKED 1 ")
    until(browser, lambda: text(browser, "state") == "ready")
    assert ctx.line.command("LOAD page.vxdoc").startswith("OK loaded")
    until(browser, lambda: text(browser, "document") == "page.vxdoc")


def test_an_error_is_the_state_until_the_banner_is_acknowledged(browser, ctx):
    assert ctx.line.command("LOAD outside.vxdoc").startswith("OK loaded")
    until(browser, lambda: text(browser, "document") == "outside.vxdoc")
    press(browser, "start-count", "1")
    press(browser, "start")
    until(browser, lambda: text(browser, "state") == "error")
    assert " state=error " in ctx.line.command("STATUS")
    press(browser, "banner-ack")
    until(browser, lambda: text(browser, "state") == "ready")
    status = ctx.line.command("STATUS")
    assert " state=ready " in status and " error=513 " in status, status
    assert ctx.line.command("LOAD page.vxdoc").startswith("OK loaded")
    until(browser, lambda: text(browser, "document") == "page.vxdoc")


def test_the_log_holds_the_page_commands_not_its_own_refreshes(browser, ctx):
    with open(os.path.join(ctx.station.home, "log", "vxmark.log"), encoding="utf-8") as f:
        log = f.read()
    assert "Station:: operator page: STATUS" not in log
    assert re.search(r"Station:: page 127\.0\.0\.1:\d+: START", log), "the page's START is not logged"
