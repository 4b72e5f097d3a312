"use strict";
// The browsers that the page's tests run in, each behind the same few operations: open a page,
// collect what it downloads, drop files onto it. Chromium is driven by playwright-core over its
// own protocol; Firefox by puppeteer-core over WebDriver BiDi, through a page object that offers
// the part of playwright's page that the tests use. What an engine cannot be made to do is said
// in `cannot`, with the reason, for the test to skip.
const fs = require("node:fs");
const path = require("node:path");

// How long a download that the page did not tell of may take to begin before there is taken to be
// none: one that it told of is waited for.
const downloadGrace = 300;
const poll = 20;
// How long one wait for the page may last: long enough for a loaded machine, short enough that a
// test that cannot pass ends.
const waitLimit = 120_000;
const sleep = (ms) => new Promise((resolve) => setTimeout(resolve, ms));
const localUrl = (url) => /^(file|data|blob|about):/.test(url);

// The files downloaded into `folder`: each moved into a folder of its own once complete, so that
// the next ones start from an empty folder. `begun()` says whether a download has begun since,
// `running()` whether one is under way; `expected` whether the page told of one.
async function takeDownloads(folder, begun, running, expected) {
  const grace = expected ? waitLimit : downloadGrace;
  for (let waited = 0; (!begun() && waited < grace) || running(); waited += poll) await sleep(poll);
  const taken = [];
  for (const name of fs.readdirSync(folder).sort()) {
    const own = fs.mkdtempSync(path.join(folder, "..", "download-"));
    fs.renameSync(path.join(folder, name), path.join(own, name));
    taken.push({ name, path: path.join(own, name), bytes: new Uint8Array(fs.readFileSync(path.join(own, name))) });
  }
  return taken;
}

function chromiumEngine(work) {
  const { chromium } = require("playwright-core");
  let browser;
  return {
    name: "chromium",
    cannot: {},
    async launch() {
      browser = await chromium.launch({ executablePath: "/usr/bin/chromium", args: ["--no-sandbox"] });
    },
    close: () => browser.close(),
    async openPage({ javaScriptEnabled = true, initScript = null, onRequest, ...media } = {}) {
      const context = await browser.newContext({ acceptDownloads: true, javaScriptEnabled, ...media });
      if (initScript) await context.addInitScript(initScript);
      // Whatever is asked for beyond the page is told, and refused unless onRequest lets it through.
      await context.route("**/*", (route) => {
        const url = route.request().url();
        return localUrl(url) || onRequest(url) ? route.continue() : route.abort();
      });
      const page = await context.newPage();
      const errors = [];
      page.on("console", (line) => { if (line.type() === "error") errors.push(line.text()); });
      page.on("pageerror", (error) => errors.push(String(error)));
      // The page's downloads go where a person's browser saves them: a folder of their own.
      const folder = fs.mkdtempSync(path.join(work, "saved-"));
      const session = await browser.newBrowserCDPSession();
      const pageSession = await context.newCDPSession(page);
      const { targetInfo } = await pageSession.send("Target.getTargetInfo");
      await pageSession.detach();
      let begun = 0;
      const running = new Set();
      session.on("Browser.downloadWillBegin", ({ guid }) => { ++begun; running.add(guid); });
      session.on("Browser.downloadProgress", ({ guid, state }) => { if (state !== "inProgress") running.delete(guid); });
      await session.send("Browser.setDownloadBehavior", { behavior: "allow", downloadPath: folder,
        browserContextId: targetInfo.browserContextId, eventsEnabled: true });
      const saved = async (expected = false) => {
        const files = await takeDownloads(folder, () => begun > 0, () => running.size > 0, expected);
        begun = 0;
        return files;
      };
      return { page, errors, saved, close: () => context.close() };
    },
    // A drop as a file manager makes it, real files and folders, or text from another program.
    async drop(page, { paths = [], text = null }, selector) {
      await page.locator(selector).scrollIntoViewIfNeeded();
      const box = await page.locator(selector).boundingBox();
      const x = box.x + box.width / 2;
      const y = box.y + box.height / 2;
      const data = text === null ? { items: [], files: paths, dragOperationsMask: 1 }
        : { items: [{ mimeType: "text/plain", data: text }], dragOperationsMask: 1 };
      const cdp = await page.context().newCDPSession(page);
      for (const type of ["dragEnter", "dragOver", "drop"]) await cdp.send("Input.dispatchDragEvent", { type, x, y, data });
      await cdp.detach();
    },
  };
}

