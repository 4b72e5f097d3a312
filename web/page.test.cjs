"use strict";
// The page in a browser, headless, as a person uses it: files chosen and dropped, names typed,
// downloads compared byte for byte with the out-file written out by hand from its layout, at phone
// widths, in dark and forced colours, checked by axe-core. The same tests run in each engine that
// BINCONV_ENGINE names (chromium, the default, or firefox); what an engine cannot be made to do is
// skipped, saying why.
// Run by CTest with BINCONV_PAGE (the page), NODE_PATH (the npm packages), BINCONV_ENGINE and
// BINCONV_SCREENSHOTS (where the pictures go) set.
const { test, before, after } = require("node:test");
const assert = require("node:assert/strict");
const { execFileSync } = require("node:child_process");
const fs = require("node:fs");
const http = require("node:http");
const os = require("node:os");
const path = require("node:path");
const engines = require("./page_engines.cjs");

const pageUrl = "file://" + process.env.BINCONV_PAGE;
const axeSource = fs.readFileSync(require.resolve("axe-core/axe.min.js"), "utf8");
const screenshots = process.env.BINCONV_SCREENSHOTS;
const work = fs.mkdtempSync(path.join(os.tmpdir(), "binconv-page-"));
const engine = engines.engine(process.env.BINCONV_ENGINE ?? "chromium", work);
// Every request for anything but the page itself and what it makes: there must be none.
const requests = [];
// Each page's downloads, as saved() of its engine gives them.
const savedBy = new WeakMap();

before(() => engine.launch());

after(async () => {
  await engine.close();
  fs.rmSync(work, { recursive: true, force: true, maxRetries: 5 });
  assert.deepEqual(requests, [], "the page asked the network for something");
});

// A picture of the whole page, when pictures are asked for: chromium's under `name`, another
// engine's under its name and `name`.
async function screenshot(page, name) {
  if (!screenshots) return;
  const file = engine.name === "chromium" ? name : `${engine.name}-${name}`;
  await page.screenshot({ path: path.join(screenshots, file), fullPage: true });
}

// Whether the engine can be made to do what a part of a test needs; if not, the test says so and
// goes on without that part.
function can(t, what) {
  if (!engine.cannot[what]) return true;
  t.diagnostic(`not in ${engine.name}: ${engine.cannot[what]}`);
  return false;
}

// Bytes that differ from their neighbours, as the tool's own tests make them.
function sampleBytes(size, seed = 1) {
  const bytes = new Uint8Array(size);
  let state = seed >>> 0;
  for (let i = 0; i < size; ++i) {
    state = (Math.imul(state, 1103515245) + 12345) >>> 0;
    bytes[i] = (state >>> 16) & 0xff;
  }
  return bytes;
}

// 0x01, the name field, 0D 00 0D, the payload length, source-header bytes 1 2 5 6, zeros, the
// source header, the payload.
function expectedOutFile(inFile, dataName) {
  const used = inFile.subarray(0, 65536);
  const name = Buffer.from(dataName, "utf8").subarray(0, 14);
  const out = new Uint8Array(121 + used.length);
  out[0] = 0x01;
  out.set(name, 1);
  out[15] = 0x0d;
  out[17] = 0x0d;
  out[18] = (used.length - 7) & 0xff;
  out[19] = (used.length - 7) >> 8;
  out.set([used[1], used[2], used[5], used[6]], 20);
  out.set(used, 121);
  return out;
}

function hexLines(bytes) {
  const lines = [];
  for (let i = 0; i < 128; i += 16)
    lines.push([...bytes.subarray(i, i + 16)].map((b) => b.toString(16).toUpperCase().padStart(2, "0")).join(" "));
  return lines.join("\n");
}

// Opens the page (or `url`) in a fresh context of the engine, and waits until it can be used.
// Every request for anything but the page itself and what it makes is told in `requests`, and
// refused; `onRequest` may let some through instead.
const refuse = (asked) => {
  requests.push(asked);
  return false;
};
async function openPage({ ready = true, url = pageUrl, onRequest = refuse, ...options } = {}) {
  const opened = await engine.openPage({ onRequest, ...options });
  savedBy.set(opened.page, opened.saved);
  await opened.page.goto(url);
  if (ready) await opened.page.waitForFunction(() => !document.getElementById("convert").disabled);
  return opened;
}

const inFileBuffer = (file) => ({ name: file.name, mimeType: "application/octet-stream", buffer: Buffer.from(file.bytes) });

// Presses Convert and waits until the page has said something. Returns the texts of the alert
// and the status, the names of the files that the browser saved into its downloads folder, and
// the first of them (its name, path and bytes), or null when there was none.
async function pressConvert(page) {
  await page.getByRole("button", { name: "Convert" }).click();
  return outcome(page);
}

// What the page told, and what the browser saved, once the page has told something.
async function outcome(page) {
  await page.waitForFunction(() => document.getElementById("failure").textContent !== "" ||
    document.getElementById("status").textContent !== "");
  const result = {
    alert: await page.locator("#failure").textContent(),
    status: await page.locator("#status").textContent(),
  };
  const files = await savedBy.get(page)(result.status.includes("Saved "));
  result.saved = files.map((file) => file.name);
  result.download = files[0] ?? null;
  return result;
}

// Fills the form and presses Convert; a file of null keeps what was chosen or dropped.
async function convert(page, { file, dataName, outName }) {
  if (file) await page.getByLabel("In-file").setInputFiles(inFileBuffer(file));
  await page.getByLabel("Data name").fill(dataName);
  await page.getByLabel("Out-file name").fill(outName);
  return pressConvert(page);
}

// Drops files or folders from a file manager onto the element `selector`.
const dropPaths = (page, paths, selector) => engine.drop(page, { paths }, selector);

// The field at fault is marked, described by the message, and has the focus.
async function assertMarked(page, fieldId, messageId, label) {
  const field = page.locator("#" + fieldId);
  assert.equal(await field.getAttribute("aria-invalid"), "true", label);
  assert.ok((await field.getAttribute("aria-describedby")).split(" ").includes(messageId), label);
  assert.equal(await page.evaluate(() => document.activeElement.id), fieldId, label);
  assert.equal(await page.locator("[aria-invalid]").count(), 1, label);
}

// axe-core goes in as a script of the page's own, as the page's policy allows, in every engine.
async function axeViolations(page) {
  await page.evaluate((source) => {
    const script = document.createElement("script");
    script.textContent = source;
    document.head.append(script);
    script.remove();
  }, axeSource);
  const result = await page.evaluate(() => axe.run());
  return result.violations.map((v) => `${v.id}: ${v.nodes.map((n) => n.target.join(" ")).join(", ")}`);
}

// Neither the page nor anything on it scrolls sideways.
async function sidewaysScroll(page) {
  return page.evaluate(() => document.documentElement.scrollWidth - document.documentElement.clientWidth);
}

const cases = [
  { label: "source header only", size: 7, dataName: "ABC", outSize: 128 },
  { label: "thousand bytes", size: 1000, dataName: "FOURTEEN_CHARS", outSize: 1121 },
  { label: "at the limit", size: 65536, dataName: "A_NAME_OF_TWENTY_XYZ", outSize: 65657 },
  { label: "over the limit", size: 70000, dataName: "BIG", outSize: 65657,
    warning: "warning: using only the first 65536 bytes of in-file 'in.bin': it is longer than 65536 bytes" },
  { label: "UTF-8 data name", size: 50, dataName: "日本語のデータ名", outSize: 171 },
  { label: "data name holding a 0 byte", size: 50, dataName: "A\0B", outSize: 171 },
];

