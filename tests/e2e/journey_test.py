"""A player's journey through the real window: install the client from the package beside the
launcher, then log in and start the game, all by clicking the page's own controls."""
import json
import os
import shutil
import time
import unittest
import zipfile

from selenium.webdriver.common.action_chains import ActionChains
from selenium.webdriver.common.by import By
from selenium.webdriver.common.keys import Keys
from selenium.webdriver.support.ui import Select

from launcher_session import BINARY, Sandbox, start_driver

ARCHIVE_NAME = "journey-client.zip"
CLIENT_VERSION = "3.2.1"
HOST = "localhost"
USERNAME = "arthur"
PASSWORD = "s3cret pass!"
LIBRARY_BYTES = b"MZ not really a library"
DEFAULT_INI = "[Other]\nkeep=1\n"

# A stand-in for the game's connect.exe: it writes its working folder and its arguments, one a
# line, to a file that appears whole.
CONNECT_SCRIPT = """#!/bin/sh
record="{record}"
{{ pwd -P; for argument in "$@"; do printf '%s\\n' "$argument"; done; }} > "$record.part"
mv "$record.part" "$record"
"""

DEADLINE = 120  # seconds; an install or a refresh may be slow on a busy machine


def wait_for(description, condition, timeout=DEADLINE, seen=None):
    """Polls `condition` until it gives a true value, which it returns; a time-out reports what
    `seen` (or the condition) gave last."""
    deadline = time.time() + timeout
    while time.time() < deadline:
        value = condition()
        if value:
            return value
        time.sleep(0.2)
    raise AssertionError(f"timed out waiting for {description} "
                         f"(last seen: {(seen or condition)()!r})")


def read_json(path):
    try:
        with open(path) as f:
            return json.load(f)
    except (OSError, ValueError):
        return None


def read_lines(path):
    try:
        with open(path) as f:
            return f.read().splitlines()
    except OSError:
        return None


class PlayerJourneyTest(unittest.TestCase):
    def setUp(self):
        self.sandbox = Sandbox()
        self.addCleanup(self.sandbox.remove)
        root = self.sandbox.root
        self.record = os.path.join(root, "connect-started.txt")
        self.client_folder = os.path.join(root, "Games", "Quorvin Client")

        # The launcher's own folder: a copy of the launcher, its manifest and server file, and
        # the client package the manifest names.
        launcher_folder = os.path.join(root, "launcher")
        os.makedirs(launcher_folder)
        binary = os.path.join(launcher_folder, "quorvin-launcher")
        shutil.copy2(BINARY, binary)
        with open(os.path.join(launcher_folder, "client-manifest.json"), "w") as f:
            json.dump({"vcRedistUrl": "", "clientArchiveName": ARCHIVE_NAME,
                       "clientPackageVersion": CLIENT_VERSION}, f)
        with open(os.path.join(launcher_folder, "quorvin-server.json"), "w") as f:
            json.dump({"name": "Journey", "host": HOST}, f)
        self.connect_script = CONNECT_SCRIPT.format(record=self.record)
        with zipfile.ZipFile(os.path.join(launcher_folder, ARCHIVE_NAME), "w",
                             zipfile.ZIP_DEFLATED) as archive:
            connect = zipfile.ZipInfo("Quorvin Client/connect.exe")
            connect.external_attr = 0o100755 << 16
            archive.writestr(connect, self.connect_script)
            archive.writestr("Quorvin Client/game1127.dll", LIBRARY_BYTES)
            archive.writestr("Quorvin Client/default.ini", DEFAULT_INI)

        self.driver = start_driver(self.sandbox, binary)
        self.addCleanup(self.driver.quit)

    def element(self, element_id):
        return self.driver.find_element(By.ID, element_id)

    def text(self, element_id):
        # The page's own text, before styles change its case.
        return self.element(element_id).get_property("textContent")

    def stored_settings(self):
        return read_json(self.sandbox.settings_path()) or {}

    def test_install_from_the_package_then_log_in_and_start_the_game(self):
        driver = self.driver
        folder = self.client_folder

        # A fresh launcher has no client: the page asks for the set-up first.
        wait_for("the page to report the missing client",
                 lambda: self.text("client-badge") == "Missing")
        self.assertEqual(self.text("primary-action"), "Open Settings")
        self.element("primary-action").click()
        wait_for("the settings tab", lambda: self.element("client-folder").is_displayed())

        # A setting of the page reaches the game's option file at launch.
        Select(self.element("name-style")).select_by_value("plain")
        wait_for("the name style to be saved",
                 lambda: self.stored_settings().get("name_style") == "plain")

        field = self.element("client-folder")
        field.click()
        field.send_keys(Keys.CONTROL, "a")
        field.send_keys(Keys.BACKSPACE)
        field.send_keys(folder)
        wait_for("the typed folder", lambda: field.get_property("value") == folder,
                 timeout=30, seen=lambda: field.get_property("value"))
        # Progress events reach the page with their keys as the launcher wrote them.
        driver.execute_async_script("""
            const done = arguments[arguments.length - 1];
            window.progressTexts = [];
            window.__QUORVIN__.event.listen("install-progress",
                (e) => window.progressTexts.push(JSON.stringify(e.payload))).then(() => done());
        """)
        self.element("repair-button").click()

        wait_for("the page to show the client as ready",
                 lambda: self.text("client-badge") == "Ready",
                 seen=lambda: (self.text("client-badge"), self.text("action-note")))
        self.assertEqual(self.text("client-card"), "Ready")
        self.assertEqual(self.text("primary-action"), "Enter Quorvin")
        self.assertEqual(self.element("client-folder").get_attribute("value"), folder)
        progress = driver.execute_script("return window.progressTexts")
        self.assertTrue(progress, "no install-progress event reached the page")
        for text in progress:
            self.assertRegex(text, r'^\{"message":"[^"]*","percent":\d+\}$')

        self.assertEqual(sorted(os.listdir(folder)), ["connect.exe", "default.ini", "game1127.dll"])
        with open(os.path.join(folder, "connect.exe")) as f:
            self.assertEqual(f.read(), self.connect_script)
        with open(os.path.join(folder, "game1127.dll"), "rb") as f:
            self.assertEqual(f.read(), LIBRARY_BYTES)
        stored = self.stored_settings()
        self.assertEqual((stored.get("client_folder"), stored.get("installed_client_version")),
                         (folder, CLIENT_VERSION))

        # The installed connect.exe can be started as it is.
        self.assertTrue(os.access(os.path.join(folder, "connect.exe"), os.X_OK))

        # Log in: realm, name and password, then enter.
        self.element("primary-action").click()
        wait_for("the login dialog", lambda: self.element("login-dialog").get_attribute("open") is not None)
        driver.find_element(By.CSS_SELECTOR, ".realm-card[data-realm='hibernia']").click()
        wait_for("the realm to be saved",
                 lambda: self.stored_settings().get("selected_realm") == "hibernia")
        self.assertIn("selected", self.element("login-dialog").find_element(
            By.CSS_SELECTOR, ".realm-card[data-realm='hibernia']").get_attribute("class"))
        self.element("username").send_keys(USERNAME)
        self.element("password").send_keys(PASSWORD)
        ready_note = self.text("action-note")
        self.element("login-submit").click()

        # A failed launch shows its error in place of the ready note.
        started = wait_for("connect.exe to start", lambda: read_lines(self.record) or (
            self.text("action-note") != ready_note and self.text("action-note")))
        self.assertIsInstance(started, list, f"the launch failed: {started!r}")
        self.assertEqual(started, [os.path.realpath(folder), os.path.join(folder, "game1127.dll"),
                                   HOST, USERNAME, PASSWORD])

        # The option files were written into the client folder before the start.
        user_dat = read_lines(os.path.join(folder, "user.dat"))
        self.assertEqual(user_dat[0], "[main]")
        self.assertIn("windowed=1", user_dat)
        self.assertIn("screen_width=1280", user_dat)
        default_ini = read_lines(os.path.join(folder, "default.ini"))
        self.assertEqual(default_ini[:2], ["[Other]", "keep=1"])
        self.assertIn("[NameOptions]", default_ini)
        self.assertIn("Coloring=0", default_ini)
        self.assertIn("SpellEffect=10,4,1", default_ini)
        # The password went to the game only: the settings file keeps none.
        self.assertNotIn(PASSWORD, open(self.sandbox.settings_path()).read())



