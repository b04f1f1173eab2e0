"""Starts the launcher under WebKitWebDriver and offers small helpers for the window tests."""
import os
import shutil
import subprocess
import tempfile
import time

from selenium import webdriver
from selenium.webdriver import WebKitGTKOptions

BINARY = os.environ["QUORVIN_LAUNCHER_BINARY"]
FRONTEND_DIR = os.environ["QUORVIN_EMBEDDED_FRONTEND_DIR"]
TITLE = "Quorvin Launcher"


class Sandbox:
    """A home of its own: data, config and a URL handler that records what it is asked to open."""

    def __init__(self):
        self.root = tempfile.mkdtemp(prefix="quorvin-e2e-")
        self.data = os.path.join(self.root, "data")
        self.config = os.path.join(self.root, "config")
        self.opened = os.path.join(self.root, "opened-urls.txt")
        apps = os.path.join(self.data, "applications")
        os.makedirs(apps)
        os.makedirs(self.config)
        os.makedirs(os.path.join(self.root, "cache"))
        recorder = os.path.join(self.root, "record-url")
        with open(recorder, "w") as f:
            f.write(f'#!/bin/sh\necho "$1" >> "{self.opened}"\n')
        os.chmod(recorder, 0o755)
        with open(os.path.join(apps, "quorvin-test-opener.desktop"), "w") as f:
            f.write("[Desktop Entry]\nType=Application\nName=Test opener\n"
                    f"Exec={recorder} %u\n"
                    "MimeType=x-scheme-handler/https;x-scheme-handler/http;"
                    "x-scheme-handler/mailto;x-scheme-handler/tel;\n")
        with open(os.path.join(self.config, "mimeapps.list"), "w") as f:
            f.write("[Default Applications]\n" + "".join(
                f"x-scheme-handler/{s}=quorvin-test-opener.desktop\n"
                for s in ("https", "http", "mailto", "tel")))

    def env(self):
        env = dict(os.environ)
        env.update(XDG_DATA_HOME=self.data, XDG_CONFIG_HOME=self.config,
                   XDG_CACHE_HOME=os.path.join(self.root, "cache"), HOME=self.root)
        return env

    def settings_path(self):
        return os.path.join(self.data, "Quorvin", "Launcher", "quorvin-launcher-settings-rs.json")

    def opened_urls(self, expected_count, timeout=10):
        deadline = time.time() + timeout
        while time.time() < deadline:
            if os.path.exists(self.opened):
                with open(self.opened) as f:
                    lines = f.read().splitlines()
                if len(lines) >= expected_count:
                    return lines
            time.sleep(0.1)
        return open(self.opened).read().splitlines() if os.path.exists(self.opened) else []

    def remove(self):
        shutil.rmtree(self.root, ignore_errors=True)


def start_driver(sandbox, binary=BINARY):
    """The launcher started by WebKitWebDriver with --automation, in the sandbox's environment."""
    options = WebKitGTKOptions()
    options.binary_location = binary
    options.add_argument("--automation")
    # Selenium's WebKitGTK options name MiniBrowser by default.
    options.set_capability("browserName", "QuorvinLauncher")
    saved, wanted = dict(os.environ), sandbox.env()
    os.environ.clear()
    os.environ.update(wanted)
    try:
        driver = webdriver.WebKitGTK(options=options)
    finally:
        os.environ.clear()
        os.environ.update(saved)
    driver.set_script_timeout(30)
    return driver


INVOKE = """
const [cmd, args, done] = [arguments[0], arguments[1], arguments[arguments.length - 1]];
window.__QUORVIN__.core.invoke(cmd, args === null ? undefined : args).then(
    (value) => done({ ok: true, value: value === undefined ? null : value }),
    (error) => done({ ok: false, error }));
"""


def invoke(driver, command, args=None):
    """Calls a command through the page's bridge; {'ok': True, 'value': ...} or {'ok': False, 'error': ...}."""
    return driver.execute_async_script(INVOKE, command, args)


def xdotool(*args, check=True):
    out = subprocess.run(["xdotool", *args], capture_output=True, text=True, timeout=30)
    if check and out.returncode != 0:
        raise RuntimeError(f"xdotool {' '.join(args)}: {out.stderr}")
    return out.stdout.strip()


def find_window(name, timeout=15):
    deadline = time.time() + timeout
    while time.time() < deadline:
        found = xdotool("search", "--onlyvisible", "--name", f"^{name}$",
                        check=False).split()
        if found:
            return found[0]
        time.sleep(0.2)
    raise AssertionError(f"no window named {name!r}")


def window_geometry(window):
    out = xdotool("getwindowgeometry", "--shell", window)
    values = dict(line.split("=", 1) for line in out.splitlines() if "=" in line)
    return int(values["WIDTH"]), int(values["HEIGHT"])