for (const c of cases) {
  test(`converts byte for byte: ${c.label}`, async () => {
    const { page, errors, close } = await openPage();
    const inFile = sampleBytes(c.size);
    const r = await convert(page, { file: { name: "in.bin", bytes: inFile }, dataName: c.dataName, outName: "out.bin" });
    assert.equal(r.alert, "");
    assert.equal(r.status, [c.warning, `Saved out.bin (${c.outSize} bytes).`].filter(Boolean).join("\n"));
    assert.ok(r.download, "nothing was downloaded");
    assert.equal(r.download.name, "out.bin");
    assert.deepEqual(r.download.bytes, expectedOutFile(inFile, c.dataName));
    assert.equal(await page.getByLabel("Out-header bytes").textContent(), hexLines(r.download.bytes));
    assert.deepEqual(errors, []);
    await close();
  });
}

test("choosing an in-file shows it and fills the names from its stem, except names typed", async () => {
  const { page, errors, close } = await openPage();
  const choose = async (name) => {
    await page.getByLabel("In-file").setInputFiles(inFileBuffer({ name, bytes: sampleBytes(40) }));
    await chosenShown(page, `Chosen: ${name} (40 bytes)`);
  };
  const names = async () => [await page.getByLabel("Data name").inputValue(), await page.getByLabel("Out-file name").inputValue()];
  await choose("scene.v2.bin");
  assert.equal(await page.locator("#chosen").textContent(), "Chosen: scene.v2.bin (40 bytes)");
  assert.ok((await page.getByLabel("In-file").getAttribute("aria-describedby")).split(" ").includes("chosen"));
  assert.deepEqual(await names(), ["scene.v2", "scene.v2.out"]);
  assert.equal(await page.locator("#stored").textContent(), "8 of 14 bytes stored");
  // Names that the page filled follow the next in-file; a name typed is kept, the other follows.
  await choose("other.bin");
  assert.deepEqual(await names(), ["other", "other.out"]);
  assert.equal(await page.locator("#stored").textContent(), "5 of 14 bytes stored");
  await page.getByLabel("Data name").fill("KEPT");
  await choose("third.bin");
  assert.deepEqual(await names(), ["KEPT", "third.out"]);
  await page.getByLabel("Out-file name").fill("kept.out");
  await choose("fourth.bin");
  assert.deepEqual(await names(), ["KEPT", "kept.out"]);
  // An emptied name is filled again.
  await page.getByLabel("Data name").fill("");
  await choose("fifth.bin");
  assert.deepEqual(await names(), ["fifth", "kept.out"]);
  assert.deepEqual(errors, []);
  await close();
});

test("a new in-file is converted under its own names, and nothing of the previous one stays shown", async () => {
  const { page, errors, close } = await openPage();
  const first = sampleBytes(40, 1);
  await page.getByLabel("In-file").setInputFiles(inFileBuffer({ name: "a.bin", bytes: first }));
  let r = await pressConvert(page);
  assert.equal(r.status, "Saved a.out (161 bytes).");
  assert.deepEqual(r.download.bytes, expectedOutFile(first, "a"));
  const second = sampleBytes(30, 2);
  await page.getByLabel("In-file").setInputFiles(inFileBuffer({ name: "scene.bin", bytes: second }));
  assert.equal(await page.locator("#status").textContent(), "");
  assert.equal(await page.locator("#result").isHidden(), true);
  assert.equal(await page.locator("#again").isHidden(), true);
  r = await pressConvert(page);
  assert.equal(r.status, "Saved scene.out (151 bytes).");
  assert.equal(r.download.name, "scene.out");
  assert.deepEqual(r.download.bytes, expectedOutFile(second, "scene"));

  // A failure and a batch's table go too.
  await page.getByLabel("Out-file name").fill("CON");
  r = await pressConvert(page);
  assert.notEqual(r.alert, "");
  await page.getByLabel("In-file").setInputFiles(inFileBuffer({ name: "b.bin", bytes: first }));
  assert.equal(await page.locator("#failure").textContent(), "");
  assert.equal(await page.locator("[aria-invalid]").count(), 0);
  await convertMany(page, [{ name: "c.bin", bytes: first }, { name: "d.bin", bytes: second }]);
  await page.getByLabel("In-file").setInputFiles(inFileBuffer({ name: "e.bin", bytes: first }));
  assert.equal(await page.locator("#batch").isHidden(), true);
  assert.equal(await page.locator("#status").textContent(), "");
  assert.deepEqual(errors, []);
  await close();
});

test("the out-file is told, and can be downloaded again from a link", async () => {
  const { page, errors, close } = await openPage();
  const inFile = sampleBytes(300, 4);
  const r = await convert(page, { file: { name: "in.bin", bytes: inFile }, dataName: "AGAIN", outName: "again.out" });
  assert.equal(r.status, "Saved again.out (421 bytes).");
  assert.equal(await page.getByRole("status").first().textContent(), "Saved again.out (421 bytes).");
  const link = page.getByRole("link", { name: "Download again.out again" });
  assert.ok(await link.isVisible());
  await link.click();
  const [again] = await savedBy.get(page)(true);
  assert.equal(again.name, "again.out");
  assert.deepEqual(again.bytes, expectedOutFile(inFile, "AGAIN"));
  assert.deepEqual(errors, []);
  await close();
});

test("a small fixture shows its out-header and fields", async () => {
  const { page, errors, close } = await openPage();
  const inFile = new Uint8Array([0x10, 0x11, 0x12, 0x13, 0x14, 0x15, 0x16, 0x50, 0x41, 0x59]);
  const r = await convert(page, { file: { name: "in.bin", bytes: inFile }, dataName: "ABC", outName: "scene.out" });
  const header = [0x01, 0x41, 0x42, 0x43, ...Array(11).fill(0), 0x0d, 0x00, 0x0d, 0x03, 0x00, 0x11, 0x12, 0x15, 0x16];
  assert.deepEqual([...r.download.bytes.subarray(0, 24)], header);
  const fields = page.getByRole("table", { name: "Out-header fields" }).getByRole("cell");
  assert.equal(await fields.nth(0).textContent(), "ABC");
  assert.equal(await fields.nth(1).textContent(), "3");
  assert.equal(await fields.nth(2).textContent(), "11 12 15 16");
  // The README's picture: a conversion, and its out-file checked.
  await page.getByLabel("Out-file", { exact: true }).setInputFiles({ name: "scene.out", mimeType: "application/octet-stream", buffer: Buffer.from(r.download.bytes) });
  await page.waitForFunction(() => document.getElementById("check-summary").textContent !== "");
  if (screenshots && engine.name === "chromium") {
    // The picture stops above the footer, whose version would outdate it at the next release.
    const footerTop = await page.evaluate(() => document.querySelector("footer").getBoundingClientRect().top + window.scrollY);
    await page.screenshot({ path: path.join(screenshots, "page.png"), fullPage: true,
                            clip: { x: 0, y: 0, width: page.viewportSize().width, height: Math.floor(footerTop) } });
  }
  assert.deepEqual(errors, []);
  await close();
});