# A stand-in for connect.exe that adds one line to a log for each start.
COUNTING_CONNECT_SCRIPT = """#!/bin/sh
echo started >> "{log}"
"""


class DoubleStartTest(unittest.TestCase):
    """An installed client and a chosen realm: the player clicks Enter Quorvin in the login dialog."""

    def setUp(self):
        self.sandbox = Sandbox()
        self.addCleanup(self.sandbox.remove)
        root = self.sandbox.root
        self.log = os.path.join(root, "connect-starts.log")
        folder = os.path.join(root, "client")
        os.makedirs(folder)
        with open(os.path.join(folder, "connect.exe"), "w") as f:
            f.write(COUNTING_CONNECT_SCRIPT.format(log=self.log))
        os.chmod(os.path.join(folder, "connect.exe"), 0o755)
        with open(os.path.join(folder, "game1127.dll"), "wb") as f:
            f.write(LIBRARY_BYTES)

        launcher_folder = os.path.join(root, "launcher")
        os.makedirs(launcher_folder)
        binary = os.path.join(launcher_folder, "quorvin-launcher")
        shutil.copy2(BINARY, binary)
        with open(os.path.join(launcher_folder, "quorvin-server.json"), "w") as f:
            json.dump({"name": "Double", "host": HOST}, f)
        os.makedirs(os.path.dirname(self.sandbox.settings_path()))
        with open(self.sandbox.settings_path(), "w") as f:
            json.dump({"client_folder": folder, "selected_realm": "albion",
                       "apply_client_config": False}, f)

        self.driver = start_driver(self.sandbox, binary)
        self.addCleanup(self.driver.quit)

    def element(self, element_id):
        return self.driver.find_element(By.ID, element_id)

    def starts(self):
        return len(read_lines(self.log) or [])

    def wait_for_launch_reply(self, starts):
        wait_for(f"start number {starts}", lambda: self.starts() >= starts,
                 seen=lambda: (self.starts(), self.element("action-note").get_property("textContent")))
        wait_for("the launch to reply", lambda: not self.element("login-submit").get_property("disabled"))
        # Time for any further start to show.
        time.sleep(1)

    def test_a_fast_double_click_starts_one_client_and_a_later_click_another(self):
        wait_for("the page to show the client as ready",
                 lambda: self.element("client-badge").get_property("textContent") == "Ready")
        self.element("primary-action").click()
        wait_for("the login dialog", lambda: self.element("login-dialog").get_attribute("open") is not None)
        self.element("username").send_keys(USERNAME)
        self.element("password").send_keys(PASSWORD)

        ActionChains(self.driver).double_click(self.element("login-submit")).perform()
        self.wait_for_launch_reply(1)
        self.assertEqual(self.starts(), 1)

        self.element("login-submit").click()
        self.wait_for_launch_reply(2)
        self.assertEqual(self.starts(), 2)
        self.assertIsNotNone(self.element("login-dialog").get_attribute("open"))


if __name__ == "__main__":
    unittest.main()