// The elements that a playwright locator would find: by CSS, by label, by role and name, within
// another, or one of them. Runs in the page.
function findAll(how) {
  const nameOf = (element) => {
    const by = element.getAttribute("aria-labelledby");
    if (by) return by.split(" ").map((id) => document.getElementById(id)?.textContent ?? "").join(" ");
    if (element.getAttribute("aria-label")) return element.getAttribute("aria-label");
    if (element.labels && element.labels.length > 0) return [...element.labels].map((label) => label.textContent).join(" ");
    if (element.tagName === "TABLE" && element.caption) return element.caption.textContent;
    return element.textContent;
  };
  const matches = (name, wanted, exact) => (exact ? name.trim() === wanted : name.toLowerCase().includes(wanted.toLowerCase()));
  const roles = {
    button: "button", link: "a[href]", region: "[role=region], section[aria-label], section[aria-labelledby]",
    status: "[role=status], output", table: "table", cell: "td, [role=cell]",
  };
  const visit = (step, within) => {
    if (step.nth !== undefined) return within.length > step.nth ? [within[step.nth]] : [];
    const roots = within ?? [document];
    const found = roots.flatMap((root) => [...root.querySelectorAll(step.css ?? (step.role ? roles[step.role] : "*"))]);
    if (step.label !== undefined) return found.filter((e) => e.matches("input, textarea, select, [aria-label], [aria-labelledby]") && matches(nameOf(e), step.label, step.exact));
    if (step.name !== undefined) return found.filter((e) => matches(nameOf(e), step.name, step.exact));
    return found;
  };
  return how.reduce((within, step) => visit(step, within), null);
}

// The part of playwright's locator that the tests use, over a page of puppeteer or WebDriver.
class Locator {
  constructor(page, how) {
    this.page = page;
    this.how = how;
  }

  within(step) { return new Locator(this.page, [...this.how, step]); }
  locator(css) { return this.within({ css }); }
  getByRole(role, { name, exact } = {}) { return this.within({ role, name, exact }); }
  first() { return this.within({ nth: 0 }); }
  nth(nth) { return this.within({ nth }); }

  // A script that finds the elements, then runs `body` on them (`found`): the page's
  // Content-Security-Policy allows no function made from text in it, so the script is whole.
  script(body) {
    return `(() => { const found = (${findAll})(${JSON.stringify(this.how)}); ${body} })()`;
  }

  // The element, once it is there (and, for actions, visible and enabled).
  handle(actionable = false) {
    const ready = actionable
      ? "&& element.getClientRects().length > 0 && !element.disabled && !element.closest('[aria-disabled=true]')" : "";
    return this.page.waitForElement(this.script(`const [element] = found; return element ${ready} ? element : null;`));
  }

  count() { return this.page.run(this.script("return found.length;")); }
  async evaluate(fn, arg) { return (await this.handle()).evaluate(fn, arg); }
  async evaluateAll(fn, arg) { return (await this.page.runHandle(this.script("return found;"))).evaluate(fn, arg); }
  textContent() { return this.evaluate((e) => e.textContent); }
  innerText() { return this.evaluate((e) => e.innerText); }
  inputValue() { return this.evaluate((e) => e.value); }
  getAttribute(name) { return this.evaluate((e, name) => e.getAttribute(name), name); }
  isDisabled() { return this.evaluate((e) => e.disabled); }
  isHidden() { return this.page.run(this.script("return !found[0] || found[0].getClientRects().length === 0;")); }
  async isVisible() { return !(await this.isHidden()); }
  async focus() { await this.evaluate((e) => e.focus()); }
  async blur() { await this.evaluate((e) => e.blur()); }
  async click() { await (await this.handle(true)).click(); }
  async dblclick() { await (await this.handle(true)).click({ count: 2 }); }
  async press(key) { await this.focus(); await this.page.keyboard.press(key); }
  async pressSequentially(text) { await (await this.handle(true)).type(text); }
  // As a paste: the whole value at once, told as typed.
  async fill(text) {
    await this.handle(true);
    await this.evaluate((e, text) => {
      e.focus();
      e.value = text;
      e.dispatchEvent(new Event("input", { bubbles: true }));
    }, text);
  }
  // Files by path, or by name and bytes (written into a folder of their own first); none clears.
  async setInputFiles(files) {
    const list = Array.isArray(files) ? files : [files];
    const input = await this.handle();
    if (list.length === 0) {
      await input.evaluate((e) => {
        e.value = "";
        e.dispatchEvent(new Event("input", { bubbles: true }));
        e.dispatchEvent(new Event("change", { bubbles: true }));
      });
      return;
    }
    const paths = list.map((file) => {
      if (typeof file === "string") return file;
      const folder = fs.mkdtempSync(path.join(this.page.work, "chosen-"));
      fs.writeFileSync(path.join(folder, file.name), file.buffer);
      return path.join(folder, file.name);
    });
    await input.uploadFile(...paths);
  }
}