const failures = [
  { label: "no file chosen", file: null, alert: "no in-file: none was chosen", field: "in-file" },
  { label: "an empty in-file", file: { name: "empty.bin", bytes: new Uint8Array(0) },
    alert: "cannot convert in-file 'empty.bin': shorter than the 7-byte source header", field: "in-file" },
  { label: "an in-file shorter than the source header", file: { name: "short.bin", bytes: sampleBytes(6) },
    alert: "cannot convert in-file 'short.bin': shorter than the 7-byte source header", field: "in-file" },
  { label: "an empty data name", dataName: "", alert: "no data name: it is empty", field: "data-name" },
  { label: "a data name with a blank", dataName: "MY NAME", alert: "cannot use data name 'MY NAME': it holds a blank", field: "data-name" },
  { label: "an empty out-file name", outName: "", alert: "no out-file name: it is empty", field: "out-file" },
  { label: "an out-file name with a blank", outName: "my scene.out", alert: "cannot use out-file name 'my scene.out': it holds a blank", field: "out-file" },
  { label: "an out-file name with a slash", outName: "sub/x.out", alert: "cannot use out-file name 'sub/x.out': it holds a '/'", field: "out-file" },
  { label: "an out-file name with a backslash", outName: "sub\\x.out", alert: "cannot use out-file name 'sub\\x.out': it holds a '\\'", field: "out-file" },
  { label: "an out-file name too long", outName: "n".repeat(256), alert: `cannot use out-file name '${"n".repeat(256)}': longer than 244 bytes, the most that browsers save`, field: "out-file" },
];

test("every failure is told, its field marked, and nothing is downloaded", async () => {
  const { page, errors, close } = await openPage();
  for (const f of failures) {
    await page.getByLabel("In-file").setInputFiles([]);
    const r = await convert(page, {
      file: f.file === undefined ? { name: "in.bin", bytes: sampleBytes(100) } : f.file,
      dataName: f.dataName ?? "N", outName: f.outName ?? "out.bin",
    });
    assert.equal(r.alert, f.alert, f.label);
    assert.equal(r.status, "", f.label);
    assert.equal(r.download, null, f.label);
    assert.equal(await page.locator("#result").isHidden(), true, f.label);
    await assertMarked(page, f.field, "failure", f.label);
  }
  // A conversion that works clears the marks.
  const r = await convert(page, { file: { name: "in.bin", bytes: sampleBytes(100) }, dataName: "N", outName: "out.bin" });
  assert.equal(r.alert, "");
  assert.equal(await page.locator("[aria-invalid]").count(), 0);
  assert.equal(await page.getByLabel("Out-file name").getAttribute("aria-describedby"), "out-file-hint");
  assert.deepEqual(errors, []);
  await close();
});

// Out-file names typed, and what happens: saved under exactly that name, or refused saying why
// (a browser would save it under another name or not at all, or the page would show it otherwise).
const browserChanged = ", which browsers do not save as typed";
const tooLongToSave = "longer than 244 bytes, the most that browsers save";
const savedNames = [
  { name: "scene.out" },
  { name: "é日本語😀.out" },
  // What browsers change: '%', blanks beyond ASCII's anywhere, extensions marked as unsafe.
  { name: "a%20b.out", reason: "it holds a '%'" + browserChanged },
  { name: "a%b.out", reason: "it holds a '%'" + browserChanged },
  ...["\u00a0", "\u1680", "\u2000", "\u200a", "\u202f", "\u205f"].map((blank) => (
    { name: `a${blank}b.out`, reason: `it holds the blank U+${blank.codePointAt(0).toString(16).toUpperCase().padStart(4, "0")}` + browserChanged })),
  ...["x.desktop", "X.LNK", "a.b.url", "y.scf", "z.Local"].map((name) => (
    { name, reason: `it ends with '${name.slice(name.lastIndexOf("."))}'` + browserChanged })),
  { name: "x.desktop.out" },
  { name: "lnk" },
  { name: "a-b..c#;'.out" },
  ...["-", "_", "-_-"].map((name) => ({ name, reason: "it holds only '-' and '_'" + browserChanged })),
  { name: "-.out" },
  { name: "_._" },
  { name: "..", reason: "it starts with a '.'" + browserChanged },
  { name: ".", reason: "it starts with a '.'" + browserChanged },
  { name: ".hidden", reason: "it starts with a '.'" + browserChanged },
  { name: "trail.", reason: "it ends with a '.'" + browserChanged },
  { name: "~x", reason: "it holds a '~'" + browserChanged },
  { name: "a~b.out", reason: "it holds a '~'" + browserChanged },
  { name: "a:b.out", reason: "it holds a ':'" + browserChanged },
  { name: 'x*?<>|".out', reason: "it holds a '*'" + browserChanged },
  { name: "x?.out", reason: "it holds a '?'" + browserChanged },
  { name: "a\u0001b", shown: "a\\x01b", reason: "it holds the control character U+0001" + browserChanged },
  { name: "a\u0085b", shown: "a\\xC2\\x85b", reason: "it holds the control character U+0085" + browserChanged },
  { name: "a\u200bb", reason: "it holds the invisible character U+200B" + browserChanged },
  { name: "a\u202eb", shown: "a\\xE2\\x80\\xAEb", reason: "it holds the invisible character U+202E" + browserChanged },
  { name: "a\ufeffb", reason: "it holds the invisible character U+FEFF" + browserChanged },
  { name: "a\u{E0001}b", reason: "it holds the invisible character U+E0001" + browserChanged },
  { name: "a\ufdd0b", reason: "it holds the noncharacter U+FDD0" + browserChanged },
  { name: "\u00a0x", reason: "it holds the blank U+00A0" + browserChanged },
  { name: "a\u3000b.out" },
  { name: "x\u3000", reason: "it ends with the blank U+3000" + browserChanged },
  { name: "a\0b", shown: "a\\x00b", reason: "it holds a 0 byte" },
  { name: "a\u2028b.out", shown: "a\\xE2\\x80\\xA8b.out", reason: "it holds the blank U+2028" + browserChanged },
  { name: "a\u2029b", shown: "a\\xE2\\x80\\xA9b", reason: "it holds the blank U+2029" + browserChanged },
  // The longest name that chromium saves, and one byte more, in characters of one and of three bytes.
  { name: "a".repeat(240) + ".out" },
  { name: "日".repeat(80) + ".out" },
  { name: "a".repeat(241) + ".out", reason: tooLongToSave },
  { name: "日".repeat(81) + ".out", reason: tooLongToSave },
  { name: "n".repeat(255), reason: tooLongToSave },
  // Windows' device names, with or without an extension, in any case, with dots before it.
  ...["CON", "con.out", "nul", "Prn.bin", "aux", "COM1.txt", "com9.tar.gz", "LPT1", "lpt9.out", "CON..out"].map((name) => (
    { name, reason: `it names the Windows device ${name.split(".")[0].toUpperCase()}` + browserChanged })),
  { name: "COM10.out" },
  { name: "console.out" },
  { name: "a.con" },
  { name: "con_x.out" },
];

test("an out-file name is saved by the browser exactly as typed, or refused saying why", async () => {
  const { page, errors, saved, close } = await openPage();
  await page.getByLabel("In-file").setInputFiles(inFileBuffer({ name: "in.bin", bytes: sampleBytes(50) }));
  for (const s of savedNames) {
    const r = await convert(page, { file: null, dataName: "N", outName: s.name });
    if (s.reason === undefined) {
      assert.equal(r.alert, "", s.name);
      assert.deepEqual(r.saved, [s.name]);
      assert.equal(r.status, `Saved ${s.name} (171 bytes).`);
    } else {
      assert.equal(r.alert, `cannot use out-file name '${s.shown ?? s.name}': ${s.reason}`);
      assert.deepEqual(r.saved, [], s.name);
    }
  }
  // The limit is chromium's own: a download under one byte more is cancelled there.
  for (const [name, asTyped] of [["b".repeat(244), true], ["b".repeat(245), false]]) {
    await page.evaluate((name) => {
      const link = document.createElement("a");
      link.href = URL.createObjectURL(new Blob(["x"], { type: "application/octet-stream" }));
      link.download = name;
      link.click();
    }, name);
    const files = (await saved(asTyped)).map((file) => file.name);
    if (asTyped) assert.deepEqual(files, [name], `${name.length} bytes`);
    else if (engine.name === "chromium") assert.deepEqual(files, [], `${name.length} bytes`);
  }
  assert.deepEqual(errors, []);
  await close();
});

test("names are shown as text, escaped as in the tool's messages", async () => {
  const { page, errors, close } = await openPage();
  const r = await convert(page, { file: { name: "in.bin", bytes: sampleBytes(20) }, dataName: "<b>x</b>\u202e", outName: "out.bin" });
  assert.equal(r.alert, "");
  assert.equal(await page.locator("#field-name").textContent(), "<b>x</b>\\xE2\\x80\\xAE");
  assert.equal(await page.locator("td b").count(), 0);
  assert.deepEqual(errors, []);
  await close();
});

test("the page counts the data name's stored bytes as it is typed", async () => {
  const { page, close } = await openPage();
  const stored = page.locator("#stored");
  assert.equal(await stored.textContent(), "0 of 14 bytes stored");
  await page.getByLabel("Data name").pressSequentially("café");
  assert.equal(await stored.textContent(), "5 of 14 bytes stored");
  await page.getByLabel("Data name").fill("A_NAME_OF_TWENTY_XYZ");
  assert.equal(await stored.textContent(), "14 of 14 bytes stored");
  await close();
});

// Pasted, as a person would paste it: no typing of two million keys.
async function paste(page, label, text) {
  await page.getByLabel(label).evaluate((input, value) => {
    input.value = value;
    input.dispatchEvent(new Event("input", { bubbles: true }));
  }, text);
}

test("names of two million characters neither break the page nor cost more than their first bytes", async () => {
  const { page, errors, close } = await openPage();
  const inFile = sampleBytes(100, 6);
  await page.getByLabel("In-file").setInputFiles(inFileBuffer({ name: "in.bin", bytes: inFile }));
  await paste(page, "Data name", "ü".repeat(2_000_000));
  assert.equal(await page.locator("#stored").textContent(), "14 of 14 bytes stored");
  await page.getByLabel("Out-file name").fill("long.out");
  let r = await pressConvert(page);
  assert.equal(r.alert, "");
  assert.deepEqual(r.download.bytes, expectedOutFile(inFile, "ü".repeat(7)));

  await paste(page, "Out-file name", "n".repeat(2_000_000));
  r = await pressConvert(page);
  assert.equal(r.alert, `cannot use out-file name '${"n".repeat(256)}\u2026': longer than 244 bytes, the most that browsers save`);
  await paste(page, "Data name", "a b".repeat(700_000));
  r = await pressConvert(page);
  assert.match(r.alert, /^cannot use data name 'a ba ba b.*\u2026': it holds a blank$/);

  r = await convert(page, { file: null, dataName: "AFTER", outName: "after.out" });
  assert.equal(r.alert, "");
  assert.deepEqual(r.download.bytes, expectedOutFile(inFile, "AFTER"));
  assert.deepEqual(errors, []);
  await close();
});

// Waits until the page has read what was chosen: its "chosen" line says so and Convert can be used.
async function chosenShown(page, line) {
  await page.waitForFunction((line) => document.getElementById("chosen").textContent === line &&
    !document.getElementById("convert").hasAttribute("aria-disabled"), line);
}

// The chooser `id` is pressed: the page is told "click", as before its dialog opens (no dialog
// opens: the test chooses its files itself). Then its dialog is closed without a choice: "cancel".
const pressChooser = (page, id) => page.evaluate((id) => {
  const press = new MouseEvent("click", { cancelable: true });
  press.preventDefault();
  document.getElementById(id).dispatchEvent(press);
}, id);
const dismissChooser = async (page, id) => {
  await pressChooser(page, id);
  await page.evaluate((id) => document.getElementById(id).dispatchEvent(new Event("cancel")), id);
};

const unreadable = "the browser cannot read it (moved, deleted, or not readable): choose it again";

test("what was chosen is what is converted; a file that cannot be read is told in the page's words", async () => {
  const { page, errors, close } = await openPage();
  const file = path.join(work, "kept.bin");
  const first = sampleBytes(100, 3);
  fs.writeFileSync(file, first);
  await page.getByLabel("In-file").setInputFiles(file);
  await chosenShown(page, "Chosen: kept.bin (100 bytes)");
  fs.writeFileSync(file, sampleBytes(9000, 4));
  let r = await convert(page, { file: null, dataName: "N", outName: "out.bin" });
  assert.equal(r.status, "Saved out.bin (221 bytes).");
  assert.deepEqual(r.download.bytes, expectedOutFile(first, "N"));

  // A dialog closed without a choice changes nothing: not what was chosen, nor what was told.
  await dismissChooser(page, "in-file");
  assert.equal(await page.getByLabel("In-file").evaluate((input) => input.files.length), 1);
  assert.equal(await page.locator("#chosen").textContent(), "Chosen: kept.bin (100 bytes)");
  assert.equal(await page.locator("#status").textContent(), "Saved out.bin (221 bytes).");
  r = await convert(page, { file: null, dataName: "N", outName: "kept.out" });
  assert.deepEqual(r.download.bytes, expectedOutFile(first, "N"));

  // Chosen again, the file is taken afresh.
  const second = sampleBytes(9000, 4);
  await pressChooser(page, "in-file");
  await page.getByLabel("In-file").setInputFiles(file);
  await chosenShown(page, "Chosen: kept.bin (9000 bytes)");
  r = await pressConvert(page);
  assert.equal(r.status, "Saved kept.out (9121 bytes).");
  assert.deepEqual(r.download.bytes, expectedOutFile(second, "N"));

  // Gone by the time the page takes it.
  fs.rmSync(file);
  await page.getByLabel("In-file").evaluate((input) => input.dispatchEvent(new Event("change")));
  await page.waitForFunction(() => document.getElementById("failure").textContent !== "");
  assert.equal(await page.locator("#failure").textContent(), `cannot read in-file 'kept.bin': ${unreadable}`);
  await assertMarked(page, "in-file", "failure", "gone");
  r = await convert(page, { file: null, dataName: "N", outName: "out.bin" });
  assert.equal(r.alert, `cannot read in-file 'kept.bin': ${unreadable}`);
  assert.equal(r.download, null);
  assert.deepEqual(errors, []);
  await close();
});

test("one conversion at a time: a second press saves nothing more, until something changes", async () => {
  const { page, errors, saved, close } = await openPage();
  await page.getByLabel("In-file").setInputFiles(inFileBuffer({ name: "twice.bin", bytes: sampleBytes(50) }));
  await chosenShown(page, "Chosen: twice.bin (50 bytes)");
  await page.getByRole("button", { name: "Convert" }).dblclick();
  await page.getByLabel("Out-file name").press("Enter");
  await page.waitForFunction(() => document.getElementById("status").textContent !== "");
  assert.deepEqual((await saved(true)).map((file) => file.name), ["twice.out"]);
  assert.equal(await page.getByRole("button", { name: "Convert" }).getAttribute("aria-disabled"), "true");
  assert.equal(await page.locator("#status").textContent(), "Saved twice.out (171 bytes).");
  // A changed name is converted again.
  const r = await convert(page, { file: null, dataName: "N", outName: "again.out" });
  assert.deepEqual(r.saved, ["again.out"]);
  assert.deepEqual(errors, []);
  await close();
});