// The part of playwright's page that the tests use. A subclass runs scripts, waits for an element,
// and gives the keyboard, for its protocol.
class BrowserPage {
  constructor(work) {
    this.work = work;
  }

  locator(css) { return new Locator(this, [{ css }]); }
  getByLabel(label, { exact = false } = {}) { return new Locator(this, [{ label, exact }]); }
  getByRole(role, { name, exact } = {}) { return new Locator(this, [{ role, name, exact }]); }
  waitForTimeout(ms) { return sleep(ms); }
}

// Over puppeteer.
class PuppeteerPage extends BrowserPage {
  constructor(raw, work) {
    super(work);
    this.raw = raw;
    this.keyboard = {
      press: async (keys) => {
        const parts = keys.split("+");
        const key = parts.pop();
        for (const modifier of parts) await raw.keyboard.down(modifier);
        await raw.keyboard.press(key.length === 1 ? key.toLowerCase() : key);
        for (const modifier of parts.reverse()) await raw.keyboard.up(modifier);
      },
      type: (text) => raw.keyboard.type(text),
    };
  }

  run(expression) { return this.raw.evaluate(expression); }
  runHandle(expression) { return this.raw.evaluateHandle(expression); }
  async waitForElement(expression) { return (await this.raw.waitForFunction(expression, { timeout: waitLimit })).asElement(); }
  goto(url) { return this.raw.goto(url); }
  // As the Back button: the page shown again may come from the browser's cache, which tells no
  // navigation that could be waited for.
  goBack() { return this.raw.evaluate(() => history.back()); }
  evaluate(fn, arg) { return this.raw.evaluate(fn, arg); }
  waitForFunction(fn, arg) { return this.raw.waitForFunction(fn, { timeout: waitLimit }, arg); }
  setViewportSize({ width, height }) { return this.raw.setViewport({ width, height }); }
  screenshot(options) { return this.raw.screenshot(options); }
}

// Files as a script drops them: what the browser would make of them, without a real drag.
async function scriptedDrop(page, { paths = [] }, selector) {
  const files = paths.map((file) => ({ name: path.basename(file), bytes: [...fs.readFileSync(file)] }));
  await page.evaluate(({ files, selector }) => {
    const transfer = new DataTransfer();
    for (const { name, bytes } of files) transfer.items.add(new File([new Uint8Array(bytes)], name));
    const target = document.querySelector(selector);
    for (const type of ["dragenter", "dragover", "drop"])
      target.dispatchEvent(new DragEvent(type, { bubbles: true, cancelable: true, dataTransfer: transfer }));
  }, { files, selector });
}

function firefoxEngine(work) {
  const puppeteer = require("puppeteer-core");
  let browser;
  return {
    name: "firefox",
    cannot: {
      emulateMedia: "WebDriver BiDi in this Firefox cannot emulate colour schemes or forced colours",
      disableJavaScript: "WebDriver BiDi in this Firefox cannot turn JavaScript off for a page",
      realDrop: "WebDriver BiDi cannot drop files or folders from outside the browser: the page is given files as a script drops them",
      folderDrop: "WebDriver BiDi cannot drop a folder from outside the browser",
      textDrop: "WebDriver BiDi cannot drag text from outside the browser, and a drop made by a script inserts none",
    },
    async launch() {
      browser = await puppeteer.launch({ browser: "firefox", executablePath: "/usr/bin/firefox-esr", headless: true,
        protocol: "webDriverBiDi" });
    },
    close: () => browser.close(),
    async openPage({ initScript = null, onRequest } = {}) {
      const folder = fs.mkdtempSync(path.join(work, "saved-"));
      const context = await browser.createBrowserContext({ downloadBehavior: { policy: "allow", downloadPath: folder } });
      const raw = await context.newPage();
      if (initScript) await raw.evaluateOnNewDocument(initScript);
      const errors = [];
      raw.on("console", (line) => { if (line.type() === "error") errors.push(line.text()); });
      raw.on("pageerror", (error) => errors.push(String(error)));
      raw.on("request", (request) => { if (!localUrl(request.url())) onRequest(request.url()); });
      const page = new PuppeteerPage(raw, work);
      // Firefox writes a download under a name of its own first, then renames it: it is complete
      // when every file is there under its own name, and none is empty.
      const files = () => fs.readdirSync(folder);
      const running = () => files().some((name) => name.endsWith(".part") || fs.statSync(path.join(folder, name)).size === 0);
      const saved = (expected = false) => takeDownloads(folder, () => files().length > 0, running, expected);
      return { page, errors, saved, close: () => context.close() };
    },
    drop: scriptedDrop,
  };
}