test("choosing another in-file during a batch ends it: nothing of it is shown or saved", async () => {
  const { page, errors, close } = await openPage();
  const many = Array.from({ length: 200 }, (_, i) => ({ name: `b${i}.bin`, bytes: sampleBytes(30, i + 1) }));
  await page.getByLabel("In-file").setInputFiles(many.map(inFileBuffer));
  await chosenShown(page, "200 in-files: b0.bin, b1.bin, b2.bin and 197 more; each converted with its stem as data name into <stem>.out");
  // As soon as the batch has begun, another in-file is chosen.
  await page.evaluate(() => {
    const convert = document.getElementById("convert");
    const observer = new MutationObserver(() => {
      if (convert.getAttribute("aria-disabled") !== "true") return;
      observer.disconnect();
      const files = new DataTransfer();
      files.items.add(new File([new Uint8Array(40).fill(7)], "other.bin"));
      const input = document.getElementById("in-file");
      input.files = files.files;
      input.dispatchEvent(new Event("change"));
    });
    observer.observe(convert, { attributes: true });
  });
  await page.getByRole("button", { name: "Convert" }).click();
  await chosenShown(page, "Chosen: other.bin (40 bytes)");
  const r = await pressConvert(page);
  assert.deepEqual(r.saved, ["other.out"]);
  assert.equal(r.status, "Saved other.out (161 bytes).");
  assert.equal(r.alert, "");
  assert.equal(await page.locator("#batch").isHidden(), true);
  assert.deepEqual(errors, []);
  await close();
});

test("a thousand in-files: the chosen line stays short, the table lists them all", async () => {
  const { page, errors, close } = await openPage();
  const many = Array.from({ length: 1000 }, (_, i) => ({ name: `scene-${i}.bin`, bytes: sampleBytes(10, i + 1) }));
  await page.getByLabel("In-file").setInputFiles(many.map(inFileBuffer));
  await chosenShown(page, "1000 in-files: scene-0.bin, scene-1.bin, scene-2.bin and 997 more; each converted with its stem as data name into <stem>.out");
  const r = await convertMany(page, many);
  assert.equal(r.status, `Saved binconv-out.zip (${r.download.bytes.length} bytes): 1000 of 1000 in-files converted.`);
  assert.equal(r.rows.length, 1000);
  assert.deepEqual(r.rows[999], ["scene-999.bin", "scene-999.out", "131"]);
  assert.equal(Object.keys(r.entries).length, 1000);
  assert.deepEqual(errors, []);
  await close();
});

test("the page takes what the browser put back into its choosers when it shows the page again", async () => {
  const { page, errors, close } = await openPage();
  // As a reload or Back leaves them: files in the choosers, and no event told.
  await page.evaluate(() => {
    for (const [id, name, size] of [["in-file", "back.bin", 30], ["check-file", "back.out", 20]]) {
      const files = new DataTransfer();
      files.items.add(new File([new Uint8Array(size).fill(1)], name));
      document.getElementById(id).files = files.files;
    }
    window.dispatchEvent(new PageTransitionEvent("pageshow", { persisted: true }));
  });
  await chosenShown(page, "Chosen: back.bin (30 bytes)");
  await page.waitForFunction(() => document.getElementById("check-summary").textContent !== "");
  assert.equal(await page.locator("#check-summary").textContent(), "'back.out' is not an out-file: shorter than the 128-byte out-header.");
  const r = await pressConvert(page);
  assert.equal(r.status, "Saved back.out (151 bytes).");
  // And the real Back: what the page shows of the in-file is what its chooser holds.
  await page.getByLabel("In-file").setInputFiles(inFileBuffer({ name: "left.bin", bytes: sampleBytes(30) }));
  await page.goto("about:blank");
  await page.goBack();
  await page.waitForFunction(() => {
    const convert = document.getElementById("convert");
    return convert !== null && !convert.disabled && !convert.hasAttribute("aria-disabled");
  });
  const held = await page.getByLabel("In-file").evaluate((input) => [...input.files].map((file) => file.name));
  assert.equal(await page.locator("#chosen").textContent(), held.length === 0 ? "" : `Chosen: ${held[0]} (30 bytes)`);
  assert.deepEqual(errors, []);
  await close();
});

test("a file dropped onto the page is shown and is the in-file; a folder is told", async (t) => {
  const { page, errors, close } = await openPage();
  const inFile = sampleBytes(300, 11);
  fs.writeFileSync(path.join(work, "dropped.bin"), inFile);
  fs.mkdirSync(path.join(work, "photos"), { recursive: true });
  await dropPaths(page, [path.join(work, "dropped.bin")], "#convert-heading");
  await chosenShown(page, "Chosen: dropped.bin (300 bytes)");
  assert.equal(await page.getByLabel("In-file").evaluate((input) => input.files[0].name), "dropped.bin");
  let r = await convert(page, { file: null, dataName: "DROPPED", outName: "dropped.out" });
  assert.equal(r.alert, "");
  assert.deepEqual(r.download.bytes, expectedOutFile(inFile, "DROPPED"));

  if (can(t, "folderDrop")) {
    await dropPaths(page, [path.join(work, "photos")], "#convert-heading");
    await chosenShown(page, "Chosen: photos (a folder)");
    r = await pressConvert(page);
    assert.equal(r.alert, "cannot open in-file 'photos': it is a folder: choose or drop the files in it");
    assert.equal(r.download, null);
    await assertMarked(page, "in-file", "failure", "a folder");
  }

  // Text dragged into a field is typed there, not taken for a file.
  if (can(t, "textDrop")) {
    await page.getByLabel("Data name").fill("");
    await engine.drop(page, { text: "DRAGGED" }, "#data-name");
    assert.equal(await page.getByLabel("Data name").inputValue(), "DRAGGED");
  }
  assert.deepEqual(errors, []);
  await close();
});

// Converts several in-files at once; returns the zip's entries by name as unzip lists them, each
// with its bytes and mode as unzip unpacks it. The files unpacked are exactly those listed.
async function convertMany(page, files) {
  await page.getByLabel("In-file").setInputFiles(files.map(inFileBuffer));
  const r = await pressConvert(page);
  r.rows = await page.locator("#batch-rows tr").evaluateAll((rows) => rows.map((row) => [...row.cells].map((cell) => cell.textContent)));
  r.entries = {};
  r.modes = {};
  if (r.download) {
    const listed = execFileSync("unzip", ["-Z1", r.download.path], { encoding: "utf8" }).split("\n").filter(Boolean);
    const into = fs.mkdtempSync(path.join(work, "unzipped-"));
    execFileSync("unzip", ["-q", r.download.path, "-d", into]);
    assert.deepEqual(fs.readdirSync(into).sort(), [...listed].sort(), "unpacked under other names than listed");
    for (const name of listed) {
      r.entries[name] = new Uint8Array(fs.readFileSync(path.join(into, name)));
      r.modes[name] = fs.statSync(path.join(into, name)).mode;
    }
  }
  return r;
}

test("several in-files are converted into one zip, each as the example scripts convert it", async () => {
  const { page, errors, close } = await openPage();
  const one = sampleBytes(500, 1);
  const two = sampleBytes(7, 2);
  const three = sampleBytes(20, 3);
  const r = await convertMany(page, [{ name: "one.bin", bytes: one }, { name: "two.bin", bytes: two },
    { name: "six.bin", bytes: sampleBytes(6) }, { name: "café.bin", bytes: three }, { name: "日本語.bin", bytes: three }]);
  assert.equal(await page.getByLabel("Data name").isDisabled(), true);
  assert.equal(r.download.name, "binconv-out.zip");
  assert.deepEqual(Object.keys(r.entries), ["one.out", "two.out", "café.out", "日本語.out"]);
  assert.deepEqual(r.entries["one.out"], expectedOutFile(one, "one"));
  assert.deepEqual(r.entries["two.out"], expectedOutFile(two, "two"));
  assert.deepEqual(r.entries["café.out"], expectedOutFile(three, "café"));
  assert.deepEqual(r.entries["日本語.out"], expectedOutFile(three, "日本語"));
  // Unpacked as ordinary files, readable by all and writable by their owner.
  assert.deepEqual(Object.values(r.modes), Array(4).fill(fs.constants.S_IFREG | 0o644));
  assert.deepEqual(r.rows, [
    ["one.bin", "one.out", "621"],
    ["two.bin", "two.out", "128"],
    ["six.bin", "", "cannot convert in-file 'six.bin': shorter than the 7-byte source header"],
    ["café.bin", "café.out", "141"],
    ["日本語.bin", "日本語.out", "141"],
  ]);
  assert.equal(r.status, `Saved binconv-out.zip (${r.download.bytes.length} bytes): 4 of 5 in-files converted.`);
  assert.equal(r.alert, "cannot convert 1 of 5 in-files: the table says why");
  assert.deepEqual(errors, []);
  await close();
});

test("in a batch, names that cannot be answers or would collide are told, and the rest converted", async () => {
  const { page, errors, close } = await openPage();
  const r = await convertMany(page, [
    { name: "a b.bin", bytes: sampleBytes(20) },
    { name: "Dup.bin", bytes: sampleBytes(20, 2) },
    { name: "dup.dat", bytes: sampleBytes(20, 3) },
    { name: "~x.bin", bytes: sampleBytes(20) },
    { name: "big.bin", bytes: sampleBytes(70000, 4) },
  ]);
  assert.deepEqual(r.rows, [
    ["a b.bin", "", "skipped 'a b.bin': a name with blanks cannot be an answer"],
    ["Dup.bin", "Dup.out", "141"],
    ["dup.dat", "", "cannot use out-file name 'dup.out': another in-file is saved under it"],
    ["~x.bin", "", "cannot use out-file name '~x.out': it holds a '~'" + browserChanged],
    ["big.bin", "big.out", "65657; warning: using only the first 65536 bytes of in-file 'big.bin': it is longer than 65536 bytes"],
  ]);
  assert.deepEqual(Object.keys(r.entries), ["Dup.out", "big.out"]);
  assert.deepEqual(r.entries["Dup.out"], expectedOutFile(sampleBytes(20, 2), "Dup"));

  // Nothing to save: told, and no zip.
  const none = await convertMany(page, [{ name: "e.bin", bytes: new Uint8Array(0) }, { name: "f g.bin", bytes: sampleBytes(9) }]);
  assert.equal(none.alert, "no out-file: none of the 2 in-files could be converted");
  assert.equal(none.download, null);
  assert.deepEqual(errors, []);
  await close();
});

// The page names a batch's out-files as binconv-batch names them, and refuses what it refuses
// with its reasons: a name with nothing before its extension, and an out-file already, whatever
// its case. A hidden name's out-file is hidden too, which browsers do not save as typed.
test("in a batch, in-files are named and refused as binconv-batch names and refuses them", async () => {
  const { page, errors, close } = await openPage();
  const outFileAlready = "it is an out-file already, which would be replaced by its own conversion";
  const r = await convertMany(page, [
    { name: ".bin", bytes: sampleBytes(20) },
    { name: "x.out", bytes: sampleBytes(20) },
    { name: "X.OUT", bytes: sampleBytes(20) },
    { name: ".hidden.bin", bytes: sampleBytes(20) },
    { name: "scene.v2.bin", bytes: sampleBytes(20, 2) },
  ]);
  assert.deepEqual(r.rows, [
    [".bin", "", "cannot convert '.bin': its name has nothing before the extension to name the out-file by"],
    ["x.out", "", "cannot convert 'x.out': " + outFileAlready],
    ["X.OUT", "", "cannot convert 'X.OUT': " + outFileAlready],
    [".hidden.bin", "", "cannot use out-file name '.hidden.out': it starts with a '.'" + browserChanged],
    ["scene.v2.bin", "scene.v2.out", "141"],
  ]);
  assert.deepEqual(Object.keys(r.entries), ["scene.v2.out"]);
  assert.deepEqual(r.entries["scene.v2.out"], expectedOutFile(sampleBytes(20, 2), "scene.v2"));
  assert.deepEqual(errors, []);
  await close();
});

test("a folder dropped with a file: the file is converted, the folder told", async (t) => {
  if (!can(t, "folderDrop")) return t.skip(engine.cannot.folderDrop);
  const { page, errors, close } = await openPage();
  const inFile = sampleBytes(64, 8);
  fs.writeFileSync(path.join(work, "with.bin"), inFile);
  fs.mkdirSync(path.join(work, "album"), { recursive: true });
  await dropPaths(page, [path.join(work, "album"), path.join(work, "with.bin")], "#convert-heading");
  const r = await pressConvert(page);
  assert.equal(r.alert, "cannot convert 1 of 2 in-files: the table says why");
  assert.equal(await page.locator("#batch-rows tr").first().textContent(), "album" + "cannot open in-file 'album': it is a folder: choose or drop the files in it");
  assert.equal(r.download.name, "binconv-out.zip");
  assert.deepEqual(errors, []);
  await close();
});

test("an out-file is checked field by field, chosen or dropped", async () => {
  const { page, errors, close } = await openPage();
  const r = await convert(page, { file: { name: "in.bin", bytes: sampleBytes(1000, 5) }, dataName: "CHECKED", outName: "good.out" });
  const good = r.download.bytes;
  const checkFile = page.getByLabel("Out-file", { exact: true });
  const rows = () => page.locator("#check-rows tr").evaluateAll((all) => all.map((row) => [...row.cells].map((cell) => cell.textContent)));
  const check = async (name, bytes) => {
    await checkFile.setInputFiles({ name, mimeType: "application/octet-stream", buffer: Buffer.from(bytes) });
    await page.waitForFunction(() => document.getElementById("check-summary").textContent !== "");
    return page.locator("#check-summary").textContent();
  };

  assert.equal(await check("good.out", good), "'good.out' is a well-formed out-file.");
  assert.deepEqual((await rows()).map((row) => row[2]), Array(7).fill("\u2713 yes"));

  const broken = good.slice(0, 900);
  broken[0] = 0x02;
  assert.equal(await check("broken.out", broken), "'broken.out' is not a well-formed out-file: wrong leading byte, payload length.");
  const marked = (await rows()).filter((row) => row[2] !== "\u2713 yes");
  assert.deepEqual(marked, [
    ["Leading byte (0)", "02", "\u2717 no, should be 01"],
    ["Payload length (18 to 19)", "993", "\u2717 no, should be 772, the bytes after the out-header"],
  ]);

  assert.equal(await check("tiny.out", good.slice(0, 20)), "'tiny.out' is not an out-file: shorter than the 128-byte out-header.");
  assert.equal(await page.locator("#check-fields").isHidden(), true);

  fs.writeFileSync(path.join(work, "dropped.out"), good);
  await dropPaths(page, [path.join(work, "dropped.out")], "#check-heading");
  await page.waitForFunction(() => document.getElementById("check-summary").textContent.includes("dropped.out"));
  assert.equal(await page.locator("#check-summary").textContent(), "'dropped.out' is a well-formed out-file.");
  assert.equal(await page.locator("#chosen").textContent(), "Chosen: in.bin (1000 bytes)", "the in-file stays");

  fs.writeFileSync(path.join(work, "gone.out"), good);
  await checkFile.setInputFiles(path.join(work, "gone.out"));
  await page.waitForFunction(() => document.getElementById("check-summary").textContent.includes("gone.out"));
  fs.rmSync(path.join(work, "gone.out"));
  await checkFile.evaluate((input) => input.dispatchEvent(new Event("change")));
  await page.waitForFunction(() => document.getElementById("check-failure").textContent !== "");
  assert.equal(await page.locator("#check-failure").textContent(), `cannot read out-file 'gone.out': ${unreadable}`);
  await assertMarked(page, "check-file", "check-failure", "gone");
  assert.deepEqual(errors, []);
  await close();
});