// WebDriver's names of the keys that the tests press.
const webDriverKeys = { Tab: "\uE004", Enter: "\uE007", Control: "\uE009", Shift: "\uE008" };
const elementKey = "element-6066-11e4-a52e-4f735466cecf";

// A WebDriver session: each command one HTTP request to the driver.
function webDriverSession(driver, id) {
  return async (method, command, body) => {
    const response = await fetch(`${driver}/session/${id}${command}`, {
      method, headers: { "Content-Type": "application/json" }, body: body === undefined ? undefined : JSON.stringify(body),
    });
    const { value } = await response.json();
    if (value !== null && typeof value === "object" && value.error) throw new Error(`${command}: ${value.error}: ${value.message}`);
    return value;
  };
}

// An element found over WebDriver, with what the locator asks of it.
class WebDriverElement {
  constructor(page, reference) {
    this.page = page;
    this.reference = reference;
    this.id = reference[elementKey];
  }

  evaluate(fn, arg) { return this.page.call(`return (${fn})(arguments[0], arguments[1]);`, [this.reference, arg ?? null]); }
  async click({ count = 1 } = {}) {
    if (count === 1) return this.page.command("POST", `/element/${this.id}/click`, {});
    const press = [{ type: "pointerDown", button: 0 }, { type: "pointerUp", button: 0 }];
    return this.page.command("POST", "/actions", { actions: [{ type: "pointer", id: "mouse", parameters: { pointerType: "mouse" },
      actions: [{ type: "pointerMove", origin: this.reference, x: 0, y: 0 }, ...Array(count).fill(press).flat()] }] });
  }
  // WebDriver adds the files to those chosen before: the chooser is cleared first, as a new choice.
  async uploadFile(...paths) {
    await this.page.command("POST", `/element/${this.id}/clear`, {});
    await this.page.command("POST", `/element/${this.id}/value`, { text: paths.join("\n") });
  }
  type(text) { return this.page.command("POST", `/element/${this.id}/value`, { text }); }
}

// Over WebDriver: scripts run as the bodies of functions, and a value that is an element, or a list
// of them, comes back as a reference that can be handed to the next script.
class WebDriverPage extends BrowserPage {
  constructor(command, work) {
    super(work);
    this.command = command;
    const keys = (names, up) => names.map((name) => ({ type: up ? "keyUp" : "keyDown", value: webDriverKeys[name] ?? name.toLowerCase() }));
    const send = (actions) => command("POST", "/actions", { actions: [{ type: "key", id: "keyboard", actions }] });
    this.keyboard = {
      press: (combination) => {
        const names = combination.split("+");
        return send([...keys(names, false), ...keys([...names].reverse(), true)]);
      },
      type: async (text) => {
        const active = await command("GET", "/element/active");
        await command("POST", `/element/${active[elementKey]}/value`, { text });
      },
    };
  }

  call(body, args) { return this.command("POST", "/execute/sync", { script: body, args }); }
  // A script given as text is an expression; a function is called with the argument.
  evaluate(script, arg) {
    if (typeof script === "string") return this.call(`return ${script};`, []);
    return this.call(`return (${script})(arguments[0]);`, [arg ?? null]);
  }
  run(expression) { return this.evaluate(expression); }
  // A list of elements does not come back whole as an argument: it is found again in the script.
  runHandle(expression) {
    return { evaluate: (fn, arg) => this.call(`return (${fn})(${expression}, arguments[0]);`, [arg ?? null]) };
  }
  async waitForFunction(fn, arg) {
    for (let waited = 0; waited < waitLimit; waited += poll) {
      const value = await this.evaluate(fn, arg);
      if (value) return value;
      await sleep(poll);
    }
    throw new Error(`waited ${waitLimit} ms for ${fn}`);
  }
  async waitForElement(expression) { return new WebDriverElement(this, await this.waitForFunction(expression)); }
  goto(url) { return this.command("POST", "/url", { url }); }
  goBack() { return this.command("POST", "/back", {}); }
  // WebDriver sizes the window: its frame is added, so that the page itself has the width asked for.
  async setViewportSize({ width, height }) {
    await this.command("POST", "/window/rect", { width, height });
    const [innerWidth, innerHeight] = await this.evaluate("[window.innerWidth, window.innerHeight]");
    await this.command("POST", "/window/rect", { width: 2 * width - innerWidth, height: 2 * height - innerHeight });
    const reached = await this.evaluate("window.innerWidth");
    if (reached !== width) throw new Error(`the page is ${reached} pixels wide, not ${width}`);
  }
  async screenshot({ path: file }) { fs.writeFileSync(file, Buffer.from(await this.command("GET", "/screenshot"), "base64")); }
}