test("the checker takes a file chosen again afresh, and refuses several files dropped at once", async () => {
  const { page, errors, close } = await openPage();
  const file = path.join(work, "again.out");
  fs.writeFileSync(file, Buffer.alloc(20, 1));
  await page.getByLabel("Out-file", { exact: true }).setInputFiles(file);
  await page.waitForFunction(() => document.getElementById("check-summary").textContent.includes("shorter"));
  const r = await convert(page, { file: { name: "in.bin", bytes: sampleBytes(100, 5) }, dataName: "N", outName: "good.out" });
  fs.writeFileSync(file, r.download.bytes);
  await pressChooser(page, "check-file");
  await page.getByLabel("Out-file", { exact: true }).setInputFiles(file);
  await page.waitForFunction(() => document.getElementById("check-summary").textContent.includes("well-formed"));
  assert.equal(await page.locator("#check-summary").textContent(), "'again.out' is a well-formed out-file.");

  fs.writeFileSync(path.join(work, "second.out"), r.download.bytes);
  await dropPaths(page, [file, path.join(work, "second.out")], "#check-heading");
  await page.waitForFunction(() => document.getElementById("check-failure").textContent !== "");
  assert.equal(await page.locator("#check-failure").textContent(), "cannot check 2 files at once: choose or drop one out-file");
  assert.equal(await page.locator("#check-summary").textContent(), "");
  assert.equal(await page.locator("#check-fields").isHidden(), true);
  assert.equal(await page.getByLabel("Out-file", { exact: true }).evaluate((input) => input.files.length), 0);
  await assertMarked(page, "check-file", "check-failure", "two dropped");
  assert.deepEqual(errors, []);
  await close();
});

// Where a cell's text goes on to a new line after a character that is no '.', '-', '_' or blank:
// a break inside a word.
async function wordsBroken(page, selector) {
  return page.locator(selector).evaluateAll((cells) => cells.flatMap((cell) => {
    const broken = [];
    const walker = document.createTreeWalker(cell, NodeFilter.SHOW_TEXT);
    let top = null;
    let before = "";
    for (let node = walker.nextNode(); node; node = walker.nextNode()) {
      for (let i = 0; i < node.length; ++i) {
        const range = document.createRange();
        range.setStart(node, i);
        range.setEnd(node, i + 1);
        // A character at the start of a line may also have an empty box at the end of the one before,
        // and a blank that ends a line may have none of its own.
        const rect = [...range.getClientRects()].find((box) => box.width > 0);
        if (rect && top !== null && rect.top > top + 1 && !/[._\- ]/.test(before)) broken.push(cell.textContent.slice(0, 40) + " after " + before);
        if (rect) top = rect.top;
        before = node.data[i];
      }
    }
    return broken;
  }));
}

test("at 320 px, table cells break names only after '.', '-' or '_', and the column heads fit", async (t) => {
  if (!can(t, "narrowWindow")) return t.skip(engine.cannot.narrowWindow);
  const { page, errors, close } = await openPage();
  await page.setViewportSize({ width: 320, height: 844 });
  await convertMany(page, [{ name: "scene.bin", bytes: sampleBytes(100) }, { name: "holiday_2024-report.final.bin", bytes: sampleBytes(100) },
    { name: "x".repeat(60) + ".bin", bytes: sampleBytes(3) }]);
  await page.getByLabel("Out-file", { exact: true }).setInputFiles({ name: "checked.out", mimeType: "application/octet-stream", buffer: Buffer.alloc(300, 1) });
  await page.waitForFunction(() => document.getElementById("check-summary").textContent !== "");
  for (const table of ["#batch", "#check-fields"]) {
    assert.deepEqual(await wordsBroken(page, `${table} td, ${table} th`), [], table);
    assert.deepEqual(await page.locator(`${table} th`).evaluateAll((heads) => heads.filter((th) => th.scrollWidth > th.clientWidth).map((th) => th.textContent)), [], table);
  }
  assert.equal(await sidewaysScroll(page), 0);
  assert.deepEqual(await axeViolations(page), []);
  assert.deepEqual(errors, []);
  await close();
});

test("a 20 MB in-file costs only its first bytes", async () => {
  const { page, errors, close } = await openPage();
  const inFile = sampleBytes(20 * 1024 * 1024, 7);
  fs.writeFileSync(path.join(work, "big.bin"), inFile);
  await page.getByLabel("In-file").setInputFiles(path.join(work, "big.bin"));
  const r = await convert(page, { file: null, dataName: "BIG", outName: "big.out" });
  assert.deepEqual(r.download.bytes, expectedOutFile(inFile, "BIG"));
  assert.match(r.status, /^warning: using only the first 65536 bytes of in-file 'big.bin'/);
  assert.deepEqual(errors, []);
  await close();
});

test("a second conversion owes nothing to the first", async () => {
  const { page, errors, close } = await openPage();
  await convert(page, { file: { name: "big.bin", bytes: sampleBytes(70000, 3) }, dataName: "A_LONG_DATA_NAME", outName: "first.out" });
  const second = sampleBytes(9, 5);
  const r = await convert(page, { file: { name: "small.bin", bytes: second }, dataName: "S", outName: "second.out" });
  assert.equal(r.status, "Saved second.out (130 bytes).");
  assert.equal(r.download.name, "second.out");
  assert.deepEqual(r.download.bytes, expectedOutFile(second, "S"));
  assert.deepEqual(errors, []);
  await close();
});

test("the keyboard alone converts", async () => {
  const { page, errors, close } = await openPage();
  await page.getByLabel("In-file").setInputFiles(inFileBuffer({ name: "in.bin", bytes: sampleBytes(30) }));
  // The page fills the names from the file's once it has read it; keys typed before would mix.
  await chosenShown(page, "Chosen: in.bin (30 bytes)");
  await page.getByLabel("In-file").focus();
  await page.keyboard.press("Tab");
  await page.keyboard.press("Control+A");
  await page.keyboard.type("KEYS");
  await page.keyboard.press("Tab");
  await page.keyboard.press("Control+A");
  await page.keyboard.type("keys.out");
  await page.keyboard.press("Enter");
  const r = await outcome(page);
  assert.equal(r.download.name, "keys.out");
  assert.deepEqual(r.download.bytes, expectedOutFile(sampleBytes(30), "KEYS"));
  assert.deepEqual(errors, []);
  await close();
});

test("without WebAssembly or JavaScript, the page says what it needs", async (t) => {
  if (!can(t, "initScript") && !can(t, "disableJavaScript")) return t.skip(engine.cannot.initScript);
  if (can(t, "initScript")) {
    const noWasm = await openPage({ ready: false, initScript: () => { delete globalThis.WebAssembly; } });
    const { page } = noWasm;
    await page.waitForFunction(() => document.getElementById("failure").textContent !== "");
    assert.match(await page.locator("#failure").textContent(), /^This page needs WebAssembly, which this browser has turned off or does not have/);
    assert.equal(await page.getByRole("button", { name: "Convert" }).isDisabled(), true);
    assert.deepEqual(noWasm.errors, []);
    await noWasm.close();
  }

  if (!can(t, "disableJavaScript")) return;
  const noScript = await openPage({ ready: false, javaScriptEnabled: false });
  // Text matching passes over <noscript>; the paragraph itself shows.
  assert.ok(await noScript.page.locator("noscript > p").isVisible());
  assert.match(await noScript.page.locator("main").innerText(), /^This page needs JavaScript, which this browser has turned off for it/);
  await noScript.close();
});