// WebKitGTK's MiniBrowser, driven by WebKitWebDriver on an X display of its own (xvfb-run). Its
// downloads go to the folder that the desktop's settings name, here one of the tests' own.
function webkitEngine(work) {
  const { spawn } = require("node:child_process");
  const net = require("node:net");
  let driver;
  let process_;
  // The driver holds one session at a time: one that a failed test left open is ended first.
  let endSession = async () => {};
  const folder = fs.mkdtempSync(path.join(work, "saved-"));
  const config = fs.mkdtempSync(path.join(work, "config-"));
  fs.writeFileSync(path.join(config, "user-dirs.dirs"), `XDG_DOWNLOAD_DIR="${folder}"\n`);
  const freePort = () => new Promise((resolve) => {
    const server = net.createServer().listen(0, "127.0.0.1", () => {
      const { port } = server.address();
      server.close(() => resolve(port));
    });
  });
  return {
    name: "webkit",
    cannot: {
      emulateMedia: "WebDriver cannot emulate colour schemes or forced colours",
      disableJavaScript: "WebDriver cannot turn JavaScript off for a page",
      initScript: "WebDriver cannot run a script before the page's own",
      realDrop: "WebDriver cannot drop files or folders from outside the browser: the page is given files as a script drops them",
      folderDrop: "WebDriver cannot drop a folder from outside the browser",
      textDrop: "WebDriver cannot drag text from outside the browser, and a drop made by a script inserts none",
      narrowWindow: "MiniBrowser's window keeps the page at least 447 pixels wide, wider than a phone's",
    },
    async launch() {
      const port = await freePort();
      driver = `http://127.0.0.1:${port}`;
      process_ = spawn("WebKitWebDriver", [`--port=${port}`], {
        stdio: "ignore",
        env: { ...process.env, XDG_CONFIG_HOME: config, XDG_CACHE_HOME: path.join(work, "cache"), XDG_DATA_HOME: path.join(work, "data"),
          MESA_SHADER_CACHE_DISABLE: "true" },
      });
      for (;;) {
        try {
          if ((await (await fetch(`${driver}/status`)).json()).value.ready) return;
        } catch {
          // Not listening yet.
        }
        await sleep(poll);
      }
    },
    async close() {
      await endSession();
      const exited = new Promise((resolve) => process_.once("exit", resolve));
      process_.kill();
      await exited;
    },
    async openPage() {
      await endSession();
      const response = await fetch(`${driver}/session`, { method: "POST", headers: { "Content-Type": "application/json" },
        body: JSON.stringify({ capabilities: { alwaysMatch: { "webkitgtk:browserOptions": {
          binary: "/usr/lib/x86_64-linux-gnu/webkit2gtk-4.1/MiniBrowser", args: ["--automation"] } } } }) });
      const { value } = await response.json();
      if (!value.sessionId) throw new Error(`no WebDriver session: ${JSON.stringify(value)}`);
      const command = webDriverSession(driver, value.sessionId);
      const page = new WebDriverPage(command, work);
      const files = () => fs.readdirSync(folder);
      const running = () => files().some((name) => fs.statSync(path.join(folder, name)).size === 0 || name.endsWith(".download"));
      const saved = (expected = false) => takeDownloads(folder, () => files().length > 0, running, expected);
      endSession = async () => {
        endSession = async () => {};
        await command("DELETE", "");
      };
      return { page, errors: [], saved, close: () => endSession() };
    },
    drop: scriptedDrop,
  };
}

const engines = { chromium: chromiumEngine, firefox: firefoxEngine, webkit: webkitEngine };


module.exports = { engine: (name, work) => engines[name](work) };