test("served by a static web server, it works the same and asks for nothing else", async () => {
  // What the server is asked for: the browser may look for a site icon on its own; the page itself
  // asks for nothing.
  const asked = [];
  const server = http.createServer((request, response) => {
    if (request.url !== "/favicon.ico") asked.push(request.url);
    response.writeHead(200, { "Content-Type": "text/html; charset=utf-8" });
    response.end(fs.readFileSync(process.env.BINCONV_PAGE));
  });
  await new Promise((resolve) => server.listen(0, "127.0.0.1", resolve));
  const url = `http://127.0.0.1:${server.address().port}/binconv.html`;
  const { page, close } = await openPage({ url, onRequest: (request) => request.startsWith(url) });
  const inFile = sampleBytes(500, 9);
  const r = await convert(page, { file: { name: "in.bin", bytes: inFile }, dataName: "SERVED", outName: "served.out" });
  assert.deepEqual(r.download.bytes, expectedOutFile(inFile, "SERVED"));
  assert.deepEqual(asked, ["/binconv.html"]);
  await close();
  server.close();
});

// The states a person sees: each is checked by axe-core, and at 320 and 390 pixels nothing
// scrolls sideways.
const states = [
  ["initial", async () => {}],
  ["converted", (page) => convert(page, { file: { name: "in.bin", bytes: sampleBytes(100) }, dataName: "N", outName: "out.bin" })],
  ["warned", (page) => convert(page, { file: { name: "in.bin", bytes: sampleBytes(70000) }, dataName: "N", outName: "out.bin" })],
  ["failed on a long name", (page) => convert(page, { file: { name: "in.bin", bytes: sampleBytes(100) }, dataName: "N", outName: "x".repeat(255) + ":" })],
  ["several converted", (page) => convertMany(page, [{ name: "a.bin", bytes: sampleBytes(100) }, { name: "y".repeat(200) + ".bin", bytes: sampleBytes(3) }])],
  ["out-file checked", async (page) => {
    await page.getByLabel("Out-file", { exact: true }).setInputFiles({ name: "z".repeat(200) + ".out", mimeType: "application/octet-stream", buffer: Buffer.alloc(300, 1) });
    await page.waitForFunction(() => document.getElementById("check-summary").textContent !== "");
  }],
];

for (const scheme of ["light", "dark"]) {
  test(`in every state, axe-core finds nothing and nothing scrolls sideways (${scheme})`, async (t) => {
    if (scheme !== "light" && !can(t, "emulateMedia")) return t.skip(engine.cannot.emulateMedia);
    const { page, errors, close } = await openPage(engine.cannot.emulateMedia ? {} : { colorScheme: scheme });
    const narrow = can(t, "narrowWindow");
    for (const [label, reach] of states) {
      await page.setViewportSize({ width: 1280, height: 800 });
      await reach(page);
      assert.deepEqual(await axeViolations(page), [], label);
      for (const width of narrow ? [320, 390] : []) {
        await page.setViewportSize({ width, height: 844 });
        assert.equal(await sidewaysScroll(page), 0, `${label} at ${width} px`);
      }
    }
    if (!narrow) return close();
    // The hex block scrolls within itself, and can be scrolled from the keyboard.
    await convert(page, { file: { name: "in.bin", bytes: sampleBytes(100) }, dataName: "N", outName: "out.bin" });
    await page.setViewportSize({ width: 320, height: 844 });
    const hex = page.getByRole("region", { name: "Out-header bytes" });
    assert.ok(await hex.evaluate((pre) => pre.scrollWidth > pre.clientWidth && pre.tabIndex === 0));
    await screenshot(page, `page-320-${scheme}.png`);
    assert.deepEqual(errors, []);
    await close();
  });
}

// WCAG's contrast ratio of two computed colours.
function contrast(first, second) {
  const luminance = (color) => {
    const [r, g, b] = color.match(/[\d.]+/g).slice(0, 3).map((v) => {
      const c = Number(v) / 255;
      return c <= 0.04045 ? c / 12.92 : ((c + 0.055) / 1.055) ** 2.4;
    });
    return 0.2126 * r + 0.7152 * g + 0.0722 * b;
  };
  const [light, dark] = [luminance(first), luminance(second)].sort((a, b) => b - a);
  return (light + 0.05) / (dark + 0.05);
}

test("the button and the focus ring show in dark and forced colours, the ring at 3:1 at least", async (t) => {
  for (const [label, media] of [["light", { colorScheme: "light" }], ["dark", { colorScheme: "dark" }],
    ["forced", { forcedColors: "active" }], ["forced-dark", { forcedColors: "active", colorScheme: "dark" }]]) {
    // Without emulation, the page is seen in the browser's own light scheme.
    if (label !== "light" && !can(t, "emulateMedia")) continue;
    const { page, errors, close } = await openPage();
    if (!engine.cannot.emulateMedia) await page.emulateMedia(media);
    await page.getByLabel("Out-file name").focus();
    await page.keyboard.press("Tab");
    const look = await page.getByRole("button", { name: "Convert" }).evaluate((button) => {
      const style = getComputedStyle(button);
      return { focused: document.activeElement === button, outline: style.outlineColor, outlineStyle: style.outlineStyle,
        outlineWidth: parseFloat(style.outlineWidth), border: style.borderTopColor, borderWidth: parseFloat(style.borderTopWidth),
        back: style.backgroundColor, text: style.color, page: getComputedStyle(document.body).backgroundColor };
    });
    assert.ok(look.focused, label);
    assert.equal(look.outlineStyle, "solid", label);
    assert.ok(look.outlineWidth >= 2, label);
    assert.ok(contrast(look.outline, look.page) >= 3, `${label}: focus ring ${look.outline} on ${look.page}`);
    // The button stands out from the page by its fill or by its border.
    assert.ok(contrast(look.back, look.page) >= 3 || (look.borderWidth >= 1 && contrast(look.border, look.page) >= 3), `${label}: ${JSON.stringify(look)}`);
    assert.ok(contrast(look.text, look.back) >= 4.5, `${label}: button text`);
    if (label === "dark") assert.ok(contrast(look.page, "rgb(255, 255, 255)") > 10, "the dark scheme is dark");
    await screenshot(page, `page-${label}.png`);
    assert.deepEqual(errors, []);
    await close();
  }
});

test("in forced colours, the field at fault stays marked, with or without the focus", async (t) => {
  if (!can(t, "emulateMedia")) return t.skip(engine.cannot.emulateMedia);
  for (const colorScheme of ["light", "dark"]) {
    const { page, errors, close } = await openPage();
    await page.emulateMedia({ forcedColors: "active", colorScheme });
    const edge = (id) => page.locator("#" + id).evaluate((field) => {
      const style = getComputedStyle(field);
      return { color: style.borderTopColor, style: style.borderTopStyle, width: parseFloat(style.borderTopWidth),
        page: getComputedStyle(document.body).backgroundColor };
    });
    for (const [id, reach] of [
      ["in-file", () => pressConvert(page)],
      ["data-name", () => convert(page, { file: { name: "in.bin", bytes: sampleBytes(20) }, dataName: "", outName: "out.bin" })],
      ["out-file", () => convert(page, { file: null, dataName: "N", outName: "nul.out" })],
    ]) {
      const plain = await edge(id);
      await reach();
      await assertMarked(page, id, "failure", `${id} (${colorScheme})`);
      for (const focused of [true, false]) {
        if (!focused) await page.locator("#" + id).blur();
        const marked = await edge(id);
        const label = `${id} (${colorScheme}, ${focused ? "focused" : "not focused"}): ${JSON.stringify({ plain, marked })}`;
        assert.ok(marked.width >= 2 && marked.width > plain.width && marked.style !== plain.style, label);
        assert.ok(contrast(marked.color, marked.page) >= 3, label);
      }
    }
    assert.deepEqual(errors, []);
    await close();
  }
});
